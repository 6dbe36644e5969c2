#ifndef PDF_TEST_VERIFY_CALL_H
#define PDF_TEST_VERIFY_CALL_H

#include "pdf-verify.h"

#ifdef __cplusplus
extern "C" {
#endif

/* pdf_verify_file inside the engine's error guard: 0, or -1 with the
 * engine's message copied into error. */
int verify_call(fz_context *ctx, const char *path, pdf_info *info, char *error, size_t size);

#ifdef __cplusplus
}
#endif

#endif
