#pragma once
// Rewrites one PDF file with an outline (bookmarks): the pages of a source
// document, a layered outline and optional document JavaScript, saved to a
// new file or over the source itself.
#include "pdffile.h"

#include <QByteArray>
#include <QMap>
#include <QString>

#include <qpdf/QPDFObjectHandle.hh>

#include <memory>
#include <optional>
#include <utility>
#include <vector>

namespace outline_kit {

// The two ways of filling the writer; compared as text.
struct PDFHandleMode {
    static const QString COPY;   // "copy": the writer starts as the whole source document
    static const QString NEWLY;  // "newly": the writer receives the source pages only
};

struct Rgb {
    double r = 0, g = 0, b = 0;
};

// One outline item of a handler's document; the default value is "no
// parent" (the top level).
class OutlineEntry {
public:
    OutlineEntry() = default;
    bool isNull() const { return owner_ == nullptr; }
    QString title() const { return title_; }

private:
    friend class MyPDFHandler;
    QPDFObjectHandle item_;
    const QPDF* owner_ = nullptr;
    QString title_;
};

// (title, 1-based page)
using Bookmark = std::pair<QString, int>;

class MyPDFHandler {
public:
    explicit MyPDFHandler(const QString& pdf_file_path, const QString& mode = PDFHandleMode::COPY);
    // A handler whose writer is a document already built from pages of
    // source (see documentWithPages), with no outline of its own.
    MyPDFHandler(std::shared_ptr<PdfSource> source, std::unique_ptr<QPDF> writer, const QString& file_name);

    QString file_name;
    std::optional<QByteArray> metadata;          // the source's XMP stream
    std::optional<QMap<QString, QString>> doc_info;  // the source's /Info entries
    int pages_num = 0;

    // Writes with page layout /SinglePage and page mode /UseOutlines; the
    // target is replaced only once the whole file is written.
    void save2file(const QString& new_file_name);

    // page is 1-based; a page past the end points at the last page, one
    // below 1 at the first.
    OutlineEntry add_one_bookmark(const QString& title, int page, const OutlineEntry& parent = {},
                                  std::optional<Rgb> color = std::nullopt, const QString& fit = QStringLiteral("/Fit"));

    void addJS(const QString& javascript);

    void add_bookmarks(const std::vector<Bookmark>& bookmarks);
    std::vector<Bookmark> read_bookmarks_from_txt(const QString& txt_file_path, int page_offset = 0);
    void add_bookmarks_by_read_txt(const QString& txt_file_path, int page_offset = 0);

    // How many entries add_one_bookmark has added.
    int bookmarkCount() const { return bookmarks_added_; }
    QPDF& writer() { return *writeable_pdf_; }

private:
    QPDFObjectHandle outlineRoot();

    std::shared_ptr<PdfSource> pdf_;
    std::unique_ptr<QPDF> writeable_pdf_;
    QPDFObjectHandle outline_root_;
    int bookmarks_added_ = 0;
    int scripts_added_ = 0;
};

}  // namespace outline_kit
