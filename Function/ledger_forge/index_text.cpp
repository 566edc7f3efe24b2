/*
 * Recognises the index at the start of a text, either hyphenated numbers or a chapter heading, and
 * also writes numbers in Chinese numerals and lists characters unfit for file names. find_index
 * gives the index and its depth, regularize_index_name the title built from the same text; both
 * use the same patterns and the same limit for a single number, so they agree on what an index is.
 * A leading number is tried first, and the chapter form only when there is none.
 */
#include "ledger_forge.h"

#include "failure.h"
#include "pytext.h"

#include <QRegularExpression>

namespace ledger_forge {

namespace {

// Unicode \d, matched at the start only; the rest stops at the first line
// feed ([^\n] rather than ".", whose meaning depends on how PCRE2 was built).
const QRegularExpression& numericIndex()
{
    // The Unicode option lets \d accept digits of other scripts, such as full-width ones. Each
    // thread compiles its own copy once.
    thread_local const QRegularExpression re(QStringLiteral("\\A(\\d+(?:-\\d+)*)([^\\n]*)"),
                                             QRegularExpression::UseUnicodePropertiesOption);
    return re;
}

const QRegularExpression& chapterTest()
{
    // One to four characters, blanks included, may stand between 第 and 章: "第 12 章" has four and
    // passes, "第 123 章" has five and does not.
    thread_local const QRegularExpression re(
        QStringLiteral("\\A(第[一二三四五六七八九十1234567890 ]{1,4}章)"),
        QRegularExpression::UseUnicodePropertiesOption);
    return re;
}

// The heading and what follows it, once the test above has matched.
const QRegularExpression& chapterHeading()
{
    // The wider bound changes nothing after the test: 章 is not in the character set, so both
    // patterns end at the same 章.
    thread_local const QRegularExpression re(
        QStringLiteral("\\A(第[一二三四五六七八九十1234567890 ]{1,5}章)([^\\n]*)"),
        QRegularExpression::UseUnicodePropertiesOption);
    return re;
}

// A single run counts as an index only below 99; a run too long for 64
// bits is far above.
bool singleRunBelow99(const QString& run)
{
    const std::optional<int64_t> v = common::parseInt(run);
    return v && *v < 99;
}

QString withoutBlanks(QString text)
{
    return text.remove(QLatin1Char(' '));
}

QString title(const QString& index, const QString& name)
{
    // The outer strip removes the two joining blanks when no name follows the index.
    return common::strip(index + QStringLiteral("  ") + common::strip(name));
}

}  // namespace

IndexList find_index(const QString& ocrtxt)
{
    IndexList result;
    const QRegularExpressionMatch numeric = numericIndex().match(ocrtxt);
    if (numeric.hasMatch()) {
        // Set for any leading number, even one that is no usable index: "2024年" gives isindex with
        // an empty ocr_index and no n_layers.
        result.isindex = true;
        const QString index = numeric.captured(1);
        const int hyphens = index.count(QLatin1Char('-'));
        if (hyphens == 0) {
            if (singleRunBelow99(index)) {
                result.ocr_index = index;
                result.n_layers = 1;
            }
        } else {
            result.ocr_index = index;
            // Hyphenated numbers have no upper limit: "3-2-1" gives 3 layers, and "2024-01" is
            // accepted with 2.
            result.n_layers = hyphens + 1;
        }
        return result;
    }
    if (chapterTest().match(ocrtxt).hasMatch()) {
        result.isindex = true;
        result.ocr_index = withoutBlanks(chapterHeading().match(ocrtxt).captured(1));
        result.n_layers = 1;
    }
    return result;
}

QString regularize_index_name(const QString& ocrtxt)
{
    if (ocrtxt.isEmpty())
        return QString(QLatin1String(""));
    const QRegularExpressionMatch numeric = numericIndex().match(ocrtxt);
    if (numeric.hasMatch()) {
        const QString index = numeric.captured(1);
        // With an index, only the rest of the first line enters the title: "3-2 概述" becomes "3-2
        // 概述". Without one, the whole text is kept, later lines included.
        if (index.contains(QLatin1Char('-')) || singleRunBelow99(index))
            return title(index, numeric.captured(2));
        return common::strip(ocrtxt);
    }
    if (chapterTest().match(ocrtxt).hasMatch()) {
        const QRegularExpressionMatch heading = chapterHeading().match(ocrtxt);
        return title(withoutBlanks(heading.captured(1)), heading.captured(2));
    }
    return common::strip(ocrtxt);
}

QString change_num_ArabToChinese(int64_t i)
{
    static const char16_t numerals[] = u"零一二三四五六七八九";
    // Unit after a digit, by its position from the right (1 = units).
    static const char16_t* const units[] = {u"", u"", u"十", u"百", u"千", u"万",
                                            u"十", u"百", u"千", u"亿"};
    if (i < 0)
        FOLVANE_FAIL(QStringLiteral("负数无法写成中文数字：%1").arg(i));
    const QString digits = QString::number(i);
    // Nine digits is the most the units table covers, its last entry being 亿 at position 9.
    if (digits.size() > 9)
        FOLVANE_FAIL(QStringLiteral("数字%1有%2位，超出中文数字可写的范围（最多9位）")
                         .arg(digits)
                         .arg(digits.size()));

    QString str0;
    for (int k = 0; k < digits.size(); ++k) {
        const int position = digits.size() - k;
        // Every digit gets its unit first, zeros too, and the replacements below tidy up: 105
        // starts as 一百零十五 and becomes 一百零五.
        str0 += QChar(numerals[digits[k].unicode() - '0']);
        str0 += QString::fromUtf16(units[position]);
    }
    thread_local const QRegularExpression zeroRun(QStringLiteral("零[十百千零]*"));
    str0.replace(zeroRun, QStringLiteral("零"));
    // The order of these steps matters. 100005000 is 一亿零万五千零 after the zero runs; this line makes
    // it 一亿万五千零, the next 一亿零五千零, and the final 零 is cut.
    str0.replace(QStringLiteral("零万"), QStringLiteral("万"));
    str0.replace(QStringLiteral("亿万"), QStringLiteral("亿零"));
    str0.replace(QStringLiteral("零零"), QStringLiteral("零"));
    // Every character is a word character, so "零\b" is a final 零 only.
    if (str0.endsWith(QStringLiteral("零")))
        str0.chop(1);
    // Only 10 to 19 lose the leading 一: 12 is 十二, while 110 stays 一百一十.
    if (i >= 10 && i <= 19)
        str0.remove(0, 1);
    return str0;
}

QString change_num_ArabToChinese(const QString& i)
{
    const std::optional<int64_t> value = common::parseInt(i);
    if (!value)
        FOLVANE_FAIL(QStringLiteral("invalid literal for int() with base 10: %1").arg(common::reprText(i)));
    return change_num_ArabToChinese(*value);
}

// Results follow the table's order, not the text's, and a character is listed once however often
// it occurs. Line feed and tab are shown by name, since they would be invisible in a message.
QStringList find_ilegal_character(const QString& txt)
{
    static const struct {
        char16_t ch;
        const char16_t* shown;
    } table[] = {
        {u'\\', u"\\"}, {u'/', u"/"}, {u':', u":"}, {u'*', u"*"}, {u'?', u"?"}, {u'"', u"\""},
        {u'<', u"<"},   {u'>', u">"}, {u'|', u"|"}, {u'\n', u"回车"}, {u'\t', u"tab"},
    };
    QStringList found;
    for (const auto& entry : table)
        if (txt.contains(QChar(entry.ch)))
            found << QString::fromUtf16(entry.shown);
    return found;
}

}  // namespace ledger_forge
