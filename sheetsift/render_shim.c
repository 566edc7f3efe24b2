/*
 * Wraps MuPDF page rendering and libjpeg compression in plain C calls that return 0 or -1, so
 * errors raised by longjmp inside either library end here. A caller goes from context to document
 * to page, asks ss_page_box for the size in device pixels, renders a box with ss_render_box and
 * can hand the samples to ss_encode_jpeg. Documents, pages and pixmaps are dropped through the
 * context they came from, so the context has to go last. MuPDF errors are caught with fz_try and
 * libjpeg errors with setjmp, and both end as a message copied into err.
 */
#include "render_shim.h"

#include <mupdf/fitz.h>

#include <jpeglib.h>
#include <jerror.h>

#include <setjmp.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>

struct ss_context {
    fz_context* fz;
};
struct ss_document {
    fz_document* doc;
};
struct ss_page {
    fz_page* page;
};

// err may be null; otherwise it must hold SS_ERR_LEN bytes, and a longer text is cut to fit.
// Copying matters because the text MuPDF hands out belongs to its context.
static void set_err(char* err, const char* text) {
    if (!err)
        return;
    snprintf(err, SS_ERR_LEN, "%s", text ? text : "unknown error");
}

int ss_context_new(ss_context** out, size_t store_bytes, char* err) {
    *out = NULL;
    // MuPDF reads a store size of 0 as unlimited, so 0 is swapped for the default first. With no
    // lock callbacks given, the context must be used by one thread at a time.
    fz_context* fz = fz_new_context(NULL, NULL, store_bytes ? store_bytes : FZ_STORE_DEFAULT);
    if (!fz) {
        set_err(err, "cannot create the MuPDF context");
        return -1;
    }
    int rc = 0;
    // fz_try is built on setjmp. fz_var keeps a local that changes inside the block from holding a
    // stale value after an error jumps to fz_catch.
    fz_var(rc);
    fz_try(fz) fz_register_document_handlers(fz);
    fz_catch(fz) {
        set_err(err, fz_caught_message(fz));
        rc = -1;
    }
    if (rc) {
        // The catch block has already copied the message out, so the context that owned it can go.
        fz_drop_context(fz);
        return rc;
    }
    ss_context* ctx = malloc(sizeof *ctx);
    if (!ctx) {
        fz_drop_context(fz);
        set_err(err, "out of memory");
        return -1;
    }
    ctx->fz = fz;
    *out = ctx;
    return 0;
}

void ss_context_drop(ss_context* ctx) {
    if (!ctx)
        return;
    fz_drop_context(ctx->fz);
    free(ctx);
}

int ss_open(ss_context* ctx, const char* utf8_path, ss_document** out, char* err) {
    fz_context* fz = ctx->fz;
    fz_document* doc = NULL;
    int rc = 0;
    *out = NULL;
    fz_var(rc);
    fz_var(doc);
    fz_try(fz) doc = fz_open_document(fz, utf8_path);
    fz_catch(fz) {
        set_err(err, fz_caught_message(fz));
        rc = -1;
    }
    if (rc)
        return rc;
    ss_document* d = malloc(sizeof *d);
    if (!d) {
        // No wrapper exists to own the document yet, so it is dropped by hand.
        fz_drop_document(fz, doc);
        set_err(err, "out of memory");
        return -1;
    }
    d->doc = doc;
    *out = d;
    return 0;
}

void ss_close(ss_context* ctx, ss_document* doc) {
    if (!doc)
        return;
    fz_drop_document(ctx->fz, doc->doc);
    free(doc);
}

// A document query that answers a whole number, its MuPDF error caught.
static int document_number(ss_context* ctx, ss_document* doc, int (*query)(fz_context*, fz_document*), int* out,
                           char* err) {
    fz_context* fz = ctx->fz;
    int rc = 0;
    int n = 0;
    fz_var(rc);
    // n stays 0 when the query throws, so the caller's out value is written on both paths and
    // reads 0 on failure.
    fz_var(n);
    fz_try(fz) n = query(fz, doc->doc);
    fz_catch(fz) {
        set_err(err, fz_caught_message(fz));
        rc = -1;
    }
    *out = n;
    return rc;
}

int ss_needs_password(ss_context* ctx, ss_document* doc, int* out, char* err) {
    return document_number(ctx, doc, fz_needs_password, out, err);
}

int ss_count_pages(ss_context* ctx, ss_document* doc, int* out, char* err) {
    return document_number(ctx, doc, fz_count_pages, out, err);
}

