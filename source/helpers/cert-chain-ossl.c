/*
 * Loads certificates from memory or files and assembles chains with OpenSSL. load_certs is the
 * shared reader: it takes bytes, or a file path when len is zero, tries DER, then PEM, then a
 * PKCS#12 without password, and counts every call in a process-wide atomic counter. A fixed-size
 * cache keeps parsed stacks per distinct byte content. Chains are built from a PKCS#7's own
 * certificates, from the trust store of helpers_new_trust_store, or from CA-issuer URLs in AIA
 * with a file cache; cert_verify_at_time checks validity periods before handing the chain to
 * gm_verify_chain.
 */
#include "cert-chain-ossl.h"

#include "download-curl.h"
#include "gm_crypto.h"
#include "helpers-platform.h"

#include <openssl/err.h>
#include <openssl/pem.h>
#include <openssl/x509v3.h>

#include <stdatomic.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <time.h>
#include <unistd.h>

/* Longest chain walked; deeper chains are not completed. */
#define CHAIN_MAX_DEPTH 16
/* AIA URLs tried per certificate. */
#define AIA_MAX_URLS 3
/* Largest certificate source read from a file. */
#define CERT_SOURCE_MAX (16L * 1024 * 1024)

static const download_limits aia_limits = { 10000, 30000, 1024 * 1024 };

/* Either borrows the caller's bytes (owned stays NULL) or owns a buffer read from a file, which
   close_source frees. */
typedef struct
{
	const unsigned char *bytes;
	size_t len;
	unsigned char *owned;
} cert_source;

/* With len above zero, data is used as bytes; with len zero it is a NUL-terminated path read
   whole. The struct is zeroed first so close_source is valid on every path, including a buffer
   allocated before a short read. */
static int
open_source(cert_source *source, const void *data, size_t len)
{
	FILE *file;
	long size;

	memset(source, 0, sizeof *source);
	if (!data)
		return 0;
	if (len > 0)
	{
		source->bytes = data;
		source->len = len;
		return 1;
	}
	file = fopen(data, "rb");
	if (!file)
		return 0;
	/* ftell gives -1 on error, so size > 0 rejects both that and empty files; over CERT_SOURCE_MAX
	   is refused before allocating. */
	if (fseek(file, 0, SEEK_END) == 0 && (size = ftell(file)) > 0 && size <= CERT_SOURCE_MAX
		&& fseek(file, 0, SEEK_SET) == 0 && (source->owned = malloc((size_t)size)) != NULL
		&& fread(source->owned, 1, (size_t)size, file) == (size_t)size)
	{
		source->bytes = source->owned;
		source->len = (size_t)size;
	}
	fclose(file);
	return source->bytes != NULL;
}

static void
close_source(cert_source *source)
{
	free(source->owned);
}

static X509 *
read_der(const unsigned char **cursor, const unsigned char *end)
{
	/* d2i_X509 moves cursor past the parsed certificate, which lets read_certs read concatenated
	   DER certificates one after another. */
	return *cursor < end ? d2i_X509(NULL, cursor, (long)(end - *cursor)) : NULL;
}

/* The end certificate of a PKCS#12 without a password: the one matching its
 * key, or, in a file without a key, its first certificate. */
static X509 *
read_pkcs12(const cert_source *source)
{
	EVP_PKEY *key = NULL;
	X509 *cert = NULL;
	STACK_OF(X509) *others = NULL;

	/* When parsing succeeds but yields no end certificate, the first of the other certificates is
	   taken; the key and the remaining certificates are always freed. */
	if (gm_pkcs12_parse(source->bytes, source->len, NULL, &key, &cert, &others) == GM_PKCS12_OK && !cert)
		cert = sk_X509_shift(others);
	EVP_PKEY_free(key);
	sk_X509_pop_free(others, X509_free);
	return cert;
}

/* Reads the certificates of a source into list (all of them, or the first
 * when only_first); the format of the first certificate decides. */
