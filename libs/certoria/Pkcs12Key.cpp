/*
 * Opens the private key and certificate of a PKCS#12 blob or file and signs with that key. open
 * hands the bytes and PIN to gm_pkcs12_parse, takes over the key and certificate, drops any
 * further certificates and keeps the pair only when the key matches the certificate. openFile
 * reads a file into a TCommon::WipedBytes and goes through open. sign, certificateDer and
 * certificate work on what open left, so they give CERTORIA_ERR_ARGUMENT, empty or null results
 * until open has succeeded.
 */
#include "Pkcs12Key.h"

#include "WipedBytes.h"
#include "gm_crypto.h"

#include <openssl/err.h>

#include <QFile>

using GmCrypto::Owned;
using GmCrypto::OwnedBytes;

namespace {

// Larger PKCS#12 files are not signing material.
constexpr qint64 kMaxPfxSize = 1024 * 1024;

} // namespace

CertoriaResult Pkcs12Key::open(const unsigned char* der, long length, const char* pin)
{
    if (!der || length <= 0)
        return CERTORIA_ERR_ARGUMENT;
    EVP_PKEY* key = nullptr;
    X509* certificate = nullptr;
    STACK_OF(X509)* others = nullptr;
    const gm_pkcs12_status status = gm_pkcs12_parse(der, static_cast<size_t>(length), pin, &key, &certificate, &others);
    // Ownership is taken before any status check, so whatever the parser returned is freed
    // whichever way open leaves.
    m_key.reset(key);
    m_certificate.reset(certificate);
    // Further certificates of the file are not kept.
    GmCrypto::freeCertStack(others);
    if (status == GM_PKCS12_MAC_FAILURE)
        return CERTORIA_ERR_PIN;
    // X509_check_private_key rejects a file whose key does not belong to its certificate; on any
    // failure here both members are emptied, so later calls see an unopened object.
    if (status != GM_PKCS12_OK || !m_key || !m_certificate || X509_check_private_key(m_certificate.get(), m_key.get()) != 1) {
        ERR_clear_error();
        m_key.reset();
        m_certificate.reset();
        return CERTORIA_ERR_PFX;
    }
    return CERTORIA_OK;
}

CertoriaResult Pkcs12Key::openFile(const char* path, const char* pin)
{
    if (!path)
        return CERTORIA_ERR_ARGUMENT;
    QFile file(QString::fromLocal8Bit(path));
    // A file that cannot be opened, or one over 1 MiB, is reported as unreadable signing material,
    // not as a bad PKCS#12.
    if (!file.open(QIODevice::ReadOnly) || file.size() > kMaxPfxSize)
        return CERTORIA_ERR_FILE;
    const TCommon::WipedBytes content(file.readAll());
    return open(reinterpret_cast<const unsigned char*>(content.data()), content.bytes().size(), pin);
}

std::vector<unsigned char> Pkcs12Key::certificateDer() const
{
    unsigned char* der = nullptr;
    // With a null output pointer i2d_X509 allocates the DER buffer, which owner frees on every
    // return; a length of 0 or less gives an empty vector.
    const int length = m_certificate ? i2d_X509(m_certificate.get(), &der) : 0;
    OwnedBytes owner(der);
    if (length <= 0)
        return {};
    return std::vector<unsigned char>(der, der + length);
}

Owned<X509> Pkcs12Key::certificate() const
{
    // The count is raised so the returned owner and this object each hold a reference; with no
    // certificate a null Owned comes back.
    if (m_certificate)
        X509_up_ref(m_certificate.get());
    return Owned<X509>(m_certificate.get());
}

CertoriaResult Pkcs12Key::sign(const unsigned char* data, long length, std::vector<unsigned char>& out) const
{
    if (!m_key || !data || length < 0)
        return CERTORIA_ERR_ARGUMENT;
    // Only SM2 and RSA keys sign: SM2 with SM3 and GM_SM2_ID set on the key context, RSA with
    // SHA-256.
    const bool sm2 = EVP_PKEY_is_a(m_key.get(), "SM2");
    if (!sm2 && !EVP_PKEY_is_a(m_key.get(), "RSA"))
        return CERTORIA_ERR_ALGORITHM;
    Owned<EVP_MD_CTX> ctx(EVP_MD_CTX_new());
    EVP_PKEY_CTX* keyCtx = nullptr;
    size_t size = 0;
    const bool ready = ctx
        && EVP_DigestSignInit(ctx.get(), &keyCtx, sm2 ? EVP_sm3() : EVP_sha256(), nullptr, m_key.get()) == 1
        && (!sm2 || EVP_PKEY_CTX_set1_id(keyCtx, GM_SM2_ID, GM_SM2_ID_LEN) == 1)
        && EVP_DigestSign(ctx.get(), nullptr, &size, data, static_cast<size_t>(length)) == 1;
    // The first EVP_DigestSign, with a null buffer, only reports the largest size; the second
    // writes the signature and may lower size, so out is cut to the real DER length.
    if (ready) {
        out.assign(size, 0);
        if (EVP_DigestSign(ctx.get(), out.data(), &size, data, static_cast<size_t>(length)) == 1) {
            out.resize(size);
            return CERTORIA_OK;
        }
    }
    // Any failure clears OpenSSL's queue and leaves out empty.
    ERR_clear_error();
    out.clear();
    return CERTORIA_ERR_CRYPTO;
}
