/*
 * Judges whether the members of a certificate chain are revoked, using OCSP responses and CRLs
 * either held in a pdf_revocation_data record or fetched online, and keeps fetched data in
 * per-user cache files. cert_chain_revocation_with_data builds an ordered chain, then judges each
 * stored slot, going through an optional decode cache. Each member that a GOOD verdict confirms is
 * collected, and the chain counts as GOOD only when every member that is not self-issued was
 * confirmed. cert_chain_online_revocation completes the chain and asks, for each adjacent
 * subject/issuer pair, OCSP first and then the CRL distribution points; fetched bytes go into the
 * record, and into a cache file once a verdict is reached. Every verdict is taken at a check time,
 * which is the given time or now.
 */
#include "cert-revoke-check-ossl.h"

#include "cert-chain-ossl.h"
#include "download-curl.h"
#include "gm_crypto.h"
#include "helpers-platform.h"

#include <openssl/err.h>
#include <openssl/ocsp.h>
#include <openssl/pem.h>
#include <openssl/x509v3.h>

#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <time.h>
#include <unistd.h>

/* Longest chain judged; deeper members are not looked at. */
#define REVOKE_MAX_DEPTH 16
/* Largest cached response or CRL read back. */
#define REVOKE_FILE_MAX (8L * 1024 * 1024)
/* CRL distribution points tried per certificate. */
#define CRL_MAX_POINTS 4

static const download_limits ocsp_limits = { 10000, 10000, 1024 * 1024 };
static const download_limits crl_limits = { 10000, 30000, 8 * 1024 * 1024 };

/* Copies the bytes into the first free slot of the OCSP or CRL array; a slot is free while its
   length is not positive. Returns 0 on empty input, on input over REVOKE_FILE_MAX (a cap that also
   keeps the int cast in range), when every slot is used, or when malloc fails. The record owns the
   copies until revocation_data_free. */
int
revocation_data_add(pdf_revocation_data *data, int is_crl, const void *bytes, size_t len)
{
	unsigned char **slots = is_crl ? data->crl : data->ocsp;
	int *lens = is_crl ? data->crl_len : data->ocsp_len;
	int i;

	if (!bytes || len == 0 || len > (size_t)REVOKE_FILE_MAX)
		return 0;
	for (i = 0; i < PDF_REVOCATION_SLOTS; i++)
	{
		if (lens[i] > 0)
			continue;
		slots[i] = malloc(len);
		if (!slots[i])
			return 0;
		memcpy(slots[i], bytes, len);
		lens[i] = (int)len;
		return 1;
	}
	return 0;
}

/* Frees every slot and zeroes the whole record so it can be filled again; the cache pointer in the
   record is cleared, not freed. */
void
revocation_data_free(pdf_revocation_data *data)
{
	int i;

	for (i = 0; i < PDF_REVOCATION_SLOTS; i++)
	{
		free(data->ocsp[i]);
		free(data->crl[i]);
	}
	memset(data, 0, sizeof *data);
}

static time64
check_time(const time64 *at)
{
	/* A NULL, zero or negative time means "now", so callers pass NULL for online checks. */
	return at && *at > 0 ? *at : (time64)time(NULL);
}

/* The time as seconds; fallback when the time is absent or unreadable. */
static time64
time_or(const ASN1_TIME *t, time64 fallback)
{
	int error = ASN1_TIME_OK;
	time64 value;

	if (!t)
		return fallback;
	value = asn1_time_to_time64(t, &error);
	return error == ASN1_TIME_OK ? value : fallback;
}

static int
self_issued(X509 *cert)
{
	/* Compares names only, with no signature check; the code treats a self-issued member as an
	   anchor that needs no revocation check. */
	return X509_NAME_cmp(X509_get_subject_name(cert), X509_get_issuer_name(cert)) == 0;
}

/* 1 when issuer's name and key issued subject (its signature verifies). */
static int
issued_by(X509 *subject, X509 *issuer)
{
	int ok;

	if (X509_check_issued(issuer, subject) != X509_V_OK)
		return 0;
	gm_x509_set_sm2_id(subject);
	ok = X509_verify(subject, X509_get0_pubkey(issuer)) == 1;
	/* A failed verification leaves entries on the error queue, which later OpenSSL calls would
	   otherwise report. */
	ERR_clear_error();
	return ok;
}

static X509 *
keep_cert(X509 *cert)
{
	/* Returns a new reference (the caller releases it with X509_free), or NULL when cert is NULL
	   or the reference cannot be taken. */
	return cert && X509_up_ref(cert) ? cert : NULL;
}

/* Revocation data issued this long before the check time still counts as
 * issued at it (clocks of responders and signers differ a little). */
#define REVOKE_FRESHNESS_TOLERANCE 300

/* 1 when data issued at this_update (valid until next_update, when given)
 * can confirm "not revoked" at when: it was issued at or after when less the
 * tolerance (data gathered after signing confirms a check at the signing
 * time), or when lies within [this_update, next_update]. Older data says
 * nothing about a revocation after it was issued. */
