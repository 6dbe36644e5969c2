#pragma once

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
};
