/*
 * Builds OpenSSL certificate stores from the system CAs and the user's trusted-roots files.
 * storeOf adds the system roots first, then every user file through addFile. The system roots come
 * through a hashed-folder lookup when systemFolder finds hash links, and otherwise from reading
 * the bundle file. newStore builds a fresh store on each call. shared keeps one store under a
 * mutex and rebuilds it only when its stamp of the folder and the listed files changes; two atomic
 * counters record builds and bundle reads.
 */
#include "TrustStore.h"

#include "UserFolders.h"

#include <QDebug>
#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QRegularExpression>

#include <openssl/err.h>
#include <openssl/pem.h>
#include <openssl/x509.h>

#include <sys/stat.h>

#include <atomic>
#include <memory>
#include <mutex>

namespace TCommon {

namespace {

const char* const kSystemFolder = "/etc/ssl/certs";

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
    // Unreadable files and files over 4 MiB add nothing.
    if (!file.open(QIODevice::ReadOnly) || file.size() > 4 * 1024 * 1024)
        return 0;
    const QByteArray data = file.readAll();
    std::unique_ptr<BIO, BioFree> bio(BIO_new_mem_buf(data.constData(), data.size()));
    int added = 0;
    // Each certificate the store accepts counts as one.
    while (X509* raw = PEM_read_bio_X509(bio.get(), nullptr, nullptr, nullptr)) {
        std::unique_ptr<X509, X509Free> cert(raw);
        added += X509_STORE_add_cert(store, cert.get()) == 1;
    }
    // Only when no PEM certificate was accepted is the whole file tried as a single DER
    // certificate.
    if (added == 0) {
        const unsigned char* p = reinterpret_cast<const unsigned char*>(data.constData());
        std::unique_ptr<X509, X509Free> cert(d2i_X509(nullptr, &p, data.size()));
        if (cert)
            added += X509_STORE_add_cert(store, cert.get()) == 1;
    }
    // Failed PEM and DER parses leave errors on OpenSSL's queue; clearing them keeps a later,
    // unrelated call from reporting them.
    ERR_clear_error();
    return added;
}

QByteArray timeText(const timespec& time)
{
    return QByteArray::number(qlonglong(time.tv_sec)) + '.' + QByteArray::number(qlonglong(time.tv_nsec));
}

struct stat statOf(const QByteArray& name)
{
    struct stat info = {};
    if (::stat(name.constData(), &info) != 0)
        info.st_ino = 0;
    return info;
}

// A file's name, inode, size and times, so that a file replaced in place
// counts as a change.
QByteArray fileStamp(const QString& path)
{
    const QByteArray name = QFile::encodeName(path);
    const struct stat info = statOf(name);
    return name + ' ' + QByteArray::number(qulonglong(info.st_ino)) + ' ' + QByteArray::number(qlonglong(info.st_size))
        + ' ' + timeText(info.st_mtim) + ' ' + timeText(info.st_ctim) + '\n';
}

// A folder's name, inode and modification time: an entry added, removed or
// renamed changes it (its mode, set again on every use, changes the ctime).
QByteArray folderStamp(const QString& path)
{
    const QByteArray name = QFile::encodeName(path);
    const struct stat info = statOf(name);
    return name + ' ' + QByteArray::number(qulonglong(info.st_ino)) + ' ' + timeText(info.st_mtim) + '\n';
}

QByteArray filesStamp(const QStringList& files)
{
    QByteArray stamp;
    for (const QString& file : files)
        stamp += fileStamp(file);
    return stamp;
}

QStringList certificateFiles(const QString& folder)
{
    if (folder.isEmpty())
        return {};
    QStringList files;
    const QDir dir(folder);
    // Sorted by name, so an unchanged folder lists the same files in the same order.
    for (const QString& name : dir.entryList({"*.pem", "*.crt", "*.cer", "*.der"}, QDir::Files | QDir::Readable, QDir::Name))
        files << dir.filePath(name);
    return files;
}

// True when the folder holds a subject hash link ("1a2b3c4d.0") of OpenSSL's
// directory lookup.
bool hasHashLinks(const QString& folder)
{
    // Only lowercase names of eight hex digits ending in ".0" count; the iterator does not descend
    // into subfolders.
    static const QRegularExpression hashName(QStringLiteral("^[0-9a-f]{8}\\.0$"));
    QDirIterator it(folder, {QStringLiteral("*.0")}, QDir::Files);
    while (it.hasNext()) {
        it.next();
        if (hashName.match(it.fileName()).hasMatch())
            return true;
    }
    return false;
}

std::atomic_int g_bundleReads{0};

// The system CAs: looked up by subject in the hashed folder, else every
// certificate of the bundle.
void addSystemRoots(X509_STORE* store)
{
    const QString folder = TrustStore::systemFolder();
    if (!folder.isEmpty()) {
        // The lookup reads certificates from the folder only when a chain asks for a subject, so
        // nothing is loaded here; if it cannot be added, the bundle is read instead.
        X509_LOOKUP* lookup = X509_STORE_add_lookup(store, X509_LOOKUP_hash_dir());
        if (lookup && X509_LOOKUP_add_dir(lookup, QFile::encodeName(folder).constData(), X509_FILETYPE_PEM) == 1)
            return;
        ERR_clear_error();
        qWarning() << "TrustStore::newStore" << "cannot look up certificates in" << folder;
    }
    const QString bundle = TrustStore::systemBundle();
    if (bundle.isEmpty())
        return;
    // Counted before reading, so a bundle that yields nothing still counts.
    ++g_bundleReads;
    if (addFile(store, bundle) == 0)
        qWarning() << "TrustStore::newStore" << "no certificate read from" << bundle;
}

X509_STORE* storeOf(const QStringList& userRoots)
{
    X509_STORE* store = X509_STORE_new();
    if (!store)
        return nullptr;
    addSystemRoots(store);
    for (const QString& file : userRoots) {
        // A user file with no certificate is reported but does not stop the build.
        if (addFile(store, file) == 0)
            qWarning() << "TrustStore::newStore" << "no certificate read from" << file;
    }
    return store;
}

std::atomic_int g_sharedBuilds{0};

} // namespace