static int
confirms_at(const ASN1_TIME *this_update, const ASN1_TIME *next_update, time64 when)
{
	/* Example with when = 1000: this_update 800 passes, since 800 >= 700. this_update 600 with
	   next_update 1200 passes through the window. this_update 600 with no next_update, or with an
	   unreadable one (fallback 999), gives 0. */
	int error = ASN1_TIME_OK;
	time64 issued;

	if (!this_update)
		return 0;
	issued = asn1_time_to_time64(this_update, &error);
	if (error != ASN1_TIME_OK)
		return 0;
	if (issued >= when - REVOKE_FRESHNESS_TOLERANCE)
		return 1;
	return next_update && when <= time_or(next_update, when - 1);
}

/* Verdict of one OCSP single response at the time. */
static int
judge_single(int status, ASN1_GENERALIZEDTIME *revoked_at, ASN1_GENERALIZEDTIME *this_update,
	ASN1_GENERALIZEDTIME *next_update, time64 when)
{
	/* A revocation dated after the check time means the certificate was still good then. An
	   unreadable revocation date falls back to when, so it counts as revoked. */
	if (status == V_OCSP_CERTSTATUS_REVOKED)
		return time_or(revoked_at, when) <= when ? REVOCATION_REVOKED : REVOCATION_GOOD;
	if (status != V_OCSP_CERTSTATUS_GOOD)
		return REVOCATION_UNDETERMINED;
	/* An unreadable next_update falls back to when, so it does not make the answer stale. */
	if (next_update && time_or(next_update, when) < when)
		return REVOCATION_OCSP_STALE;
	return confirms_at(this_update, next_update, when) ? REVOCATION_GOOD : REVOCATION_UNDETERMINED;
}

/* The digest the responder used for its first single response (SHA-1 when unknown). */
static const EVP_MD *
response_id_digest(OCSP_BASICRESP *basic)
{
	/* Local CertIDs must hash with the same digest as the responder's, or OCSP_resp_find_status
	   cannot match them. */
	OCSP_SINGLERESP *single = OCSP_resp_get0(basic, 0);
	ASN1_OBJECT *md_object = NULL;
	const EVP_MD *md = NULL;

	if (single && OCSP_id_get0_info(NULL, &md_object, NULL, NULL, (OCSP_CERTID *)OCSP_SINGLERESP_get0_id(single)))
		md = EVP_get_digestbyobj(md_object);
	return md ? md : EVP_sha1();
}

static int
response_signature_verifies(OCSP_BASICRESP *basic, STACK_OF(X509) *chain)
{
	/* A fresh trust store on each call anchors the responder's signature. The chain is passed as
	   extra certificates from which the responder certificate can be found. */
	X509_STORE *anchors = helpers_new_trust_store();
	int ok = anchors && gm_ocsp_basic_verify(basic, chain, anchors, 0) > 0;

	X509_STORE_free(anchors);
	return ok;
}

/* The verdict about the first pair of chain the response names. */
static int
judge_basic(OCSP_BASICRESP *basic, STACK_OF(X509) *chain, time64 when, X509 **checked)
{
	const EVP_MD *md = response_id_digest(basic);
	int i;

	/* Tries adjacent pairs in order, e.g. (leaf, intermediate) and then (intermediate, root). The
	   first pair the response answers decides, and later pairs are not looked at. */
	for (i = 0; i + 1 < sk_X509_num(chain) && i < REVOKE_MAX_DEPTH; i++)
	{
		X509 *subject = sk_X509_value(chain, i);
		OCSP_CERTID *id = OCSP_cert_to_id(md, subject, sk_X509_value(chain, i + 1));
		ASN1_GENERALIZEDTIME *revoked_at = NULL, *this_update = NULL, *next_update = NULL;
		int status = -1, reason = -1, found, verdict;

		found = id && OCSP_resp_find_status(basic, id, &status, &reason, &revoked_at, &this_update, &next_update);
		OCSP_CERTID_free(id);
		if (!found)
			continue;
		verdict = judge_single(status, revoked_at, this_update, next_update, when);
		/* Only a GOOD verdict hands back the subject, as a new reference. */
		if (verdict == REVOCATION_GOOD && checked)
			*checked = keep_cert(subject);
		return verdict;
	}
	return REVOCATION_UNDETERMINED;
}

static OCSP_RESPONSE *
read_ocsp(const unsigned char *der, int len)
{
	/* d2i advances the cursor, so a copy keeps der untouched. */
	const unsigned char *cursor = der;

	return d2i_OCSP_RESPONSE(NULL, &cursor, len);
}

