/*
 * Checks the text helpers of the ledger passes with tables of input and expected output.
 * find_index reads an index and its level from the start of a recognised text, and
 * regularize_index_name turns the same text into a title, so both run on the same rows. Numerals
 * and forbidden characters have tables of their own, and a last test calls the first three helpers
 * from several threads at once.
 */
#include "ledger_forge.h"

#include "failure.h"

#include <gtest/gtest.h>

#include <thread>
#include <vector>

using namespace ledger_forge;

static QString u(const char* utf8) { return QString::fromUtf8(utf8); }

// The level is the number of hyphenated parts, and a chapter heading has level 1. A lone number
// counts up to 98: 098 is an index, while 99 and 2023 give none although isindex stays true. The
// limit does not hold for several parts, so 2023-01-05 is an index of level 3. Full-width digits
// are accepted, the full-width hyphen is not.
TEST(IndexText, FindIndexAndTitleTable) {
    const struct {
        const char* text;
        bool isindex;
        const char* index;
        int layers;  // 0: no level
        const char* title;
    } cases[] = {
        {"3-2-1货币资金", true, "3-2-1", 3, "3-2-1  货币资金"},
        {"12资产", true, "12", 1, "12  资产"},
        {"098附注", true, "098", 1, "098  附注"},
        {"98 附注", true, "98", 1, "98  附注"},
        {"99 附注", true, "", 0, "99 附注"},
        {"2023年度报告", true, "", 0, "2023年度报告"},
        {"2023-01-05 会议", true, "2023-01-05", 3, "2023-01-05  会议"},
        {"3--2", true, "3", 1, "3  --2"},
        {"3-2", true, "3-2", 2, "3-2"},
        {"3-", true, "3", 1, "3  -"},
        {"３－２ 全角", true, "３", 1, "３  －２ 全角"},
        {"０９８附注", true, "０９８", 1, "０９８  附注"},
        {"１２-３ 混写", true, "１２-３", 2, "１２-３  混写"},
        {"٣-٢ 阿拉伯文数字", true, "٣-٢", 2, "٣-٢  阿拉伯文数字"},
        {"第三章 总则", true, "第三章", 1, "第三章  总则"},
        {"第 3 章 总则", true, "第3章", 1, "第3章  总则"},
        {"第十一章审计", true, "第十一章", 1, "第十一章  审计"},
        {"第1234章", true, "第1234章", 1, "第1234章"},
        {"第一百章", false, "", 0, "第一百章"},
        {"第一二三四五章", false, "", 0, "第一二三四五章"},
        {"第３章", false, "", 0, "第３章"},
        {" 3-2", false, "", 0, "3-2"},
        {"\t3-2 资产\t", false, "", 0, "3-2 资产"},
        {"3-2 资产\n负债表", true, "3-2", 2, "3-2  资产"},
        {"第三章\n总则", true, "第三章", 1, "第三章"},
        {"货币资金\n3-2", false, "", 0, "货币资金\n3-2"},
        {"3-2-1、货币资金", true, "3-2-1", 3, "3-2-1  、货币资金"},
        {"3-2\u3000货币资金\u3000", true, "3-2", 2, "3-2  货币资金"},
        {"3-2 资产\r\n负债表", true, "3-2", 2, "3-2  资产"},
        {"", false, "", 0, ""},
    };
    // A title is the index, two spaces and the trimmed rest of the first line, or the index alone
    // if nothing is left. Without an index the text is merely trimmed, so 货币资金\n3-2 keeps its line
    // break.
    for (const auto& c : cases) {
        const QString text = u(c.text);
        const IndexList got = find_index(text);
        EXPECT_EQ(got.isindex, c.isindex) << c.text;
        EXPECT_EQ(got.ocr_index, u(c.index)) << c.text;
        if (c.layers == 0)
            EXPECT_FALSE(got.n_layers.has_value()) << c.text;
        else
            EXPECT_EQ(got.n_layers, c.layers) << c.text;
        EXPECT_EQ(regularize_index_name(text), u(c.title)) << c.text;
    }
    EXPECT_EQ(regularize_index_name(QString()), u(""));
    EXPECT_FALSE(find_index(QString()).isindex);
}

