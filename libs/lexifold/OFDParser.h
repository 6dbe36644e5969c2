#pragma once

#include "OFD.h"
#include "PackageEntries.h"

#include <QHash>
#include <QString>
#include <QStringList>

#include <memory>
#include <shared_mutex>

class XmlElement;

// Parses an unpacked package from its OFD.xml: documents, common data,
// resources, the page list and signatures. Page content is read later, when
// a page is first used.
class OFDParser
{
public:
    // entries: the package's file entries (ZipTool::Result::entries); parts
    // that drawing reads are found among them in another letter case when
    // absent under their exact names. Without them names must match exactly.
    // When the Signature.xml file of each signature list entry is read: with
    // the rest of the package, or later by readSignatureFiles.
    enum class SignatureFiles { Now, Later };

    explicit OFDParser(const QString& ofdXmlPath, const QStringList& entries = QStringList(),
                       SignatureFiles signatureFiles = SignatureFiles::Now);
    // The entries as the package check listed them (ZipTool::Result::parts).
    OFDParser(const QString& ofdXmlPath, std::shared_ptr<const PackageEntries> parts, SignatureFiles signatureFiles);
    ~OFDParser();

    // Reads the Signature.xml file of every entry of a list parsed with
    // SignatureFiles::Later, below the package root, several files at a
    // time; entries naming one file share it.
    static void readSignatureFiles(Signatures* signatures, const QString& root);

    // The parsed root, handed to the caller; null when parsing failed.
    std::unique_ptr<OFD> takeData();
    // Why parsing failed; empty when it did not.
    QString getError() const;

private:
    std::unique_ptr<Document> readDocument(const ST_Loc& loc, QString* error) const;
    void readCommonData(const XmlElement& common, Document* document) const;
    void readAnnotations(const XmlElement& root, Document* document) const;
    std::unique_ptr<Signatures> readSignatures(const ST_Loc& loc) const;
    // Signed files by their FileRef text, each resolved once for all the
    // signatures of a list, read by several threads at once.
    class FileRefs
    {
    public:
        ST_Loc resolve(const QString& root, const QString& fileRef);

    private:
        std::shared_mutex m_lock;
        QHash<QString, ST_Loc> m_resolved;
    };

    static std::unique_ptr<Signature> readSignature(const QString& root, const ST_Loc& loc, FileRefs& fileRefs);
    static void readSignedInfo(const QString& root, const XmlElement& element, const QString& file,
                               CT_SignedInfo* info, FileRefs& fileRefs);

    SignatureFiles m_signatureFiles = SignatureFiles::Now;
    QString m_root;
    std::shared_ptr<const PackageEntries> m_parts;
    std::unique_ptr<OFD> m_ofd;
    QString m_error;
};