/* ocsp_check_response on a decoded response (NULL when malformed). */
static int
judge_response(STACK_OF(X509) *chain, OCSP_RESPONSE *response, const time64 *at, X509 **checked)
{
	/* Accepts a NULL response, so cached entries that failed to decode take the same path and give
	   UNDETERMINED. */
	OCSP_BASICRESP *basic = NULL;
	int verdict = REVOCATION_UNDETERMINED;

	if (checked)
		*checked = NULL;
	/* Only a successful response whose signature verifies is judged; anything else stays
	   UNDETERMINED. */
	if (response && OCSP_response_status(response) == OCSP_RESPONSE_STATUS_SUCCESSFUL)
		basic = OCSP_response_get1_basic(response);
	if (basic && response_signature_verifies(basic, chain))
		verdict = judge_basic(basic, chain, check_time(at), checked);
	OCSP_BASICRESP_free(basic);
	ERR_clear_error();
	return verdict;
}

int
ocsp_check_response(STACK_OF(X509) *chain, const unsigned char *der, int len, const time64 *at, X509 **checked)
{
	OCSP_RESPONSE *response;
	int verdict;

	/* Cleared first so that *checked is defined on every return. */
	if (checked)
		*checked = NULL;
	if (!chain || !der || len <= 0)
		return REVOCATION_UNDETERMINED;
	response = read_ocsp(der, len);
	verdict = judge_response(chain, response, at, checked);
	OCSP_RESPONSE_free(response);
	return verdict;
}

static X509_CRL *
read_crl(const unsigned char *data, int len)
{
	const unsigned char *cursor = data;
	/* Tries DER first and falls back to PEM from the same bytes. */
	X509_CRL *crl = d2i_X509_CRL(NULL, &cursor, len);
	BIO *bio;

	if (crl)
		return crl;
	bio = BIO_new_mem_buf(data, len);
	crl = bio ? PEM_read_bio_X509_CRL(bio, NULL, NULL, NULL) : NULL;
	BIO_free(bio);
	return crl;
}

/* The first member of chain whose issuer, also in chain and verified as
 * its signer, issued the CRL. */
static X509 *
crl_subject(STACK_OF(X509) *chain, X509_CRL *crl, X509 **issuer)
{
	int i, j;

	for (i = 0; i < sk_X509_num(chain) && i < REVOKE_MAX_DEPTH; i++)
	{
		X509 *subject = sk_X509_value(chain, i);
		if (self_issued(subject) || X509_NAME_cmp(X509_get_issuer_name(subject), X509_CRL_get_issuer(crl)) != 0)
			continue;
		for (j = 0; j < sk_X509_num(chain); j++)
		{
			*issuer = sk_X509_value(chain, j);
			if (j != i && issued_by(subject, *issuer))
				return subject;
		}
	}
	return NULL;
}

static int
entry_removed(X509_REVOKED *entry)
{
	/* An entry marked removeFromCRL does not count as a revocation. */
	ASN1_ENUMERATED *reason = X509_REVOKED_get_ext_d2i(entry, NID_crl_reason, NULL, NULL);
	int removed = reason && ASN1_ENUMERATED_get(reason) == CRL_REASON_REMOVE_FROM_CRL;

	ASN1_ENUMERATED_free(reason);
	return removed;
}

/* A listed revocation counts however old the CRL is; a stale CRL confirms nothing. */
static int
judge_crl(X509_CRL *crl, X509 *subject, time64 when)
{
	X509_REVOKED *entry = NULL;

	/* A listed revocation dated after the check time does not count, and the CRL is then judged on
	   its freshness as for an unlisted certificate. */
	if (X509_CRL_get0_by_cert(crl, &entry, subject) == 1 && !entry_removed(entry)
		&& time_or(X509_REVOKED_get0_revocationDate(entry), when) <= when)
		return REVOCATION_REVOKED;
	if (X509_CRL_get0_nextUpdate(crl) && time_or(X509_CRL_get0_nextUpdate(crl), when) < when)
		return REVOCATION_CRL_STALE;
	if (!confirms_at(X509_CRL_get0_lastUpdate(crl), X509_CRL_get0_nextUpdate(crl), when))
		return REVOCATION_UNDETERMINED;
	return REVOCATION_GOOD;
}

/* crl_check on a decoded CRL (NULL when malformed). */
static int
judge_chain_crl(STACK_OF(X509) *chain, X509_CRL *crl, const time64 *at, X509 **checked)
{
	X509 *subject = NULL, *issuer = NULL;
	int verdict = REVOCATION_UNDETERMINED;

	if (checked)
		*checked = NULL;
	if (crl)
		subject = crl_subject(chain, crl, &issuer);
	/* The CRL is judged only when it verifies under the public key of the issuer that crl_subject
	   found. */
	if (subject && gm_crl_verify(crl, X509_get0_pubkey(issuer)) == 1)
		verdict = judge_crl(crl, subject, check_time(at));
	if (verdict == REVOCATION_GOOD && checked)
		*checked = keep_cert(subject);
	ERR_clear_error();
	return verdict;
}

