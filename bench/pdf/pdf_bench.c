/* Opens a PDF, renders every page and verifies every signature, printing the
 * time of each phase and one line per signature record.
 *
 *   pdf_bench FILE [DPI] [ROUNDS]
 *
 * The same run times "mutool draw -r DPI -o /dev/null FILE" and
 * "pdfsig -nocert FILE" (process start included) for the goals: verifying no
 * slower than pdfsig, rendering within 1.2 times mutool. */

#include "pdf-verify.h"

#include <stdio.h>
#include <stdlib.h>
#include <time.h>

static double
now(void)
{
	struct timespec ts;
	clock_gettime(CLOCK_MONOTONIC, &ts);
	return (double)ts.tv_sec + (double)ts.tv_nsec / 1e9;
}

static void
render_pages(fz_context *ctx, const char *path, float dpi)
{
	fz_document *doc = NULL;
	fz_pixmap *pix = NULL;
	int i, n;

	fz_var(doc);
	fz_var(pix);
	fz_try(ctx)
	{
		doc = fz_open_document(ctx, path);
		n = fz_count_pages(ctx, doc);
		for (i = 0; i < n; i++)
		{
			pix = fz_new_pixmap_from_page_number(ctx, doc, i, fz_scale(dpi / 72, dpi / 72), fz_device_rgb(ctx), 0);
			fz_drop_pixmap(ctx, pix);
			pix = NULL;
		}
	}
	fz_always(ctx)
	{
		fz_drop_pixmap(ctx, pix);
		fz_drop_document(ctx, doc);
	}
	fz_catch(ctx)
		fz_rethrow(ctx);
}

/* Milliseconds per run of a shell command, or -1 when it fails. */
static double
time_tool(const char *command, int rounds)
{
	double t0 = now();
	int i;
	for (i = 0; i < rounds; i++)
		if (system(command) != 0)
			return -1;
	return (now() - t0) * 1000 / rounds;
}

static void
print_records(const pdf_signature_record *r)
{
	for (; r; r = r->next)
		printf("  field \"%s\": status %d kind %d coverage %d nested kind %d page %d algorithm %s\n",
			r->field_name, r->status, r->kind, r->coverage_ok, r->nested ? r->nested->kind : -1,
			r->page, r->algorithm);
}

int
main(int argc, char **argv)
{
	fz_context *ctx;
	pdf_info info = { 0 };
	float dpi = argc > 2 ? (float)atof(argv[2]) : 72;
	int rounds = argc > 3 ? atoi(argv[3]) : 1, i;
	volatile int rc = 0;
	double t0, t1, t2;
	char draw[4096], sig[4096];

	if (argc < 2)
	{
		fprintf(stderr, "usage: pdf_bench FILE [DPI] [ROUNDS]\n");
		return 2;
	}
	snprintf(draw, sizeof draw, "mutool draw -q -r %g -o /dev/null '%s' >/dev/null 2>&1", dpi, argv[1]);
	snprintf(sig, sizeof sig, "pdfsig -nocert -no-ocsp '%s' >/dev/null 2>&1", argv[1]);
	ctx = fz_new_context(NULL, NULL, FZ_STORE_DEFAULT);
	if (!ctx)
		return 1;
	fz_register_document_handlers(ctx);
	fz_try(ctx)
	{
		t0 = now();
		for (i = 0; i < rounds; i++)
			render_pages(ctx, argv[1], dpi);
		t1 = now();
		for (i = 0; i < rounds; i++)
		{
			pdf_drop_signature_records(ctx, info.head);
			info.head = NULL;
			free(info.recipient_cert);
			info.recipient_cert = NULL;
			pdf_verify_file(ctx, argv[1], &info);
		}
		t2 = now();
		printf("render (open and draw every page at %g dpi): %.3f ms per round; mutool draw %.3f ms\n", dpi,
			(t1 - t0) * 1000 / rounds,
			time_tool(draw, rounds));
		printf("verify (open and verify every signature): %.3f ms per round; pdfsig -nocert %.3f ms\n",
			(t2 - t1) * 1000 / rounds,
			time_tool(sig, rounds));
		print_records(info.head);
	}
	fz_catch(ctx)
	{
		fprintf(stderr, "pdf_bench: %s\n", fz_caught_message(ctx));
		rc = 1;
	}
	pdf_drop_signature_records(ctx, info.head);
	free(info.recipient_cert);
	fz_drop_context(ctx);
	return rc;
}
