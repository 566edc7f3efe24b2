#pragma once
// A small PDF writer for the tests and the bench corpus: pages of exact RGB
// fills and embedded JPEG scans. Not used by the program itself.
#include <QByteArray>
#include <QString>

#include <string>
#include <vector>

namespace sheetsift::pdfkit {

// A PDF colour operand that MuPDF renders as exactly this byte.
std::string channel(int value);

struct Image {
    int width = 0, height = 0;
    QByteArray jpeg;  // a baseline RGB JPEG
};

struct Page {
    double width = 595, height = 842;  // points
    int rotate = 0;                    // /Rotate, a multiple of 90
    std::string content;               // content stream operators
    std::vector<Image> images;         // drawn as /Im0, /Im1, ...
    bool textFont = false;             // Helvetica as /F0 (see invisibleText)
};

// Content: a filled rectangle in top-left page coordinates (points).
std::string fillRect(int r, int g, int b, double x, double y, double w, double h, double pageHeight);
// Content: the whole page filled with one colour.
Page filledPage(double width, double height, int r, int g, int b);
// A page showing one picture over its whole area.
Page imagePage(double width, double height, Image image);
// Adds a line of ASCII text that is not painted (render mode 3) but can be
// extracted, as a scanner's text layer is: tests read back which source page
// a page came from.
void addInvisibleText(Page& page, const std::string& ascii);

QByteArray build(const std::vector<Page>& pages);
// Writes the PDF; throws common::Failure on error.
void save(const QString& path, const std::vector<Page>& pages);
// Writes the PDF encrypted (AES-256) so that it opens only with
// `userPassword`, through the qpdf command; throws common::Failure on error.
void saveLocked(const QString& path, const std::vector<Page>& pages, const QString& userPassword);

// JPEG of RGB rows (3 bytes a pixel).
QByteArray jpegOf(const unsigned char* rgb, int width, int height, int quality);

}  // namespace sheetsift::pdfkit
