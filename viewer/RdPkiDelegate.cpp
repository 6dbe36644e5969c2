/*
 * Keeps three parallel lists for one page: the owned seal records, their pictures and their signer
 * details once read, so index i names the same record in each. addSealData appends to all three,
 * and readSignerDetails fills the details that signerDetails later returns without reading the
 * certificate again.
 */
#include "RdPkiDelegate.h"

#include "CT_SealData.h"
#include "Stampel.h"

#include <algorithm>

namespace {
// OFD records carry docFormat 2; any other format goes down the PEM chain path.
const int kOfdFormat = 2;
}

RdPkiDelegate::RdPkiDelegate(QObject* parent)
    : QObject(parent)
{
}

RdPkiDelegate::~RdPkiDelegate()
{
    qDeleteAll(sealList);
}

void RdPkiDelegate::addSealData(CT_SealData* sealData, const QImage& picture)
{
    if (!sealData)
        return;
    sealList.append(sealData);
    pictures.append(picture);
    // Keeps signers as long as sealList, since both are indexed by position.
    signers.append(std::nullopt);
}

void RdPkiDelegate::readSignerDetails(SignerDetailsRead* read)
{
    for (int i = 0; i < sealList.size(); ++i) {
        if (signers.at(i))
            continue;
        const CT_SealData& record = *sealList.at(i);
        if (!read) {
            signers[i] = signerDetails(record);
            continue;
        }
        // The key joins format and certificate text because each format reads the text
        // differently; a text met before in the same check reuses its details.
        const QByteArray key = QByteArray::number(record.docFormat) + ':' + record.signCert;
        auto known = read->constFind(key);
        if (known == read->constEnd())
            known = read->insert(key, signerDetails(record));
        signers[i] = *known;
    }
}

QList<CT_SealData*> RdPkiDelegate::getSealDataList() const
{
    return sealList;
}

QImage RdPkiDelegate::sealPicture(int index) const
{
    return pictures.value(index);
}

void RdPkiDelegate::getCertInfo(const QString& cert, long length, int format, CertDetailInfo_st& info) const
{
    if (cert.isEmpty())
        return;
    Stampel stampel;
    if (format == kOfdFormat) {
        stampel.getCertInfo(cert, length, info);
        return;
    }
    const QByteArray bytes = cert.toUtf8();
    // The count passed is capped at the UTF-8 byte size, so it never exceeds the buffer handed
    // over.
    stampel.getSignCertFromCertChain(bytes.constData(), int(std::min<long>(length, bytes.size())), info);
}

void RdPkiDelegate::getCertChainInfo(const QString& chain, int length, QList<CertDetailInfo_st>& list) const
{
    const QByteArray bytes = chain.toUtf8();
    Stampel().getCertChainInfo(bytes.constData(), std::min(length, int(bytes.size())), list);
}

CertDetailInfo RdPkiDelegate::signerDetails(const CT_SealData& record) const
{
    // The lookup is by address, so a copy of a record, or a record not read yet, is read afresh.
    const int index = sealList.indexOf(const_cast<CT_SealData*>(&record));
    if (index >= 0 && signers.at(index))
        return *signers.at(index);
    CertDetailInfo details;
    getCertInfo(QString::fromUtf8(record.signCert), record.signCert.size(), record.docFormat, details);
    return details;
}

QList<CertDetailInfo> RdPkiDelegate::chainDetails(const CT_SealData& record) const
{
    QList<CertDetailInfo> chain;
    getCertChainInfo(QString::fromUtf8(record.signCert), record.signCert.size(), chain);
    // With no chain read, the signer alone is listed, so the result holds at least one entry.
    if (chain.isEmpty())
        chain.append(signerDetails(record));
    return chain;
}
