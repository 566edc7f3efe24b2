/* The C side of the checks' PDF text reader: every MuPDF call and every
   fz_try of the end-to-end checks lives in pdftext_shim.c. */
#ifndef E2E_PDFTEXT_SHIM_H
#define E2E_PDFTEXT_SHIM_H

#ifdef __cplusplus
extern "C" {
#endif

enum { PT_ERR_LEN = 1024 };

/* Calls each(user, page, text) for every page of the PDF at utf8_path in
   order (page 0-based, text UTF-8, invisible text included). Returns 0, or
   -1 with the error text in err. */
int pt_page_texts(const char* utf8_path, void (*each)(void* user, int page, const char* utf8), void* user,
                  char* err);

#ifdef __cplusplus
}
#endif

#endif
