#pragma once

#include "OfdDrawData.h"
#include "RdPageConverter.h"

#include "OFD.h"

#include <QList>
#include <QSharedPointer>

class Document;
class Page;

// Builds the drawing records of a page of a loaded document again from its
// unpacked package, for pages that gave theirs back. Keeps the model alive;
// used on one thread.
class RdPageSource
{
public:
    explicit RdPageSource(const QSharedPointer<OFD>& ofd);

    int pageCount() const;
    // New records of the page the caller owns; none for no such page.
    QList<OfdDrawData*> records(int page) const;

    // Converts the page and gives its parsed content back.
    static QList<OfdDrawData*> convert(const RdPageConverter& converter, const Page* page);

private:
    QSharedPointer<OFD> m_ofd;
    const Document* m_document;
    RdPageConverter m_converter;
};
