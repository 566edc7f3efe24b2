/*
 * Scores recognised texts against catalogue texts by their longest common subsequence and lays the
 * results out as table rows. loadDictiloc normalises the catalogue once, then turns each
 * recognised text into a Pattern, runs it over the catalogue, sorts out the best matches and picks
 * the text for the last column. similarity goes through the same normalising, length and ratio
 * steps for a single pair. Nothing is kept between calls; the threshold is read from the settings
 * on each loadDictiloc call.
 */
#include "matchvault.h"

#include "failure.h"
#include "numtext.h"
#include "pytext.h"
#include "settings.h"

#include <QSet>

#include <algorithm>
#include <bitset>
#include <cmath>
#include <cstdint>
#include <unordered_map>

namespace matchvault {

namespace {

// headings() spells out its five pairs by hand, so the two must change together: 5 inputs + 2 x 5
// matches + 1 result = 16 cells.
const int kMatches = 5;

// Row by row, for long texts.
int plainCommonLength(const std::vector<char32_t>& a, const std::vector<char32_t>& b) {
    // Keeps one row of the usual table instead of all of them: before the write row[j] belongs to
    // the previous character of a, while row[j - 1] already belongs to this one. Time grows with
    // the product of both lengths.
    std::vector<int> row(b.size() + 1, 0);
    for (size_t i = 1; i <= a.size(); ++i) {
        int diag = 0;
        for (size_t j = 1; j <= b.size(); ++j) {
            // The old value must be saved before the write, as it is the diagonal for the next j.
            // Taken afterwards, "a" against "aa" would count the single "a" twice and give 2.
            const int up = row[j];
            row[j] = a[i - 1] == b[j - 1] ? diag + 1 : std::max(row[j], row[j - 1]);
            diag = up;
        }
    }
    return row[b.size()];
}

// One recognised text against many catalogue texts: the bit-parallel
// common subsequence (Allison-Dix, Hyyro) keeps a catalogue of thousands fast.
class Pattern {
public:
    // Bit i of a character's mask is set where the pattern has it at position i: "aba" gives a =
    // 101 and b = 010 in binary. A mask holds 64 positions, so a longer pattern leaves the map
    // empty and commonLength goes row by row.
    explicit Pattern(std::vector<char32_t> p) : p_(std::move(p)) {
        if (p_.size() > 64)
            return;
        for (size_t i = 0; i < p_.size(); ++i)
            peq_[p_[i]] |= uint64_t(1) << i;
    }

    int commonLength(const std::vector<char32_t>& t) const {
        if (p_.size() > 64)
            return plainCommonLength(p_, t);
        if (p_.empty())
            return 0;
        // Shifting a 64-bit value by 64 is undefined, so a full-length pattern gets its mask
        // separately; 3 characters give binary 111.
        const uint64_t mask = p_.size() == 64 ? ~uint64_t(0) : (uint64_t(1) << p_.size()) - 1;
        uint64_t v = ~uint64_t(0);
        for (char32_t c : t) {
            const auto it = peq_.find(c);
            if (it == peq_.end())
                continue;
            // Each zero bit in v stands for one more matched character, and the unsigned addition
            // may wrap. For pattern "ab" and text "ab" the low bits of v go 11, 10, 00, so the
            // length is 2; for text "ba" they go 11, 01, 10, so it is 1.
            const uint64_t w = v & it->second;
            v = (v + w) | (v - w);
        }
        return int(std::bitset<64>(~v & mask).count());
    }

