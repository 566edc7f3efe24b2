/*
 * Builds PDFs and control workbooks as test input, and reads back what a run made of them. makePdf
 * and makeBulkyPdf write a page's id into the width of its MediaBox and pageIds decodes it, so a
 * test can tell which source pages reached an output file and in what order. Outlines and validity
 * are judged by running the external qpdf tool, found by its bare name; page ids and catalog
 * entries are read through the qpdf library. The functions share no state: everything passes
 * through files, arguments and return values.
 */
#include "pdftestkit.h"

#include "textfile.h"
#include "workbook.h"

#include <QBuffer>
#include <QFile>
#include <QImage>
#include <QPainter>
#include <QProcess>
#include <QRandomGenerator>
#include <QStringList>

#include <nlohmann/json.hpp>
#include <qpdf/QPDF.hh>
#include <qpdf/QPDFPageDocumentHelper.hh>
#include <qpdf/QPDFWriter.hh>

#include <algorithm>
#include <cstdint>
#include <stdexcept>

#include <zlib.h>

namespace pdftestkit {

// The width is 200 + id points, so firstId 100 gives pages 300, 301, ... points wide and pageIds
// returns 100, 101, .... Different id ranges let a test see which of two sources a page came from.
void makePdf(const QString& path, int pages, int firstId)
{
    QPDF pdf;
    pdf.emptyPDF();
    QPDFPageDocumentHelper helper(pdf);
    for (int k = 0; k < pages; ++k) {
        const int id = firstId + k;
        auto page = QPDFObjectHandle::parse("<< /Type /Page /MediaBox [0 0 " + std::to_string(200 + id) +
                                            " 300] /Resources << >> >>");
        page.replaceKey("/Contents",
                        QPDFObjectHandle::newStream(&pdf, "0 0 1 rg 10 10 " + std::to_string(id) + " 5 re f\n"));
        // false appends the page at the end, which keeps page order equal to id order.
        helper.addPage(QPDFPageObjectHelper(pdf.makeIndirectObject(page)), false);
    }
    const QByteArray file = path.toLocal8Bit();  // the writer keeps the pointer
    QPDFWriter writer(pdf, file.constData());
    writer.write();
}

namespace {

// Noise of a page's image, made in pieces as the writer asks for it, as a
// zlib stream of stored blocks: every reader decodes it, and the writer
// keeps it as it is.
class Noise : public QPDFObjectHandle::StreamDataProvider {
public:
    Noise(qint64 size, uint64_t seed) : size_(size), seed_(seed) {}
    // Writes a two-byte header, blocks of a five-byte head and at most 65535 data bytes, and the
    // Adler-32 sum of the data. For 100000 bytes that makes blocks of 65535 and 34465, 100016
    // bytes in all. The generator state is local, so a repeated call yields the same bytes again.
    void provideStreamData(QPDFObjGen const&, Pipeline* pipeline) override
    {
        const unsigned char header[] = {0x78, 0x01};
        pipeline->write(header, sizeof header);
        std::vector<unsigned char> block(5 + 65535);
        // Xorshift never leaves a zero state; adding 1 starts seed 0 at a usable value.
        uint64_t state = seed_ * 0x9E3779B97F4A7C15ull + 1;
        uLong adler = adler32(0, nullptr, 0);
        qint64 left = size_;
        // The body runs at least once, so a size of 0 still writes one empty final block and the
        // stream stays decodable.
        do {
            const size_t n = static_cast<size_t>(std::min<qint64>(left, 65535));
            left -= qint64(n);
            block[0] = left == 0 ? 1 : 0;  // the last block ends the stream
            // The length and its one's complement, low byte first: n = 34465 (0x86A1) gives A1 86
            // 5E 79.
            block[1] = static_cast<unsigned char>(n & 0xff);
            block[2] = static_cast<unsigned char>(n >> 8);
            block[3] = static_cast<unsigned char>(~n & 0xff);
            block[4] = static_cast<unsigned char>((~n >> 8) & 0xff);
            for (size_t i = 0; i < n; ++i) {
                state ^= state << 13;
                state ^= state >> 7;
                state ^= state << 17;
                block[5 + i] = static_cast<unsigned char>(state);
            }
            // The sum covers the data alone; counting the five head bytes would make readers
            // reject the stream.
            adler = adler32(adler, block.data() + 5, uInt(n));
            pipeline->write(block.data(), 5 + n);
        } while (left > 0);
        // zlib stores this sum high byte first, the reverse of the block lengths.
        const unsigned char trailer[] = {static_cast<unsigned char>(adler >> 24), static_cast<unsigned char>(adler >> 16),
                                         static_cast<unsigned char>(adler >> 8), static_cast<unsigned char>(adler)};
        pipeline->write(trailer, sizeof trailer);
        pipeline->finish();
    }

private:
    qint64 size_;
    uint64_t seed_;
};

}  // namespace

// Completes the dictionary of the passed stream in place, then appends a page that refers to that
// stream as /Im0.
void addImagePage(QPDF& pdf, QPDFObjectHandle image, int width, int height, const char* colourSpace,
                  int mediaWidth, int mediaHeight)
{
    auto dict = image.getDict();
    dict.replaceKey("/Type", QPDFObjectHandle::newName("/XObject"));
    dict.replaceKey("/Subtype", QPDFObjectHandle::newName("/Image"));
    dict.replaceKey("/Width", QPDFObjectHandle::newInteger(width));
    dict.replaceKey("/Height", QPDFObjectHandle::newInteger(height));
    dict.replaceKey("/ColorSpace", QPDFObjectHandle::newName(colourSpace));
    dict.replaceKey("/BitsPerComponent", QPDFObjectHandle::newInteger(8));
    const std::string w = std::to_string(mediaWidth), h = std::to_string(mediaHeight);
    auto page = QPDFObjectHandle::parse("<< /Type /Page /MediaBox [0 0 " + w + " " + h +
                                        "] /Resources << /XObject << >> >> >>");
    page.getKey("/Resources").getKey("/XObject").replaceKey("/Im0", image);
    // PDF paints an image into a unit square; cm scales that square to the page, and without it
    // the picture would be one point wide.
    page.replaceKey("/Contents", QPDFObjectHandle::newStream(&pdf, "q " + w + " 0 0 " + h + " 0 0 cm /Im0 Do Q\n"));
    QPDFPageDocumentHelper(pdf).addPage(QPDFPageObjectHelper(pdf.makeIndirectObject(page)), false);
}

void makeBulkyPdf(const QString& path, int pages, qint64 bytesPerPage, int firstId)
{
    QPDF pdf;
    pdf.emptyPDF();
    for (int k = 0; k < pages; ++k) {
        const int id = firstId + k;
        auto image = QPDFObjectHandle::newStream(&pdf);
        // The seed is the page's id, so pages differ in their noise. Null decode parameters mean
        // Flate without a predictor, which fits plain stored data.
        image.replaceStreamData(std::make_shared<Noise>(bytesPerPage, uint64_t(id)),
                                QPDFObjectHandle::newName("/FlateDecode"), QPDFObjectHandle::newNull());
        // The pixel size stays the same whatever bytesPerPage is; the width of 200 + id keeps
        // pageIds usable on these files.
        addImagePage(pdf, image, 2480, 3508, "/DeviceRGB", 200 + id, 300);
    }
    const QByteArray file = path.toLocal8Bit();  // the writer keeps the pointer
    QPDFWriter writer(pdf, file.constData());
    writer.write();
}

// Undoes the width rule of makePdf: 205 points is id 5. Pages from makeScanPdf do not follow the
// rule and all give 395.
std::vector<int> pageIds(const QString& path)
{
    QPDF pdf;
    pdf.processFile(path.toLocal8Bit().constData());
    std::vector<int> ids;
    for (auto& page : QPDFPageDocumentHelper(pdf).getAllPages())
        ids.push_back(static_cast<int>(page.getMediaBox().getArrayItem(2).getNumericValue()) - 200);
    return ids;
}

// Blocks until the program ends or ten minutes have passed. A crash is reported as -1, because an
// exit code means nothing then.
Run run(const QString& program, const QStringList& args)
{
    QProcess process;
    process.start(program, args);
    process.waitForFinished(600000);  // qpdf --check takes about a second a scanned page
    Run result;
    result.status = process.exitStatus() == QProcess::NormalExit ? process.exitCode() : -1;
    // Standard output comes first and error text behind it, whatever order the program wrote them
    // in.
    result.out = QString::fromUtf8(process.readAllStandardOutput() + process.readAllStandardError());
    return result;
}

namespace {

// Recurses through "kids", so the result mirrors the JSON tree. An item without a title or kids
// throws, while a missing or null page leaves Node::page at 0, which no real page has.
std::vector<Node> nodes(const nlohmann::json& items)
{
    std::vector<Node> result;
    for (const auto& item : items) {
        Node node;
        node.title = QString::fromStdString(item.at("title").get<std::string>());
        if (item.contains("destpageposfrom1") && item["destpageposfrom1"].is_number())
            node.page = item["destpageposfrom1"].get<int>();
        node.kids = nodes(item.at("kids"));
        result.push_back(node);
    }
    return result;
}

// Walks in preorder: an entry is followed by its whole subtree before its next sibling, with depth
// 0 at the top.
void flatten(const std::vector<Node>& items, int depth, std::vector<QString>& out)
{
    for (const auto& node : items) {
        out.push_back(QStringLiteral("%1 %2 @%3").arg(depth).arg(node.title).arg(node.page));
        flatten(node.kids, depth + 1, out);
    }
}

}  // namespace

std::vector<Node> readOutline(const QString& path)
{
    const Run r = run(QStringLiteral("qpdf"), {QStringLiteral("--json"), QStringLiteral("--json-key=outlines"), path});
    // qpdf exits with a non-zero status for mere warnings too, so a slightly damaged file throws
    // here instead of giving an outline.
    if (r.status != 0)
        throw std::runtime_error("qpdf --json failed: " + r.out.toStdString());
    return nodes(nlohmann::json::parse(r.out.toStdString()).at("outlines"));
}

std::vector<QString> outlineLines(const QString& path)
{
    std::vector<QString> out;
    flatten(readOutline(path), 0, out);
    return out;
}

bool qpdfCheck(const QString& path)
{
    const Run r = run(QStringLiteral("qpdf"), {QStringLiteral("--check"), path});
    return r.status == 0 && !r.out.contains(QLatin1String("WARNING"));
}

QString catalogEntry(const QString& path, const char* key)
{
    QPDF pdf;
    pdf.processFile(path.toLocal8Bit().constData());
    auto value = pdf.getRoot().getKey(key);
    // unparse keeps the PDF spelling with its slash, so a name compares as "/UseOutlines".
    return value.isNull() ? QString() : QString::fromStdString(value.unparse());
}

workbook::Workbook withUsersSheets(const workbook::Sheet& control)
{
    workbook::Workbook book;
    workbook::Sheet& notes = book.addSheet(QStringLiteral("备注"));
    notes.setText(1, 1, QStringLiteral("复核说明"));
    // Stored as text; a round trip that turned it into the number 5 would show up in
    // usersSheetsChange.
    notes.setText(2, 1, QStringLiteral("0005"));
    notes.setNumber(2, 2, 8.5);
    book.addSheet(QStringLiteral("Sheet1")) = control;
    book.addSheet(QStringLiteral("核对清单")).setNumber(3, 4, 12);
    return book;
}

QString usersSheetsChange(const workbook::Workbook& back)
{
    using workbook::Cell;
    const QStringList names = back.sheetNames();
    // Checked first, as the lookups below ask for these sheets by name.
    if (names != QStringList{QStringLiteral("备注"), QStringLiteral("Sheet1"), QStringLiteral("核对清单")})
        return QStringLiteral("sheets: ") + names.join(QLatin1Char(','));
    QStringList changes;
    const workbook::Sheet& n = back.sheet(QStringLiteral("备注"));
    // The size checks catch additions the cell comparisons would miss, such as a result written
    // into a third column.
    if (!(n.cell(1, 1) == Cell::text(QStringLiteral("复核说明"))) || !(n.cell(2, 1) == Cell::text(QStringLiteral("0005"))) ||
        !(n.cell(2, 2) == Cell::number(8.5)) || n.maxRow() != 2 || n.maxColumn() != 2)
        changes << QStringLiteral("备注 changed");
    const workbook::Sheet& c = back.sheet(QStringLiteral("核对清单"));
    if (!(c.cell(3, 4) == Cell::number(12)) || c.maxRow() != 3 || c.maxColumn() != 4)
        changes << QStringLiteral("核对清单 changed");
    return changes.join(QLatin1Char(';'));
}

void makeWorkbook(const QString& path, const QStringList& headings, const std::vector<std::map<int, QString>>& rows)
{
    workbook::Workbook book;
    auto& sheet = book.addSheet(QStringLiteral("Sheet1"));
    for (int c = 0; c < headings.size(); ++c)
        sheet.setText(1, c + 1, headings[c]);
    int r = 2;
    for (const auto& row : rows) {
        for (const auto& [column, text] : row)
            sheet.setText(r, column, text);
        // Advances for an empty map too, so a caller can leave a blank row between two blocks.
        ++r;
    }
    book.save(path);
}

QString readText(const QString& path)
{
    QFile f(path);
    // Opened without the Text flag, so "\r\n" reaches the caller as written and line endings can
    // be compared.
    if (!f.open(QIODevice::ReadOnly))
        return QStringLiteral("<missing>");
    return common::decodeLocal(f.readAll());
}

namespace {

// A grey "scanned page": lines of dark strokes on a noisy background.
std::string scanLikeJpeg(int seed)
{
    QImage image(850, 1100, QImage::Format_Grayscale8);
    // The seed fixes the sequence, so different seeds give different pictures.
    QRandomGenerator random(static_cast<quint32>(seed));
    for (int y = 0; y < image.height(); ++y) {
        uchar* line = image.scanLine(y);
        // Values run from 238 to 245; the noise keeps JPEG from shrinking the background to almost
        // nothing.
        for (int x = 0; x < image.width(); ++x)
            line[x] = static_cast<uchar>(238 + random.bounded(8));
    }
    QPainter painter(&image);
    painter.setPen(QPen(QColor(40, 40, 40), 2));
    // Forty lines, y = 80 to 1016, of strokes that start 12 to 25 pixels apart.
    for (int y = 80; y < 1040; y += 24)
        for (int x = 70; x < 780; x += 12 + random.bounded(14))
            painter.drawLine(x, y, x + 4 + random.bounded(6), y - random.bounded(12));
    painter.end();
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, "JPG", 70);
    return std::string(bytes.constData(), static_cast<size_t>(bytes.size()));
}

}  // namespace

