#include "pdffile.h"

#include "failure.h"
#include "osfile.h"
#include "pytext.h"

#include <QFile>
#include <QFileInfo>
#include <QRandomGenerator>

#include <qpdf/Pipeline.hh>
#include <qpdf/QPDFPageDocumentHelper.hh>
#include <qpdf/QPDFWriter.hh>

#include <cerrno>
#include <cstring>
#include <string>
#include <fcntl.h>
#include <sys/stat.h>
#ifdef _WIN32
#include <io.h>
#include <windows.h>
#else
#include <unistd.h>
#endif

namespace outline_kit {

using common::openFile;
using common::osErrorText;
using common::removeFile;
using common::replaceFile;

namespace {

QString folderOf(const QString& path)
{
    const int cut = std::max(path.lastIndexOf(QLatin1Char('/')), path.lastIndexOf(QLatin1Char('\\')));
    return cut < 0 ? QString() : path.left(cut + 1);
}

// The file opened for reading as a stdio stream. On Windows it is opened
// with FILE_SHARE_DELETE, so a document can still be saved over it (a
// temporary file renamed over the path) while it is being read.
FILE* openForReading(const QString& path)
{
#ifdef _WIN32
    HANDLE handle = CreateFileW(reinterpret_cast<const wchar_t*>(path.utf16()), GENERIC_READ,
                                FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr, OPEN_EXISTING,
                                FILE_ATTRIBUTE_NORMAL, nullptr);
    if (handle == INVALID_HANDLE_VALUE) {
        const DWORD error = GetLastError();
        FOLVANE_FAIL(osErrorText(error == ERROR_FILE_NOT_FOUND || error == ERROR_PATH_NOT_FOUND ? ENOENT : EACCES,
                                 path));
    }
    const int fd = _open_osfhandle(reinterpret_cast<intptr_t>(handle), _O_RDONLY | _O_BINARY);
    if (fd < 0) {
        CloseHandle(handle);
        FOLVANE_FAIL(osErrorText(EMFILE, path));
    }
    FILE* file = _fdopen(fd, "rb");
#else
    const int fd = openFile(path, O_RDONLY);
    if (fd < 0)
        FOLVANE_FAIL(osErrorText(errno, path));
    FILE* file = fdopen(fd, "rb");
#endif
    if (!file) {
        const int err = errno;
        ::close(fd);
        FOLVANE_FAIL(osErrorText(err, path));
    }
    return file;
}

}  // namespace

std::shared_ptr<PdfSource> PdfSource::open(const QString& path)
{
    std::shared_ptr<PdfSource> source(new PdfSource);
    source->path_ = path;
    source->description_ = path.toUtf8();
    source->qpdf_ = source->parseAgain();
    source->pages_ = QPDFPageDocumentHelper(*source->qpdf_).getAllPages();
    return source;
}

std::unique_ptr<QPDF> PdfSource::parseAgain() const
{
    auto doc = std::make_unique<QPDF>();
    doc->processFile(description_.constData(), openForReading(path_), true);
    return doc;
}

std::unique_ptr<QPDF> documentWithPages(PdfSource& source, const std::vector<int>& pageIndexes)
{
    auto doc = std::make_unique<QPDF>();
    doc->emptyPDF();
    QPDFPageDocumentHelper pages(*doc);
    for (int index : pageIndexes)
        pages.addPage(source.page(index), false);
    return doc;
}

void setPageLayout(QPDF& doc, const char* layout)
{
    doc.getRoot().replaceKey("/PageLayout", QPDFObjectHandle::newName(layout));
}

void setPageMode(QPDF& doc, const char* mode)
{
    doc.getRoot().replaceKey("/PageMode", QPDFObjectHandle::newName(mode));
}

namespace {

// The writer's output: the temporary file, written in large pieces. It
// never throws (the writer also finishes its pipelines from destructors):
// the first failed write is kept, later output dropped, and error()
// tells the caller.
class FileOutput : public Pipeline {
public:
    explicit FileOutput(int fd) : Pipeline("pdf file", nullptr), fd_(fd) { buffer_.reserve(kPiece); }

    void write(unsigned char const* data, size_t len) override
    {
        if (error_)
            return;
        if (buffer_.size() + len > kPiece)
            flush();
        if (len >= kPiece)
            put(reinterpret_cast<const char*>(data), len);
        else
            buffer_.append(reinterpret_cast<const char*>(data), len);
    }
    void finish() override { flush(); }

    // The errno of the first failed write, else 0.
    int error() const { return error_; }

private:
    static constexpr size_t kPiece = 1 << 20;

    void flush()
    {
        put(buffer_.data(), buffer_.size());
        buffer_.clear();
    }
    void put(const char* data, size_t len)
    {
        if (!error_)
            error_ = common::writeAll(fd_, data, static_cast<qint64>(len));
    }

    int fd_;
    std::string buffer_;
    int error_ = 0;
};

}  // namespace

void writePdfAtomically(QPDF& doc, const QString& path)
{
    // A short name of its own: the target's name may already be as long as
    // the file system allows.
    const QString prefix = folderOf(path) + QStringLiteral(".folvane-");
    QString temp;
    int fd = -1;
    for (int attempt = 0; fd < 0; ++attempt) {
        temp = prefix + QString::number(QRandomGenerator::global()->generate(), 16) + QStringLiteral(".tmp");
        fd = openFile(temp, O_WRONLY | O_CREAT | O_EXCL, 0666);
        if (fd < 0 && (errno != EEXIST || attempt > 100))
            FOLVANE_FAIL(osErrorText(errno, path));
    }
    try {
        FileOutput out(fd);
        {
            QPDFWriter writer(doc);
            writer.setOutputPipeline(&out);
            writer.write();
        }
        out.finish();
        if (out.error())
            FOLVANE_FAIL(osErrorText(out.error(), path));
    } catch (...) {
        ::close(fd);
        removeFile(temp);
        throw;
    }
    if (::close(fd) != 0) {
        const int err = errno;
        removeFile(temp);
        FOLVANE_FAIL(osErrorText(err, path));
    }
    if (!replaceFile(temp, path)) {
        const int err = errno;
        removeFile(temp);
        FOLVANE_FAIL(osErrorText(err, path));
    }
}

}  // namespace outline_kit
