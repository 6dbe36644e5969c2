/*
 * Gives each OpenSSL type used here a Deleter specialization that calls that type's free function,
 * so Owned<T> is a unique_ptr that frees with the right call. Stacks of certificates and of PKCS#7
 * objects free their elements as well as the stack itself. OwnedBytes frees buffers allocated by
 * OpenSSL with OPENSSL_free.
 */
#pragma once

// Owning handles for OpenSSL objects: one deleter per type, so no early
// return can leak and the type shows who owns what.

#include <openssl/bio.h>
#include <openssl/ess.h>
#include <openssl/evp.h>
#include <openssl/ocsp.h>
#include <openssl/pkcs12.h>
#include <openssl/pkcs7.h>
#include <openssl/ts.h>
#include <openssl/x509.h>
#include <openssl/x509_vfy.h>

#include <memory>

namespace GmCrypto {

// The primary template is never defined, so Owned of a type not listed below fails to compile.
template<class T> struct Deleter;

// Each use expands to one full specialization whose operator() calls the given free function.
#define GMCRYPTO_DELETER(type, freeFunction) \
    template<> struct Deleter<type> { void operator()(type* p) const { freeFunction(p); } };

GMCRYPTO_DELETER(BIO, BIO_free)
GMCRYPTO_DELETER(X509, X509_free)
GMCRYPTO_DELETER(X509_CRL, X509_CRL_free)
GMCRYPTO_DELETER(X509_STORE, X509_STORE_free)
GMCRYPTO_DELETER(X509_STORE_CTX, X509_STORE_CTX_free)
GMCRYPTO_DELETER(EVP_PKEY, EVP_PKEY_free)
GMCRYPTO_DELETER(EVP_PKEY_CTX, EVP_PKEY_CTX_free)
GMCRYPTO_DELETER(EVP_MD_CTX, EVP_MD_CTX_free)
GMCRYPTO_DELETER(ASN1_OBJECT, ASN1_OBJECT_free)
GMCRYPTO_DELETER(ASN1_OCTET_STRING, ASN1_OCTET_STRING_free)
GMCRYPTO_DELETER(PKCS7, PKCS7_free)
GMCRYPTO_DELETER(PKCS7_SIGNER_INFO, PKCS7_SIGNER_INFO_free)
GMCRYPTO_DELETER(PKCS12, PKCS12_free)
GMCRYPTO_DELETER(TS_TST_INFO, TS_TST_INFO_free)
GMCRYPTO_DELETER(TS_RESP, TS_RESP_free)
GMCRYPTO_DELETER(OCSP_RESPONSE, OCSP_RESPONSE_free)
GMCRYPTO_DELETER(OCSP_BASICRESP, OCSP_BASICRESP_free)
GMCRYPTO_DELETER(ESS_SIGNING_CERT_V2, ESS_SIGNING_CERT_V2_free)

#undef GMCRYPTO_DELETER

inline void freeCertStack(STACK_OF(X509)* s) { sk_X509_pop_free(s, X509_free); }
inline void freePkcs7Stack(STACK_OF(PKCS7)* s) { sk_PKCS7_pop_free(s, PKCS7_free); }

// Pop-free frees each element and then the stack, so an owned stack owns its contents; a stack of
// borrowed pointers must not be wrapped.
template<> struct Deleter<STACK_OF(X509)> { void operator()(STACK_OF(X509)* s) const { freeCertStack(s); } };
template<> struct Deleter<STACK_OF(PKCS7)> { void operator()(STACK_OF(PKCS7)* s) const { freePkcs7Stack(s); } };

// release() hands an object to whatever takes it over, as after an OpenSSL call that takes
// ownership on success.
template<class T> using Owned = std::unique_ptr<T, Deleter<T>>;

// Bytes allocated by OpenSSL (i2d output, OPENSSL_malloc).
struct OpensslFree { void operator()(unsigned char* p) const { OPENSSL_free(p); } };
using OwnedBytes = std::unique_ptr<unsigned char, OpensslFree>;

} // namespace GmCrypto
