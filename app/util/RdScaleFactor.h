#pragma once

#include <QSize>
#include <QString>

// User-interface scale: the smaller of screen width / 1920 and height / 1080,
// measured once from the primary screen.
class RdScaleFactor
{
public:
    static RdScaleFactor* instance();
    static double fromScreenSize(const QSize& size);

    double scale() const;
    QString getPath(int key) const;

private:
    RdScaleFactor();

    double m_scale = 1.0;
};
