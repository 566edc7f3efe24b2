#pragma once
// Test PDFs whose pages tell who they are (page k of a made file has a
// MediaBox k points wider than 200), and readers for what was written.
#include <QString>
#include <QtGlobal>

#include <QStringList>

#include <qpdf/QPDF.hh>
#include <qpdf/QPDFObjectHandle.hh>

#include "workbook.h"

#include <map>
#include <optional>
#include <vector>

namespace pdftestkit {

// A PDF of `pages` pages; page k (1-based) is identified as id + k - 1.
void makePdf(const QString& path, int pages, int firstId = 1);
// Adds a page of mediaWidth x mediaHeight points showing `image` (its
// stream data and filter already set) over the whole page, as an 8-bit
// image of width x height pixels in `colourSpace` ("/DeviceGray").
void addImagePage(QPDF& pdf, QPDFObjectHandle image, int width, int height, const char* colourSpace,
                  int mediaWidth, int mediaHeight);

// A PDF like makePdf's whose pages each also show an image of
// `bytesPerPage` bytes (scan-sized noise, stored as it is); the image data
// is made while the file is written, so a file of any size can be made in
// little memory.
void makeBulkyPdf(const QString& path, int pages, qint64 bytesPerPage, int firstId = 1);
// The ids of a PDF's pages, in order.
std::vector<int> pageIds(const QString& path);

struct Node {
    QString title;
    int page = 0;  // 1-based
    std::vector<Node> kids;
};
// The outline as `qpdf --json --json-key=outlines` gives it.
std::vector<Node> readOutline(const QString& path);
// Flat "depth title page" lines, for compact expectations: "0 1-1 @3".
std::vector<QString> outlineLines(const QString& path);

struct Run {
    int status = -1;
    QString out;
};
Run run(const QString& program, const QStringList& args);

// `qpdf --check` passes without warnings.
bool qpdfCheck(const QString& path);

// A catalog entry of the file ("/PageLayout", "/PageMode"), unparsed, or empty.
QString catalogEntry(const QString& path, const char* key);

// A workbook with one sheet "Sheet1": the headings in row 1, then one row
// per map of column (1-based) to text.
void makeWorkbook(const QString& path, const QStringList& headings, const std::vector<std::map<int, QString>>& rows);

// A workbook of the control sheet ("Sheet1") between sheets of the user's
// own: "备注" in front of it (two texts, one of them "0005", and a number)
// and "核对清单" behind it.
workbook::Workbook withUsersSheets(const workbook::Sheet& control);
// What in `back` differs from the user's sheets of withUsersSheets (names,
// order, cell values); empty when they are kept as they were.
QString usersSheetsChange(const workbook::Workbook& back);

// A text file in the system's code page, or "<missing>".
QString readText(const QString& path);

// A scan-like PDF: A4 pages, each one grey 850×1100 JPEG picture of text
// strokes on a noisy background (about 160 KB a page), `pictures` different
// ones taking turns, each page with its own copy of the bytes.
void makeScanPdf(const QString& path, int pages, int pictures = 8);
// The 22 headings of a control workbook the splitters read: "文件名",
// "页码", "匹配到的内容", "索引内容" and "切分后文件名" in columns 1, 3, 16,
// 18 and 22, "列<n>" elsewhere.
QStringList controlHeadings();
// A control workbook for scan-like sources of `pages` pages each, cut into
// volumes of `volumePages` pages: volume k (counted across the sources)
// starts with the chapter separator "第k章  卷k" and holds two second-level
// separators (k-1 three pages in, k-2 six pages in). Page texts have four
// digits.
void makeVolumeWorkbook(const QString& path, const QStringList& sources, int pages, int volumePages);

}  // namespace pdftestkit