int
crl_check(STACK_OF(X509) *chain, const unsigned char *data, int len, const time64 *at, X509 **checked)
{
	X509_CRL *crl;
	int verdict;

	if (checked)
		*checked = NULL;
	if (!chain || !data || len <= 0)
		return REVOCATION_UNDETERMINED;
	crl = read_crl(data, len);
	verdict = judge_chain_crl(chain, crl, at, checked);
	X509_CRL_free(crl);
	return verdict;
}

/* One decoded OCSP response or CRL, keyed by its bytes. */
typedef struct
{
	unsigned char *bytes;
	int len;
	int is_crl;
	void *decoded; /* OCSP_RESPONSE or X509_CRL; NULL when malformed */
} revocation_cache_entry;

/* entries[0..len) are in use out of cap allocated. decodes counts new entries, including malformed
   ones. */
struct pdf_revocation_cache
{
	revocation_cache_entry *entries;
	int len;
	int cap;
	int decodes;
};

pdf_revocation_cache *
revocation_cache_new(void)
{
	/* Starts empty with cap 0, so the first cache_grow allocates 16 entries. */
	return calloc(1, sizeof(pdf_revocation_cache));
}

void
revocation_cache_free(pdf_revocation_cache *cache)
{
	int i;

	if (!cache)
		return;
	for (i = 0; i < cache->len; i++)
	{
		if (cache->entries[i].is_crl)
			X509_CRL_free(cache->entries[i].decoded);
		else
			OCSP_RESPONSE_free(cache->entries[i].decoded);
		free(cache->entries[i].bytes);
	}
	free(cache->entries);
	free(cache);
}

int
revocation_cache_decodes(const pdf_revocation_cache *cache)
{
	return cache ? cache->decodes : 0;
}

static int
cache_grow(pdf_revocation_cache *cache)
{
	/* Capacity doubles as 0, 16, 32, 64, …; on realloc failure the old array stays valid. */
	int cap = cache->cap ? cache->cap * 2 : 16;
	revocation_cache_entry *entries;

	if (cache->len < cache->cap)
		return 1;
	entries = realloc(cache->entries, (size_t)cap * sizeof *entries);
	if (!entries)
		return 0;
	cache->entries = entries;
	cache->cap = cap;
	return 1;
}

/* The entry of the bytes, decoded when first seen; NULL when memory fails. */
static revocation_cache_entry *
cache_entry(pdf_revocation_cache *cache, int is_crl, const unsigned char *bytes, int len)
{
	revocation_cache_entry *entry;
	int i;

	/* A linear search, so a response repeated across records is decoded only once. A returned
	   pointer stays valid only until a later call adds an entry, because cache_grow may move the
	   array. */
	for (i = 0; i < cache->len; i++)
	{
		entry = &cache->entries[i];
		if (entry->is_crl == is_crl && entry->len == len && memcmp(entry->bytes, bytes, (size_t)len) == 0)
			return entry;
	}
	if (!cache_grow(cache))
		return NULL;
	entry = &cache->entries[cache->len];
	entry->bytes = malloc((size_t)len);
	/* On failure len is not advanced, so this slot is reused by the next addition. */
	if (!entry->bytes)
		return NULL;
	memcpy(entry->bytes, bytes, (size_t)len);
	entry->len = len;
	entry->is_crl = is_crl;
	/* Malformed bytes are still stored, with decoded NULL, so they are not decoded again. */
	entry->decoded = is_crl ? (void *)read_crl(bytes, len) : (void *)read_ocsp(bytes, len);
	ERR_clear_error();
	cache->decodes++;
	cache->len++;
	return entry;
}

/* cert, its issuers among extra, then completed; NULL when nothing results. */
static STACK_OF(X509) *
ordered_chain(X509 *cert, STACK_OF(X509) *extra)
{
	STACK_OF(X509) *chain = sk_X509_new_null();
	X509 *current = cert;
	int depth;

	if (!chain || !X509_up_ref(cert))
	{
		sk_X509_free(chain);
		return NULL;
	}
	sk_X509_push(chain, cert);
	for (depth = 0; extra && depth < REVOKE_MAX_DEPTH && !self_issued(current); depth++)
	{
		X509 *issuer = X509_find_by_subject(extra, X509_get_issuer_name(current));
		if (!issuer || cert_in_stack(issuer, chain) || !X509_up_ref(issuer))
			break;
		sk_X509_push(chain, issuer);
		current = issuer;
	}
	/* The result of cert_complete_chain is ignored, so a partial chain is still judged. */
	if (!self_issued(current))
		cert_complete_chain(current, chain);
	return chain;
}

/* 1 when an earlier slot of the same kind holds identical bytes, so a duplicate is judged only
   once. */
static int
same_entry(unsigned char *const *slots, const int *lens, int i)
{
	int j;

	for (j = 0; j < i; j++)
		if (lens[j] == lens[i] && memcmp(slots[j], slots[i], (size_t)lens[i]) == 0)
			return 1;
	return 0;
}

