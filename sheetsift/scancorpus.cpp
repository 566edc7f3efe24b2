/*
 * Builds a reproducible set of scan-like PDFs together with the truth about where their separator
 * sheets lie. make first draws a pool of JPEG pictures, then picks one for each page or draws a
 * headed sheet, saves file after file and finally writes the page count and truth.json, which
 * readTruth loads again. Pictures are painted into raw RGB buffers of one fixed page size, given
 * noise and then compressed. Two random sequences drive it all, so adding, removing or reordering
 * a draw changes what follows it in that sequence. Headed sheets are drawn by QPainter and need a
 * QGuiApplication, which ensureGuiApp supplies.
 */
#include "scancorpus.h"

#include "failure.h"
#include "fsutil.h"
#include "jsontext.h"
#include "ledger_forge.h"
#include "osfile.h"
#include "pdfkit.h"

#include <QDir>
#include <QFont>
#include <QGuiApplication>
#include <QImage>
#include <QPainter>

#include <nlohmann/json.hpp>

#include <algorithm>
#include <cmath>
#include <memory>
#include <random>

namespace sheetsift::scancorpus {

namespace pk = sheetsift::pdfkit;

namespace {

// A pixel buffer of this size takes 2480 * 3508 * 3 = 26,099,520 bytes, rows packed without
// padding.
constexpr int kW = 2480, kH = 3508;  // A4 at 300 dpi

struct Rgb {
    int r, g, b;
};

using Pixels = std::vector<unsigned char>;

// Paints a solid rectangle, clipped to the page, so callers may pass boxes that run over an edge.
void fill(Pixels& px, int x0, int y0, int w, int h, Rgb c) {
    for (int y = std::max(0, y0); y < std::min(kH, y0 + h); ++y)
        for (int x = std::max(0, x0); x < std::min(kW, x0 + w); ++x) {
            unsigned char* p = &px[(size_t(y) * kW + x) * 3];
            p[0] = uchar(c.r);
            p[1] = uchar(c.g);
            p[2] = uchar(c.b);
        }
}

// Lines of word-like strokes, as printed text looks at 300 dpi.
void text(Pixels& px, std::mt19937& rng, int top, int bottom, int left, int right, int size) {
    // Word widths, gaps and grey levels scale from size: at 34, words are 68 to 306 pixels wide
    // and gaps 17 to 34.
    std::uniform_int_distribution<int> word(size * 2, size * 9), gap(size / 2, size), ink(25, 70);
    // Lines lie two sizes apart, and one is drawn only if it fits above bottom.
    for (int y = top; y + size < bottom; y += size * 2) {
        if (rng() % 9 == 0)
            continue;  // paragraph break
        int x = left;
        // A ragged right margin of up to a quarter of the width: between 250 and 2230 a line ends
        // somewhere from 1736 to 2230.
        const int end = right - int(rng() % unsigned(std::max(1, (right - left) / 4)));
        while (x < end) {
            const int w = std::min(word(rng), end - x);
            const int v = ink(rng);
            // Letters: vertical strokes with a baseline, not a solid bar.
            for (int sx = x; sx < x + w; sx += size / 3 + 1)
                fill(px, sx, y + int(rng() % 3), std::max(2, size / 6), size - int(rng() % unsigned(size / 3 + 1)),
                     {v, v, v});
            // The baseline joins the strokes of a word, as the bottom 3 pixels of the line's
            // height.
            fill(px, x, y + size - 3, w, 3, {v, v, v});
            x += w + gap(rng);
        }
    }
}

// Shifts the three channels of a pixel by one shared amount, plus at most 1 apiece, so the grain
// looks grey and not coloured. With amount 4 a channel moves by 5 at most, clamped to 0..255.
void noise(Pixels& px, std::mt19937& rng, int amount) {
    for (size_t i = 0; i < px.size(); i += 3) {
        const int d = int(rng() % unsigned(2 * amount + 1)) - amount;
        for (int c = 0; c < 3; ++c)
            px[i + size_t(c)] = uchar(std::clamp(int(px[i + size_t(c)]) + d + int(rng() % 3) - 1, 0, 255));
    }
}

// One ordinary page, on white or tinted paper. A third of them on average get a table ruled over
// the text.
pk::Image scan(std::mt19937& rng, bool tinted) {
    static const Rgb tints[] = {{255, 255, 255}, {250, 246, 236}, {244, 246, 250}, {248, 248, 240}};
    Pixels px(size_t(kW) * kH * 3);
    // tints[0] is plain white, so tinted paper picks from entries 1 to 3. White paper takes no
    // random number.
    fill(px, 0, 0, kW, kH, tinted ? tints[1 + rng() % 3] : tints[0]);
    text(px, rng, 300, 3200, 250, 2230, 34 + int(rng() % 10));
    if (rng() % 3 == 0) {  // a table
        // Eleven horizontal rules, 1500 to 2700 in steps of 120, and five vertical ones make ten
        // rows of four columns.
        for (int y = 1500; y <= 2700; y += 120)
            fill(px, 250, y, 1980, 4, {40, 40, 40});
        for (int x = 250; x <= 2230; x += 495)
            fill(px, x, 1500, 4, 1200, {40, 40, 40});
    }
    noise(px, rng, 4);
    return pk::Image{kW, kH, pk::jpegOf(px.data(), kW, kH, 75)};
}

// Pale and saturated sheet colours; all pass the colour test.
const Rgb kSheetColours[] = {{255, 205, 210}, {255, 242, 150}, {180, 210, 255}, {190, 240, 190}, {255, 215, 160},
                             {240, 120, 120}, {110, 170, 240}};

// A separator without a readable heading: word-like strokes stand in for the print.
pk::Image separator(std::mt19937& rng) {
    Pixels px(size_t(kW) * kH * 3);
    // Picks from the first five colours, the pale ones; the two saturated ones at the end of the
    // list turn up only on headed sheets.
    fill(px, 0, 0, kW, kH, kSheetColours[rng() % 5]);
    // Where a heading would sit, below the colour test's window.
    text(px, rng, 1300, 1500, 400, 2000, 90);
    // Room for four lines: with a size of 40 they start at 2600, 2680, 2760 and 2840.
    text(px, rng, 2600, 2900, 400, 2000, 40);
    noise(px, rng, 5);
    return pk::Image{kW, kH, pk::jpegOf(px.data(), kW, kH, 75)};
}

// A separator sheet with its heading printed in a CJK font.
pk::Image headedSeparator(std::mt19937& rng, const QString& heading) {
    // The generator passed in is headingRng, so colour, skew and font choices leave the main
    // sequence alone.
    const Rgb c = kSheetColours[rng() % std::size(kSheetColours)];
    QImage img(kW, kH, QImage::Format_RGB888);
    img.fill(QColor(c.r, c.g, c.b));
    {
        QPainter p(&img);
        p.setRenderHint(QPainter::TextAntialiasing);
        p.setRenderHint(QPainter::Antialiasing);
        if (rng() % 3 == 0) {  // a slightly skewed sheet
            // Moving the origin to the centre and back makes the sheet's print turn about its
            // middle.
            p.translate(kW / 2.0, kH / 2.0);
            // The first factor is -1 or 1 and the second 0.4 to 1.0, giving a tilt of 0.4 to 1.0
            // degrees either way. Only the print tilts; the paper colour already fills the image.
            p.rotate((int(rng() % 2) * 2 - 1) * (0.4 + double(rng() % 7) / 10.0));
            p.translate(-kW / 2.0, -kH / 2.0);
        }
        QFont font(QStringLiteral("Noto Sans CJK SC"));
        // 110 to 150 pixels in steps of 10.
        font.setPixelSize(110 + int(rng() % 5) * 10);
        font.setBold(rng() % 2 == 0);
        p.setFont(font);
        p.setPen(QColor(20, 20, 20));
        p.drawText(QRect(200, 1250, kW - 400, 400), Qt::AlignCenter, heading);
        QFont small = font;
        small.setPixelSize(48);
        small.setBold(false);
        p.setFont(small);
        p.setPen(QColor(70, 70, 70));
        p.drawText(QRect(200, 2700, kW - 400, 120), Qt::AlignCenter, QString::fromUtf8("底稿索引页"));
    }
    // The painter's scope has ended, so the image is complete. Rows are copied one by one because
    // QImage aligns its scan lines to 4 bytes, while Pixels has no padding.
    Pixels px(size_t(kW) * kH * 3);
    for (int y = 0; y < kH; ++y)
        std::copy_n(img.constScanLine(y), size_t(kW) * 3, px.begin() + std::ptrdiff_t(size_t(y) * kW * 3));
    noise(px, rng, 5);
    return pk::Image{kW, kH, pk::jpegOf(px.data(), kW, kH, 75)};
}

const char* const kTitles[] = {"货币资金", "库存现金", "银行存款", "应收账款", "其他应收款", "预付款项", "存货",
                               "固定资产", "无形资产", "短期借款", "应付账款", "应交税费", "实收资本", "营业收入",
                               "营业成本", "管理费用", "财务费用", "风险评估", "审计报告", "总则"};
// The headings of the whole corpus, one after the other: each PDF opens
// with a top-level entry and holds a few more ("4 …", or "第四章 …" in every
// third PDF), each followed by second-level entries "4-1 …", "4-2 …", with a
// third level now and then ("4-2-1 …"). Top-level numbers run on from PDF
// to PDF, so no two volumes of a corpus share a name.
class Headings {
public:
    // With maxLevel below 3 the third level is switched off; the first two are used whatever its
    // value.
    explicit Headings(int maxLevel) : maxLevel_(maxLevel) {}
    // Call before the first next() of a file. It forces a top-level entry and chooses the
    // numbering style, but leaves the counters running on.
    void startFile(int file) {
        chapter_ = file % 3 == 1;
        open_ = true;
    }
    // Returns the next heading with its index, level and parent; the page is left for the caller
    // to set. After "4" comes "4-1", then perhaps "4-1-1" under parent "4-1", then "4-2" under
    // "4".
    Separator next(std::mt19937& rng) {
        const QString title = QString::fromUtf8(kTitles[rng() % std::size(kTitles)]);
        Separator s;
        // A new top level needs at least one second-level entry before it, except at the start of
        // a file. The draw is skipped when open_ already decides.
        if (open_ || (second_ > 0 && rng() % 4 == 0)) {
            open_ = false;
            ++top_;
            second_ = third_ = 0;
            // Kept in a member because later second-level entries name it as their parent, chapter
            // form included: "4-1" may have the parent "第四章".
            topIndex_ = chapter_ ? QString::fromUtf8("第%1章").arg(ledger_forge::change_num_ArabToChinese(top_))
                                 : QString::number(top_);
            s.index = topIndex_;
            s.level = 1;
        } else if (maxLevel_ >= 3 && second_ > 0 && third_ < 3 && rng() % 4 == 0) {
            s.index = QStringLiteral("%1-%2-%3").arg(top_).arg(second_).arg(++third_);
            s.level = 3;
            s.parent = QStringLiteral("%1-%2").arg(top_).arg(second_);
        } else {
            // Restarts the third level, so the next one under the new entry ends in -1.
            third_ = 0;
            s.index = QStringLiteral("%1-%2").arg(top_).arg(++second_);
            s.level = 2;
            s.parent = topIndex_;
        }
        s.heading = s.index + " " + title;
        return s;
    }

private:
    int maxLevel_;
    bool chapter_ = false, open_ = true;
    int top_ = 0, second_ = 0, third_ = 0;
    QString topIndex_;
};

// Files 3 and 4 of every five lie in sub-folders (of every three: file 2).
QString subFolderOf(int file, int every) {
    // With 5, files 3 and 8 go to volume_b and files 4 and 9 to volume_c/more. Below 5 the last
    // file of each group moves, and 0 or 1 keeps every file at the top; the test for more than 1
    // also guards the modulo.
    if (every >= 5)
        return file % every == 3 ? "volume_b/" : file % every == 4 ? "volume_c/more/" : "";
    return every > 1 && file % every == every - 1 ? "volume_b/" : "";
}

// Uses ordered_json so that keys keep the order written here and not the alphabetical one.
void writeTruth(const QString& outDir, const Corpus& corpus) {
    nlohmann::ordered_json pdfs = nlohmann::ordered_json::array();
    for (const PdfTruth& t : corpus.pdfs) {
        nlohmann::ordered_json seps = nlohmann::ordered_json::array();
        for (const Separator& s : t.separators) {
            nlohmann::ordered_json sep = {{"page", s.page}, {"heading", s.heading.toStdString()}};
            if (!s.index.isEmpty()) {  // a corpus without headings keeps its old truth file
                sep["index"] = s.index.toStdString();
                sep["level"] = s.level;
                sep["parent"] = s.parent.toStdString();
            }
            seps.push_back(sep);
        }
        pdfs.push_back({{"path", t.path.toStdString()}, {"pages", t.pages}, {"separators", seps}});
    }
    nlohmann::ordered_json root = {{"pages", corpus.pages}, {"separators", corpus.separators}, {"pdfs", pdfs}};
    writeWholeFile(outDir + "/truth.json", common::indentedJson(root, 2).toUtf8() + "\n");
}

}  // namespace

Corpus make(const QString& outDir, const Options& o, void (*progress)(const PdfTruth&)) {
    std::mt19937 rng(o.seed);
    // Headings draw from their own sequence, so a corpus without them is
    // the same as it always was for a seed.
    std::mt19937 headingRng(o.seed * 7919u + 1u);
    // A pool of distinct pictures; every page still embeds its own copy,
    // so the renderer decodes each page afresh.
    std::vector<pk::Image> scans, separators;
    // Four of the sixteen scans are tinted: numbers 3, 7, 11 and 15.
    for (int i = 0; i < 16; ++i)
        scans.push_back(scan(rng, i % 4 == 3));
    // Headed sheets are drawn one by one further down, so the pool stays empty with headings on.
    if (!o.headings)
        for (int i = 0; i < 5; ++i)
            separators.push_back(separator(rng));

    // The sub-folders are made up front, whether or not a file ends up in them.
    QDir().mkpath(outDir + "/src/volume_b");
    QDir().mkpath(outDir + "/src/volume_c/more");
    Corpus corpus;
    Headings headings(o.maxLevel);
    // Spreads file lengths evenly by ratio: between 20 and 400 pages, half the files fall below
    // about 89. Needs minPages above 0 and no greater than maxPages.
    std::uniform_real_distribution<double> logPages(std::log(double(o.minPages)), std::log(double(o.maxPages)));
    for (int f = 0; f < o.files; ++f) {
        // One file of each extreme; the others log-uniform between them.
        const int pages = f == 0 ? o.maxPages : f == 1 ? o.minPages : int(std::lround(std::exp(logPages(rng))));
        const QString name = QString("scan_%1.pdf").arg(f, 3, 10, QChar('0'));
        headings.startFile(f);
        PdfTruth truth;
        std::vector<pk::Page> doc;
        for (int p = 0; p < pages; ++p) {
            // The first page is a separator without a draw. max keeps a separatorEvery of 0 from
            // dividing by zero; like 1, it makes all pages separators.
            const bool sep = p == 0 || rng() % unsigned(std::max(1, o.separatorEvery)) == 0;
            pk::Page page;
            if (sep && o.headings) {
                Separator s = headings.next(headingRng);
                s.page = p + 1;
                truth.separators.push_back(s);
                page = pk::imagePage(595, 842, headedSeparator(headingRng, s.heading));
            } else if (sep) {
                Separator s;
                s.page = p + 1;
                truth.separators.push_back(s);
                // Reached only without headings, when the pool holds its five sheets, so the
                // modulo is never by zero.
                page = pk::imagePage(595, 842, separators[rng() % separators.size()]);
            } else {
                page = pk::imagePage(595, 842, scans[rng() % scans.size()]);
            }
            // The label carries the 1-based page number, matching the page stored in the truth.
            if (o.headings)
                pk::addInvisibleText(page, (name + "#" + QString::number(p + 1)).toStdString());
            doc.push_back(std::move(page));
        }
        truth.path = subFolderOf(f, o.subFolderEvery) + name;
        truth.pages = pages;
        // The PDF is written in one go, so a file's pages are all held in memory until here.
        pk::save(outDir + "/src/" + truth.path, doc);
        corpus.pages += pages;
        corpus.separators += (long long)truth.separators.size();
        corpus.pdfs.push_back(truth);
        if (progress)
            progress(truth);
    }
    // Both summaries are written after the last PDF, when the totals are complete.
    writeWholeFile(outDir + "/pages.txt", QByteArray::number(corpus.pages) + "\n");
    writeTruth(outDir, corpus);
    return corpus;
}

// Loads what writeTruth stored. Missing pages, separators or paths are errors, while heading,
// index, level and parent fall back to empty or 0, because a corpus without headings has no index,
// level or parent entries.
Corpus readTruth(const QString& outDir) {
    const QString file = outDir + "/truth.json";
    Corpus corpus;
    try {
        const nlohmann::json root = nlohmann::json::parse(common::readFileBytes(file).toStdString());
        corpus.pages = root.at("pages").get<long long>();
        corpus.separators = root.at("separators").get<long long>();
        for (const auto& pdf : root.at("pdfs")) {
            PdfTruth t;
            t.path = QString::fromStdString(pdf.at("path").get<std::string>());
            t.pages = pdf.at("pages").get<int>();
            for (const auto& sep : pdf.at("separators")) {
                Separator s;
                s.page = sep.at("page").get<int>();
                s.heading = QString::fromStdString(sep.value("heading", std::string()));
                s.index = QString::fromStdString(sep.value("index", std::string()));
                s.level = sep.value("level", 0);
                s.parent = QString::fromStdString(sep.value("parent", std::string()));
                t.separators.push_back(s);
            }
            corpus.pdfs.push_back(t);
        }
    } catch (const nlohmann::json::exception& e) {
        // Covers malformed JSON as well as missing keys and wrong types, and adds the file name to
        // the message.
        FOLVANE_FAIL(QStringLiteral("%1: %2").arg(file, QString::fromUtf8(e.what())));
    }
    return corpus;
}

// Files of 26 and 14 pages come first, then one of a length between them.
Options smallCorpus() {
    Options o;
    o.files = 3;
    o.seed = 7;
    o.minPages = 14;
    o.maxPages = 26;
    o.separatorEvery = 5;
    o.headings = true;
    o.subFolderEvery = 3;  // the third file lies in a sub-folder
    return o;
}

// The first two files have 400 and 60 pages, and the other ten lie between. Separator and
// sub-folder spacing keep the defaults.
Options largeCorpus() {
    Options o;
    o.files = 12;
    o.seed = 11;
    o.minPages = 60;
    o.maxPages = 400;
    o.headings = true;
    return o;
}

void ensureGuiApp() {
    if (QGuiApplication::instance())
        return;
    // Must happen before the application is constructed, since that is when Qt picks its platform
    // plugin.
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    // Static because QGuiApplication keeps a reference to argc and uses argv for as long as it
    // lives.
    static int argc = 1;
    static char name[] = "scancorpus";
    static char* argv[] = {name, nullptr};
    static std::unique_ptr<QGuiApplication> app(new QGuiApplication(argc, argv));
}

}  // namespace sheetsift::scancorpus
