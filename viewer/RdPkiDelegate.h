#pragma once

#include "CertDetailInfo.h"

#include <QByteArray>
#include <QHash>
#include <QImage>
#include <QList>
#include <QObject>
#include <QString>

#include <optional>

class CT_SealData;

// The seal and signature records of one page. The delegate owns its records
// and deletes them with itself; the records only refer to the document's
// signed-info objects, which stay the model's.
class RdPkiDelegate : public QObject
{
    Q_OBJECT
public:
    explicit RdPkiDelegate(QObject* parent = nullptr);
    ~RdPkiDelegate() override;

    // Takes the record over, with the picture it shows on its page.
    void addSealData(CT_SealData* sealData, const QImage& picture = QImage());
    QList<CT_SealData*> getSealDataList() const;
    // The picture of the record at index; null when it has none.
    QImage sealPicture(int index) const;

    // Fills info from a record's signer certificate: Base64 DER for an OFD
    // record (format 2), a PEM chain for a PDF record (its first
    // certificate). An empty text fills nothing. The length is the caller's
    // byte count; at most the text's own bytes are read.
    void getCertInfo(const QString& cert, long length, int format, CertDetailInfo_st& info) const;
    // Appends one record per certificate of a PEM chain.
    void getCertChainInfo(const QString& chain, int length, QList<CertDetailInfo_st>& list) const;
    // Signer details read for the lists of one check, by record format and
    // signer certificate text.
    using SignerDetailsRead = QHash<QByteArray, CertDetailInfo>;
    // Reads the signer details of every record that has none yet, once: the
    // worker that builds a list calls it, so the GUI thread splits no chain
    // when it lists the records. With read, a certificate text met before
    // in the same check is not split again.
    void readSignerDetails(SignerDetailsRead* read = nullptr);
    // The details of a record's signer certificate (those read before when
    // the record is in the list), and of its chain (the signer alone when
    // the record holds no chain).
    CertDetailInfo signerDetails(const CT_SealData& record) const;
    QList<CertDetailInfo> chainDetails(const CT_SealData& record) const;

private:
    QList<CT_SealData*> sealList;
    QList<QImage> pictures;
    // By record, once read.
    QList<std::optional<CertDetailInfo>> signers;
};
