#include "download-curl.h"

#include "helpers-platform.h"
#include "util-ossl.h"

#include <curl/curl.h>
#include <openssl/evp.h>

#include <arpa/inet.h>
#include <dlfcn.h>
#include <netinet/in.h>
#include <pthread.h>
#include <sys/socket.h>
#include <stdlib.h>
#include <string.h>
#include <time.h>
#include <unistd.h>

const download_limits download_default_limits = { 10000, 60000, 32LL * 1024 * 1024 };

/* URLs whose download failed; the recipient check of an encrypted document
 * can download on another thread than the verifier, so the ring is locked. */
static string_ring failed_download_ring = { { NULL }, STRING_RING_MAX_SLOTS, 0 };
/* One lock guards both the lookup and the insertion, so a reader never sees a slot while another
   thread frees and replaces it. */
static pthread_mutex_t failed_download_lock = PTHREAD_MUTEX_INITIALIZER;

typedef struct
{
	int active;
	long long deadline_ms;
	int skipped;
} download_budget;

/* Each thread keeps its own budget; helper threads get the same deadline only through
   download_budget_share and download_budget_join. */
static _Thread_local download_budget budget;

/* OVER_BUDGET is kept apart from FAILED so that download_to_temp_file does not put a URL that only
   ran out of time on the failed list. */
enum
{
	TRANSFER_FAILED = 0,
	TRANSFER_OK = 1,
	TRANSFER_OVER_BUDGET = 2
};

/* The monotonic clock keeps deadlines unaffected by wall-clock changes; for example 12 s and
   345678901 ns give 12345 ms. */
static long long
monotonic_ms(void)
{
	struct timespec now;

	clock_gettime(CLOCK_MONOTONIC, &now);
	return (long long)now.tv_sec * 1000 + now.tv_nsec / 1000000;
}

void
download_budget_start(long total_ms)
{
	/* A total of zero or less leaves the budget inactive; the deadline is still computed but
	   nothing reads it while inactive. */
	budget.active = total_ms > 0;
	budget.deadline_ms = monotonic_ms() + total_ms;
	budget.skipped = 0;
}

void
download_budget_end(void)
{
	budget.active = 0;
}

int
download_budget_running(void)
{
	return budget.active;
}

int
download_budget_skipped(void)
{
	return budget.skipped;
}

download_budget_deadline
download_budget_share(void)
{
	download_budget_deadline deadline = { budget.active, budget.deadline_ms };
	return deadline;
}

void
download_budget_join(download_budget_deadline deadline)
{
	budget.active = deadline.active;
	budget.deadline_ms = deadline.deadline_ms;
	/* The joining thread starts its own skip count at zero and shares only the deadline. */
	budget.skipped = 0;
}

long
download_document_budget_ms(void)
{
	const char *value = getenv("NIMBRA_ONLINE_BUDGET_MS");
	char *end = NULL;
	long ms;

	if (!value || !*value)
		return DOWNLOAD_DOCUMENT_BUDGET_MS;
	/* Trailing text such as "3000ms", zero and negative values all fall back to the default;
	   "2500" gives 2500. */
	ms = strtol(value, &end, 10);
	return *end == '\0' && ms > 0 ? ms : DOWNLOAD_DOCUMENT_BUDGET_MS;
}

/* The limits shortened to the time left of the budget; 0 when it is spent. */
static int
limits_within_budget(const download_limits *limits, download_limits *out)
{
	/* Example: 1200 ms left with the default limits brings both the connect and total timeouts
	   down to 1200. With 0 or less left, nothing is attempted. Without a budget, the limits are
	   copied unchanged. */
	long long left;

	*out = *limits;
	if (!budget.active)
		return 1;
	left = budget.deadline_ms - monotonic_ms();
	if (left <= 0)
		return 0;
	if (left < out->total_timeout_ms)
		out->total_timeout_ms = (long)left;
	if (left < out->connect_timeout_ms)
		out->connect_timeout_ms = (long)left;
	return 1;
}

static char *
join_path(const char *a, const char *b, const char *c)
{
	/* The extra byte holds the terminating NUL. */
	size_t n = strlen(a) + strlen(b) + strlen(c) + 1;
	char *path = malloc(n);
	if (path)
		snprintf(path, n, "%s%s%s", a, b, c);
	return path;
}