static void
read_certs(const cert_source *source, STACK_OF(X509) *list, int only_first)
{
	const unsigned char *cursor = source->bytes;
	const unsigned char *end = source->bytes + source->len;
	/* The first bytes decide: if they parse as DER, only DER is read from then on, stopping at the
	   first bytes that do not parse. */
	X509 *cert = read_der(&cursor, end);
	BIO *bio;

	if (cert)
	{
		do
			sk_X509_push(list, cert);
		while (!only_first && (cert = read_der(&cursor, end)) != NULL);
		return;
	}
	bio = BIO_new_mem_buf(source->bytes, (int)source->len);
	while (bio && (cert = PEM_read_bio_X509(bio, NULL, NULL, NULL)) != NULL)
	{
		sk_X509_push(list, cert);
		if (only_first)
			break;
	}
	BIO_free(bio);
	/* PKCS#12 is tried only when neither DER nor PEM gave a certificate. */
	if (sk_X509_num(list) == 0 && (cert = read_pkcs12(source)) != NULL)
		sk_X509_push(list, cert);
}

/* Counts every load_certs call, failed ones included; cache hits do not reach load_certs and are
   not counted. */
static atomic_long sources_read;

long
cert_sources_read(void)
{
	return atomic_load(&sources_read);
}

static STACK_OF(X509) *
load_certs(const void *data, size_t len, int only_first)
{
	STACK_OF(X509) *list = NULL;
	cert_source source;

	atomic_fetch_add(&sources_read, 1);
	/* The length limit applies to caller bytes too, not only to files. */
	if (open_source(&source, data, len) && source.len <= CERT_SOURCE_MAX)
	{
		list = sk_X509_new_null();
		if (list)
			read_certs(&source, list, only_first);
	}
	close_source(&source);
	/* Failed parse attempts leave entries in the OpenSSL error queue; they are cleared so later
	   calls do not see them. */
	ERR_clear_error();
	/* An empty stack becomes NULL, so callers only need to test for NULL. */
	if (list && sk_X509_num(list) == 0)
	{
		sk_X509_free(list);
		list = NULL;
	}
	return list;
}

/* Sources a cache keeps at most; a further one is read each time. */
#define STACK_CACHE_MAX 32

typedef struct
{
	unsigned char *bytes;
	size_t len;
	STACK_OF(X509) *certs; /* NULL when the source holds none */
} cached_stack;

/* Entries fill in order and are never evicted; count is the number in use. */
struct cert_stack_cache
{
	cached_stack entries[STACK_CACHE_MAX];
	int count;
};

cert_stack_cache *
cert_stack_cache_new(void)
{
	return calloc(1, sizeof(cert_stack_cache));
}

void
cert_stack_cache_free(cert_stack_cache *cache)
{
	int i;

	if (!cache)
		return;
	for (i = 0; i < cache->count; i++)
	{
		free(cache->entries[i].bytes);
		sk_X509_pop_free(cache->entries[i].certs, X509_free);
	}
	free(cache);
}

/* The entry of the source, read and kept when it is new and there is room;
 * NULL otherwise. */
static const cached_stack *
cached_source(cert_stack_cache *cache, const void *data, size_t len)
{
	cached_stack *entry;
	int i;

	/* Matches by exact byte content with a linear scan over the entries in use. */
	for (i = 0; i < cache->count; i++)
		if (cache->entries[i].len == len && memcmp(cache->entries[i].bytes, data, len) == 0)
			return &cache->entries[i];
	/* A full cache returns NULL and the caller parses the source without caching it. */
	if (cache->count == STACK_CACHE_MAX)
		return NULL;
	entry = &cache->entries[cache->count];
	/* The bytes are copied so the key stays valid after the caller frees its buffer. */
	entry->bytes = malloc(len);
	if (!entry->bytes)
		return NULL;
	memcpy(entry->bytes, data, len);
	entry->len = len;
	/* A source without certificates is cached too, with certs NULL, so repeated failures are not
	   parsed again. */
	entry->certs = cert_load_stack(data, len);
	cache->count++;
	return entry;
}

