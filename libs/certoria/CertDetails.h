#pragma once

#include "CertDetailInfo.h"

#include <openssl/x509.h>

#include <string>

// Turns a certificate into the texts of a CertDetailInfo record: names as
// UTF-8, numbers and keys as upper-case hexadecimal, times as local
// "yyyy-MM-dd hh:mm:ss", extensions as OpenSSL prints them.
class CertDetails
{
public:
    static CertDetailInfo of(X509* certificate);
    // The first entry of that kind in the name as UTF-8; empty when there is none.
    static std::string nameEntry(const X509_NAME* name, int nid);
    // A certificate time as local "yyyy-MM-dd hh:mm:ss"; empty when there is none.
    static std::string localTimeText(const ASN1_TIME* time);
};
