#pragma once

#include "DocDataDelegate.h"

#include <QCoreApplication>
#include <QPointF>
#include <QPointer>
#include <QSizeF>
#include <QString>

class QWidget;

// The signing of one document tab, for both kinds: the material the user
// chose, the PIN asked for each signing and wiped, here and in the
// delegate, as soon as that signing ends (signed, failed or cancelled), the
// seal login, the seal's picture made once for placing and for the signed
// page, and the stamping through the document's delegate.
class RdSealSigning
{
    Q_DECLARE_TR_FUNCTIONS(RdSealSigning)
public:
    RdSealSigning() = default;
    // Wipes the PIN and removes the picture.
    ~RdSealSigning();
    RdSealSigning(const RdSealSigning&) = delete;
    RdSealSigning& operator=(const RdSealSigning&) = delete;

    void setCertPath(const QString& path) { m_certPath = path; }
    void setSealPath(const QString& path) { m_sealPath = path; }
    QString certPath() const { return m_certPath; }
    QString sealPath() const { return m_sealPath; }

    // Asks for the PIN when none is kept, logs in to the seal and hands the
    // material and the seal's picture to the delegate (when there is one).
    // Returns the picture to place; empty, with the user told why, when the
    // seal cannot be placed.
    QString begin(QWidget* parent, DocDataDelegate* delegate);
    // The size of the seal as it will be signed, in page coordinates at
    // 100 % (the view zooms them): an OFD page in its pixels (docType 1), a
    // PDF page in points.
    QSizeF placingSize(int docType) const;
    // Signs the seal placed on the page at the point; false with the reason
    // for the user in failure (empty when no reason is known).
    bool stamp(DocDataDelegate* delegate, int page, QPointF point, QString* failure);
    // The placement ended, and with it the signing: its picture and the
    // PIN go.
    void endPlacing();

private:
    bool askPin(QWidget* parent);
    // Wipes the PIN here and in the delegate it was handed to.
    void forgetPin();
    void removePicture();
    // A new PNG in the private temporary folder for an ".esl" seal, the seal
    // path itself for a picture file; empty when the seal has no picture.
    QString makePicture();

    QString m_certPath;
    QString m_sealPath;
    // The PIN typed for the running signing.
    QString m_pin;
    // The delegate holding the PIN too.
    QPointer<DocDataDelegate> m_delegate;
    // The picture made from an ".esl" seal for the running placement.
    QString m_picture;
};