// 10 to 19 drop the leading 一, but 110 and 100000 keep it: 一百一十, 一十万. A run of zeros between
// digits becomes one 零, and zero itself gives an empty text.
TEST(IndexText, ChineseNumerals) {
    const struct {
        int64_t n;
        const char* text;
    } cases[] = {
        {0, ""},
        {1, "一"},
        {10, "十"},
        {11, "十一"},
        {19, "十九"},
        {20, "二十"},
        {21, "二十一"},
        {99, "九十九"},
        {100, "一百"},
        {101, "一百零一"},
        {110, "一百一十"},
        {1001, "一千零一"},
        {1010, "一千零一十"},
        {10000, "一万"},
        {10001, "一万零一"},
        {20050, "二万零五十"},
        {100000, "一十万"},
        {110000, "一十一万"},
        {200500, "二十万零五百"},
        {1000000, "一百万"},
        {100000000, "一亿"},
        {100000001, "一亿零一"},
        {100010000, "一亿零一万"},
        {101000000, "一亿零一百万"},
        {123456789, "一亿二千三百四十五万六千七百八十九"},
        {999999999, "九亿九千九百九十九万九千九百九十九"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(change_num_ArabToChinese(c.n), u(c.text)) << c.n;
    EXPECT_EQ(change_num_ArabToChinese(u("12")), u("十二"));
    EXPECT_EQ(change_num_ArabToChinese(u("03")), u("三"));
    EXPECT_EQ(change_num_ArabToChinese(u("１２")), u("十二"));

    // Nine digits are the limit: 999999999 converts, 1000000000 throws.
    for (int64_t bad : {int64_t(-1), int64_t(1000000000), int64_t(2023010512)})
        EXPECT_THROW(change_num_ArabToChinese(bad), common::Failure) << bad;
    for (const char* bad : {"", "abc", "1.5", "-1", "2023010512"})
        EXPECT_THROW(change_num_ArabToChinese(u(bad)), common::Failure) << bad;
}

// The result has a fixed order, not that of the text, and names a repeated character once:
// a/b:c\nd/e lists its two slashes as one. Line feed and tab come last under their names; a
// carriage return is not reported.
TEST(IndexText, IllegalCharacters) {
    const struct {
        const char* text;
        QStringList found;
    } cases[] = {
        {"a/b:c\nd/e", {u("/"), u(":"), u("回车")}},
        {"正常名称", {}},
        {"\t", {u("tab")}},
        {"a\rb", {}},
        {"|><\"?*:/\\", {u("\\"), u("/"), u(":"), u("*"), u("?"), u("\""), u("<"), u(">"), u("|")}},
        {"x\ty\nz\\", {u("\\"), u("回车"), u("tab")}},
    };
    for (const auto& c : cases)
        EXPECT_EQ(find_ilegal_character(u(c.text)), c.found) << c.text;
}

TEST(IndexText, ManyThreadsAtOnce) {
    std::vector<std::thread> threads;
    // Each thread counts in its own element and the vector keeps its size, so no lock is needed;
    // the sum is read after the joins.
    std::vector<int> wrong(8, 0);
    for (int t = 0; t < 8; ++t)
        threads.emplace_back([t, &wrong] {
            for (int k = 0; k < 2000; ++k) {
                if (find_index(u("3-2-1货币资金")).ocr_index != u("3-2-1")
                    || regularize_index_name(u("第 3 章 总则")) != u("第3章  总则")
                    || change_num_ArabToChinese(int64_t(20050)) != u("二万零五十"))
                    ++wrong[size_t(t)];
            }
        });
    for (auto& th : threads)
        th.join();
    EXPECT_EQ(wrong, std::vector<int>(8, 0));
}