/* Judges one entry; a confirmed member joins confirmed. */
static int
judge_entry(STACK_OF(X509) *chain, const pdf_revocation_data *data, int is_crl, int i, const time64 *at,
	STACK_OF(X509) *confirmed)
{
	unsigned char *const *slots = is_crl ? data->crl : data->ocsp;
	const int *lens = is_crl ? data->crl_len : data->ocsp_len;
	X509 *checked = NULL;
	revocation_cache_entry *entry;
	int verdict;

	if (lens[i] <= 0 || same_entry(slots, lens, i))
		return REVOCATION_UNDETERMINED;
	/* When the cache fails to allocate an entry, the bytes are decoded privately instead. */
	entry = data->cache ? cache_entry(data->cache, is_crl, slots[i], lens[i]) : NULL;
	if (entry)
		verdict = is_crl ? judge_chain_crl(chain, entry->decoded, at, &checked)
			: judge_response(chain, entry->decoded, at, &checked);
	else
		verdict = is_crl ? crl_check(chain, slots[i], lens[i], at, &checked)
			: ocsp_check_response(chain, slots[i], lens[i], at, &checked);
	/* The confirmed list takes over the reference; it is released here when the push fails. */
	if (checked && sk_X509_push(confirmed, checked) <= 0)
		X509_free(checked);
	return verdict;
}

/* GOOD when every member of chain that is not self-issued is in confirmed. */
static int
chain_confirmed(STACK_OF(X509) *chain, STACK_OF(X509) *confirmed)
{
	int i, count = 0;

	for (i = 0; i < sk_X509_num(chain); i++)
	{
		X509 *member = sk_X509_value(chain, i);
		if (self_issued(member))
			continue;
		if (!cert_in_stack(member, confirmed))
			return REVOCATION_UNDETERMINED;
		count++;
	}
	return count > 0 ? REVOCATION_GOOD : REVOCATION_UNDETERMINED;
}

int
cert_chain_revocation_with_data(X509 *cert, STACK_OF(X509) *extra, const pdf_revocation_data *data, const time64 *at)
{
	STACK_OF(X509) *chain, *confirmed;
	int i, result = REVOCATION_UNDETERMINED;

	/* Requires at least one filled first slot; slots are expected to be filled from index 0
	   without gaps. */
	if (!cert || !data || (data->ocsp_len[0] <= 0 && data->crl_len[0] <= 0))
		return REVOCATION_UNDETERMINED;
	chain = ordered_chain(cert, extra);
	confirmed = sk_X509_new_null();
	/* For each index, the OCSP slot is judged before the CRL slot. Because of the short-circuit,
	   the CRL slot is skipped when the OCSP slot already gives REVOKED. The first REVOKED ends the
	   loop. */
	for (i = 0; chain && confirmed && i < PDF_REVOCATION_SLOTS; i++)
	{
		if (data->ocsp_len[i] <= 0 && data->crl_len[i] <= 0)
			break;
		if (judge_entry(chain, data, 0, i, at, confirmed) == REVOCATION_REVOKED
			|| judge_entry(chain, data, 1, i, at, confirmed) == REVOCATION_REVOKED)
		{
			result = REVOCATION_REVOKED;
			break;
		}
	}
	if (result != REVOCATION_REVOKED && chain && confirmed)
		result = chain_confirmed(chain, confirmed);
	sk_X509_pop_free(confirmed, X509_free);
	sk_X509_pop_free(chain, X509_free);
	return result;
}

/* Reads a file of at most REVOKE_FILE_MAX bytes into a new buffer (free()). */
static unsigned char *
read_file(const char *path, int *len)
{
	FILE *file = fopen(path, "rb");
	unsigned char *bytes = NULL;
	long size;

	*len = 0;
	if (!file)
		return NULL;
	if (fseek(file, 0, SEEK_END) == 0 && (size = ftell(file)) > 0 && size <= REVOKE_FILE_MAX
		&& fseek(file, 0, SEEK_SET) == 0 && (bytes = malloc((size_t)size)) != NULL)
	{
		if (fread(bytes, 1, (size_t)size, file) == (size_t)size)
			*len = (int)size;
		else
		{
			free(bytes);
			bytes = NULL;
		}
	}
	fclose(file);
	return bytes;
}

int
revocation_cache_store(const char *path, const unsigned char *bytes, int len)
{
	/* Room for the ".XXXXXX" suffix that mkstemp replaces, plus the terminator. */
	size_t n = strlen(path) + sizeof ".XXXXXX";
	char *temp = malloc(n);
	FILE *file = NULL;
	int fd = -1, ok = 0;

	if (!temp || len <= 0)
	{
		free(temp);
		return 0;
	}
	snprintf(temp, n, "%s.XXXXXX", path);
	fd = mkstemp(temp);
	if (fd >= 0)
		file = fdopen(fd, "wb");
	if (file)
	{
		ok = fwrite(bytes, 1, (size_t)len, file) == (size_t)len;
		ok = fclose(file) == 0 && ok;
	}
	else if (fd >= 0)
		close(fd);
	/* Writing to a unique temporary file and renaming it over path means readers never see a
	   half-written file. On any failure the temporary file is removed. */
	ok = ok && rename(temp, path) == 0;
	if (!ok && fd >= 0)
		unlink(temp);
	free(temp);
	return ok;
}

