#include "TrustStore.h"

#include "UserFolders.h"

#include <QDebug>
#include <QDir>
#include <QFile>

#include <openssl/err.h>
#include <openssl/pem.h>
#include <openssl/x509.h>

#include <sys/stat.h>

#include <atomic>
#include <memory>
#include <mutex>

namespace TCommon {

namespace {

const char* const kSystemBundles[] = {
    "/etc/ssl/certs/ca-certificates.crt",
    "/etc/pki/tls/certs/ca-bundle.crt",
};

struct X509Free { void operator()(X509* x) const { X509_free(x); } };
struct BioFree { void operator()(BIO* b) const { BIO_free(b); } };

// Adds every certificate of a PEM file, or the one certificate of a DER file.
int addFile(X509_STORE* store, const QString& path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly) || file.size() > 4 * 1024 * 1024)
        return 0;
    const QByteArray data = file.readAll();
    std::unique_ptr<BIO, BioFree> bio(BIO_new_mem_buf(data.constData(), data.size()));
    int added = 0;
    while (X509* raw = PEM_read_bio_X509(bio.get(), nullptr, nullptr, nullptr)) {
        std::unique_ptr<X509, X509Free> cert(raw);
        added += X509_STORE_add_cert(store, cert.get()) == 1;
    }
    if (added == 0) {
        const unsigned char* p = reinterpret_cast<const unsigned char*>(data.constData());
        std::unique_ptr<X509, X509Free> cert(d2i_X509(nullptr, &p, data.size()));
        if (cert)
            added += X509_STORE_add_cert(store, cert.get()) == 1;
    }
    ERR_clear_error();
    return added;
}

QByteArray timeText(const timespec& time)
{
    return QByteArray::number(qlonglong(time.tv_sec)) + '.' + QByteArray::number(qlonglong(time.tv_nsec));
}

// What the roots folder holds: every file's name, inode, size and times, so
// that a root replaced in place counts as a change too.
QByteArray folderStamp(const QStringList& files)
{
    QByteArray stamp;
    for (const QString& file : files) {
        const QByteArray name = QFile::encodeName(file);
        struct stat info = {};
        if (::stat(name.constData(), &info) != 0)
            continue;
        stamp += name + ' ' + QByteArray::number(qulonglong(info.st_ino)) + ' ' + QByteArray::number(qlonglong(info.st_size))
            + ' ' + timeText(info.st_mtim) + ' ' + timeText(info.st_ctim) + '\n';
    }
    return stamp;
}

std::atomic_int g_sharedBuilds{0};

} // namespace

QString TrustStore::userRootsFolder()
{
    return UserFolders::ensurePrivate(UserFolders::configHome() + "/Lumvard/TrustedRoots");
}

QString TrustStore::systemBundle()
{
    for (const char* candidate : kSystemBundles) {
        if (QFile::exists(candidate))
            return QString::fromLatin1(candidate);
    }
    return QString();
}

QStringList TrustStore::userRootFiles()
{
    const QString folder = userRootsFolder();
    if (folder.isEmpty())
        return {};
    QStringList files;
    const QDir dir(folder);
    for (const QString& name : dir.entryList({"*.pem", "*.crt", "*.cer", "*.der"}, QDir::Files | QDir::Readable, QDir::Name))
        files << dir.filePath(name);
    return files;
}

X509_STORE* TrustStore::newStore()
{
    X509_STORE* store = X509_STORE_new();
    if (!store)
        return nullptr;
    const QString bundle = systemBundle();
    if (!bundle.isEmpty() && addFile(store, bundle) == 0)
        qWarning() << "TrustStore::newStore" << "no certificate read from" << bundle;
    for (const QString& file : userRootFiles()) {
        if (addFile(store, file) == 0)
            qWarning() << "TrustStore::newStore" << "no certificate read from" << file;
    }
    return store;
}

X509_STORE* TrustStore::shared()
{
    static std::mutex mutex;
    static X509_STORE* store = nullptr;
    static QByteArray storeStamp;
    const QStringList files = userRootFiles();
    const QByteArray stamp = folderStamp(files);
    const std::lock_guard<std::mutex> lock(mutex);
    if (!store || stamp != storeStamp) {
        X509_STORE_free(store);
        store = newStore();
        storeStamp = stamp;
        ++g_sharedBuilds;
        qDebug() << "TrustStore::shared" << "trust store built with" << files.size() << "trusted roots files";
    }
    if (!store || X509_STORE_up_ref(store) != 1)
        return nullptr;
    return store;
}

int TrustStore::sharedBuilds()
{
    return g_sharedBuilds;
}

} // namespace TCommon