int ss_load_page(ss_context* ctx, ss_document* doc, int index, ss_page** out, char* err) {
    fz_context* fz = ctx->fz;
    fz_page* page = NULL;
    int rc = 0;
    *out = NULL;
    fz_var(rc);
    fz_var(page);
    fz_try(fz) page = fz_load_page(fz, doc->doc, index);
    fz_catch(fz) {
        set_err(err, fz_caught_message(fz));
        rc = -1;
    }
    if (rc)
        return rc;
    ss_page* p = malloc(sizeof *p);
    if (!p) {
        fz_drop_page(fz, page);
        set_err(err, "out of memory");
        return -1;
    }
    p->page = page;
    *out = p;
    return 0;
}

void ss_drop_page(ss_context* ctx, ss_page* page) {
    if (!page)
        return;
    fz_drop_page(ctx->fz, page->page);
    free(page);
}

int ss_page_box(ss_context* ctx, ss_page* page, float zoom, int box[4], char* err) {
    fz_context* fz = ctx->fz;
    int rc = 0;
    // Stays empty if MuPDF throws; box is filled from it on both paths.
    fz_irect ir = fz_empty_irect;
    fz_var(rc);
    fz_var(ir);
    fz_try(fz) {
        // A page of 595 by 842 points with its origin at 0,0 gives {0, 0, 1190, 1684} at zoom 2.
        fz_rect r = fz_transform_rect(fz_bound_page(fz, page->page), fz_scale(zoom, zoom));
        ir = fz_round_rect(r);
    }
    fz_catch(fz) {
        set_err(err, fz_caught_message(fz));
        rc = -1;
    }
    box[0] = ir.x0;
    box[1] = ir.y0;
    box[2] = ir.x1;
    box[3] = ir.y1;
    return rc;
}

// On success the pixmap stays alive behind out->handle and the caller must release it with
// ss_drop_pixmap. On failure out is left zeroed, which ss_drop_pixmap accepts.
int ss_render_box(ss_context* ctx, ss_page* page, float zoom, const int box[4], ss_pixmap* out, char* err) {
    fz_context* fz = ctx->fz;
    fz_pixmap* pix = NULL;
    fz_device* dev = NULL;
    int rc = 0;
    memset(out, 0, sizeof *out);
    fz_var(rc);
    fz_var(pix);
    fz_var(dev);
    fz_try(fz) {
        fz_irect ir = {box[0], box[1], box[2], box[3]};
        // The last argument turns alpha off, which leaves 3 bytes a pixel.
        pix = fz_new_pixmap_with_bbox(fz, fz_device_rgb(fz), ir, NULL, 0);
        fz_clear_pixmap_with_value(fz, pix, 0xff);
        /* The same device set-up as a full-page render; only the pixmap's
           box differs, and the draw device clips to it. */
        dev = fz_new_draw_device(fz, fz_scale(zoom, zoom), pix);
        // The zoom is already in the device's transform, so the page runs with the identity;
        // passing the scale here too would apply it twice.
        fz_run_page(fz, page->page, dev, fz_identity, NULL);
        // Closing finishes pending drawing and can itself throw, so it belongs inside the try
        // block.
        fz_close_device(fz, dev);
    }
    // Runs on success and on error alike; dev may still be NULL here, which fz_drop_device
    // ignores.
    fz_always(fz) fz_drop_device(fz, dev);
    fz_catch(fz) {
        fz_drop_pixmap(fz, pix);
        pix = NULL;
        set_err(err, fz_caught_message(fz));
        rc = -1;
    }
    if (rc)
        return rc;
    // samples points into the pixmap's own memory, so it is valid until the handle is dropped.
    out->samples = fz_pixmap_samples(fz, pix);
    out->width = fz_pixmap_width(fz, pix);
    out->height = fz_pixmap_height(fz, pix);
    out->stride = fz_pixmap_stride(fz, pix);
    out->handle = pix;
    return 0;
}

void ss_drop_pixmap(ss_context* ctx, ss_pixmap* pix) {
    if (!pix || !pix->handle)
        return;
    fz_drop_pixmap(ctx->fz, (fz_pixmap*)pix->handle);
    // Clearing the handle turns a second drop of the same struct into a no-op.
    memset(pix, 0, sizeof *pix);
}

/* libjpeg reports errors by calling error_exit, which must not return. */
struct jpeg_fail {
    // Must stay the first member: jpeg_fail_exit casts the manager pointer back to the whole
    // struct.
    struct jpeg_error_mgr mgr;
    jmp_buf back;
    char text[JMSG_LENGTH_MAX];
};

static void jpeg_fail_exit(j_common_ptr cinfo) {
    struct jpeg_fail* f = (struct jpeg_fail*)cinfo->err;
    (*cinfo->err->format_message)(cinfo, f->text);
    // Lands in the setjmp branch of ss_encode_jpeg, whose frame is still active during the libjpeg
    // calls.
    longjmp(f->back, 1);
}