STACK_OF(X509) *
cert_load_stack_cached(cert_stack_cache *cache, const void *data, size_t len)
{
	const cached_stack *entry;
	STACK_OF(X509) *copy;

	/* Empty input returns NULL before the cache, so len zero is never taken as a file path here. */
	if (!data || len == 0)
		return NULL;
	entry = cache ? cached_source(cache, data, len) : NULL;
	if (!entry)
		return cert_load_stack(data, len);
	if (!entry->certs)
		return NULL;
	/* Each caller gets its own stack of up-referenced certificates, so freeing it with
	   sk_X509_pop_free leaves the cached stack intact. */
	copy = X509_chain_up_ref(entry->certs);
	ERR_clear_error();
	return copy;
}

int
cert_in_stack(X509 *cert, STACK_OF(X509) *list)
{
	int i;

	for (i = 0; i < sk_X509_num(list); i++)
		if (X509_cmp(cert, sk_X509_value(list, i)) == 0)
			return 1;
	return 0;
}

/* Appends a new reference to cert unless an equal one is in the list. */
static void
append_unique(STACK_OF(X509) *list, X509 *cert)
{
	if (cert_in_stack(cert, list) || !X509_up_ref(cert))
		return;
	/* A failed push drops the extra reference taken just before. */
	if (sk_X509_push(list, cert) <= 0)
		X509_free(cert);
}

X509 *
cert_load_one(const void *data, size_t len)
{
	STACK_OF(X509) *list = load_certs(data, len, 1);
	X509 *cert = list ? sk_X509_shift(list) : NULL;

	sk_X509_pop_free(list, X509_free);
	return cert;
}

STACK_OF(X509) *
cert_load_stack(const void *data, size_t len)
{
	return load_certs(data, len, 0);
}

STACK_OF(X509) *
pkcs7_signer_chain(PKCS7 *p7)
{
	STACK_OF(X509) *signers, *chain, *own;
	X509 *current;
	int depth;

	if (!p7 || !PKCS7_type_is_signed(p7) || !p7->d.sign)
		return NULL;
	/* Exactly one signer is required; the signer certificates are borrowed, so only the stack is
	   freed. */
	signers = PKCS7_get0_signers(p7, NULL, 0);
	ERR_clear_error();
	if (sk_X509_num(signers) != 1 || (chain = sk_X509_new_null()) == NULL)
	{
		sk_X509_free(signers);
		return NULL;
	}
	current = sk_X509_value(signers, 0);
	sk_X509_free(signers);
	own = p7->d.sign->cert;
	append_unique(chain, current);
	/* Issuers are looked up by name only among the certificates embedded in the PKCS#7, so at most
	   17 certificates result: the signer and 16 issuers. */
	for (depth = 0; depth < CHAIN_MAX_DEPTH; depth++)
	{
		X509 *issuer = X509_find_by_subject(own, X509_get_issuer_name(current));
		/* Stops at a missing issuer, a self-signed certificate found as its own issuer, or a
		   certificate already in the chain. */
		if (!issuer || issuer == current || cert_in_stack(issuer, chain))
			break;
		append_unique(chain, issuer);
		current = issuer;
	}
	return chain;
}

int
cert_complete_chain_system(X509 *cert, STACK_OF(X509) *list)
{
	X509_STORE *store = helpers_new_trust_store();
	X509_STORE_CTX *ctx = X509_STORE_CTX_new();
	STACK_OF(X509) *found = sk_X509_new_null();
	X509 *current = cert;
	int complete = 0, result = CERT_CHAIN_NOTHING, depth, i;

	if (store && ctx && found && X509_STORE_CTX_init(ctx, store, cert, NULL) == 1)
	{
		append_unique(found, cert);
		for (depth = 0; depth < CHAIN_MAX_DEPTH; depth++)
		{
			X509 *issuer = NULL;
			/* get1 returns a new reference, which found owns or which is freed on the break below. */
			if (X509_STORE_CTX_get1_issuer(&issuer, ctx, current) != 1)
				break;
			/* An issuer equal to the current certificate is a self-signed anchor, which marks the
			   chain complete. */
			complete = X509_cmp(issuer, current) == 0;
			if (complete || cert_in_stack(issuer, found))
			{
				X509_free(issuer);
				break;
			}
			sk_X509_push(found, issuer);
			current = issuer;
		}
	}
	/* A lone certificate without an anchor is not reported; otherwise the whole path, cert
	   included, goes into list. Example: cert and an intermediate from the store without a root
	   give CERT_CHAIN_PARTIAL. */
	if (complete || sk_X509_num(found) >= 2)
	{
		for (i = 0; i < sk_X509_num(found); i++)
			append_unique(list, sk_X509_value(found, i));
		result = complete ? CERT_CHAIN_COMPLETE : CERT_CHAIN_PARTIAL;
	}
	/* Drops the references held by found; list holds its own from append_unique. */
	sk_X509_pop_free(found, X509_free);
	X509_STORE_CTX_free(ctx);
	X509_STORE_free(store);
	ERR_clear_error();
	return result;
}

