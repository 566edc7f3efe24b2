/*
 * Builds small PDF files in memory, writes them to disk and can have them encrypted. The page
 * helpers fill in a Page with content operators and images, and build turns a list of pages into
 * numbered objects, a page tree and a cross-reference table. Object ids are given out before
 * anything is written, because pages, tree nodes and contents refer to each other by id. The
 * resource names in the content, Im0 and F0, must match those build writes into each page's
 * resources.
 */
#include "pdfkit.h"

#include "fsutil.h"
#include "render_shim.h"

#include "failure.h"
#include "osfile.h"

#include <QProcess>

#include <cmath>
#include <algorithm>
#include <cstdio>
#include <map>

namespace sheetsift::pdfkit {

// Values outside 0 to 255 are clamped. For 128 the quotient is 0.501960784..., written as
// 0.50196079; ordinary rounding would give 0.50196078, which lies just below 128/255.
std::string channel(int value) {
    if (value <= 0)
        return "0";
    if (value >= 255)
        return "1";
    // k/255 rounded up at the eighth decimal: MuPDF maps it back to k.
    char buf[32];
    std::snprintf(buf, sizeof buf, "%.8f", std::ceil(value / 255.0 * 1e8) / 1e8);
    return buf;
}

// Fixed notation is needed because PDF numbers have no exponent form.
static std::string num(double v) {
    char buf[32];
    std::snprintf(buf, sizeof buf, "%.4f", v);
    return buf;
}

// PDF measures y upwards from the bottom edge, so the lower edge of the rectangle is pageHeight -
// y - h: with a height of 842, y 10 and h 20 it is 812.
std::string fillRect(int r, int g, int b, double x, double y, double w, double h, double pageHeight) {
    return channel(r) + " " + channel(g) + " " + channel(b) + " rg " + num(x) + " " + num(pageHeight - y - h) + " " +
           num(w) + " " + num(h) + " re f\n";
}

Page filledPage(double width, double height, int r, int g, int b) {
    Page p;
    p.width = width;
    p.height = height;
    p.content = fillRect(r, g, b, 0, 0, width, height, height);
    return p;
}

Page imagePage(double width, double height, Image image) {
    Page p;
    p.width = width;
    p.height = height;
    // An image is drawn into the unit square, which the matrix scales to the page. The q and Q
    // pair confines that scaling, so text added later keeps its own size and place.
    p.content = "q " + num(width) + " 0 0 " + num(height) + " 0 0 cm /Im0 Do Q\n";
    p.images.push_back(std::move(image));
    return p;
}

void addInvisibleText(Page& page, const std::string& ascii) {
    std::string escaped;
    for (char c : ascii) {
        // Brackets delimit a PDF string and the backslash escapes, so each of them gets a
        // backslash in front.
        if (c == '(' || c == ')' || c == '\\')
            escaped += '\\';
        escaped += c;
    }
    // Without this flag build leaves F0 out of the page's resources, and the text operators would
    // name an unknown font.
    page.textFont = true;
    page.content += "BT 3 Tr /F0 10 Tf 20 20 Td (" + escaped + ") Tj ET\n";
}

QByteArray build(const std::vector<Page>& pages) {
    QByteArray out = "%PDF-1.4\n%\xE2\xE3\xCF\xD3\n";
    // Indexed by object id; entry 0 stands for the head of the free list and has no object.
    std::vector<long long> offsets{0};
    // Must be called exactly where an object starts, since the current length becomes its offset.
    // Objects may be written in any id order, because the table is filled by id.
    auto begin = [&](int id) {
        if (int(offsets.size()) <= id)
            offsets.resize(size_t(id) + 1, 0);
        offsets[size_t(id)] = out.size();
        out += QByteArray::number(id) + " 0 obj\n";
    };
    // Ids: 1 catalog, 2 page tree, then per page its page, content, images.
    std::vector<int> pageIds;
    // A first page with one image takes 3 for the page, 4 for its content and 5 for the image, so
    // the next page starts at 6.
    int next = 3;
    for (const Page& p : pages) {
        pageIds.push_back(next);
        next += 2 + int(p.images.size());
    }
    // A balanced page tree: MuPDF finds a page in a flat one by scanning.
    constexpr size_t kFan = 16;
    std::map<int, int> parentOf;
    struct Node {
        int id;
        std::vector<int> kids;
        int count;
    };
    std::vector<Node> nodes;
    std::vector<std::pair<int, int>> level;  // id, page count below
    for (int id : pageIds)
        level.push_back({id, 1});
    // Each pass groups up to 16 entries under a new node until at most 16 are left for the root.
    // 300 pages give 19 nodes, then 2, which become the root's children; 16 pages or fewer hang
    // directly on the root.
    while (level.size() > kFan) {
        std::vector<std::pair<int, int>> up;
        for (size_t i = 0; i < level.size(); i += kFan) {
            Node n{next++, {}, 0};
            for (size_t j = i; j < std::min(level.size(), i + kFan); ++j) {
                n.kids.push_back(level[j].first);
                // Adds up the pages below, not the direct children, because Count in a page tree
                // node is the number of leaf pages.
                n.count += level[j].second;
                parentOf[level[j].first] = n.id;
            }
            up.push_back({n.id, n.count});
            nodes.push_back(n);
        }
        level = up;
    }
    // The root has the fixed id 2, which the catalog refers to. With no pages it is written with a
    // count of 0 and no children.
    Node root{2, {}, 0};
    for (const auto& [id, count] : level) {
        root.kids.push_back(id);
        root.count += count;
        parentOf[id] = 2;
    }
    nodes.push_back(root);
    begin(1);
    out += "<< /Type /Catalog /Pages 2 0 R >>\nendobj\n";
    for (const Node& n : nodes) {
        begin(n.id);
        out += "<< /Type /Pages /Count " + QByteArray::number(n.count) + " /Kids [";
        for (int id : n.kids)
            out += QByteArray::number(id) + " 0 R ";
        out += "]";
        if (n.id != 2)
            out += " /Parent " + QByteArray::number(parentOf[n.id]) + " 0 R";
        out += " >>\nendobj\n";
    }
    for (size_t i = 0; i < pages.size(); ++i) {
        const Page& p = pages[i];
        const int id = pageIds[i];
        begin(id);
        out += "<< /Type /Page /Parent " + QByteArray::number(parentOf[id]) + " 0 R /MediaBox [0 0 " + QByteArray(num(p.width).c_str()) + " " +
               QByteArray(num(p.height).c_str()) + "] /Rotate " + QByteArray::number(p.rotate) + " /Contents " + QByteArray::number(id + 1) +
               " 0 R /Resources << /XObject << ";
        for (size_t k = 0; k < p.images.size(); ++k)
            out += "/Im" + QByteArray::number(int(k)) + " " + QByteArray::number(id + 2 + int(k)) + " 0 R ";
        out += ">> ";
        if (p.textFont)
            out += "/Font << /F0 << /Type /Font /Subtype /Type1 /BaseFont /Helvetica >> >> ";
        out += ">> >>\nendobj\n";
        begin(id + 1);
        // Length covers the content bytes alone; the line break before endstream is not part of
        // it.
        out += "<< /Length " + QByteArray::number(int(p.content.size())) + " >>\nstream\n";
        out += QByteArray(p.content.data(), int(p.content.size()));
        out += "\nendstream\nendobj\n";
        for (size_t k = 0; k < p.images.size(); ++k) {
            const Image& im = p.images[k];
            begin(id + 2 + int(k));
            // The JPEG is embedded as it is, so width and height must be those of its own header.
            out += "<< /Type /XObject /Subtype /Image /Width " + QByteArray::number(im.width) + " /Height " +
                   QByteArray::number(im.height) +
                   " /ColorSpace /DeviceRGB /BitsPerComponent 8 /Filter /DCTDecode /Length " +
                   QByteArray::number(im.jpeg.size()) + " >>\nstream\n";
            out += im.jpeg;
            out += "\nendstream\nendobj\n";
        }
    }
    // Taken before the table is appended, since startxref must give the position of the word xref.
    const long long xref = out.size();
    out += "xref\n0 " + QByteArray::number(int(offsets.size())) + "\n0000000000 65535 f \n";
    for (size_t i = 1; i < offsets.size(); ++i) {
        char line[24];
        // A table entry must be exactly 20 bytes: ten digits, a space, five digits, a space, the
        // letter n, a space and a line feed.
        std::snprintf(line, sizeof line, "%010lld 00000 n \n", offsets[i]);
        out += line;
    }
    out += "trailer\n<< /Size " + QByteArray::number(int(offsets.size())) + " /Root 1 0 R >>\nstartxref\n" +
           QByteArray::number(xref) + "\n%%EOF\n";
    return out;
}

void save(const QString& path, const std::vector<Page>& pages) { writeWholeFile(path, build(pages)); }

void saveLocked(const QString& path, const std::vector<Page>& pages, const QString& userPassword) {
    const QString plain = path + QStringLiteral(".plain");
    save(plain, pages);
    QProcess qpdf;
    qpdf.start(QStringLiteral("qpdf"), {QStringLiteral("--encrypt"), userPassword, userPassword + QStringLiteral("-owner"),
                                        QStringLiteral("256"), QStringLiteral("--"), plain, path});
    // There is no time limit. A command that could not be started makes waitForFinished return
    // false and so counts as failed too.
    const bool ran = qpdf.waitForFinished(-1) && qpdf.exitStatus() == QProcess::NormalExit && qpdf.exitCode() == 0;
    const QString said = QString::fromLocal8Bit(qpdf.readAllStandardError());
    // Removed before the result is checked, so a failed encryption does not leave the unencrypted
    // copy behind.
    common::removeFile(plain);
    if (!ran)
        FOLVANE_FAIL(QStringLiteral("qpdf could not encrypt '%1': %2 %3").arg(path, qpdf.errorString(), said));
}

QByteArray jpegOf(const unsigned char* rgb, int width, int height, int quality) {
    char err[SS_ERR_LEN] = {0};
    unsigned char* out = nullptr;
    unsigned long len = 0;
    if (ss_encode_jpeg(rgb, width, height, ptrdiff_t(width) * 3, quality, &out, &len, err))
        FOLVANE_FAIL(QString::fromUtf8(err));
    // The bytes are copied, so the encoder's buffer can be released straight away.
    QByteArray bytes(reinterpret_cast<const char*>(out), int(len));
    ss_free(out);
    return bytes;
}

}  // namespace sheetsift::pdfkit
