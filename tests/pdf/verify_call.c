/* The C side of the tests: MuPDF errors are caught here, never in C++. */

#include "verify_call.h"

#include <stdio.h>

int
verify_call(fz_context *ctx, const char *path, pdf_info *info, char *error, size_t size)
{
	int result = 0;
	error[0] = 0;
	fz_try(ctx)
		pdf_verify_file(ctx, path, info);
	fz_catch(ctx)
	{
		snprintf(error, size, "%s", fz_caught_message(ctx));
		result = -1;
	}
	return result;
}
