#pragma once

#include <QSizeF>
#include <QString>

// Seal operations that need no open document.
class DocPageDelegate
{
public:
    // Checks the PIN against the signing material and that the seal reads.
    // True means the login failed.
    static bool sealLogin(QString& pin, QString& sealPath, QString& certPath);
    // Writes the picture of the ".esl" seal as PNG to pngPath; the path, or
    // empty when the seal holds no picture or the file cannot be written.
    static QString getSealImagePath(const QString& pngPath, const QString& sealPath);
    // The seal's size in millimetres; empty when the file is no seal.
    static QSizeF sealSize(const QString& sealPath);
    // The size a seal file or seal picture takes on a PDF page, in points: a
    // seal its own size, a picture its pixels at its resolution (96 dpi when
    // it names none).
    static QSizeF pdfSealSize(const QString& sealPath);
};