/* The first URI of the certificate's AIA entries with the method. */
static char *
aia_url(X509 *cert, int method)
{
	AUTHORITY_INFO_ACCESS *aia = X509_get_ext_d2i(cert, NID_info_access, NULL, NULL);
	char *url = NULL;
	int i;

	for (i = 0; !url && i < sk_ACCESS_DESCRIPTION_num(aia); i++)
	{
		ACCESS_DESCRIPTION *ad = sk_ACCESS_DESCRIPTION_value(aia, i);
		if (OBJ_obj2nid(ad->method) == method && ad->location->type == GEN_URI)
			url = OPENSSL_strndup((const char *)ASN1_STRING_get0_data(ad->location->d.uniformResourceIdentifier),
				(size_t)ASN1_STRING_length(ad->location->d.uniformResourceIdentifier));
	}
	AUTHORITY_INFO_ACCESS_free(aia);
	return url;
}

/* The OCSP cache file: responder URL, issuer and serial of the certificate. */
static char *
ocsp_cache_path(const char *url, X509 *cert)
{
	BIGNUM *serial = ASN1_INTEGER_to_BN(X509_get0_serialNumber(cert), NULL);
	char *hex = serial ? BN_bn2hex(serial) : NULL;
	char *key = NULL, *path = NULL;
	size_t n;

	if (hex)
	{
		n = strlen(url) + strlen(hex) + 32;
		key = malloc(n);
	}
	if (key)
	{
		snprintf(key, n, "%s %08lx %s", url, X509_issuer_name_hash(cert), hex);
		path = cache_file_path(CACHE_SUFFIX_OCSP, key);
	}
	free(key);
	OPENSSL_free(hex);
	BN_free(serial);
	return path;
}

/* 1 when the time lies within [this_update, next_update]; an absent
 * next_update is never current, so such data is fetched again. */
static int
window_current(const ASN1_TIME *this_update, const ASN1_TIME *next_update)
{
	/* Uses the current time, not a check time. An unreadable this_update falls back to now + 1 and
	   an unreadable next_update to now - 1, so either one fails. */
	time64 now = (time64)time(NULL);

	return this_update && next_update && time_or(this_update, now + 1) <= now && now <= time_or(next_update, now - 1);
}

static int
ocsp_response_current(OCSP_RESPONSE *response, X509 *cert, X509 *issuer)
{
	/* Only checks that this pair's answer is in its window; the signature is checked later by
	   ocsp_check_response. */
	OCSP_BASICRESP *basic = OCSP_response_status(response) == OCSP_RESPONSE_STATUS_SUCCESSFUL
		? OCSP_response_get1_basic(response) : NULL;
	OCSP_CERTID *id = basic ? OCSP_cert_to_id(response_id_digest(basic), cert, issuer) : NULL;
	ASN1_GENERALIZEDTIME *revoked_at = NULL, *this_update = NULL, *next_update = NULL;
	int status = -1, reason = -1;
	int current = id && OCSP_resp_find_status(basic, id, &status, &reason, &revoked_at, &this_update, &next_update)
		&& window_current(this_update, next_update);

	OCSP_CERTID_free(id);
	OCSP_BASICRESP_free(basic);
	return current;
}

/* A current cached response as DER; a stale or unreadable file is removed. */
static int
ocsp_from_cache(const char *path, X509 *cert, X509 *issuer, unsigned char **der, int *len)
{
	int n = 0;
	unsigned char *bytes = read_file(path, &n);
	const unsigned char *cursor = bytes;
	OCSP_RESPONSE *response = bytes ? d2i_OCSP_RESPONSE(NULL, &cursor, n) : NULL;

	if (response && ocsp_response_current(response, cert, issuer))
		*len = i2d_OCSP_RESPONSE(response, der);
	else if (bytes)
		unlink(path);
	OCSP_RESPONSE_free(response);
	free(bytes);
	return *len > 0;
}

static unsigned char *
ocsp_request_der(X509 *cert, X509 *issuer, int *len)
{
	OCSP_REQUEST *request = OCSP_REQUEST_new();
	OCSP_CERTID *id = OCSP_cert_to_id(EVP_sha1(), cert, issuer);
	unsigned char *der = NULL;
	/* On success the request owns id, so the local pointer is dropped to avoid freeing it twice. */
	int added = request && id && OCSP_request_add0_id(request, id) != NULL;

	if (added)
		id = NULL;
	*len = added ? i2d_OCSP_REQUEST(request, &der) : 0;
	OCSP_CERTID_free(id);
	OCSP_REQUEST_free(request);
	return der;
}

