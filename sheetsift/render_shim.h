/* The C side of the renderer: every MuPDF call and every fz_try lives here.
   Each call returns 0 on success, or -1 with the error text in err. */
#ifndef SHEETSIFT_RENDER_SHIM_H
#define SHEETSIFT_RENDER_SHIM_H

#include <stddef.h>

#ifdef __cplusplus
extern "C" {
#endif

typedef struct ss_context ss_context;
typedef struct ss_document ss_document;
typedef struct ss_page ss_page;

/* A rendered area: RGB, 3 bytes a pixel, rows stride bytes apart. */
typedef struct ss_pixmap {
    unsigned char* samples;
    int width;
    int height;
    ptrdiff_t stride;
    void* handle;
} ss_pixmap;

enum { SS_ERR_LEN = 1024 };

/* store_bytes: the most MuPDF keeps of decoded images and fonts between
   pages (0: MuPDF's default). */
int ss_context_new(ss_context** out, size_t store_bytes, char* err);
void ss_context_drop(ss_context* ctx);

int ss_open(ss_context* ctx, const char* utf8_path, ss_document** out, char* err);
void ss_close(ss_context* ctx, ss_document* doc);
/* *out: 1 when the document opens only with a password (the empty one fails). */
int ss_needs_password(ss_context* ctx, ss_document* doc, int* out, char* err);
int ss_count_pages(ss_context* ctx, ss_document* doc, int* out, char* err);

int ss_load_page(ss_context* ctx, ss_document* doc, int index, ss_page** out, char* err);
void ss_drop_page(ss_context* ctx, ss_page* page);
/* The device box {x0, y0, x1, y1} of the whole page at a zoom, rounded
   the way MuPDF sizes a full-page pixmap. */
int ss_page_box(ss_context* ctx, ss_page* page, float zoom, int box[4], char* err);
/* Renders the part of the page inside box (device pixels at the zoom) on
   white; the pixels equal those of the same area of a full-page render. */
int ss_render_box(ss_context* ctx, ss_page* page, float zoom, const int box[4], ss_pixmap* out, char* err);
void ss_drop_pixmap(ss_context* ctx, ss_pixmap* pix);

/* JPEG of RGB rows through libjpeg, into memory (free with ss_free). */
int ss_encode_jpeg(const unsigned char* samples, int width, int height, ptrdiff_t stride, int quality,
                   unsigned char** out, unsigned long* out_len, char* err);
void ss_free(void* p);

#ifdef __cplusplus
}
#endif

#endif