/* A growing memory destination whose buffer we own, so a failure can free it. */
struct jpeg_sink {
    // Must stay first, as the callbacks cast cinfo->dest back to the sink.
    struct jpeg_destination_mgr mgr;
    unsigned char* buf;
    size_t cap;
    int failed;
};

enum { SINK_STEP = 1 << 16 };

// Enlarges the buffer to cap bytes and points libjpeg at the new part. Growing from 262144 to
// 524288 leaves 262144 bytes free, starting at offset 262144. On failure the old buffer stays in
// s->buf for the error path to free.
static int sink_grow(struct jpeg_sink* s, size_t cap) {
    unsigned char* b = realloc(s->buf, cap);
    if (!b)
        return 0;
    s->buf = b;
    s->mgr.next_output_byte = b + s->cap;
    s->mgr.free_in_buffer = cap - s->cap;
    s->cap = cap;
    return 1;
}

static void sink_init(j_compress_ptr cinfo) {
    struct jpeg_sink* s = (struct jpeg_sink*)cinfo->dest;
    s->cap = 0;
    // buf is still NULL here, so realloc acts as malloc for the first 262144 bytes.
    if (!sink_grow(s, SINK_STEP * 4))
        ERREXIT1(cinfo, JERR_OUT_OF_MEMORY, 0);
}

static boolean sink_empty(j_compress_ptr cinfo) {
    /* Called only when the whole buffer is full. */
    struct jpeg_sink* s = (struct jpeg_sink*)cinfo->dest;
    // libjpeg does not keep free_in_buffer up to date for this call, which is why sink_grow
    // continues from cap instead.
    if (!sink_grow(s, s->cap * 2))
        ERREXIT1(cinfo, JERR_OUT_OF_MEMORY, 1);
    return TRUE;
}

// Nothing to flush: the data is already in memory and ss_encode_jpeg works out its length.
static void sink_term(j_compress_ptr cinfo) { (void)cinfo; }

int ss_encode_jpeg(const unsigned char* samples, int width, int height, ptrdiff_t stride, int quality,
                   unsigned char** out, unsigned long* out_len, char* err) {
    struct jpeg_compress_struct cinfo;
    struct jpeg_fail fail;
    struct jpeg_sink sink;
    *out = NULL;
    *out_len = 0;
    // Zeroing makes the error branch work at any point: jpeg_destroy_compress skips a struct
    // without a memory manager, and free accepts the NULL buffer.
    memset(&cinfo, 0, sizeof cinfo);
    memset(&sink, 0, sizeof sink);
    cinfo.err = jpeg_std_error(&fail.mgr);
    fail.mgr.error_exit = jpeg_fail_exit;
    fail.text[0] = 0;
    // Set before the first call that can fail, since jpeg_fail_exit may jump as soon as
    // jpeg_create_compress runs.
    if (setjmp(fail.back)) {
        jpeg_destroy_compress(&cinfo);
        free(sink.buf);
        set_err(err, fail.text);
        return -1;
    }
    jpeg_create_compress(&cinfo);
    sink.mgr.init_destination = sink_init;
    sink.mgr.empty_output_buffer = sink_empty;
    sink.mgr.term_destination = sink_term;
    // Set after jpeg_create_compress, which clears the struct except for a few fields such as err.
    cinfo.dest = &sink.mgr;
    cinfo.image_width = (JDIMENSION)width;
    cinfo.image_height = (JDIMENSION)height;
    cinfo.input_components = 3;
    cinfo.in_color_space = JCS_RGB;
    // Reads in_color_space, so the input format has to be set first.
    jpeg_set_defaults(&cinfo);
    jpeg_set_quality(&cinfo, quality, TRUE);
    jpeg_start_compress(&cinfo, TRUE);
    while (cinfo.next_scanline < cinfo.image_height) {
        // The cast to ptrdiff_t comes before the product, so large images do not overflow and a
        // negative stride walks rows upwards.
        JSAMPROW row = (JSAMPROW)(samples + (ptrdiff_t)cinfo.next_scanline * stride);
        jpeg_write_scanlines(&cinfo, &row, 1);
    }
    // Writes out the last buffered bytes. The length is read after it as cap less the free space:
    // 262144 with 200000 free gives 62144 bytes.
    jpeg_finish_compress(&cinfo);
    *out_len = (unsigned long)(sink.cap - sink.mgr.free_in_buffer);
    *out = sink.buf;
    // Frees libjpeg's own memory but not sink.buf, which now belongs to the caller.
    jpeg_destroy_compress(&cinfo);
    return 0;
}

void ss_free(void* p) { free(p); }
