#pragma once

// Certoria: the PKI operations of the seal library on OpenSSL 3 (signing,
// digests, PKCS#12 files, certificate checks and details, chain splitting).
// Every call returns its result; nothing is thrown and OpenSSL's error queue
// is left empty. PINs and keys are never logged and are wiped after use.

#include "CertDetailInfo.h"

#include <string>

// Results of Certoria's calls besides 0 (success). VerifyCertValidity also
// returns OpenSSL's X509_V_ERR_* codes (all below 1000).
enum CertoriaResult
{
    CERTORIA_OK = 0,
    CERTORIA_ERR_ARGUMENT = 1001, // null or empty input
    CERTORIA_ERR_PIN = 1002, // wrong PIN: the PKCS#12 MAC does not verify
    CERTORIA_ERR_PFX = 1003, // not a readable PKCS#12 with a key and its certificate
    CERTORIA_ERR_FILE = 1004, // the signing material cannot be read
    CERTORIA_ERR_CERTIFICATE = 1005, // not a DER certificate
    CERTORIA_ERR_ALGORITHM = 1006, // unknown digest code or key type
    CERTORIA_ERR_CRYPTO = 1007, // OpenSSL failed to sign, digest or verify
    CERTORIA_ERR_BUFFER = 1008 // the output buffer is too small
};

// Digest-algorithm codes of DigestData.
enum CertoriaDigest
{
    CERTORIA_SM3 = 0,
    CERTORIA_MD5 = 1,
    CERTORIA_SHA1 = 2,
    CERTORIA_SHA256 = 3,
    CERTORIA_SHA224 = 4
};

// The most certificates SplitSignCertChain hands out.
constexpr int kCertoriaMaxChain = 10;

// Signs data with the key of the PKCS#12 file at pfxPath: SM2 with SM3 and
// the GM user identifier, or SHA-256 with RSA. reserved1 and reserved2 are 0.
// On entry *signatureLength is the buffer size; on success it holds the
// byte count of the DER signature written to signature.
int SignData(const unsigned char* data, long length, const char* pfxPath, int reserved1,
             const char* pin, int reserved2, unsigned char* signature, long* signatureLength);

// Digests data with an algorithm code (CertoriaDigest). On entry *digestLength
// is the buffer size (64 suffices for all); on success the digest's length.
int DigestData(const unsigned char* data, long length, int algorithm, unsigned char* digest,
               long* digestLength);

// Opens a PKCS#12 file's bytes with the PIN, which is checked on every call
// (CERTORIA_ERR_PIN when wrong). The file must hold a private key and its
// certificate. With a null certificate only *certificateLength is set to the
// DER length; otherwise *certificateLength is the buffer size on entry and the
// DER certificate is copied. The key never leaves Certoria.
int GetCertsKeyFromPfx(const unsigned char* pfx, long length, const char* pin,
                       unsigned char* certificate, long* certificateLength);

// 0 when the DER certificate chains, now, to a trust anchor of the trust store
// (system bundle and the user's trusted roots), else OpenSSL's X509_V_ERR_*
// code of the failed check, CERTORIA_ERR_CERTIFICATE when it does not decode
// or CERTORIA_ERR_CRYPTO when no check could be set up.
int VerifyCertValidity(const unsigned char* der, long length);
// The same check at a given time (seconds since 1970).
int VerifyCertValidityAt(const unsigned char* der, long length, long long when);

// Verifies a signature over data with the DER certificate's key: SM2 with
// SM3 and the GM user identifier (the value as DER or as raw r || s), or
// SHA-256 with RSA. 0 when it verifies,
// CERTORIA_ERR_CRYPTO when it does not, CERTORIA_ERR_CERTIFICATE or
// CERTORIA_ERR_ALGORITHM when the certificate or its key cannot be used.
int VerifySignature(const unsigned char* der, long length, const unsigned char* data, long dataLength,
                    const unsigned char* signature, long signatureLength);

// 0 when the time (seconds since 1970) lies within the DER certificate's
// validity, X509_V_ERR_CERT_NOT_YET_VALID or X509_V_ERR_CERT_HAS_EXPIRED when
// not, CERTORIA_ERR_CERTIFICATE when it does not decode.
int CheckCertTime(const unsigned char* der, long length, long long when);

// Splits a certificate chain (PEM certificates, or DER certificates one after
// another) into DER certificates, in chain order; at most kCertoriaMaxChain
// are taken. reserved is 0. With null buffers only lengths[i] are set; with
// buffers, lengths[i] is each buffer's size on entry and the certificates are
// copied. Returns the number of certificates, or -1 when the chain holds none
// or a buffer is too small.
int SplitSignCertChain(const unsigned char* chain, long length, int reserved,
                       unsigned char* certificates[kCertoriaMaxChain], long lengths[kCertoriaMaxChain]);

// Fills every field of the record from a DER certificate (the record's texts
// are replaced). 0, or CERTORIA_ERR_CERTIFICATE with the record unchanged.
int GetCertAllInfo(const unsigned char* der, long length, CertDetailInfo* info);

// Applies a text operation (new_mem or delete_mem) to every text of a record.
using CertTextFunc = void (*)(std::string& text);
void CertInfoFunc(CertDetailInfo* info, CertTextFunc func);

// Gives a text a buffer of exactly its size.
void new_mem(std::string& text);
// Wipes a text and releases its buffer.
void delete_mem(std::string& text);
