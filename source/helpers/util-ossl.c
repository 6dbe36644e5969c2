/*
 * Small OpenSSL-facing helpers: a sorted list of unique IA5 strings, conversion of ASN.1
 * UTCTime/GeneralizedTime and PDF-style date texts to seconds since 1970, one-shot digests, PEM
 * and memory-BIO copies, a Base64 decoder and a lookup of dotted identifiers. Both date parsers
 * share days_since_epoch, which counts whole years from 1970 in either direction, so dates before
 * 1970 give negative results. Buffers handed back are allocated here and freed by the caller, and
 * the digest and PEM helpers clear the OpenSSL error queue before returning.
 */
#include "util-ossl.h"

#include "gm_crypto.h"

#include <openssl/err.h>
#include <openssl/objects.h>
#include <openssl/pem.h>

#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <time.h>

/* Folds strcmp's result to -1, 0 or 1; the stack uses it both for sorting and for
   sk_OPENSSL_STRING_find. */
int
ossl_string_stack_cmp(const char *const *a, const char *const *b)
{
	int c = strcmp(*a, *b);
	return (c > 0) - (c < 0);
}

static void
ossl_string_free(char *text)
{
	OPENSSL_free(text);
}

void
ossl_string_stack_free(STACK_OF(OPENSSL_STRING) *list)
{
	sk_OPENSSL_STRING_pop_free(list, ossl_string_free);
}

int
ossl_string_stack_add_unique(STACK_OF(OPENSSL_STRING) **list, const ASN1_STRING *text)
{
	char *copy;

	/* Anything other than a non-empty IA5 string is skipped and reported as success, with nothing
	   added and no list created. */
	if (!text || ASN1_STRING_type(text) != V_ASN1_IA5STRING || ASN1_STRING_length(text) <= 0 || !ASN1_STRING_get0_data(text))
		return 1;
	if (!*list)
		*list = sk_OPENSSL_STRING_new(ossl_string_stack_cmp);
	if (!*list)
		return 0;
	copy = OPENSSL_strndup((const char *)ASN1_STRING_get0_data(text), ASN1_STRING_length(text));
	/* A duplicate copy is discarded, so each text appears once and a repeat still counts as
	   success. */
	if (copy && sk_OPENSSL_STRING_find(*list, copy) >= 0)
	{
		OPENSSL_free(copy);
		return 1;
	}
	/* On a failed copy or push the whole list is freed, so earlier entries are lost along with it;
	   push returns the new count, so a result of 0 or less means failure. */
	if (!copy || sk_OPENSSL_STRING_push(*list, copy) <= 0)
	{
		OPENSSL_free(copy);
		ossl_string_stack_free(*list);
		*list = NULL;
		return 0;
	}
	return 1;
}

int
asn1_time_read_digits(const char **cursor, int count, int min, int max, int *error)
{
	int value = 0;
	int i;

	/* The cursor advances past each digit consumed; on a non-digit it stays at that character and
	   0 is returned. */
	for (i = 0; i < count; i++)
	{
		char c = (*cursor)[0];
		if (c < '0' || c > '9')
		{
			*error = ASN1_TIME_FORMAT;
			return 0;
		}
		value = value * 10 + (c - '0');
		(*cursor)++;
	}
	/* An out-of-range value is still returned and only flagged, e.g. "13" with max 12 yields 13
	   with ASN1_TIME_FORMAT. */
	if (value < min || value > max)
		*error = ASN1_TIME_FORMAT;
	return value;
}

static int
is_leap_year(int64_t year)
{
	return (year % 4 == 0 && year % 100 != 0) || year % 400 == 0;
}

/* Days from 1970-01-01 to the given day; a day past the month's end runs on
 * into the next month. */
static int64_t
days_since_epoch(int64_t year, int month, int day)
{
	static const int before_month[12] = { 0, 31, 59, 90, 120, 151, 181, 212, 243, 273, 304, 334 };
	/* Trace for 1972-03-01: 0 + 59 = 59, plus 1 for the leap February gives 60, then 365 + 365 for
	   1970 and 1971 gives 790. */
	int64_t days = day - 1 + before_month[month - 1];
	int64_t y;

	if (month > 2 && is_leap_year(year))
		days++;
	for (y = 1970; y < year; y++)
		days += is_leap_year(y) ? 366 : 365;
	/* Years before 1970 are subtracted: 1969-12-31 gives 30 + 334 - 365 = -1. */
	for (y = year; y < 1970; y++)
		days -= is_leap_year(y) ? 366 : 365;
	return days;
}