// pictures must be at least 1, since the page index is taken modulo their number: with 8 of them,
// page index 9 shows picture 1.
void makeScanPdf(const QString& path, int pages, int pictures)
{
    std::vector<std::string> jpegs;
    for (int i = 0; i < pictures; ++i)
        jpegs.push_back(scanLikeJpeg(i));
    QPDF pdf;
    pdf.emptyPDF();
    for (int p = 0; p < pages; ++p) {
        auto image = QPDFObjectHandle::newStream(&pdf, jpegs[static_cast<size_t>(p) % jpegs.size()]);
        image.getDict().replaceKey("/Filter", QPDFObjectHandle::newName("/DCTDecode"));
        addImagePage(pdf, image, 850, 1100, "/DeviceGray", 595, 842);
    }
    const QByteArray file = QFile::encodeName(path);  // the writer keeps the pointer
    QPDFWriter writer(pdf, file.constData());
    writer.write();
}

QStringList controlHeadings()
{
    QStringList h;
    for (int c = 1; c <= 22; ++c)
        h << QStringLiteral("列%1").arg(c);
    // The list index is the column number less one: h[15] is column 16.
    h[0] = QStringLiteral("文件名");
    h[2] = QStringLiteral("页码");
    h[15] = QStringLiteral("匹配到的内容");
    h[17] = QStringLiteral("索引内容");
    h[21] = QStringLiteral("切分后文件名");
    return h;
}

