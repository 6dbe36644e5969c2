#pragma once

#include "Signature.h"
#include "ST_Loc.h"

#include <QList>
#include <QString>

#include <memory>
#include <vector>

class Document;

// A document's Signatures.xml: one entry per signature, in file order, up
// to kMaxEntries; the entries beyond are only counted.
class Signatures
{
public:
    static constexpr int kMaxEntries = 10000;

    struct Entry
    {
        QString id;
        // "Seal" (the default) or "Sign".
        QString type = QStringLiteral("Seal");
        ST_Loc baseLoc;
        // The parsed Signature.xml: one element, or none when it could not be
        // read. Entries naming the same file share one.
        QList<Signature*> signatures;
    };

    QList<Entry> getEntries() const { return entries; }
    void add(Entry entry, std::unique_ptr<Signature> signature);
    // The parsed Signature.xml of the entry at index (null when it could not
    // be read); the list keeps it.
    void setSignature(int index, std::unique_ptr<Signature> signature);
    // The entry at index names a Signature.xml an earlier entry named: it
    // shares that one's (null when it could not be read).
    void shareSignature(int index, Signature* signature);

    QString maxSignId;
    // The Signatures.xml file itself.
    ST_Loc location;
    // The Document.xml (DocRoot) of the document body that lists them.
    ST_Loc document;
    // The document that lists them; null for a list not read from a package.
    const Document* owner = nullptr;
    // The file's root element is ofd:Signatures: a signature list indeed.
    bool isList = false;
    QList<Entry> entries;
    // Entries of the file beyond kMaxEntries, not read.
    int omitted = 0;

private:
    std::vector<std::unique_ptr<Signature>> m_owned;
};
