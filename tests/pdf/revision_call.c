/* The revision maps of one cache, whose reference count moves from one
 * revision to another, against maps counted from nothing. */

#include "revision_call.h"

#include "pdf-revision.h"

#include <mupdf/pdf.h>

#include <stdio.h>
#include <string.h>

/* Compares len elements of size bytes each, e.g. len 5 with sizeof(int) 4 compares 20 bytes. */
static int
same_bytes(const void *a, const void *b, int len, size_t size)
{
	return memcmp(a, b, (size_t)len * size) == 0;
}

static int
maps_equal(const pdf_revision_map *a, const pdf_revision_map *b, int len)
{
	/* Scalar fields first, then each per-object array over len entries: int arrays by sizeof(int),
	   byte arrays by 1. */
	return a->root == b->root && a->acroform == b->acroform && a->fields == b->fields
		&& a->extensions == b->extensions && a->metadata == b->metadata && a->dr == b->dr
		&& a->dr_font == b->dr_font && a->incomplete == b->incomplete
		&& same_bytes(a->refs, b->refs, len, sizeof(int))
		&& same_bytes(a->trailer_refs, b->trailer_refs, len, sizeof(int))
		&& same_bytes(a->ap_refs, b->ap_refs, len, sizeof(int))
		&& same_bytes(a->dss_refs, b->dss_refs, len, sizeof(int))
		&& same_bytes(a->dss, b->dss, len, 1) && same_bytes(a->info, b->info, len, 1)
		&& same_bytes(a->page, b->page, len, 1)
		&& same_bytes(a->annots, b->annots, len, 1) && same_bytes(a->annot, b->annot, len, 1)
		&& same_bytes(a->ap_owner, b->ap_owner, len, sizeof(int))
		&& same_bytes(a->field_of, b->field_of, len, sizeof(int));
}

/* 1 when the shared cache's map of base equals a fresh cache's. */
static int
agrees(fz_context *ctx, pdf_document *doc, pdf_revision_cache *shared, int base)
{
	/* Made outside the guard; the always block drops it and the catch rethrows, so an error
	   reaches the caller only after cleanup. */
	pdf_revision_cache *fresh = pdf_rev_new_cache(ctx, doc);
	int equal = 0;

	fz_try(ctx)
		equal = maps_equal(pdf_rev_cached_map(ctx, shared, base), pdf_rev_cached_map(ctx, fresh, base),
			pdf_xref_len(ctx, doc));
	fz_always(ctx)
		pdf_rev_drop_cache(ctx, fresh);
	fz_catch(ctx)
		fz_rethrow(ctx);
	return equal;
}

int
revision_maps_differing(fz_context *ctx, const char *path, int *revisions, char *error, size_t size)
{
	pdf_document *doc = NULL;
	pdf_revision_cache *shared = NULL;
	int differing = 0, n = 0, i;

	error[0] = 0;
	fz_var(doc);
	fz_var(shared);
	fz_var(differing);
	fz_var(n);
	fz_try(ctx)
	{
		doc = pdf_open_document(ctx, path);
		shared = pdf_rev_new_cache(ctx, doc);
		n = doc->num_xref_sections;
		/* Each disagreement adds 1. Order is 0, n-1 down to 1, 1 up to n-1, then 0; with n = 3
		   that is 0,2,1,1,2,0, six comparisons moving the shared cache back and forth. */
		differing += !agrees(ctx, doc, shared, 0);
		for (i = n - 1; i > 0; i--)
			differing += !agrees(ctx, doc, shared, i);
		for (i = 1; i < n; i++)
			differing += !agrees(ctx, doc, shared, i);
		differing += !agrees(ctx, doc, shared, 0);
	}
	fz_always(ctx)
	{
		pdf_rev_drop_cache(ctx, shared);
		pdf_drop_document(ctx, doc);
	}
	fz_catch(ctx)
	{
		/* On failure *revisions is left unset and -1 returned. */
		snprintf(error, size, "%s", fz_caught_message(ctx));
		return -1;
	}
	*revisions = n;
	return differing;
}