/* home/Lumvard/Config/suffix, each level created with mode 0700. */
static char *
make_private_folders(const char *home, const char *suffix)
{
	char *lumvard = join_path(home, "/Lumvard", "");
	char *config = lumvard ? join_path(lumvard, "/Config", "") : NULL;
	char *folder = config ? join_path(config, "/", suffix) : NULL;
	/* The levels are created parent first, and the && chain stops at the first one that fails. */
	int ok = folder && helpers_make_private_folder(lumvard) && helpers_make_private_folder(config)
		&& helpers_make_private_folder(folder);

	free(lumvard);
	free(config);
	if (ok)
		return folder;
	free(folder);
	return NULL;
}

char *
config_subfolder_path(const char *suffix)
{
	char *home, *folder, *path;

	/* Refusing empty names, any '/' and ".." keeps the result exactly one level below Config. */
	if (!suffix || !*suffix || strchr(suffix, '/') || strcmp(suffix, "..") == 0)
		return NULL;
	home = helpers_cache_home();
	folder = home ? make_private_folders(home, suffix) : NULL;
	/* The trailing '/' lets cache_file_path append a file name directly. */
	path = folder ? join_path(folder, "/", "") : NULL;
	free(home);
	free(folder);
	return path;
}

char *
cache_file_path(const char *suffix, const char *key)
{
	unsigned char digest[32];
	char name[2 * sizeof digest + 1];
	char *folder, *path;
	size_t i;

	if (!key || !ossl_digest_buffer(key, strlen(key), EVP_sha256(), digest))
		return NULL;
	/* Each byte becomes two hex digits. Size 3 leaves room for snprintf's NUL, which the next
	   byte's digits overwrite, so 32 bytes give a 64-character name. */
	for (i = 0; i < sizeof digest; i++)
		snprintf(name + 2 * i, 3, "%02x", digest[i]);
	folder = config_subfolder_path(suffix);
	if (!folder)
		return NULL;
	path = join_path(folder, name, "");
	free(folder);
	return path;
}

int
string_ring_find(const string_ring *ring, const char *text)
{
	int i;

	/* Slots fill from index 0 in order, so the first NULL marks the end of the stored entries
	   until the ring wraps. */
	for (i = 0; i < ring->count && ring->slots[i]; i++)
		if (strcmp(ring->slots[i], text) == 0)
			return 1;
	return 0;
}

void
string_ring_add(string_ring *ring, const char *text)
{
	char *copy = strdup(text);

	if (!copy)
		return;
	/* The oldest entry, or NULL before the ring first fills, is freed. The cursor wraps modulo
	   count, so with 50 slots it goes from 49 to 0. A failed strdup leaves the ring unchanged. */
	free(ring->slots[ring->cursor]);
	ring->slots[ring->cursor] = copy;
	ring->cursor = (ring->cursor + 1) % ring->count;
}

static int
download_failed_before(const char *url)
{
	int found;

	pthread_mutex_lock(&failed_download_lock);
	found = string_ring_find(&failed_download_ring, url);
	pthread_mutex_unlock(&failed_download_lock);
	return found;
}

static void
remember_failed_download(const char *url)
{
	pthread_mutex_lock(&failed_download_lock);
	string_ring_add(&failed_download_ring, url);
	pthread_mutex_unlock(&failed_download_lock);
}

typedef struct
{
	/* written counts the bytes accepted so far and is checked against max_bytes before every
	   chunk. */
	FILE *file; /* NULL: into bytes */
	unsigned char *bytes;
	long long written;
	long long max_bytes;
} download_sink;

size_t
temp_file_write_cb(char *data, size_t size, size_t count, void *opaque)
{
	download_sink *sink = opaque;
	size_t bytes = size * count;
	unsigned char *grown;

	/* Returning any value other than count makes libcurl abort the transfer with a write error, so
	   the cap also ends a body whose size the server did not announce. */
	if (sink->written + (long long)bytes > sink->max_bytes)
		return 0;
	if (sink->file)
	{
		sink->written += (long long)bytes;
		return fwrite(data, 1, bytes, sink->file) == bytes ? count : 0;
	}
	/* In memory mode the buffer grows by each chunk plus one spare byte. */
	grown = realloc(sink->bytes, (size_t)sink->written + bytes + 1);
	if (!grown)
		return 0;
	memcpy(grown + sink->written, data, bytes);
	sink->bytes = grown;
	sink->written += (long long)bytes;
	return count;
}

