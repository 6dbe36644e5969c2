#pragma once

#include "References.h"
#include "ST_Loc.h"

#include <QList>
#include <QRectF>
#include <QString>

// What a signature signs: provider, method, time, the file references and
// where its seal appears. Owned by the document model alone; others keep
// plain pointers to it and never delete it.
class CT_SignedInfo
{
public:
    struct Provider
    {
        QString providerName;
        QString version;
        QString company;
    };

    // Where the seal appears: a page by ID and a box in it (millimetres).
    struct StampAnnot
    {
        QString id;
        int pageRef = 0;
        QRectF boundary;
        // The visible part of the boundary (relative to it); null when absent.
        QRectF clip;
    };

    QString getSignatureDateTime() const { return signatureDateTime; }
    QString getSignatureMethod() const { return signatureMethod; }
    const References& getReferences() const { return references; }
    // The first stamp annotation, or null when there is none.
    const StampAnnot* getStampAnnot() const { return stampAnnots.isEmpty() ? nullptr : &stampAnnots.first(); }
    QList<StampAnnot> getStampAnnots() const { return stampAnnots; }

    Provider provider;
    QString signatureMethod;
    QString signatureDateTime;
    References references;
    QList<StampAnnot> stampAnnots;
    // The seal file (Seal/BaseLoc); null when the signature has no seal.
    ST_Loc seal;
};