static time64
local_fields_to_time64(int year, int month, int day, int hour, int minute, int second, int *error)
{
	struct tm tm;
	time_t t;

	memset(&tm, 0, sizeof tm);
	tm.tm_year = year - 1900;
	tm.tm_mon = month - 1;
	tm.tm_mday = day;
	tm.tm_hour = hour;
	tm.tm_min = minute;
	tm.tm_sec = second;
	/* mktime reads the fields in the local zone and chooses daylight saving itself. */
	tm.tm_isdst = -1;
	t = mktime(&tm);
	if (t == (time_t)-1)
	{
		*error = ASN1_TIME_RANGE;
		return 0;
	}
	return (time64)t;
}

/* Zone of an ASN.1 time: "Z", or '+'/'-' HHMM; the offset in minutes. */
static int
read_asn1_zone(const char **cursor, int *offset, int *error)
{
	char sign = (*cursor)[0];
	int hours, minutes;

	(*cursor)++;
	if (sign == 'Z')
	{
		*offset = 0;
		return 1;
	}
	if (sign != '+' && sign != '-')
	{
		*error = ASN1_TIME_FORMAT;
		return 0;
	}
	/* Both fields are read even after an error; only *error tells the result. */
	hours = asn1_time_read_digits(cursor, 2, 0, 12, error);
	minutes = asn1_time_read_digits(cursor, 2, 0, 59, error);
	*offset = (sign == '-' ? -1 : 1) * (hours * 60 + minutes);
	return *error == ASN1_TIME_OK;
}

static time64
asn1_time_convert(const ASN1_TIME *time, int *error)
{
	int type = ASN1_STRING_type(time);
	const char *text = (const char *)ASN1_STRING_get0_data(time);
	int length = ASN1_STRING_length(time);
	int year, month, day, hour, minute, second = 0, offset = 0;
	int64_t result;

	/* The data must end in a zero byte at exactly length, so a text with an embedded zero byte is
	   rejected. */
	if ((type != V_ASN1_UTCTIME && type != V_ASN1_GENERALIZEDTIME) || !text || length <= 0
		|| text[length] != 0 || (int)strlen(text) != length)
	{
		*error = ASN1_TIME_FORMAT;
		return 0;
	}
	if (type == V_ASN1_GENERALIZEDTIME)
		year = asn1_time_read_digits(&text, 4, 0, 9999, error);
	else
	{
		year = asn1_time_read_digits(&text, 2, 0, 99, error);
		/* Two-digit years 00–49 mean 2000–2049 and 50–99 mean 1950–1999, e.g. "49" gives 2049. */
		year += year < 50 ? 2000 : 1900;
	}
	month = asn1_time_read_digits(&text, 2, 1, 12, error);
	day = asn1_time_read_digits(&text, 2, 1, 31, error);
	hour = asn1_time_read_digits(&text, 2, 0, 23, error);
	minute = asn1_time_read_digits(&text, 2, 0, 59, error);
	/* Seconds are optional and read only when a digit follows the minutes. */
	if (*error == ASN1_TIME_OK && text[0] >= '0' && text[0] <= '9')
		second = asn1_time_read_digits(&text, 2, 0, 59, error);
	if (*error != ASN1_TIME_OK)
		return 0;
	if (type == V_ASN1_GENERALIZEDTIME)
	{
		/* Fractional seconds are skipped and dropped; a GeneralizedTime that ends here has no zone
		   and is taken as local time. */
		while (text[0] == ',' || text[0] == '.' || (text[0] >= '0' && text[0] <= '9'))
			text++;
		if (text[0] == 0)
			return local_fields_to_time64(year, month, day, hour, minute, second, error);
	}
	if (!read_asn1_zone(&text, &offset, error))
		return 0;
	if (text[0] != 0)
	{
		*error = ASN1_TIME_FORMAT;
		return 0;
	}
	/* The offset is subtracted in minutes: "200101000000+0100" gives 1577836800 - 3600 =
	   1577833200. */
	result = second + 3600 * (int64_t)hour + 60 * (int64_t)(minute - offset) + 86400 * days_since_epoch(year, month, day);
	/* A sign that disagrees with the year is out of range, e.g. 1970-01-01 00:30+0100 gives -1800
	   and fails. */
	if ((year >= 1970 && result < 0) || (year < 1970 && result >= 0))
	{
		*error = ASN1_TIME_RANGE;
		return 0;
	}
	return result;
}

