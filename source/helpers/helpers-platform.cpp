// The C routines' access to the program's per-user folders and trust anchors.

#include "helpers-platform.h"

#include "TrustStore.h"
#include "UserFolders.h"

#include <QFile>

#include <cstdlib>
#include <cstring>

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

X509_STORE* helpers_new_trust_store(void)
{
    return TCommon::TrustStore::shared();
}
