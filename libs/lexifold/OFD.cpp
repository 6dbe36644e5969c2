/*
 * Lists the owned documents as plain pointers in DocBody order; the signature list keeps one entry
 * per document, null where a document has none.
 */
#include "OFD.h"

QList<Document*> OFD::getDocuments() const
{
    QList<Document*> result;
    for (const auto& document : documents)
        result.append(document.get());
    return result;
}

QList<Signatures*> OFD::getSignatures() const
{
    QList<Signatures*> result;
    for (const auto& document : documents)
        result.append(document->getSignatures());
    return result;
}