time64
asn1_time_to_time64(const ASN1_TIME *time, int *error)
{
	int own_error = ASN1_TIME_OK;

	/* With no caller slot, a local one is used; *error is reset to OK so the caller can test it
	   after any return. */
	if (!error)
		error = &own_error;
	*error = ASN1_TIME_OK;
	if (!time)
	{
		*error = ASN1_TIME_FORMAT;
		return 0;
	}
	return asn1_time_convert(time, error);
}

int
ossl_digest_buffer(const void *data, size_t len, const EVP_MD *md, unsigned char *out)
{
	EVP_MD_CTX *ctx = EVP_MD_CTX_new();
	unsigned int out_len = 0;
	/* The && chain stops at the first failure, including a failed context allocation. */
	int ok = ctx && EVP_DigestInit_ex(ctx, md, NULL) == 1 && EVP_DigestUpdate(ctx, data, len) == 1
		&& gm_digest_final(ctx, out, &out_len) == 1;

	EVP_MD_CTX_free(ctx);
	ERR_clear_error();
	return ok;
}

int
cert_stack_to_pem(STACK_OF(X509) *certs, char **text, size_t *len)
{
	BIO *bio;
	char *data = NULL;
	long size;
	int i, ok = 0;

	if (!certs || sk_X509_num(certs) == 0)
		return 0;
	bio = BIO_new(BIO_s_mem());
	if (!bio)
		return 0;
	/* The loop stops at the first failed write, leaving i short of the count, which marks the
	   whole call as failed. */
	for (i = 0; i < sk_X509_num(certs); i++)
		if (PEM_write_bio_X509(bio, sk_X509_value(certs, i)) != 1)
			break;
	size = BIO_get_mem_data(bio, &data);
	if (i == sk_X509_num(certs) && size > 0)
	{
		/* One extra byte for the terminator; *len excludes it. */
		char *copy = malloc((size_t)size + 1);
		if (copy)
		{
			memcpy(copy, data, (size_t)size);
			copy[size] = 0;
			*text = copy;
			*len = (size_t)size;
			ok = 1;
		}
	}
	BIO_free(bio);
	ERR_clear_error();
	return ok;
}

int
bio_mem_to_buffer(BIO *bio, unsigned char **out, size_t *len)
{
	char *data = NULL;
	long size;

	/* The return convention is inverted: 1 for a NULL or empty BIO or a failed allocation, 0 only
	   when bytes were reported. */
	if (!bio)
		return 1;
	size = BIO_get_mem_data(bio, &data);
	if (size <= 0 || !data)
		return 1;
	*len = (size_t)size;
	if (out)
	{
		*out = malloc((size_t)size);
		if (!*out)
			return 1;
		memcpy(*out, data, (size_t)size);
	}
	return 0;
}