/* libcurl is opened on the first transfer, not linked: linking it makes
 * every start load and initialise it and the dozen libraries it needs, for
 * downloads most runs never make. */
typedef struct
{
	CURLcode (*global_init)(long flags);
	CURL *(*easy_init)(void);
	CURLcode (*easy_setopt)(CURL *curl, CURLoption option, ...);
	CURLcode (*easy_perform)(CURL *curl);
	void (*easy_cleanup)(CURL *curl);
	struct curl_slist *(*slist_append)(struct curl_slist *list, const char *text);
	void (*slist_free_all)(struct curl_slist *list);
	CURLU *(*url)(void);
	CURLUcode (*url_set)(CURLU *url, CURLUPart part, const char *content, unsigned int flags);
	CURLUcode (*url_get)(const CURLU *url, CURLUPart part, char **content, unsigned int flags);
	void (*url_cleanup)(CURLU *url);
	void (*free)(void *pointer);
} curl_library;

/* Both are filled once by load_curl; curl_loaded stays 0 when the library or any symbol is
   missing. */
static curl_library curl;
static int curl_loaded;

static int
find_call(void *library, const char *name, void **call)
{
	*call = dlsym(library, name);
	return *call != NULL;
}

static void
load_curl(void)
{
	/* RTLD_LOCAL keeps libcurl's symbols out of the global namespace, so only the pointers looked
	   up below reach it. */
	void *library = dlopen("libcurl.so.4", RTLD_NOW | RTLD_LOCAL);

	if (!library)
	{
		fprintf(stderr, "load_curl: libcurl cannot be loaded: %s\n", dlerror());
		return;
	}
	/* The chain stops at the first missing symbol, and curl_global_init runs only once every
	   symbol is found. */
	curl_loaded = find_call(library, "curl_global_init", (void **)&curl.global_init)
		&& find_call(library, "curl_easy_init", (void **)&curl.easy_init)
		&& find_call(library, "curl_easy_setopt", (void **)&curl.easy_setopt)
		&& find_call(library, "curl_easy_perform", (void **)&curl.easy_perform)
		&& find_call(library, "curl_easy_cleanup", (void **)&curl.easy_cleanup)
		&& find_call(library, "curl_slist_append", (void **)&curl.slist_append)
		&& find_call(library, "curl_slist_free_all", (void **)&curl.slist_free_all)
		&& find_call(library, "curl_url", (void **)&curl.url)
		&& find_call(library, "curl_url_set", (void **)&curl.url_set)
		&& find_call(library, "curl_url_get", (void **)&curl.url_get)
		&& find_call(library, "curl_url_cleanup", (void **)&curl.url_cleanup)
		&& find_call(library, "curl_free", (void **)&curl.free)
		&& curl.global_init(CURL_GLOBAL_DEFAULT) == CURLE_OK;
	if (!curl_loaded)
		fprintf(stderr, "load_curl: libcurl lacks a call this program needs\n");
}

/* Whether libcurl is there to call; loads it the first time. */
static int
curl_ready(void)
{
	static pthread_once_t once = PTHREAD_ONCE_INIT;

	/* pthread_once makes concurrent first callers load the library exactly once; a failed load is
	   not retried for the rest of the run. */
	pthread_once(&once, load_curl);
	return curl_loaded;
}

static int
is_loopback_host(const char *host)
{
	/* These are exact host strings from the parsed URL; other loopback spellings are refused here
	   even though open_socket_cb would allow 127.x addresses. */
	return !strcmp(host, "127.0.0.1") || !strcmp(host, "[::1]") || !strcmp(host, "::1") || !strcmp(host, "localhost");
}

static download_network
network_setting(void)
{
	/* The variable is read on every call, so changing it affects the next download. */
	const char *value = getenv("NIMBRA_NETWORK");

	if (value && !strcmp(value, "off"))
		return DOWNLOAD_NETWORK_OFF;
	if (value && !strcmp(value, "loopback"))
		return DOWNLOAD_NETWORK_LOOPBACK;
	return DOWNLOAD_NETWORK_ON;
}