static STACK_OF(OPENSSL_STRING) *
ca_issuer_urls(X509 *cert)
{
	AUTHORITY_INFO_ACCESS *aia = X509_get_ext_d2i(cert, NID_info_access, NULL, NULL);
	STACK_OF(OPENSSL_STRING) *urls = NULL;
	int i;

	for (i = 0; i < sk_ACCESS_DESCRIPTION_num(aia); i++)
	{
		ACCESS_DESCRIPTION *ad = sk_ACCESS_DESCRIPTION_value(aia, i);
		/* Only CA-issuer URIs are taken; a zero return from the add ends the scan with the URLs
		   gathered so far. */
		if (OBJ_obj2nid(ad->method) == NID_ad_ca_issuers && ad->location->type == GEN_URI
			&& !ossl_string_stack_add_unique(&urls, ad->location->d.uniformResourceIdentifier))
			break;
	}
	AUTHORITY_INFO_ACCESS_free(aia);
	ERR_clear_error();
	return urls;
}

static int
valid_now(X509 *cert)
{
	int expired = 0, not_yet_valid = 0;
	return cert_check_validity_period(cert, &expired, &not_yet_valid, NULL);
}

/* The issuer cached for url while it is valid; a stale cache file is removed. */
static X509 *
cached_issuer(const char *cache_path)
{
	/* cache_path is read as a file because len is zero. */
	X509 *cert = cert_load_one(cache_path, 0);

	if (cert && valid_now(cert))
		return cert;
	X509_free(cert);
	/* A missing, unreadable, expired or not yet valid cache file is deleted so the caller
	   downloads again. */
	unlink(cache_path);
	return NULL;
}

static X509 *
download_issuer(const char *url, const char *cache_path)
{
	char *folder = config_subfolder_path(CACHE_SUFFIX_AIA);
	char *temp = folder ? download_to_temp_file(url, folder, &aia_limits) : NULL;
	X509 *cert = temp ? cert_load_one(temp, 0) : NULL;

	/* The download becomes the cache file only when it parsed as a certificate; otherwise, or when
	   rename fails, it is deleted, and a parsed certificate is returned either way. */
	if (temp && (!cert || rename(temp, cache_path) != 0))
		unlink(temp);
	free(temp);
	free(folder);
	return cert;
}

X509 *
cert_fetch_issuer_aia(X509 *cert)
{
	STACK_OF(OPENSSL_STRING) *urls = cert ? ca_issuer_urls(cert) : NULL;
	X509 *issuer = NULL;
	int i;

	/* At most AIA_MAX_URLS URLs in certificate order, each tried from cache first, stopping at the
	   first certificate obtained. */
	for (i = 0; !issuer && i < sk_OPENSSL_STRING_num(urls) && i < AIA_MAX_URLS; i++)
	{
		const char *url = sk_OPENSSL_STRING_value(urls, i);
		char *cache_path = cache_file_path(CACHE_SUFFIX_AIA, url);
		if (cache_path)
		{
			issuer = cached_issuer(cache_path);
			if (!issuer)
				issuer = download_issuer(url, cache_path);
		}
		free(cache_path);
	}
	ossl_string_stack_free(urls);
	return issuer;
}

