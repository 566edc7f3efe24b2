#pragma once
// MuPDF behind the C shim: one context per process, documents and pages as
// owned handles. Every MuPDF error arrives here as a common::Failure.
#include <QString>

#include <memory>

struct ss_context;
struct ss_document;
struct ss_page;

namespace sheetsift {

// A device box in pixels: x0 <= x < x1, y0 <= y < y1.
struct Box {
    int x0 = 0, y0 = 0, x1 = 0, y1 = 0;
    int width() const { return x1 - x0; }
    int height() const { return y1 - y0; }
};

// RGB pixels, 3 bytes each, rows `stride` bytes apart.
class Pixmap {
public:
    Pixmap(ss_context* ctx, void* handle, unsigned char* samples, int width, int height, long stride);
    Pixmap(Pixmap&&) noexcept;
    Pixmap(const Pixmap&) = delete;
    Pixmap& operator=(const Pixmap&) = delete;
    ~Pixmap();

    const unsigned char* samples() const { return samples_; }
    const unsigned char* row(int y) const { return samples_ + long(y) * stride_; }
    int width() const { return width_; }
    int height() const { return height_; }
    long stride() const { return stride_; }

private:
    ss_context* ctx_;
    void* handle_;
    unsigned char* samples_;
    int width_, height_;
    long stride_;
};

class Page {
public:
    Page(ss_context* ctx, ss_page* page) : ctx_(ctx), page_(page) {}
    Page(Page&&) noexcept;
    Page(const Page&) = delete;
    Page& operator=(const Page&) = delete;
    ~Page();

    // The box a full-page render at this zoom covers.
    Box box(float zoom) const;
    // The pixels of `area` of the render at this zoom, on white.
    Pixmap render(float zoom, const Box& area) const;
    Pixmap renderAll(float zoom) const { return render(zoom, box(zoom)); }

private:
    ss_context* ctx_;
    ss_page* page_;
};

class Document {
public:
    Document(ss_context* ctx, ss_document* doc) : ctx_(ctx), doc_(doc) {}
    Document(Document&&) noexcept;
    Document(const Document&) = delete;
    Document& operator=(const Document&) = delete;
    ~Document();

    int pageCount() const;
    Page page(int index) const;

private:
    ss_context* ctx_;
    ss_document* doc_;
};

class Renderer {
public:
    // Each page is decoded afresh, so little of MuPDF's store is ever reused;
    // a small one keeps a worker's memory low.
    static constexpr size_t kStoreBytes = size_t(16) << 20;

    explicit Renderer(size_t storeBytes = kStoreBytes);
    Renderer(const Renderer&) = delete;
    Renderer& operator=(const Renderer&) = delete;
    ~Renderer();

    // Throws common::Failure also for a document that opens only with a
    // password.
    Document open(const QString& path) const;

private:
    ss_context* ctx_ = nullptr;
};

// JPEG bytes of the pixmap (baseline, RGB input).
QByteArray encodeJpeg(const Pixmap& pix, int quality);

}  // namespace sheetsift
