#pragma once

#include <QString>
#include <QStringList>

typedef struct x509_store_st X509_STORE;

namespace TCommon {

// The trust anchors of the program: the system CAs plus a per-user folder of
// trusted roots ($XDG_CONFIG_HOME/Lumvard/TrustedRoots, mode 0700). The system
// CAs are looked up by subject when a chain needs them, in the hashed
// certificate folder ($SSL_CERT_DIR, else /etc/ssl/certs); the bundle file
// ($SSL_CERT_FILE, else the system's) is read only where that folder has no
// hash links.
// A certificate chain is trusted only when it ends at one of these roots,
// never because a document carries its own root.
class TrustStore
{
public:
    // The per-user folder of trusted roots, created (0700) when missing.
    static QString userRootsFolder();

    // The system bundle file; empty when the system has none.
    static QString systemBundle();
    // The hashed system certificate folder; empty when it has no hash links.
    static QString systemFolder();

    // A new store of every anchor: the lookup in the system folder (or the
    // bundle's certificates) and the user's roots, read now. The caller frees
    // it with X509_STORE_free. Null only when OpenSSL cannot allocate one.
    static X509_STORE* newStore();

    // A reference (X509_STORE_free) to the one store every verification of
    // this module shares; built on first use and again only when the folder
    // of trusted roots changes (told by the times of the folder and of the
    // files it held, without listing it). Nobody changes it: time, purpose,
    // CRLs and callbacks go on each X509_STORE_CTX. Null when it cannot be
    // built.
    static X509_STORE* shared();
    // How many times shared() has built its store.
    static int sharedBuilds();
    // How many times a bundle file has been read.
    static int bundleReads();

    // The PEM or DER certificate files of the per-user folder.
    static QStringList userRootFiles();
};

} // namespace TCommon
