// The C routines' access to the program's per-user folders and trust anchors.

#include "helpers-platform.h"

#include "TrustStore.h"
#include "UserFolders.h"

#include <QDateTime>
#include <QFile>
#include <QFileInfo>

#include <cstdlib>
#include <cstring>
#include <mutex>

char* helpers_cache_home(void)
{
    const QByteArray path = QFile::encodeName(TCommon::UserFolders::cacheHome());
    if (path.isEmpty())
        return nullptr;
    return strdup(path.constData());
}

int helpers_make_private_folder(const char* path)
{
    return path && !TCommon::UserFolders::ensurePrivate(QFile::decodeName(path)).isEmpty();
}

// Reading the system bundle costs more than a verification, so the store is
// kept and read again only when the folder of trusted roots changes.
X509_STORE* helpers_new_trust_store(void)
{
    static std::mutex mutex;
    static X509_STORE* cached = nullptr;
    static QDateTime cachedStamp;
    const QDateTime stamp = QFileInfo(TCommon::TrustStore::userRootsFolder()).lastModified();
    std::lock_guard<std::mutex> lock(mutex);
    if (!cached || stamp != cachedStamp) {
        X509_STORE_free(cached);
        cached = TCommon::TrustStore::newStore();
        cachedStamp = stamp;
    }
    if (!cached || X509_STORE_up_ref(cached) != 1)
        return nullptr;
    return cached;
}
