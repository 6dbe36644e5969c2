#pragma once

#include <array>
#include <cstdint>
#include <string>

// Details of one certificate as UTF-8 texts, filled by Certoria. Each text
// owns its characters, so records copy by value without leaks or double frees.
// An empty text means the certificate has no such field.
typedef struct CertDetailInfo_st
{
    // Version as stored (0 for v1); dialogs show it plus one.
    int32_t version = 0;
    std::string subjectCommonName;
    std::string subjectOrganization;
    std::string subjectOrganizationalUnit;
    std::string issuerCommonName;
    std::string issuerOrganization;
    std::string issuerOrganizationalUnit;
    std::string serialNumber;
    // Signature algorithm name, NUL-terminated.
    char signatureAlgorithm[16] = {};
    std::string signatureValue;
    std::string subjectName;
    std::string issuerName;
    std::string notBefore;
    std::string notAfter;
    std::string publicKey;
    // Public-key algorithm name; the first four bytes are shown.
    char publicKeyAlgorithm[8] = {};
    // Key-usage bits; the low 16 bits are used.
    uint32_t keyUsage = 0;
    // Extended key usages as dotted OID texts; empty entries hold none.
    std::array<std::string, 20> extendedKeyUsages;
    std::string basicConstraints;
    std::string subjectKeyIdentifier;
    std::string authorityKeyIdentifier;
    std::string authorityInfoAccess;
    std::string certificatePolicies;
    std::string crlDistributionPoints;
    std::string sha1Fingerprint;
    std::string sm3Fingerprint;
} CertDetailInfo;