int
cert_complete_chain(X509 *start, STACK_OF(X509) *list)
{
	STACK_OF(X509) *visited = sk_X509_new_null();
	X509 *current = start, *fetched = NULL;
	int depth;

	/* Each step moves current to an issuer: one already in list, the last certificate after a
	   partial store path, or an AIA download; visited ends loops. */
	for (depth = 0; visited && current && depth < CHAIN_MAX_DEPTH; depth++)
	{
		X509 *known;
		int found;

		if (cert_in_stack(current, visited))
			break;
		append_unique(visited, current);
		/* The previous download is released only now, after append_unique has given visited its
		   own reference to current, which may be that download. */
		X509_free(fetched);
		fetched = NULL;
		/* A certificate whose subject equals its issuer is taken as a root and ends the walk. */
		if (X509_NAME_cmp(X509_get_subject_name(current), X509_get_issuer_name(current)) == 0)
			break;
		known = X509_find_by_subject(list, X509_get_issuer_name(current));
		if (known)
		{
			current = known;
			continue;
		}
		found = cert_complete_chain_system(current, list);
		if (found == CERT_CHAIN_COMPLETE)
			break;
		if (found == CERT_CHAIN_PARTIAL)
		{
			/* A partial store path continues from the last certificate of list. */
			current = sk_X509_value(list, sk_X509_num(list) - 1);
			continue;
		}
		/* Added before fetching so the certificate whose issuer is unknown still ends up in list. */
		append_unique(list, current);
		fetched = cert_fetch_issuer_aia(current);
		/* Only a CA can lead on to an anchor; no more fetching past anything else. */
		if (!fetched || X509_check_issued(fetched, current) != X509_V_OK || X509_check_ca(fetched) == 0)
			break;
		current = fetched;
	}
	X509_free(fetched);
	sk_X509_pop_free(visited, X509_free);
	ERR_clear_error();
	/* Returns 0 when list holds any certificate and 1 when it is empty. */
	return sk_X509_num(list) > 0 ? 0 : 1;
}

int
cert_check_validity_period(X509 *cert, int *expired, int *not_yet_valid, const time64 *at)
{
	/* A NULL, zero or negative at means the current time. */
	time64 now = at && *at > 0 ? *at : (time64)time(NULL);
	int error_before = ASN1_TIME_OK, error_after = ASN1_TIME_OK;
	time64 not_before, not_after;

	*expired = 0;
	*not_yet_valid = 0;
	if (!cert)
		return 0;
	not_before = asn1_time_to_time64(X509_get0_notBefore(cert), &error_before);
	not_after = asn1_time_to_time64(X509_get0_notAfter(cert), &error_after);
	/* Unparsable times count as invalid with both flags left at zero. */
	if (error_before != ASN1_TIME_OK || error_after != ASN1_TIME_OK)
		return 0;
	*expired = now > not_after;
	*not_yet_valid = now < not_before;
	/* Both bounds are inclusive: a time equal to notAfter is still valid. */
	return !*expired && !*not_yet_valid;
}

int
cert_verify_at_time(X509 *cert, STACK_OF(X509) *chain, const time64 *at)
{
	/* A NULL or zero at means the current time. */
	time64 when = at && *at != 0 ? *at : (time64)time(NULL);
	int expired = 0, not_yet_valid = 0, i, result;
	X509_STORE *store;

	if (!chain)
		return CERT_VERIFY_NO_CHAIN;
	if (!cert)
		return CERT_VERIFY_SETUP_FAILED;
	/* i of -1 checks cert itself, then each chain member; the first certificate out of its period
	   decides, and one with unparsable times gives CERT_VERIFY_NOT_YET_VALID since neither flag is
	   set. */
	for (i = -1; i < sk_X509_num(chain); i++)
		if (!cert_check_validity_period(i < 0 ? cert : sk_X509_value(chain, i), &expired, &not_yet_valid, &when))
			return expired ? CERT_VERIFY_EXPIRED : CERT_VERIFY_NOT_YET_VALID;
	/* A new trust store is built for each call and freed after verification. */
	store = helpers_new_trust_store();
	if (!store)
		return CERT_VERIFY_SETUP_FAILED;
	result = gm_verify_chain(store, cert, chain, (time_t)when);
	X509_STORE_free(store);
	return result;
}
