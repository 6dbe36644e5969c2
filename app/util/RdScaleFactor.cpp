/*
 * Keeps one process-wide scale, measured from the primary screen the first time instance() runs;
 * with no screen it stays 1.0. getPath only forwards to RdAppPaths.
 */
#include "RdScaleFactor.h"

#include "RdAppPaths.h"

#include <QGuiApplication>
#include <QScreen>

#include <algorithm>

RdScaleFactor* RdScaleFactor::instance()
{
    static RdScaleFactor factor;
    return &factor;
}

RdScaleFactor::RdScaleFactor()
{
    if (const QScreen* screen = QGuiApplication::primaryScreen())
        m_scale = fromScreenSize(screen->geometry().size());
}

double RdScaleFactor::fromScreenSize(const QSize& size)
{
    // For 2560x1440 this gives min(1.333, 1.333) = 1.333; for 1280x1024 it gives min(0.667, 0.948)
    // = 0.667.
    return std::min(size.width() / 1920.0, size.height() / 1080.0);
}

double RdScaleFactor::scale() const
{
    return m_scale;
}

QString RdScaleFactor::getPath(int key) const
{
    return RdAppPaths::instance()->path(key);
}