/* Asks the responder; a readable answer is re-encoded into *der. */
static int
ocsp_from_responder(const char *url, X509 *cert, X509 *issuer, unsigned char **der, int *len)
{
	int request_len = 0;
	unsigned char *request = ocsp_request_der(cert, issuer, &request_len);
	download_body body = { request, (size_t)request_len, "application/ocsp-request" };
	unsigned char *answer = NULL;
	size_t answer_len = 0;
	OCSP_RESPONSE *response = NULL;

	if (request_len > 0 && download_post_to_memory(url, &body, &ocsp_limits, &answer, &answer_len)
		&& answer_len <= (size_t)REVOKE_FILE_MAX)
	{
		const unsigned char *cursor = answer;
		response = d2i_OCSP_RESPONSE(NULL, &cursor, (long)answer_len);
	}
	if (response)
		*len = i2d_OCSP_RESPONSE(response, der);
	OCSP_RESPONSE_free(response);
	free(answer);
	OPENSSL_free(request);
	return *len > 0;
}

/* Returns 0 when DER was delivered and -1 otherwise. *cache_path is set only for a fresh download,
   and the caller then owns it; after a cache hit it stays NULL, because the file already exists. */
int
ocsp_fetch_response(X509 *cert, X509 *issuer, unsigned char **der, int *len, char **cache_path)
{
	char *url = cert && issuer ? aia_url(cert, NID_ad_OCSP) : NULL;
	char *path = url ? ocsp_cache_path(url, cert) : NULL;
	int delivered = 0;

	*der = NULL;
	*len = 0;
	*cache_path = NULL;
	if (path && ocsp_from_cache(path, cert, issuer, der, len))
		delivered = 1;
	else if (path && ocsp_from_responder(url, cert, issuer, der, len))
	{
		delivered = 1;
		*cache_path = path;
		path = NULL;
	}
	free(path);
	OPENSSL_free(url);
	ERR_clear_error();
	return delivered ? 0 : -1;
}

/* The http or https URIs of the certificate's distribution points, in order. */
static STACK_OF(OPENSSL_STRING) *
crl_urls(X509 *cert)
{
	STACK_OF(DIST_POINT) *points = X509_get_ext_d2i(cert, NID_crl_distribution_points, NULL, NULL);
	STACK_OF(OPENSSL_STRING) *urls = sk_OPENSSL_STRING_new_null();
	int i, j;

	for (i = 0; urls && i < sk_DIST_POINT_num(points); i++)
	{
		DIST_POINT_NAME *name = sk_DIST_POINT_value(points, i)->distpoint;
		if (!name || name->type != 0)
			continue;
		for (j = 0; j < sk_GENERAL_NAME_num(name->name.fullname); j++)
		{
			GENERAL_NAME *gn = sk_GENERAL_NAME_value(name->name.fullname, j);
			char *url;
			if (gn->type != GEN_URI)
				continue;
			url = OPENSSL_strndup((const char *)ASN1_STRING_get0_data(gn->d.uniformResourceIdentifier),
				(size_t)ASN1_STRING_length(gn->d.uniformResourceIdentifier));
			if (url && sk_OPENSSL_STRING_push(urls, url) <= 0)
				OPENSSL_free(url);
		}
	}
	sk_DIST_POINT_pop_free(points, DIST_POINT_free);
	return urls;
}

/* A CRL read from a file as DER, when current or (any_time) at all. */
static int
crl_from_file(const char *path, int any_time, unsigned char **der, int *len)
{
	int n = 0;
	unsigned char *bytes = read_file(path, &n);
	X509_CRL *crl = bytes ? read_crl(bytes, n) : NULL;

	/* any_time accepts an expired CRL, which is used for a file that was just downloaded. */
	if (crl && (any_time || window_current(X509_CRL_get0_lastUpdate(crl), X509_CRL_get0_nextUpdate(crl))))
		*len = i2d_X509_CRL(crl, der);
	X509_CRL_free(crl);
	free(bytes);
	return *len > 0;
}

/* Returns 1 for a current cached file, 2 after a download, and 0 when nothing was read. A cached
   file that is stale or unreadable is removed before downloading. The downloaded temporary file is
   deleted after reading and is not written to path here. */
static int
crl_from_point(const char *url, char *path, unsigned char **der, int *len)
{
	char *folder, *temp;

	if (crl_from_file(path, 0, der, len))
		return 1;
	unlink(path);
	folder = config_subfolder_path(CACHE_SUFFIX_CRL);
	temp = folder ? download_to_temp_file(url, folder, &crl_limits) : NULL;
	if (temp)
	{
		crl_from_file(temp, 1, der, len);
		unlink(temp);
	}
	free(temp);
	free(folder);
	return *len > 0 ? 2 : 0;
}

