#include "DocDataDelegate.h"

DocDataDelegate::DocDataDelegate(QObject* parent)
    : QObject(parent)
{
}

void DocDataDelegate::addSignatures(Signatures* signatures)
{
    m_signatures = signatures;
}

Signatures* DocDataDelegate::getSignatures() const
{
    return m_signatures;
}

void DocDataDelegate::setTempPath(const QString& path)
{
    m_tempPath = path;
}

QString DocDataDelegate::getTempPath() const
{
    return m_tempPath;
}

void DocDataDelegate::setPageHeight(int height)
{
    m_pageHeight = height;
}

int DocDataDelegate::pageHeight() const
{
    return m_pageHeight;
}
