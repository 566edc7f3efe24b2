/*
 * Opens a PDF with MuPDF and hands the text of one page after another to a callback, turning a
 * MuPDF error into a return code and a message. One context and one fz_try cover the whole run, so
 * an error on a later page comes after the earlier pages have been delivered.
 */
#include "pdftext_shim.h"

#include <mupdf/fitz.h>

#include <string.h>

static void copy_error(fz_context* fz, char* err) {
    /* strncpy writes no terminator when the message has 1023 bytes or more, hence the explicit
       zero in the last byte. */
    strncpy(err, fz_caught_message(fz), PT_ERR_LEN - 1);
    err[PT_ERR_LEN - 1] = 0;
}

int pt_page_texts(const char* utf8_path, void (*each)(void* user, int page, const char* utf8), void* user,
                  char* err) {
    fz_context* fz = fz_new_context(NULL, NULL, FZ_STORE_DEFAULT);
    if (!fz) {
        strncpy(err, "cannot create the MuPDF context", PT_ERR_LEN - 1);
        err[PT_ERR_LEN - 1] = 0;
        return -1;
    }
    int rc = 0;
    /* MuPDF leaves fz_try by longjmp, so locals changed inside it must be volatile for fz_always
       to see their current values. */
    fz_document* volatile doc = NULL;
    fz_page* volatile page = NULL;
    fz_stext_page* volatile text = NULL;
    fz_buffer* volatile buf = NULL;
    fz_try(fz) {
        fz_register_document_handlers(fz);
        doc = fz_open_document(fz, utf8_path);
        const int n = fz_count_pages(fz, doc);
        for (int i = 0; i < n; ++i) {
            page = fz_load_page(fz, doc, i);
            text = fz_new_stext_page_from_page(fz, page, NULL);
            buf = fz_new_buffer_from_stext_page(fz, text);
            /* The text belongs to buf, which is dropped next: the callback must copy what it wants
               to keep. */
            each(user, i, fz_string_from_buffer(fz, buf));
            /* Each pointer is nulled once dropped, or fz_always would drop it a second time. */
            fz_drop_buffer(fz, buf), buf = NULL;
            fz_drop_stext_page(fz, text), text = NULL;
            fz_drop_page(fz, page), page = NULL;
        }
    }
    fz_always(fz) {
        fz_drop_buffer(fz, buf);
        fz_drop_stext_page(fz, text);
        fz_drop_page(fz, page);
        fz_drop_document(fz, doc);
    }
    fz_catch(fz) {
        copy_error(fz, err);
        rc = -1;
    }
    fz_drop_context(fz);
    return rc;
}
