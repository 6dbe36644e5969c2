#include "download-curl.h"

#include "helpers-platform.h"
#include "util-ossl.h"

#include <curl/curl.h>
#include <openssl/evp.h>

#include <pthread.h>
#include <stdlib.h>
#include <string.h>
#include <unistd.h>

const download_limits download_default_limits = { 10000, 60000, 32LL * 1024 * 1024 };

static string_ring failed_download_ring = { { NULL }, STRING_RING_MAX_SLOTS, 0 };

static char *
join_path(const char *a, const char *b, const char *c)
{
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

	if (!suffix || !*suffix || strchr(suffix, '/') || strcmp(suffix, "..") == 0)
		return NULL;
	home = helpers_cache_home();
	folder = home ? make_private_folders(home, suffix) : NULL;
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
	free(ring->slots[ring->cursor]);
	ring->slots[ring->cursor] = copy;
	ring->cursor = (ring->cursor + 1) % ring->count;
}

typedef struct
{
	FILE *file;
	long long written;
	long long max_bytes;
} download_sink;

size_t
temp_file_write_cb(char *data, size_t size, size_t count, void *opaque)
{
	download_sink *sink = opaque;
	size_t bytes = size * count;

	if (sink->written + (long long)bytes > sink->max_bytes)
		return 0;
	sink->written += (long long)bytes;
	return fwrite(data, 1, bytes, sink->file) == bytes ? count : 0;
}

static void
init_curl_once(void)
{
	curl_global_init(CURL_GLOBAL_DEFAULT);
}

static int
transfer(const char *url, FILE *file, const download_limits *limits)
{
	static pthread_once_t once = PTHREAD_ONCE_INIT;
	download_sink sink = { file, 0, limits->max_bytes };
	CURLcode code = CURLE_FAILED_INIT;
	CURL *curl;

	pthread_once(&once, init_curl_once);
	curl = curl_easy_init();
	if (!curl)
		return 0;
	if (curl_easy_setopt(curl, CURLOPT_URL, url) == CURLE_OK
		&& curl_easy_setopt(curl, CURLOPT_PROTOCOLS_STR, "http,https") == CURLE_OK
		&& curl_easy_setopt(curl, CURLOPT_REDIR_PROTOCOLS_STR, "http,https") == CURLE_OK
		&& curl_easy_setopt(curl, CURLOPT_FOLLOWLOCATION, 1L) == CURLE_OK
		&& curl_easy_setopt(curl, CURLOPT_MAXREDIRS, 3L) == CURLE_OK
		&& curl_easy_setopt(curl, CURLOPT_CONNECTTIMEOUT_MS, limits->connect_timeout_ms) == CURLE_OK
		&& curl_easy_setopt(curl, CURLOPT_TIMEOUT_MS, limits->total_timeout_ms) == CURLE_OK
		&& curl_easy_setopt(curl, CURLOPT_MAXFILESIZE_LARGE, (curl_off_t)limits->max_bytes) == CURLE_OK
		&& curl_easy_setopt(curl, CURLOPT_FAILONERROR, 1L) == CURLE_OK
		&& curl_easy_setopt(curl, CURLOPT_NOSIGNAL, 1L) == CURLE_OK
		&& curl_easy_setopt(curl, CURLOPT_WRITEFUNCTION, temp_file_write_cb) == CURLE_OK
		&& curl_easy_setopt(curl, CURLOPT_WRITEDATA, &sink) == CURLE_OK)
		code = curl_easy_perform(curl);
	curl_easy_cleanup(curl);
	return code == CURLE_OK;
}

char *
download_to_temp_file(const char *url, const char *folder, const download_limits *limits)
{
	char *path;
	FILE *file;
	int fd, ok;

	if (!url || !folder || string_ring_find(&failed_download_ring, url))
		return NULL;
	path = join_path(folder, folder[0] && folder[strlen(folder) - 1] == '/' ? "" : "/", "temp-XXXXXX");
	if (!path)
		return NULL;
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
	ok = transfer(url, file, limits ? limits : &download_default_limits);
	ok = fclose(file) == 0 && ok;
	if (ok)
		return path;
	string_ring_add(&failed_download_ring, url);
	unlink(path);
	free(path);
	return NULL;
}