int
download_network_allows(const char *url)
{
	download_network network = network_setting();
	CURLU *parsed;
	char *host = NULL;
	int allowed;

	/* ON and OFF decide without parsing; only the loopback setting needs libcurl's URL parser, and
	   it refuses when libcurl is unavailable. */
	if (network != DOWNLOAD_NETWORK_LOOPBACK)
		return network == DOWNLOAD_NETWORK_ON;
	if (!curl_ready())
		return 0;
	parsed = curl.url();
	allowed = parsed && curl.url_set(parsed, CURLUPART_URL, url, 0) == CURLUE_OK
		&& curl.url_get(parsed, CURLUPART_HOST, &host, 0) == CURLUE_OK && is_loopback_host(host);
	curl.free(host);
	curl.url_cleanup(parsed);
	return allowed;
}

/* Refuses sockets to other hosts than this one when only loopback is
 * allowed, so a redirect cannot leave the machine either. */
static curl_socket_t
open_socket_cb(void *opaque, curlsocktype purpose, struct curl_sockaddr *address)
{
	const struct sockaddr_in *v4 = (const struct sockaddr_in *)&address->addr;
	const struct sockaddr_in6 *v6 = (const struct sockaddr_in6 *)&address->addr;
	int loopback = (address->family == AF_INET && (ntohl(v4->sin_addr.s_addr) >> 24) == 127)
		|| (address->family == AF_INET6 && IN6_IS_ADDR_LOOPBACK(&v6->sin6_addr));

	(void)opaque;
	(void)purpose;
	/* The check runs for every socket, so it also holds after name resolution and after each
	   redirect. */
	if (network_setting() == DOWNLOAD_NETWORK_LOOPBACK && !loopback)
		return CURL_SOCKET_BAD;
	return socket(address->family, address->socktype, address->protocol);
}

static int
set_common_options(CURL *handle, const char *url, const download_limits *limits, download_sink *sink)
{
	/* Every option must be accepted, or the transfer is never performed. FAILONERROR turns an HTTP
	   error status into a failed transfer, and NOSIGNAL keeps the timeouts from using signals in
	   threaded callers. */
	return curl.easy_setopt(handle, CURLOPT_URL, url) == CURLE_OK
		&& curl.easy_setopt(handle, CURLOPT_PROTOCOLS_STR, "http,https") == CURLE_OK
		&& curl.easy_setopt(handle, CURLOPT_REDIR_PROTOCOLS_STR, "http,https") == CURLE_OK
		&& curl.easy_setopt(handle, CURLOPT_FOLLOWLOCATION, 1L) == CURLE_OK
		&& curl.easy_setopt(handle, CURLOPT_MAXREDIRS, 3L) == CURLE_OK
		&& curl.easy_setopt(handle, CURLOPT_CONNECTTIMEOUT_MS, limits->connect_timeout_ms) == CURLE_OK
		&& curl.easy_setopt(handle, CURLOPT_TIMEOUT_MS, limits->total_timeout_ms) == CURLE_OK
		&& curl.easy_setopt(handle, CURLOPT_MAXFILESIZE_LARGE, (curl_off_t)limits->max_bytes) == CURLE_OK
		&& curl.easy_setopt(handle, CURLOPT_FAILONERROR, 1L) == CURLE_OK
		&& curl.easy_setopt(handle, CURLOPT_NOSIGNAL, 1L) == CURLE_OK
		&& curl.easy_setopt(handle, CURLOPT_OPENSOCKETFUNCTION, open_socket_cb) == CURLE_OK
		&& curl.easy_setopt(handle, CURLOPT_WRITEFUNCTION, temp_file_write_cb) == CURLE_OK
		&& curl.easy_setopt(handle, CURLOPT_WRITEDATA, sink) == CURLE_OK;
}

/* One transfer into the sink; a body makes it a POST of that content type.
 * TRANSFER_OVER_BUDGET when the budget was spent before or during it. */
