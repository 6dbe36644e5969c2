// Certificates, CRLs and OCSP responses signed with SM2-with-SM3, verified
// with the GM identifier; everything else is OpenSSL's own verification.

#include "DerElement.h"
#include "OsslOwned.h"
#include "gm_crypto.h"

#include <openssl/err.h>
#include <openssl/objects.h>

#include <vector>

using GmCrypto::DerElement;
using GmCrypto::Owned;
using GmCrypto::OwnedBytes;

namespace {

bool signedWithSm2(const X509_ALGOR* alg)
{
    return alg && OBJ_obj2nid(alg->algorithm) == NID_SM2_with_SM3;
}

Owned<ASN1_OCTET_STRING> gmIdentifier()
{
    Owned<ASN1_OCTET_STRING> id(ASN1_OCTET_STRING_new());
    if (id && ASN1_OCTET_STRING_set(id.get(), reinterpret_cast<const unsigned char*>(GM_SM2_ID), GM_SM2_ID_LEN) != 1)
        id.reset();
    return id;
}

// The first element of a signed structure (tbsCertList, tbsResponseData),
// as it stands in the DER: the bytes the signature covers.
bool signedPart(const std::vector<unsigned char>& der, const unsigned char** begin, size_t* size)
{
    DerElement outer, first;
    if (!outer.read(der.data(), der.size()) || outer.tag() != DerElement::Sequence)
        return false;
    if (!first.read(outer.contents(), outer.contentSize()))
        return false;
    *begin = first.begin();
    *size = first.size();
    return true;
}

int verifySm2(EVP_PKEY* key, const std::vector<unsigned char>& der, const ASN1_BIT_STRING* signature)
{
    const unsigned char* tbs = nullptr;
    size_t tbsLen = 0;
    if (!key || !signature || !signedPart(der, &tbs, &tbsLen))
        return -1;
    if (!EVP_PKEY_is_a(key, "SM2"))
        return 0;
    Owned<EVP_MD_CTX> ctx(EVP_MD_CTX_new());
    EVP_PKEY_CTX* keyCtx = nullptr;
    if (!ctx || EVP_DigestVerifyInit(ctx.get(), &keyCtx, EVP_sm3(), nullptr, key) != 1
        || EVP_PKEY_CTX_set1_id(keyCtx, GM_SM2_ID, GM_SM2_ID_LEN) != 1)
        return -1;
    return EVP_DigestVerify(ctx.get(), signature->data, signature->length, tbs, tbsLen) == 1 ? 1 : 0;
}

template<class T>
std::vector<unsigned char> encode(const T* object, int (*i2d)(const T*, unsigned char**))
{
    unsigned char* der = nullptr;
    const int n = i2d(object, &der);
    OwnedBytes owner(der);
    return n > 0 ? std::vector<unsigned char>(der, der + n) : std::vector<unsigned char>();
}

// A certificate taken from a store carries no identifier: when OpenSSL
// rejects its SM2 signature, check it again with the GM identifier.
int recheckSm2(int ok, X509_STORE_CTX* ctx)
{
    if (ok || X509_STORE_CTX_get_error(ctx) != X509_V_ERR_CERT_SIGNATURE_FAILURE)
        return ok;
    X509* cert = X509_STORE_CTX_get_current_cert(ctx);
    if (!cert || X509_get0_distinguishing_id(cert))
        return ok;
    // A copy, so a certificate shared through the store is never changed.
    Owned<X509> copy(X509_dup(cert));
    if (!copy || !gm_x509_set_sm2_id(copy.get()))
        return ok;
    STACK_OF(X509)* chain = X509_STORE_CTX_get0_chain(ctx);
    const int depth = X509_STORE_CTX_get_error_depth(ctx);
    X509* issuer = depth + 1 < sk_X509_num(chain) ? sk_X509_value(chain, depth + 1) : cert;
    if (X509_verify(copy.get(), X509_get0_pubkey(issuer)) != 1)
        return ok;
    X509_STORE_CTX_set_error(ctx, X509_V_OK);
    return 1;
}

void setIds(STACK_OF(X509)* certs)
{
    for (int i = 0; i < sk_X509_num(certs); ++i)
        gm_x509_set_sm2_id(sk_X509_value(certs, i));
}

} // namespace

int gm_x509_set_sm2_id(X509* cert)
{
    if (!cert || !signedWithSm2(X509_get0_tbs_sigalg(cert)))
        return 0;
    Owned<ASN1_OCTET_STRING> id = gmIdentifier();
    if (!id)
        return 0;
    X509_set0_distinguishing_id(cert, id.release());
    return 1;
}

int gm_verify_chain(X509_STORE* anchors, X509* cert, STACK_OF(X509)* untrusted, time_t at)
{
    if (!anchors || !cert)
        return -1;
    // A certificate that has its identifier is left unchanged: it may be shared.
    if (!X509_get0_distinguishing_id(cert))
        gm_x509_set_sm2_id(cert);
    setIds(untrusted);
    Owned<X509_STORE_CTX> ctx(X509_STORE_CTX_new());
    if (!ctx || X509_STORE_CTX_init(ctx.get(), anchors, cert, untrusted) != 1) {
        ERR_clear_error();
        return -1;
    }
    X509_STORE_CTX_set_verify_cb(ctx.get(), recheckSm2);
    X509_VERIFY_PARAM_set_time(X509_STORE_CTX_get0_param(ctx.get()), at);
    const int ok = X509_verify_cert(ctx.get());
    const int error = X509_STORE_CTX_get_error(ctx.get());
    ERR_clear_error();
    if (ok == 1)
        return X509_V_OK;
    return error != X509_V_OK ? error : X509_V_ERR_UNSPECIFIED;
}

