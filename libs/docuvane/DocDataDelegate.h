#pragma once

#include <QObject>
#include <QPointF>
#include <QString>

#include <memory>

class CT_SealData;
class Signatures;

// The document operations of one open document: its signature list, its
// temporary file or folder, its page height and the signing material for
// the next stamping.
class DocDataDelegate : public QObject
{
    Q_OBJECT
public:
    explicit DocDataDelegate(QObject* parent = nullptr);
    // Wipes the PIN.
    ~DocDataDelegate() override;

    // OFD only: the document's signature list (owned by the OFD model), before any page.
    void addSignatures(Signatures* signatures);
    Signatures* getSignatures() const;
    // The unpacked OFD folder, or the PDF's temporary copy.
    void setTempPath(const QString& path);
    QString getTempPath() const;
    // PDF only: page 0's height in points.
    void setPageHeight(int height);
    int pageHeight() const;

    // PDF: the signed copy beside the temporary copy, the document's newest
    // state once a seal was written; empty before. Every further seal signs
    // it again on top of its signatures; saving copies it over the document.
    QString signedCopy() const;
    // The document's newest state: the signed copy, else the temporary copy
    // or the unpacked OFD folder.
    QString currentPath() const;

    void setCerDataPath(const QString& path);
    void setSealDataPath(const QString& path);
    // The PIN for the next stampFile, which wipes it when it ends.
    void setStampPin(const QString& pin);
    // Wipes the PIN of a stamping that will not come.
    void wipeStampPin();
    // True while a PIN is held: from setStampPin to the end of stampFile.
    bool holdsPin() const { return !m_pin.isEmpty(); }
    // The picture of an ".esl" seal as placed on the page; a PDF is signed
    // with it at the seal's size (with the seal's own picture when none is
    // given). A picture seal is its own picture.
    void setSealPicture(const QString& path);
    // The result of stampFile when the PIN does not open the signing material.
    static constexpr long kWrongPin = -5;
    // The result of stampFile when the seal or the certificate is not valid now.
    static constexpr long kMaterialNotValid = -12;

    // Seals page pageIndex (zero-based) with its centre at the point: for an
    // OFD in pixels of the page at 100 %, for a PDF in points of the page as
    // shown (y downwards). 0 when the seal was written; an OFD then reports
    // the new record with signals_SignOFDFinsh, a PDF's newest state is the
    // signed copy.
    long stampFile(int pageIndex, QPointF& point);
    // Why the last stampFile failed, for the user; empty when no reason is known.
    QString errorText() const;

signals:
    // The receiver takes the record over.
    void signals_SignOFDFinsh(CT_SealData* sealData, int pageIndex);

private:
    long stamp(int pageIndex, const QPointF& point);
    long stampOfd(int pageIndex, const QPointF& point);
    long stampPdf(int pageIndex, const QPointF& point);

    Signatures* m_signatures = nullptr;
    // The list made by the first signing of a package that had none.
    std::unique_ptr<Signatures> m_ownSignatures;
    QString m_tempPath;
    QString m_signedCopy;
    int m_pageHeight = 0;
    QString m_certPath;
    QString m_sealPath;
    QString m_pin;
    QString m_sealPicture;
    QString m_error;
};
