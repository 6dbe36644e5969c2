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

    void setCerDataPath(const QString& path);
    void setSealDataPath(const QString& path);
    void setStampPin(const QString& pin);
    // Seals page pageIndex (zero-based) with its centre at the point, in
    // pixels of the page. 0 when the seal was written; an OFD then reports
    // the new record with signals_SignOFDFinsh, a PDF is written beside its
    // copy (PdfSigner::signedPath).
    long stampFile(int pageIndex, QPointF& point);

signals:
    // The receiver takes the record over.
    void signals_SignOFDFinsh(CT_SealData* sealData, int pageIndex);

private:
    long stampOfd(int pageIndex, const QPointF& point);
    long stampPdf(int pageIndex, const QPointF& point);

    Signatures* m_signatures = nullptr;
    // The list made by the first signing of a package that had none.
    std::unique_ptr<Signatures> m_ownSignatures;
    QString m_tempPath;
    int m_pageHeight = 0;
    QString m_certPath;
    QString m_sealPath;
    QString m_pin;
};
