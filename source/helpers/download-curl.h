#ifndef NIMBRA_DOWNLOAD_CURL_H
#define NIMBRA_DOWNLOAD_CURL_H

#include <stddef.h>
#include <stdio.h>

#ifdef __cplusplus
extern "C" {
#endif

/* Per-user cache folders below the cache home: "Lumvard/Config/<suffix>/". */
#define CACHE_SUFFIX_AIA "AIA"
#define CACHE_SUFFIX_OCSP "Ocsps"
#define CACHE_SUFFIX_CRL "Crls"

/* The cache folder for a suffix, created with mode 0700, ending in '/', in a
 * new buffer (free()); NULL when it cannot be created. */
char *config_subfolder_path(const char *suffix);

/* The cache file for a key (a URL, or a URL and a serial): the folder followed
 * by the SHA-256 of the key in hexadecimal. New buffer (free()); NULL on failure. */
char *cache_file_path(const char *suffix, const char *key);

/* A fixed ring of strings that remembers the last entries for the whole run. */
#define STRING_RING_MAX_SLOTS 50

typedef struct
{
	char *slots[STRING_RING_MAX_SLOTS];
	int count; /* slots in use by this ring, at most STRING_RING_MAX_SLOTS */
	int cursor;
} string_ring;

/* 1 when a slot holds exactly the text. */
int string_ring_find(const string_ring *ring, const char *text);
/* Stores a copy of the text at the cursor, overwriting the oldest once full. */
void string_ring_add(string_ring *ring, const char *text);

typedef struct
{
	long connect_timeout_ms;
	long total_timeout_ms;
	long long max_bytes;
} download_limits;

/* Limits used when a caller passes none. */
extern const download_limits download_default_limits;

/* Downloads an http or https URL (at most 3 redirects, both ways http or https
 * only, TLS verified, HTTP errors fail) into a new file "temp-XXXXXX" inside
 * folder. Returns the file's path in a new buffer (free()), or NULL; a failed
 * URL is remembered and not fetched again in this run (not when the budget
 * cut it short). limits may be NULL. */
char *download_to_temp_file(const char *url, const char *folder, const download_limits *limits);

/* Network use, from the environment variable NIMBRA_NETWORK: "off" fetches
 * nothing, "loopback" only from 127.0.0.1, ::1 or localhost (what the tests
 * set), anything else allows every http or https host. */
typedef enum
{
	DOWNLOAD_NETWORK_ON,
	DOWNLOAD_NETWORK_LOOPBACK,
	DOWNLOAD_NETWORK_OFF
} download_network;

/* 1 when the setting allows fetching the URL; no name is resolved. */
int download_network_allows(const char *url);

typedef struct
{
	const void *data;
	size_t len;
	const char *content_type;
} download_body;

/* POSTs the body to an http or https URL with the same rules as
 * download_to_temp_file (failures are not remembered) and returns the
 * answer's bytes in *out (free()). 1 when a non-empty answer came. */
int download_post_to_memory(const char *url, const download_body *body, const download_limits *limits,
	unsigned char **out, size_t *out_len);

/* One budget for the online work of a task (opening or verifying one
 * document), per thread: after download_budget_start every transfer waits at
 * most for the time left, and once it is spent transfers are skipped without
 * a request. total_ms <= 0 starts no budget. */
void download_budget_start(long total_ms);
void download_budget_end(void);
/* 1 while a budget runs on this thread. */
int download_budget_running(void);
/* Transfers skipped or cut short by the running budget since it started. */
int download_budget_skipped(void);
/* The deadline of this thread's budget, for the helper threads of the same
 * task: download_budget_join on another thread runs a budget that ends when
 * this one does (none when none runs here), its skipped transfers its own. */
typedef struct
{
	int active;
	long long deadline_ms;
} download_budget_deadline;
download_budget_deadline download_budget_share(void);
void download_budget_join(download_budget_deadline deadline);

/* Time for every download of one document: issuers, OCSP answers, CRLs. */
#define DOWNLOAD_DOCUMENT_BUDGET_MS 5000
/* Milliseconds from the environment variable NIMBRA_ONLINE_BUDGET_MS, else
 * DOWNLOAD_DOCUMENT_BUDGET_MS. */
long download_document_budget_ms(void);

/* libcurl write callback into an open file or memory, stopping past the size cap. */
size_t temp_file_write_cb(char *data, size_t size, size_t count, void *sink);

#ifdef __cplusplus
}
#endif

#endif
