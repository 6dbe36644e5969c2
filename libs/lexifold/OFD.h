#pragma once

#include "Document.h"
#include "Signatures.h"

#include <QList>
#include <QString>

#include <memory>
#include <vector>

// The root of a parsed package: its documents in DocBody order.
class OFD
{
public:
    QList<Document*> getDocuments() const;
    // One entry per document, in the same order: its signatures or null.
    QList<Signatures*> getSignatures() const;

    QString version;
    QString docType;
    // The unpacked package folder.
    QString rootPath;
    std::vector<std::unique_ptr<Document>> documents;
};
