#pragma once

#include <QByteArray>
#include <QSize>
#include <QString>

// Seal pictures written as PNG files for display.
class SealPicture
{
public:
    // Pixel sizes are clamped to this range before scaling.
    static constexpr int kMaxPixels = 2048;
    // Pictures for the seal side panel.
    static inline const QSize kPanelSize{160, 160};

    // Writes the picture bytes to path, then, when they form an image,
    // replaces them by the image scaled to size (aspect ratio ignored) as PNG.
    // False when the file cannot be written.
    static bool write(const QString& path, const QByteArray& picture, QSize size);

    // What write writes: the picture as an image scaled to size, as PNG, or
    // the bytes as they stand when they form no image.
    static QByteArray shown(const QByteArray& picture, QSize size);

    // The pixel size of a picture given in millimetres, each side clamped to
    // 1 .. kMaxPixels.
    static QSize pixelsOf(long widthMm, long heightMm);
};
