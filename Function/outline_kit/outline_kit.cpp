/*
 * Opens a PDF as a source, derives a second, writable document from it, and adds bookmarks and
 * document scripts to that second one in memory; save2file writes it out. Bookmarks listed in a
 * text file are parsed into title and page pairs, then appended one by one through
 * add_one_bookmark, which links each into the outline tree and updates the counts of its
 * ancestors. The writable document, the cached outline root and the running counters are shared by
 * these calls, so additions must come before the save that should contain them.
 */
#include "outline_kit.h"

#include "failure.h"
#include "pytext.h"
#include "textfile.h"

#include <qpdf/QPDFNameTreeObjectHelper.hh>
#include <qpdf/QPDFPageDocumentHelper.hh>

#include <cstdio>
#include <set>

namespace outline_kit {

const QString PDFHandleMode::COPY = QStringLiteral("copy");
const QString PDFHandleMode::NEWLY = QStringLiteral("newly");

namespace {

using common::printLine;

QString lastComponent(const QString& path)
{
    // With no separator both searches give -1, so the cut falls at 0 and the whole text is
    // returned. Mixed separators work too: "a\b/c.pdf" gives "c.pdf".
    const int cut = std::max(path.lastIndexOf(QLatin1Char('/')), path.lastIndexOf(QLatin1Char('\\')));
    return path.mid(cut + 1);
}

std::string utf8(const QString& text)
{
    return text.toUtf8().toStdString();
}

// The destination array [page /Type ...]; types that take coordinates get
// nulls, which viewers read as "keep the current value".
QPDFObjectHandle destination(QPDFObjectHandle page, const QString& fit)
{
    const QString name = fit.startsWith(QLatin1Char('/')) ? fit : QLatin1Char('/') + fit;
    // Stays -1 for a type with no branch below, which is then refused; /FitR is one, since it
    // needs a full rectangle. "XYZ" becomes [page /XYZ null null null] and "Fit" becomes [page
    // /Fit].
    int nulls = -1;
    if (name == QLatin1String("/Fit") || name == QLatin1String("/FitB"))
        nulls = 0;
    else if (name == QLatin1String("/FitH") || name == QLatin1String("/FitV") || name == QLatin1String("/FitBH") ||
             name == QLatin1String("/FitBV"))
        nulls = 1;
    else if (name == QLatin1String("/XYZ"))
        nulls = 3;
    if (nulls < 0)
        FOLVANE_FAIL(QStringLiteral("unsupported destination type: ") + common::reprText(fit));
    auto dest = QPDFObjectHandle::newArray();
    dest.appendItem(page);
    dest.appendItem(QPDFObjectHandle::newName(utf8(name)));
    for (int i = 0; i < nulls; ++i)
        dest.appendItem(QPDFObjectHandle::newNull());
    return dest;
}

int countOf(QPDFObjectHandle node)
{
    // A leaf item normally has no /Count, and the missing key reads as 0, so its first child makes
    // it an open item with count 1.
    auto count = node.getKey("/Count");
    return count.isInteger() ? count.getIntValueAsInt() : 0;
}

// A new visible item under parent: open ancestors count it, up to the
// root or the first closed one (negative /Count), which counts it as hidden.
void countNewItem(QPDFObjectHandle parent, QPDFObjectHandle root)
{
    // Remembers the visited nodes, so a damaged file whose /Parent links form a loop cannot keep
    // the climb going forever.
    std::set<QPDFObjGen> seen;
    for (auto node = parent; node.isDictionary() && seen.insert(node.getObjGen()).second;
         node = node.getKey("/Parent")) {
        const int count = countOf(node);
        if (node.isSameObjectAs(root)) {
            node.replaceKey("/Count", QPDFObjectHandle::newInteger(count + 1));
            return;
        }
        // The climb stops here because hidden items do not change what is visible further up.
        // Adding under a closed item with -2 makes it -3 and leaves the root alone; under an open
        // item with 2 it becomes 3 and the climb continues.
        if (count < 0) {
            node.replaceKey("/Count", QPDFObjectHandle::newInteger(count - 1));
            return;
        }
        node.replaceKey("/Count", QPDFObjectHandle::newInteger(count + 1));
    }
}

}  // namespace

MyPDFHandler::MyPDFHandler(const QString& pdf_file_path, const QString& mode)
{
    pdf_ = PdfSource::open(pdf_file_path);
    file_name = lastComponent(pdf_file_path);
    QPDF& source = pdf_->doc();
    auto xmp = source.getRoot().getKey("/Metadata");
    if (xmp.isStream()) {
        auto data = xmp.getStreamData(qpdf_dl_generalized);
        // QByteArray makes its own copy of the bytes, which must outlive the buffer released at
        // the end of this block.
        metadata = QByteArray(reinterpret_cast<const char*>(data->getBuffer()), static_cast<int>(data->getSize()));
    }
    auto info = source.getTrailer().getKey("/Info");
    if (info.isDictionary()) {
        QMap<QString, QString> entries;
        // Keys keep their leading slash, as in "/Title". Values that are not strings are stored in
        // PDF syntax, so a name reads as "/True".
        for (auto [key, value] : info.ditems())
            entries.insert(QString::fromStdString(key), QString::fromStdString(
                                                            value.isString() ? value.getUTF8Value() : value.unparse()));
        doc_info = entries;
    }
    pages_num = pdf_->pageCount();
    if (mode == PDFHandleMode::COPY) {
        writeable_pdf_ = pdf_->parseAgain();
    } else {
        // The list stays empty for a mode that is neither of the two constants, while pages_num
        // still holds the source's page count.
        std::vector<int> all;
        if (mode == PDFHandleMode::NEWLY)
            for (int i = 0; i < pages_num; ++i)
                all.push_back(i);
        writeable_pdf_ = documentWithPages(*pdf_, all);
    }
}

// Takes over a finished writer and counts its pages rather than the source's. The metadata and
// document information are not read here.
MyPDFHandler::MyPDFHandler(std::shared_ptr<PdfSource> source, std::unique_ptr<QPDF> writer, const QString& name)
    : file_name(name), pdf_(std::move(source)), writeable_pdf_(std::move(writer))
{
    pages_num = static_cast<int>(writeable_pdf_->getAllPages().size());
}

void MyPDFHandler::save2file(const QString& new_file_name)
{
    // These two catalog settings ask a viewer to show one page at a time and to open with the
    // bookmark panel visible.
    setPageLayout(*writeable_pdf_, "/SinglePage");
    setPageMode(*writeable_pdf_, "/UseOutlines");
    writePdfAtomically(*writeable_pdf_, new_file_name);
    printLine(QStringLiteral("save2file success! new file is: ") + new_file_name);
}

QPDFObjectHandle MyPDFHandler::outlineRoot()
{
    if (outline_root_.isInitialized())
        return outline_root_;
    auto catalog = writeable_pdf_->getRoot();
    auto existing = catalog.getKey("/Outlines");
    // An outline already in the document is reused, so new top-level bookmarks follow the existing
    // ones.
    if (existing.isDictionary()) {
        outline_root_ = existing;
    } else {
        auto root = QPDFObjectHandle::newDictionary();
        root.replaceKey("/Type", QPDFObjectHandle::newName("/Outlines"));
        root.replaceKey("/Count", QPDFObjectHandle::newInteger(0));
        // The root has to be an indirect object because each top-level item points back to it
        // through /Parent.
        outline_root_ = writeable_pdf_->makeIndirectObject(root);
        catalog.replaceKey("/Outlines", outline_root_);
    }
    return outline_root_;
}

OutlineEntry MyPDFHandler::add_one_bookmark(const QString& title, int page, const OutlineEntry& parent,
                                            std::optional<Rgb> color, const QString& fit)
{
    // The upper bound is applied first so that the result is at least 1 even when pages_num is 0.
    // With 10 pages, 15 becomes 10 and -3 becomes 1.
    if (page > pages_num)
        page = pages_num;
    if (page < 1)
        page = 1;  // and one before the start at the first
    if (!parent.isNull() && parent.owner_ != writeable_pdf_.get())
        FOLVANE_FAIL(QStringLiteral("the parent bookmark belongs to another document"));
    const auto& pages = writeable_pdf_->getAllPages();
    // The clamp used pages_num, which can exceed the writer's real page count; a writer without
    // pages fails here even for page 1.
    if (static_cast<size_t>(page) > pages.size())
        FOLVANE_FAIL(QStringLiteral("bookmark page %1 is not in the document (%2 pages)").arg(page).arg(pages.size()));

    auto root = outlineRoot();
    auto under = parent.isNull() ? root : parent.item_;
    auto item = QPDFObjectHandle::newDictionary();
    item.replaceKey("/Title", QPDFObjectHandle::newUnicodeString(utf8(title)));
    item.replaceKey("/Parent", under);
    // An unsupported fit throws here, before the item is linked to anything, so no half-attached
    // bookmark is left in the tree.
    item.replaceKey("/Dest", destination(pages[static_cast<size_t>(page - 1)], fit));
    if (color) {
        auto c = QPDFObjectHandle::newArray();
        for (double v : {color->r, color->g, color->b})
            c.appendItem(QPDFObjectHandle::newReal(v, 4, true));
        item.replaceKey("/C", c);
    }
    // The item must become indirect before it is linked, since its parent, siblings and later
    // children all refer to it by reference.
    item = writeable_pdf_->makeIndirectObject(item);
    // The old /Last is read before it is replaced below. Appending C after A and B sets B's /Next
    // to C and C's /Prev to B; the first child of a parent sets /First instead.
    auto last = under.getKey("/Last");
    if (last.isDictionary()) {
        last.replaceKey("/Next", item);
        item.replaceKey("/Prev", last);
    } else {
        under.replaceKey("/First", item);
    }
    under.replaceKey("/Last", item);
    countNewItem(under, root);
    ++bookmarks_added_;

    printLine(QStringLiteral("add_one_bookmark success! bookmark title is: ") + title);
    OutlineEntry entry;
    entry.item_ = item;
    entry.owner_ = writeable_pdf_.get();
    entry.title_ = title;
    return entry;
}

void MyPDFHandler::addJS(const QString& javascript)
{
    QPDF& doc = *writeable_pdf_;
    auto catalog = doc.getRoot();
    auto names = catalog.getKey("/Names");
    // An existing /Names dictionary is kept, because it can also hold other name trees, such as
    // embedded files.
    if (!names.isDictionary()) {
        names = doc.makeIndirectObject(QPDFObjectHandle::newDictionary());
        catalog.replaceKey("/Names", names);
    }
    auto tree = names.getKey("/JavaScript");
    if (!tree.isDictionary()) {
        tree = QPDFNameTreeObjectHelper::newEmpty(doc).getObjectHandle();
        names.replaceKey("/JavaScript", tree);
    }
    QPDFNameTreeObjectHelper helper(tree, doc);
    std::string key;
    // Inserting under a key already in use would replace that script. A document that already
    // holds "folvane_js_1" therefore gets "folvane_js_2".
    do
        key = "folvane_js_" + std::to_string(++scripts_added_);
    while (helper.hasName(key));
    auto action = QPDFObjectHandle::newDictionary();
    action.replaceKey("/S", QPDFObjectHandle::newName("/JavaScript"));
    action.replaceKey("/JS", QPDFObjectHandle::newUnicodeString(utf8(javascript)));
    helper.insert(key, doc.makeIndirectObject(action));
}

void MyPDFHandler::add_bookmarks(const std::vector<Bookmark>& bookmarks)
{
    // Each entry goes in at top level in list order; if one throws, those before it remain in the
    // document.
    for (const auto& [title, page] : bookmarks)
        add_one_bookmark(title, page);
    printLine(QStringLiteral("add_bookmarks success! add %1 pieces of bookmarks to PDF file").arg(bookmarks.size()));
}

// Each line reads as title@page, and anything after a second @ is ignored: "Intro@12@x" with an
// offset of 3 gives "Intro" on page 15. Lines that do not fit are skipped, so one bad line does
// not stop the rest.
std::vector<Bookmark> MyPDFHandler::read_bookmarks_from_txt(const QString& txt_file_path, int page_offset)
{
    const QString text = common::decodeLocal(common::readFileBytes(txt_file_path));
    // Lines end at "\r\n", "\r" or "\n", as a text-mode read sees them.
    QString normal = text;
    normal.replace(QLatin1String("\r\n"), QLatin1String("\n")).replace(QLatin1Char('\r'), QLatin1Char('\n'));
    std::vector<Bookmark> result;
    for (const QString& raw : normal.split(QLatin1Char('\n'))) {
        const QString line = common::rstrip(raw);
        if (line.isEmpty())
            continue;
        printLine(QStringLiteral("read line is: ") + line);
        const int at = line.indexOf(QLatin1Char('@'));
        if (at < 0) {
            printLine(QStringLiteral("no \"@\" between title and page in line: ") + line);
            continue;
        }
        const QString title = common::rstrip(line.left(at));
        const int second = line.indexOf(QLatin1Char('@'), at + 1);
        const QString pageText = common::strip(second < 0 ? line.mid(at + 1) : line.mid(at + 1, second - at - 1));
        if (title.isEmpty() || pageText.isEmpty())
            continue;
        const auto page = common::parseInt(pageText);
        // Only the range of int is checked, so that the cast keeps the value. Zero and negative
        // pages pass and are moved to page 1 by add_one_bookmark.
        if (!page || *page + page_offset > INT32_MAX || *page + page_offset < INT32_MIN) {
            printLine(QStringLiteral("invalid page number: ") + common::reprText(pageText));
            continue;
        }
        result.emplace_back(title, static_cast<int>(*page + page_offset));
    }
    return result;
}

void MyPDFHandler::add_bookmarks_by_read_txt(const QString& txt_file_path, int page_offset)
{
    // The whole text is parsed before the first bookmark is added, so an unreadable file leaves
    // the outline unchanged.
    add_bookmarks(read_bookmarks_from_txt(txt_file_path, page_offset));
    printLine(QStringLiteral("add_bookmarks_by_read_txt success!"));
}

}  // namespace outline_kit