int
crl_fetch(X509 *cert, unsigned char **der, int *len, char **cache_path)
{
	STACK_OF(OPENSSL_STRING) *urls = cert ? crl_urls(cert) : NULL;
	int i, found = 0;

	*der = NULL;
	*len = 0;
	*cache_path = NULL;
	/* Tries at most CRL_MAX_POINTS URIs and stops at the first that yields a CRL. */
	for (i = 0; !found && i < sk_OPENSSL_STRING_num(urls) && i < CRL_MAX_POINTS; i++)
	{
		const char *url = sk_OPENSSL_STRING_value(urls, i);
		char *path = cache_file_path(CACHE_SUFFIX_CRL, url);
		found = path ? crl_from_point(url, path, der, len) : 0;
		/* Only a download hands its cache path to the caller, for storing after judgement. */
		if (found == 2)
			*cache_path = path;
		else
			free(path);
	}
	ossl_string_stack_free(urls);
	ERR_clear_error();
	return found != 0;
}

/* Keeps fetched bytes in the record (slot of the pair) and, once verified, in the cache. */
static void
keep_fetched(pdf_revocation_data *data, int is_crl, const unsigned char *der, int len, char *cache_path, int verdict)
{
	if (data)
		revocation_data_add(data, is_crl, der, (size_t)len);
	if (cache_path && verdict != REVOCATION_UNDETERMINED)
		revocation_cache_store(cache_path, der, len);
	free(cache_path);
}

/* The verdict of one pair of the chain: OCSP first, then the CRL unless
 * the answer decided the pair (a stale answer decides nothing). */
static int
pair_verdict(STACK_OF(X509) *chain, int k, pdf_revocation_data *data, int ocsp_only)
{
	/* k indexes the issuer. A pair whose issuer did not sign the subject is not fetched for at
	   all. */
	X509 *subject = sk_X509_value(chain, k - 1), *issuer = sk_X509_value(chain, k);
	unsigned char *der = NULL;
	char *cache_path = NULL;
	int len = 0, verdict = REVOCATION_UNDETERMINED;

	if (!issued_by(subject, issuer))
		return REVOCATION_UNDETERMINED;
	if (ocsp_fetch_response(subject, issuer, &der, &len, &cache_path) == 0)
	{
		/* Judged at the current time (NULL). Whichever pair of the chain the response answers is
		   the one judged. */
		verdict = ocsp_check_response(chain, der, len, NULL, NULL);
		keep_fetched(data, 0, der, len, cache_path, verdict);
		OPENSSL_free(der);
		/* Reset so that crl_fetch starts from NULL. */
		der = NULL;
	}
	/* A stale or undetermined OCSP answer falls through to the CRL unless ocsp_only is set. */
	if (verdict == REVOCATION_GOOD || verdict == REVOCATION_REVOKED || ocsp_only)
		return verdict;
	if (crl_fetch(subject, &der, &len, &cache_path))
	{
		verdict = crl_check(chain, der, len, NULL, NULL);
		keep_fetched(data, 1, der, len, cache_path, verdict);
		OPENSSL_free(der);
	}
	return verdict;
}

int
cert_chain_online_revocation(X509 *cert, pdf_revocation_data *data, int ocsp_only, STACK_OF(X509) *chain)
{
	/* With a caller's chain, cert is put at its front and the chain is completed in place, so the
	   caller keeps the result. Otherwise a temporary list is used and freed at the end. */
	STACK_OF(X509) *list = chain ? chain : sk_X509_new_null();
	int k, result = REVOCATION_GOOD;

	if (!cert || !list)
		return REVOCATION_UNDETERMINED;
	/* If the reference cannot be taken, cert is not inserted; if the insert fails, the reference
	   is released. */
	if (!cert_in_stack(cert, list) && X509_up_ref(cert) && sk_X509_insert(list, cert, 0) <= 0)
		X509_free(cert);
	cert_complete_chain(cert, list);
	/* A lone certificate that is not self-issued cannot be checked, so the result is UNDETERMINED.
	   A lone self-issued certificate stays GOOD, since there are no pairs. */
	if (sk_X509_num(list) == 1 && !self_issued(cert))
		result = REVOCATION_UNDETERMINED;
	/* Any pair that is not GOOD lowers the result to UNDETERMINED. REVOKED stops at once. At most
	   REVOKE_MAX_DEPTH pairs are checked. */
	for (k = 1; k < sk_X509_num(list) && k <= REVOKE_MAX_DEPTH; k++)
	{
		int verdict = pair_verdict(list, k, data, ocsp_only);
		if (verdict == REVOCATION_REVOKED)
		{
			result = REVOCATION_REVOKED;
			break;
		}
		if (verdict != REVOCATION_GOOD)
			result = REVOCATION_UNDETERMINED;
	}
	if (list != chain)
		sk_X509_pop_free(list, X509_free);
	return result;
}
