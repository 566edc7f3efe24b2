#pragma once
// PDF files read from the file as pages are needed (a source may be larger
// than the memory) and written without ever leaving a half-written file
// behind. Failures carry the operating system's message in the form
// "[Errno N] <message>: '<path>'".
#include "osfile.h"

#include <QByteArray>
#include <QString>

#include <qpdf/QPDF.hh>
#include <qpdf/QPDFPageObjectHelper.hh>

#include <memory>
#include <vector>

namespace outline_kit {

// A PDF read from its file: the file stays open as long as this object
// (qpdf reads objects and stream data when they are needed), so the memory
// a split needs is that of the pages it copies. A document may be written
// over the source's own path: it goes to a temporary file renamed over the
// path, and the open file is still read meanwhile.
class PdfSource {
public:
    static std::shared_ptr<PdfSource> open(const QString& path);

    QPDF& doc() { return *qpdf_; }
    // A second, independent document (a whole clone) read from the same
    // path, opened again; take it before anything is saved over the path.
    std::unique_ptr<QPDF> parseAgain() const;
    int pageCount() const { return static_cast<int>(pages_.size()); }
    // 0-based.
    QPDFPageObjectHelper page(int index) const { return pages_.at(static_cast<size_t>(index)); }

private:
    PdfSource() = default;
    QString path_;
    QByteArray description_;
    std::unique_ptr<QPDF> qpdf_;
    std::vector<QPDFPageObjectHelper> pages_;
};

// A new empty document holding copies of the given source pages (0-based),
// in the order given; only what those pages reference is copied.
std::unique_ptr<QPDF> documentWithPages(PdfSource& source, const std::vector<int>& pageIndexes);

// Sets the catalog's /PageLayout (a name such as "/SinglePage").
void setPageLayout(QPDF& doc, const char* layout);
void setPageMode(QPDF& doc, const char* mode);

// Writes the document to a temporary file in the target's folder and
// renames it over the target: on failure the old file (if any) stays and
// no partial file is left. Throws (common::Failure with osErrorText for
// file errors, qpdf's own exceptions for PDF errors).
void writePdfAtomically(QPDF& doc, const QString& path);

}  // namespace outline_kit
