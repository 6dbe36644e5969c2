#ifndef PDF_TEST_REVISION_CALL_H
#define PDF_TEST_REVISION_CALL_H

#include <mupdf/fitz.h>

#ifdef __cplusplus
extern "C" {
#endif

/* Maps every revision of the file through one cache, asked for newest
 * first, then oldest to newest and back, and compares each with the map a
 * cache of its own makes. The number of maps that differ, or -1 with the
 * engine's message copied into error; *revisions gets the number of
 * revisions. */
int revision_maps_differing(fz_context *ctx, const char *path, int *revisions, char *error, size_t size);

#ifdef __cplusplus
}
#endif

#endif