    size_t size() const { return p_.size(); }

private:
    std::vector<char32_t> p_;
    std::unordered_map<char32_t, uint64_t> peq_;
};

// The early return also avoids 0/0 for two empty texts. With 7 common characters and lengths 7 and
// 13 the result is 14 / 20 = 0.7.
double ratio(int common, size_t la, size_t lb) {
    if (la == 0 || lb == 0)
        return 0.0;
    return 2.0 * double(common) / double(la + lb);
}

QString similarityText(double s) { return common::floatText(std::round(s * 10000.0) / 10000.0); }

}  // namespace

QStringList headings() {
    return {QStringLiteral("文件名"),
            QStringLiteral("OCRtext"),
            QStringLiteral("页码"),
            QStringLiteral("下限文本置信度"),
            QStringLiteral("平均文本置信度"),
            QStringLiteral("第一大相似度列表"),
            QStringLiteral("第一大相似度匹配内容列表"),
            QStringLiteral("第二大相似度列表"),
            QStringLiteral("第二大相似度匹配内容列表"),
            QStringLiteral("第三大相似度列表"),
            QStringLiteral("第三大相似度匹配内容列表"),
            QStringLiteral("第四大相似度列表"),
            QStringLiteral("第四大相似度匹配内容列表"),
            QStringLiteral("第五大相似度列表"),
            QStringLiteral("第五大相似度匹配内容列表"),
            QStringLiteral("匹配到的内容")};
}

// White space is dropped after the folding because folding can itself produce spaces: a full-width
// space becomes a plain one.
QString normalised(const QString& text) {
    QString out;
    for (const QChar c : text.normalized(QString::NormalizationForm_KC))
        if (!common::isSpace(c.unicode()))
            out += c;
    return out.toLower();
}

// The first text becomes the pattern, so its length alone decides between the bit-parallel and the
// row-by-row way; swapping the arguments does not change the result.
int commonLength(const std::vector<char32_t>& a, const std::vector<char32_t>& b) {
    return Pattern(a).commonLength(b);
}

double similarity(const QString& a, const QString& b) {
    const auto pa = common::codePoints(normalised(a)), pb = common::codePoints(normalised(b));
    return ratio(commonLength(pa, pb), pa.size(), pb.size());
}

Table loadDictiloc(const QStringList& filename, const QStringList& OCRtxt, const QStringList& n_page,
                   const QStringList& min_score, const QStringList& avg_score, const QStringList& draftTable,
                   int /*chunkSize*/, const QString& /*resultName*/) {
    // Checked up front because the loop below indexes all five columns with the same r. draftTable
    // is a separate list and may have any length.
    const int n = int(filename.size());
    if (OCRtxt.size() != n || n_page.size() != n || min_score.size() != n || avg_score.size() != n)
        FOLVANE_FAIL(QStringLiteral("识别结果各列长度不一致"));

    struct Entry {
        QString text;
        std::vector<char32_t> cps;
    };
    std::vector<Entry> catalogue;
    QSet<QString> seen;
    for (const QString& t : draftTable) {
        // Compares the raw texts, so two entries that differ only in spacing or width both stay
        // and can take two of the five places.
        if (seen.contains(t))
            continue;
        seen.insert(t);
        catalogue.push_back(Entry{t, common::codePoints(normalised(t))});
    }

    const double threshold = settings::matchThreshold();
    Table table;
    table.columns = headings();
    table.rows.reserve(size_t(n));
    // Reused for all rows to save allocations. The sort shuffles it, so each row refills every
    // slot with its score and catalogue index.
    std::vector<std::pair<double, int>> scored(catalogue.size());
    for (int r = 0; r < n; ++r) {
        const Pattern pattern(common::codePoints(normalised(OCRtxt[r])));
        for (size_t k = 0; k < catalogue.size(); ++k) {
            const auto& cps = catalogue[k].cps;
            scored[k] = {ratio(pattern.commonLength(cps), pattern.size(), cps.size()), int(k)};
        }
        const size_t top = std::min<size_t>(kMatches, scored.size());
        std::partial_sort(scored.begin(), scored.begin() + long(top), scored.end(),
                          [](const auto& x, const auto& y) {
                              // partial_sort does not keep the order of equal elements, so the
                              // catalogue index decides ties: (0.8, 2), (0.9, 1), (0.8, 0) come
                              // out as 1, 0, 2.
                              return x.first != y.first ? x.first > y.first : x.second < y.second;
                          });
        QStringList row{filename[r], OCRtxt[r], n_page[r], min_score[r], avg_score[r]};
        for (size_t m = 0; m < size_t(kMatches); ++m) {
            if (m < top)
                row << similarityText(scored[m].first) << catalogue[size_t(scored[m].second)].text;
            else
                row << QString() << QString();
        }
        // Compares the unrounded score: 0.79996 is shown as 0.8 yet misses a threshold of 0.8.
        // Testing top first keeps an empty catalogue from reading scored[0].
        row << (top > 0 && scored[0].first >= threshold ? catalogue[size_t(scored[0].second)].text : OCRtxt[r]);
        table.rows.push_back(std::move(row));
    }
    return table;
}

}  // namespace matchvault
