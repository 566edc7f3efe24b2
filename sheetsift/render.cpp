/*
 * Wraps the C shim's handles in move-only owners and turns each non-zero shim result into a thrown
 * failure carrying the shim's message. Control runs from Renderer to Document to Page to Pixmap,
 * each made by the one before. All of them keep the renderer's raw context pointer and use it
 * again when destroyed, so the Renderer must outlive everything obtained through it.
 */
#include "render.h"

#include "render_shim.h"

#include "failure.h"

#include <QByteArray>

#include <utility>

namespace sheetsift {

namespace {

// Starts zeroed, so str() yields an empty text if the shim wrote no message.
struct ErrText {
    char text[SS_ERR_LEN] = {0};
    QString str() const { return QString::fromUtf8(text); }
};

}  // namespace

Pixmap::Pixmap(ss_context* ctx, void* handle, unsigned char* samples, int width, int height, long stride)
    : ctx_(ctx), handle_(handle), samples_(samples), width_(width), height_(height), stride_(stride) {}

// The null handle marks the source as moved from, so its destructor releases nothing; its sample
// pointer is left in place and must not be used.
Pixmap::Pixmap(Pixmap&& o) noexcept
    : ctx_(o.ctx_), handle_(std::exchange(o.handle_, nullptr)), samples_(o.samples_), width_(o.width_),
      height_(o.height_), stride_(o.stride_) {}

Pixmap::~Pixmap() {
    if (!handle_)
        return;
    // The shim frees through its own struct, so one is put together again from the stored fields.
    ss_pixmap p{samples_, width_, height_, stride_, handle_};
    ss_drop_pixmap(ctx_, &p);
}

Page::Page(Page&& o) noexcept : ctx_(o.ctx_), page_(std::exchange(o.page_, nullptr)) {}

Page::~Page() { ss_drop_page(ctx_, page_); }

Box Page::box(float zoom) const {
    ErrText err;
    int b[4];
    if (ss_page_box(ctx_, page_, zoom, b, err.text))
        FOLVANE_FAIL(err.str());
    return Box{b[0], b[1], b[2], b[3]};
}

Pixmap Page::render(float zoom, const Box& area) const {
    ErrText err;
    const int b[4] = {area.x0, area.y0, area.x1, area.y1};
    ss_pixmap p;
    if (ss_render_box(ctx_, page_, zoom, b, &p, err.text))
        FOLVANE_FAIL(err.str());
    // p has no initial values and is read only after the shim reported success. The new Pixmap
    // takes over its handle.
    return Pixmap(ctx_, p.handle, p.samples, p.width, p.height, long(p.stride));
}

Document::Document(Document&& o) noexcept : ctx_(o.ctx_), doc_(std::exchange(o.doc_, nullptr)) {}

Document::~Document() { ss_close(ctx_, doc_); }

int Document::pageCount() const {
    ErrText err;
    int n = 0;
    if (ss_count_pages(ctx_, doc_, &n, err.text))
        FOLVANE_FAIL(err.str());
    return n;
}

Page Document::page(int index) const {
    ErrText err;
    ss_page* p = nullptr;
    if (ss_load_page(ctx_, doc_, index, &p, err.text))
        FOLVANE_FAIL(err.str());
    return Page(ctx_, p);
}

Renderer::Renderer(size_t storeBytes) {
    ErrText err;
    if (ss_context_new(&ctx_, storeBytes, err.text))
        FOLVANE_FAIL(err.str());
}

Renderer::~Renderer() { ss_context_drop(ctx_); }

Document Renderer::open(const QString& path) const {
    ErrText err;
    ss_document* d = nullptr;
    // MuPDF takes UTF-8 paths on every system (it widens them on Windows).
    if (ss_open(ctx_, path.toUtf8().constData(), &d, err.text))
        FOLVANE_FAIL(err.str());
    // Wrapped before the password checks, so the document is closed when one of them throws.
    Document doc(ctx_, d);
    // Without its password MuPDF would render every page blank: no
    // separator, and the PDF would pass for done.
    int needs = 0;
    if (ss_needs_password(ctx_, d, &needs, err.text))
        FOLVANE_FAIL(err.str());
    if (needs)
        FOLVANE_FAIL(QString::fromUtf8("需要密码才能打开"));
    return doc;
}

QByteArray encodeJpeg(const Pixmap& pix, int quality) {
    ErrText err;
    unsigned char* out = nullptr;
    unsigned long len = 0;
    // Passing the stride lets rows be longer than three bytes a pixel.
    if (ss_encode_jpeg(pix.samples(), pix.width(), pix.height(), pix.stride(), quality, &out, &len, err.text))
        FOLVANE_FAIL(err.str());
    // Copied before the encoder's buffer is freed, so the result owns its bytes.
    QByteArray bytes(reinterpret_cast<const char*>(out), int(len));
    ss_free(out);
    return bytes;
}

}  // namespace sheetsift
