#pragma once

#include "GmSealView.h"

#include <openssl/x509.h>

#include <memory>
#include <optional>

namespace GmSeal {

// A DER certificate taken from a seal signature: its validity period and
// the check of a signature made with its key.
class GmCertificate
{
public:
    explicit GmCertificate(ByteSpan der);

    bool isValid() const { return m_cert != nullptr; }
    // True when the time lies strictly inside the validity period; false for
    // an unreadable certificate or validity time.
    bool isValidAt(time_t time) const;
    // True when signature is a valid signature over data with this
    // certificate's key and the algorithm named by the OBJECT IDENTIFIER
    // contents: SM2 with SM3 (GM user identifier; the value as DER or as
    // raw r || s) or RSA.
    bool verifies(ByteSpan algorithm, ByteSpan signature, const std::vector<unsigned char>& data) const;

private:
    std::unique_ptr<X509, decltype(&X509_free)> m_cert;
};

} // namespace GmSeal
