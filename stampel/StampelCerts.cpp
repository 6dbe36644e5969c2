/*
 * Reads certificate details through the Certoria library. Base64 certificates are decoded and then
 * checked for validity or described, and certificate chains are split into DER certificates whose
 * details fill CertDetailInfo_st records. Records filled by detailsOf hold memory set up by
 * CertInfoFunc with new_mem, which UndeleteCertDetail later releases with delete_mem.
 */
#include "Stampel.h"

#include "Certoria.h"
#include "StampelUtil.h"

#include <QDebug>

#include <vector>

namespace {

using Der = std::vector<unsigned char>;

// The DER certificates of a chain in chain order; empty when none splits out.
std::vector<Der> splitChain(const char* chain, int length)
{
    const auto* bytes = reinterpret_cast<const unsigned char*>(chain);
    long lengths[kCertoriaMaxChain] = {};
    // Two passes: null buffers first to learn each certificate's length, then buffers sized from
    // those lengths.
    const int count = SplitSignCertChain(bytes, length, 0, nullptr, lengths);
    if (count <= 0) {
        qDebug() << "Stampel::splitChain SplitSignCertChain err.........................";
        return {};
    }
    std::vector<Der> certificates;
    unsigned char* buffers[kCertoriaMaxChain] = {};
    for (int i = 0; i < count; ++i) {
        certificates.emplace_back(static_cast<size_t>(lengths[i]), 0);
        buffers[i] = certificates.back().data();
    }
    // The second pass must split out the same number of certificates, or nothing is returned.
    if (SplitSignCertChain(bytes, length, 0, buffers, lengths) != count)
        return {};
    return certificates;
}

// The details of a DER certificate into info; info unchanged on failure.
void detailsOf(const Der& der, CertDetailInfo_st& info)
{
    if (GetCertAllInfo(der.data(), static_cast<long>(der.size()), &info) == CERTORIA_OK)
        CertInfoFunc(&info, new_mem);
}

} // namespace

int Stampel::VerifyCertsValidity(const QString& certificate, int)
{
    if (certificate.isEmpty()) {
        qDebug() << "Stampel::VerifyCertsValidity qsCertData Empty";
        // Returns -2 for empty input and -1 for invalid base64; otherwise returns the library's
        // own result.
        return -2;
    }
    const std::optional<QByteArray> der = StampelUtil::decodeBase64(certificate);
    if (!der)
        return -1;
    return VerifyCertValidity(reinterpret_cast<const unsigned char*>(der->constData()), der->size());
}

void Stampel::getCertInfo(const QString& certificate, long, CertDetailInfo_st& info)
{
    const std::optional<QByteArray> der = StampelUtil::decodeBase64(certificate);
    if (der)
        detailsOf(Der(der->begin(), der->end()), info);
}

void Stampel::getSignCertFromCertChain(const char* chain, int length, CertDetailInfo_st& info)
{
    const std::vector<Der> certificates = splitChain(chain, length);
    qDebug() << "Stampel::getSignCertFromCertChain" << "certificates:" << certificates.size();
    if (!certificates.empty())
        detailsOf(certificates.front(), info);
}

void Stampel::getCertChainInfo(const char* chain, int length, QList<CertDetailInfo_st>& list)
{
    const std::vector<Der> certificates = splitChain(chain, length);
    qDebug() << "Stampel::getCertChainInfo" << "num:" << certificates.size();
    // One entry per split certificate is appended, whether or not its details could be read.
    for (const Der& der : certificates) {
        CertDetailInfo_st info;
        detailsOf(der, info);
        list.append(info);
    }
}

void Stampel::UndeleteCertDetail(CertDetailInfo_st& info)
{
    CertInfoFunc(&info, delete_mem);
}