QString TrustStore::userRootsFolder()
{
    return UserFolders::ensurePrivate(UserFolders::configHome() + "/Lumvard/TrustedRoots");
}

QString TrustStore::systemBundle()
{
    // The variable OpenSSL names for the certificate file wins even when its file is missing; in
    // that case no bundle is used, rather than falling back to the system paths.
    const QString chosen = qEnvironmentVariable(X509_get_default_cert_file_env());
    if (!chosen.isEmpty())
        return QFile::exists(chosen) ? chosen : QString();
    for (const char* candidate : kSystemBundles) {
        if (QFile::exists(candidate))
            return QString::fromLatin1(candidate);
    }
    return QString();
}

QString TrustStore::systemFolder()
{
    const QString folder = qEnvironmentVariable(X509_get_default_cert_dir_env(), QString::fromLatin1(kSystemFolder));
    return hasHashLinks(folder) ? folder : QString();
}

QStringList TrustStore::userRootFiles()
{
    return certificateFiles(userRootsFolder());
}

X509_STORE* TrustStore::newStore()
{
    return storeOf(userRootFiles());
}

X509_STORE* TrustStore::shared()
{
    static std::mutex mutex;
    static X509_STORE* store = nullptr;
    static QStringList files;
    static QByteArray storeStamp;
    const QString folder = userRootsFolder();
    const std::lock_guard<std::mutex> lock(mutex);
    if (!store || folderStamp(folder) + filesStamp(files) != storeStamp) {
        // The folder is stamped before it is listed, so an entry added during the listing leaves
        // the saved stamp older than the folder, and the next call rebuilds.
        const QByteArray before = folderStamp(folder);
        files = certificateFiles(folder);
        storeStamp = before + filesStamp(files);
        // Freeing drops only this holder's reference; callers still holding the old store keep it
        // alive.
        X509_STORE_free(store);
        store = storeOf(files);
        ++g_sharedBuilds;
        qDebug() << "TrustStore::shared" << "trust store built with" << files.size() << "trusted roots files";
    }
    // Each caller gets its own reference, taken while the mutex is held so that a rebuild cannot
    // free the store in between.
    if (!store || X509_STORE_up_ref(store) != 1)
        return nullptr;
    return store;
}

int TrustStore::sharedBuilds()
{
    return g_sharedBuilds;
}

int TrustStore::bundleReads()
{
    return g_bundleReads;
}

} // namespace TCommon