static int
base64_value(char c)
{
	static const char alphabet[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
	/* A zero character is excluded because strchr would find the alphabet's terminator. */
	const char *found = c ? strchr(alphabet, c) : NULL;
	return found ? (int)(found - alphabet) : -1;
}

unsigned char *
base64_decode(const char *text, size_t text_len, unsigned char *out, size_t *len)
{
	size_t capacity = *len, count = 0, i;
	unsigned int group = 0;
	int pending = 0;

	/* Decoding stops at '=' or at the first character outside the alphabet. */
	for (i = 0; i < text_len && text[i] != '='; i++)
	{
		int v;
		if (text[i] == '\r' || text[i] == '\n')
			continue;
		v = base64_value(text[i]);
		if (v < 0)
			break;
		group = (group << 6) | (unsigned int)v;
		/* Every four sextets give three bytes; bytes past the capacity are counted but not
		   written, so count becomes the full decoded length. */
		if (++pending == 4)
		{
			int k;
			for (k = 2; k >= 0; k--, count++)
				if (count < capacity)
					out[count] = (unsigned char)(group >> (8 * k));
			group = 0;
			pending = 0;
		}
	}
	/* Two or three leftover sextets give one or two bytes: "QQ" is 16,16, which shifted left by 12
	   gives 0x410000 and the byte 0x41; a single leftover sextet gives nothing. */
	if (pending >= 2)
	{
		int bytes = pending - 1, k;
		group <<= 6 * (4 - pending);
		for (k = 2; k > 2 - bytes; k--, count++)
			if (count < capacity)
				out[count] = (unsigned char)(group >> (8 * k));
	}
	/* On overflow the partial output is wiped; the caller sees the overflow as *len above its
	   capacity. */
	if (count > capacity && capacity > 0)
		memset(out, 0, capacity);
	*len = count;
	return out;
}

/* The zone after a date's fields: nothing or "Z" (UTC), or "+HH'mm'" / "-HH'mm'".
 * Sets the offset east of UTC in seconds; 0 on a malformed zone. */
static int
read_pdf_zone(const char *text, int64_t *offset)
{
	int sign, hours = 0, minutes = 0;
	const char *p = text;

	*offset = 0;
	if (p[0] == 0)
		return 1;
	/* After "Z" only digits and apostrophes may follow, and they are ignored. */
	if (p[0] == 'Z')
		return strspn(p + 1, "0123456789'") == strlen(p + 1);
	if (p[0] != '+' && p[0] != '-')
		return 0;
	sign = p[0] == '-' ? -1 : 1;
	p++;
	if (!(p[0] >= '0' && p[0] <= '9' && p[1] >= '0' && p[1] <= '9'))
		return 0;
	hours = (p[0] - '0') * 10 + (p[1] - '0');
	p += 2;
	/* The apostrophes and the minutes are optional: "+08'00'" gives 28800, "-05" gives -18000. */
	if (p[0] == '\'')
		p++;
	if (p[0] >= '0' && p[0] <= '9' && p[1] >= '0' && p[1] <= '9')
	{
		minutes = (p[0] - '0') * 10 + (p[1] - '0');
		p += 2;
		if (p[0] == '\'')
			p++;
	}
	if (p[0] != 0 || hours > 23 || minutes > 59)
		return 0;
	*offset = sign * (int64_t)(hours * 3600 + minutes * 60);
	return 1;
}

time64
pdf_date_to_time64(const char *text, const char *format)
{
	int year, month, day, hour, minute, second, used = -1, fields;
	int64_t offset;
	char *scan_format;

	/* Texts of zero or one character are rejected; the "D:" prefix is optional. */
	if (!text || !format || strlen(text) <= 1)
		return 0;
	if (strncmp(text, "D:", 2) == 0)
		text += 2;
	/* Three more bytes hold "%n" and the terminator; %n records how much the six fields used, so
	   the zone is read from there, and it adds nothing to sscanf's count. */
	scan_format = malloc(strlen(format) + 3);
	if (!scan_format)
		return 0;
	strcpy(scan_format, format);
	strcat(scan_format, "%n");
	fields = sscanf(text, scan_format, &year, &month, &day, &hour, &minute, &second, &used);
	free(scan_format);
	if (fields != 6 || used < 0)
		return 0;
	if (year < 0 || year > 9999 || month < 1 || month > 12 || day < 1 || day > 31
		|| hour < 0 || hour > 23 || minute < 0 || minute > 59 || second < 0 || second > 59)
		return 0;
	if (!read_pdf_zone(text + used, &offset))
		return 0;
	/* The zone offset is subtracted: "D:20200102030405+08'00'" gives 2020-01-01 19:04:05 UTC. */
	return 86400 * days_since_epoch(year, month, day) + 3600 * (int64_t)hour + 60 * (int64_t)minute + second - offset;
}

int
oid_to_nid(const char *oid)
{
	static const struct { const char *oid; int nid; } fixed[] = {
		{ "1.2.840.113549.1.9.3", NID_pkcs9_contentType },
		{ "1.2.840.113549.1.9.4", NID_pkcs9_messageDigest },
		{ "1.2.840.113549.1.1.11", NID_sha256WithRSAEncryption },
		{ "1.2.840.113549.1.9.16.2.14", NID_id_smime_aa_timeStampToken },
	};
	static const struct { const char *oid; enum gm_object object; } registered[] = {
		{ "1.2.156.163852.2.2.1", GM_ATTR_EMBEDDED_SEAL },
		{ "1.2.156.163852.2.2.2", GM_ATTR_TIME_STAMP },
		{ "1.2.840.113583.1.1.8", GM_ATTR_CERT_REVOCATION },
	};
	size_t i;

	/* A NULL or unknown identifier gives 0; the last table's numbers come from gm_object_nid. */
	if (!oid)
		return 0;
	for (i = 0; i < sizeof fixed / sizeof fixed[0]; i++)
		if (strcmp(oid, fixed[i].oid) == 0)
			return fixed[i].nid;
	for (i = 0; i < sizeof registered / sizeof registered[0]; i++)
		if (strcmp(oid, registered[i].oid) == 0)
			return gm_object_nid(registered[i].object);
	return 0;
}
