#pragma once

#include "CertDetailInfo.h"

#include <openssl/x509.h>

// Turns a certificate into the texts of a CertDetailInfo record: names as
// UTF-8, numbers and keys as upper-case hexadecimal, times as local
// "yyyy-MM-dd hh:mm:ss", extensions as OpenSSL prints them.
class CertDetails
{
public:
    static CertDetailInfo of(X509* certificate);
};