int gm_crl_verify(X509_CRL* crl, EVP_PKEY* issuer_key)
{
    if (!crl || !issuer_key)
        return -1;
    const ASN1_BIT_STRING* signature = nullptr;
    const X509_ALGOR* alg = nullptr;
    X509_CRL_get0_signature(crl, &signature, &alg);
    const int result = signedWithSm2(alg)
        ? verifySm2(issuer_key, encode<X509_CRL>(crl, i2d_X509_CRL), signature)
        : X509_CRL_verify(crl, issuer_key);
    ERR_clear_error();
    return result < 0 ? -1 : result;
}

namespace {

// The anchors' certificates of one subject, asked of the anchors store itself,
// so its own lookups (a certificate folder read on demand) serve the check
// store too. They join the check store's cache, which keeps them alive: the
// object handed back is borrowed, as from OpenSSL's own lookups.
int anchorsBySubject(X509_LOOKUP* lookup, X509_LOOKUP_TYPE type, const X509_NAME* name, X509_OBJECT* ret)
{
    auto* anchors = static_cast<X509_STORE*>(X509_LOOKUP_get_method_data(lookup));
    Owned<X509_STORE_CTX> ctx(X509_STORE_CTX_new());
    if (type != X509_LU_X509 || !ctx || X509_STORE_CTX_init(ctx.get(), anchors, nullptr, nullptr) != 1)
        return 0;
    Owned<STACK_OF(X509)> found(X509_STORE_CTX_get1_certs(ctx.get(), name));
    X509_STORE* store = X509_LOOKUP_get_store(lookup);
    for (int i = 0; i < sk_X509_num(found.get()); ++i) {
        if (X509_STORE_add_cert(store, sk_X509_value(found.get(), i)) != 1)
            return 0;
    }
    X509* first = sk_X509_value(found.get(), 0);
    if (!first || X509_OBJECT_set1_X509(ret, first) != 1)
        return 0;
    X509_free(first);
    return 1;
}

X509_LOOKUP_METHOD* anchorsLookup()
{
    static X509_LOOKUP_METHOD* const method = [] {
        X509_LOOKUP_METHOD* made = X509_LOOKUP_meth_new("anchors of a shared store");
        if (made)
            X509_LOOKUP_meth_set_get_by_subject(made, anchorsBySubject);
        return made;
    }();
    return method;
}

// A store of the same anchors (looked up in them, not copied) for one check,
// so what the check sets on it never reaches the caller's store, which others share.
Owned<X509_STORE> checkStore(X509_STORE* anchors)
{
    Owned<X509_STORE> store(X509_STORE_new());
    X509_LOOKUP* lookup = store && anchorsLookup() ? X509_STORE_add_lookup(store.get(), anchorsLookup()) : nullptr;
    if (!lookup || X509_LOOKUP_set_method_data(lookup, anchors) != 1)
        return Owned<X509_STORE>();
    X509_VERIFY_PARAM_inherit(X509_STORE_get0_param(store.get()), X509_STORE_get0_param(anchors));
    X509_STORE_set_verify_cb(store.get(), recheckSm2);
    return store;
}

} // namespace

int gm_ocsp_basic_verify(OCSP_BASICRESP* bs, STACK_OF(X509)* certs, X509_STORE* anchors, unsigned long flags)
{
    if (!bs || !anchors)
        return -1;
    setIds(certs);
    setIds(const_cast<STACK_OF(X509)*>(OCSP_resp_get0_certs(bs)));
    Owned<X509_STORE> store = checkStore(anchors);
    if (!store)
        return -1;
    if (signedWithSm2(OCSP_resp_get0_tbs_sigalg(bs)) && !(flags & OCSP_NOSIGS)) {
        X509* signer = nullptr;
        if (OCSP_resp_get0_signer(bs, &signer, certs) != 1) {
            ERR_clear_error();
            return 0;
        }
        const int ok = verifySm2(X509_get0_pubkey(signer), encode<OCSP_BASICRESP>(bs, i2d_OCSP_BASICRESP),
            OCSP_resp_get0_signature(bs));
        if (ok != 1) {
            ERR_clear_error();
            return ok;
        }
        flags |= OCSP_NOSIGS;
    }
    const int result = OCSP_basic_verify(bs, certs, store.get(), flags);
    ERR_clear_error();
    return result;
}

int gm_pkey_eq(const EVP_PKEY* a, const EVP_PKEY* b)
{
    if (!a || !b)
        return 0;
    int result = EVP_PKEY_eq(a, b);
    const bool mixed = (EVP_PKEY_is_a(a, "SM2") && EVP_PKEY_is_a(b, "EC"))
        || (EVP_PKEY_is_a(a, "EC") && EVP_PKEY_is_a(b, "SM2"));
    if (result != 1 && mixed) {
        // Both encode as id-ecPublicKey with the curve and the point.
        const std::vector<unsigned char> left = encode<EVP_PKEY>(a, i2d_PUBKEY);
        const std::vector<unsigned char> right = encode<EVP_PKEY>(b, i2d_PUBKEY);
        result = !left.empty() && left == right ? 1 : 0;
    }
    ERR_clear_error();
    return result;
}
