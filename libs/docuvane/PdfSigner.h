#pragma once

#include <QPointF>
#include <QSizeF>
#include <QString>

class Stampel;

// The picture a signature shows: its file, and its size on the page in
// points; an empty size takes the size the picture's resolution gives it.
struct PdfSignPicture
{
    PdfSignPicture(const QString& file, QSizeF points = QSizeF())
        : path(file)
        , size(points)
    {
    }

    QString path;
    QSizeF size;
};

// Signs a PDF with a seal picture and the key of a PKCS#12 file, as a PKCS#7
// or as the seal signature of a seal file: the signed document is the
// source with an incremental update, written to the target.
// Source and target may be the same file: the newest signed state of a
// document takes the next seal on top of its signatures.
class PdfSigner
{
public:
    enum Result : long {
        Ok = 0,
        ErrorArgument = 1, // empty path, negative page
        ErrorPin = 2, // the PIN does not open the PKCS#12 file
        ErrorPfx = 3, // not a readable PKCS#12 file with a key and its certificate
        ErrorKey = 4, // neither an RSA nor an SM2 key
        ErrorFile = 5, // the copy cannot be read or the signed file cannot be written
        ErrorDocument = 6, // the PDF cannot be signed: unreadable, page out of range, picture unreadable
        ErrorSealTooLarge = 7, // the seal signature needs more than kMaxSealSignature bytes
        NoSealSignature = 8, // the seal file cannot make a seal signature (not of the 2018 form)
        ErrorSeal = 9 // the seal signature cannot be made
    };

    // The largest seal signature (DER bytes) a PDF is given room for.
    static constexpr long kMaxSealSignature = 256 * 1024;

    // page is zero-based; point is the picture's centre in the page's image
    // coordinates at scale 1 (points, y downwards). RSA keys sign with
    // SHA-256, SM2 keys with SM3 and the GM identifier. Returns 0 on success;
    // otherwise a non-zero code and a message in error (optional), and no
    // signed file is written. The PIN is never logged.
    // The target is replaced only once the signed document is complete; a
    // failure leaves source and target as they were.
    static long sign(const QString& sourcePath, const QString& targetPath, int page, QPointF point,
        const QString& pfxPath, const QString& pin, const PdfSignPicture& picture, QString* error);

    // As sign, with the seal signature that seal (its seal file, the same
    // PKCS#12 file and PIN set) makes over the SM3 digest of the signed byte
    // ranges: /Filter /GM.PKILite, no /SubFilter, /Contents its DER.
    // NoSealSignature when the seal is not of the 2018 form;
    // ErrorSealTooLarge when its signature would not fit.
    static long signWithSeal(const QString& sourcePath, const QString& targetPath, int page, QPointF point,
        const QString& pfxPath, const QString& pin, Stampel& seal, const PdfSignPicture& picture, QString* error);
};
