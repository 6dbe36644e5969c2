#pragma once

#include "RdPdfHandles.h"

#include <QCoreApplication>
#include <QString>
#include <QStringList>

class QWidget;
class RdCenterWidget;

// The PDF road: a private copy of the file, opened by the engine and its
// first page measured before any tab shows it; the tab then gets the first
// page and a document object (RdPdfDocument) with the engine, which walks
// the page tree and verifies the signatures in the background. After a
// signing the signed copy is verified again in the background.
class RdPdfRoad
{
    Q_DECLARE_TR_FUNCTIONS(RdPdfRoad)
public:
    // Prompts go to the parent.
    explicit RdPdfRoad(QWidget* parent);
    // Releases what no tab took over.
    ~RdPdfRoad();
    RdPdfRoad(const RdPdfRoad&) = delete;
    RdPdfRoad& operator=(const RdPdfRoad&) = delete;

    // Opens a private copy of the file and measures its first page; false,
    // with the user told why, when it does not open. The keys of a
    // certificate-encrypted file are asked for first, the signing
    // certificate's among them.
    bool open(const QString& filePath, const QString& certPath);
    // Hands the document over to the tab: delegate, the first page, shown at
    // once, and the document object, which walks the page tree for the other
    // pages (RdPdfPageWalk), then checks the signatures.
    void fillTab(RdCenterWidget* tab);

    // A copy of the file in a private folder of its own; empty on failure.
    static QString CreateTempFile(const QString& filePath);
    // Verifies the tab's signed copy in the background and lists the
    // signature just written.
    static void listNewSignature(RdCenterWidget* tab);
private:
    // What the user is told when an encrypted document does not open; empty
    // for any other failure.
    static QString encryptionRefusal(int openResult, const QStringList& recipients);
    bool fail(const char* what, const QString& refusal = QString());
    static bool copyInKernel(const QString& from, const QString& to);

    QWidget* m_parent = nullptr;
    QString m_filePath;
    QString m_copy;
    RdPdfContext m_context;
    RdPdfDocumentHandle m_document;
    fz_rect m_firstPage = {};
    char m_message[256] = {};
};