static int
transfer(const char *url, download_sink *sink, const download_limits *limits, const download_body *body)
{
	struct curl_slist *headers = NULL;
	CURLcode code = CURLE_FAILED_INIT;
	download_limits bounded;
	char content_type[128];
	CURL *handle;
	int ok;

	/* A URL refused by the network setting fails before the budget is consulted, so it is not
	   counted as skipped. */
	if (!download_network_allows(url))
		return TRANSFER_FAILED;
	if (!limits_within_budget(limits, &bounded))
	{
		budget.skipped++;
		return TRANSFER_OVER_BUDGET;
	}
	handle = curl_ready() ? curl.easy_init() : NULL;
	if (!handle)
		return TRANSFER_FAILED;
	ok = set_common_options(handle, url, &bounded, sink);
	if (ok && body)
	{
		/* A content type longer than the buffer is cut short by snprintf. */
		snprintf(content_type, sizeof content_type, "Content-Type: %s", body->content_type);
		headers = curl.slist_append(NULL, content_type);
		ok = headers && curl.easy_setopt(handle, CURLOPT_HTTPHEADER, headers) == CURLE_OK
			&& curl.easy_setopt(handle, CURLOPT_POSTFIELDS, body->data) == CURLE_OK
			&& curl.easy_setopt(handle, CURLOPT_POSTFIELDSIZE_LARGE, (curl_off_t)body->len) == CURLE_OK;
	}
	if (ok)
		code = curl.easy_perform(handle);
	/* The header list is freed only after easy_perform, because the handle uses it during the
	   transfer. */
	curl.easy_cleanup(handle);
	curl.slist_free_all(headers);
	/* A timeout counts against the budget only when the budget shortened the total timeout. For
	   example, 1200 < 60000 makes it OVER_BUDGET; a timeout at the full limit stays a failure. */
	if (code == CURLE_OPERATION_TIMEDOUT && bounded.total_timeout_ms < limits->total_timeout_ms)
	{
		budget.skipped++;
		return TRANSFER_OVER_BUDGET;
	}
	return code == CURLE_OK ? TRANSFER_OK : TRANSFER_FAILED;
}

int
download_post_to_memory(const char *url, const download_body *body, const download_limits *limits,
	unsigned char **out, size_t *out_len)
{
	download_sink sink = { NULL, NULL, 0, 0 };

	if (!url || !body || !out || !out_len)
		return 0;
	limits = limits ? limits : &download_default_limits;
	sink.max_bytes = limits->max_bytes;
	/* An empty answer also counts as failure, and any partial buffer is freed. */
	if (transfer(url, &sink, limits, body) != TRANSFER_OK || sink.written == 0)
	{
		free(sink.bytes);
		return 0;
	}
	*out = sink.bytes;
	*out_len = (size_t)sink.written;
	return 1;
}

char *
download_to_temp_file(const char *url, const char *folder, const download_limits *limits)
{
	download_sink sink = { NULL, NULL, 0, 0 };
	char *path;
	FILE *file;
	int fd, result, ok;

	/* A URL already on the failed list returns NULL at once, without a request. */
	if (!url || !folder || download_failed_before(url))
		return NULL;
	/* A separator is added only when folder lacks a trailing '/': "c/" and "c" both give
	   "c/temp-XXXXXX". */
	path = join_path(folder, folder[0] && folder[strlen(folder) - 1] == '/' ? "" : "/", "temp-XXXXXX");
	if (!path)
		return NULL;
	/* mkstemp replaces the XXXXXX in path itself and creates the file exclusively, so two
	   downloads never share a file. */
	fd = mkstemp(path);
	file = fd >= 0 ? fdopen(fd, "wb") : NULL;
	if (!file)
	{
		if (fd >= 0)
		{
			close(fd);
			unlink(path);
		}
		free(path);
		return NULL;
	}
	limits = limits ? limits : &download_default_limits;
	sink.file = file;
	sink.max_bytes = limits->max_bytes;
	result = transfer(url, &sink, limits, NULL);
	/* The file is closed before the result is judged, so the descriptor is released on every path;
	   a failing fclose also rejects the download, since buffered data may not have been written. */
	ok = fclose(file) == 0 && result == TRANSFER_OK;
	if (ok)
		return path;
	/* A transfer cut short by the budget is not remembered, so a later budget may try the URL
	   again. */
	if (result != TRANSFER_OVER_BUDGET)
		remember_failed_download(url);
	unlink(path);
	free(path);
	return NULL;
}
