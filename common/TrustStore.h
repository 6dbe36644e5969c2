#pragma once

#include <QString>
#include <QStringList>

typedef struct x509_store_st X509_STORE;

namespace TCommon {

// The trust anchors of the program: the system CA bundle plus a per-user
// folder of trusted roots ($XDG_CONFIG_HOME/Lumvard/TrustedRoots, mode 0700).
// A certificate chain is trusted only when it ends at one of these roots,
// never because a document carries its own root.
class TrustStore
{
public:
    // The per-user folder of trusted roots, created (0700) when missing.
    static QString userRootsFolder();

    // The system bundle file; empty when the system has none.
    static QString systemBundle();

    // A new store loaded with every anchor; the caller frees it with
    // X509_STORE_free. Null only when OpenSSL cannot allocate one.
    static X509_STORE* newStore();

    // A reference (X509_STORE_free) to the one store every verification of
    // this module shares; built on first use and again only when the folder
    // of trusted roots changes. Nobody changes it: time, purpose, CRLs and
    // callbacks go on each X509_STORE_CTX. Null when it cannot be built.
    static X509_STORE* shared();
    // How many times shared() has built its store.
    static int sharedBuilds();

    // The PEM or DER certificate files of the per-user folder.
    static QStringList userRootFiles();
};

} // namespace TCommon