// volumePages must be positive for the loop to advance, and at least 7 for page first + 6 to lie
// in its own volume.
void makeVolumeWorkbook(const QString& path, const QStringList& sources, int pages, int volumePages)
{
    workbook::Workbook book;
    auto& sheet = book.addSheet(QStringLiteral("Sheet1"));
    const QStringList headings = controlHeadings();
    for (int c = 0; c < headings.size(); ++c)
        sheet.setText(1, c + 1, headings[c]);
    int row = 2;
    int k = 0;
    // Whole volumes alone get rows: 25 pages in volumes of 10 give starts 1 and 11, and no volume
    // starts on page 21. k runs on over the sources, so a second such source begins with volume 3.
    for (const QString& source : sources)
        for (int first = 1; first + volumePages - 1 <= pages; first += volumePages) {
            ++k;
            // The chapter row carries a volume name and so starts a volume; the two rows below it
            // leave that column empty.
            const struct {
                int page;
                QString text, index, volume;
            } rows[] = {
                {first, QStringLiteral("第%1章 卷%1").arg(k), QStringLiteral("第%1章").arg(k),
                 QStringLiteral("第%1章  卷%1").arg(k)},
                {first + 3, QStringLiteral("%1-1 审计报告").arg(k), QStringLiteral("%1-1").arg(k), QString()},
                {first + 6, QStringLiteral("%1-2 附注（二）").arg(k), QStringLiteral("%1-2").arg(k), QString()},
            };
            for (const auto& r : rows) {
                sheet.setText(row, 1, source);
                sheet.setText(row, 3, QStringLiteral("%1").arg(r.page, 4, 10, QLatin1Char('0')));
                sheet.setText(row, 16, r.text);
                sheet.setText(row, 18, r.index);
                sheet.setText(row, 22, r.volume);
                ++row;
            }
        }
    book.save(path);
}

}  // namespace pdftestkit
