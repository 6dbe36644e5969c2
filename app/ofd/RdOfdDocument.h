#pragma once

#include "RdParseOfd.h"
#include "RdTabDocument.h"

#include <QList>
#include <QPointer>
#include <QSharedPointer>
#include <QSizeF>
#include <QString>

#include <functional>

class DocDataDelegate;
class OFD;
class OfdDrawData;
class Signatures;
struct PageInfo;

// The OFD behind a tab: the loader that unpacks and reads it on its own
// threads (RdParseOfd), the model it builds, and the unpacked folder. Each
// page comes with its drawing records and seal list, and its seals are sent
// again once checked; the loader goes when it is done.
class RdOfdDocument : public RdTabDocument
{
    Q_OBJECT
public:
    // Takes the loader over. When the document closes while the loader
    // runs, the loader is stopped and deleted once it ended or the keeper
    // goes, whichever comes first; without a keeper it is deleted at once.
    explicit RdOfdDocument(RdParseOfd* loader, QObject* keeper = nullptr, QObject* parent = nullptr);
    ~RdOfdDocument() override;

    // Starts the load of the file (documentPath, for the refusal of too many
    // pages); wanted says which pages keep their drawing records.
    void start(const QString& documentPath, std::function<bool(int page)> wanted);
    const QSharedPointer<OFD>& model() const { return m_model; }

    void attachView(RdDocView* /*view*/) override {}
    // Waits until the background unpacking of the folder is done.
    void waitForDocument() override;
    void close() override;

signals:
    void sigModelReady(QSharedPointer<OFD> model);
    // The signing delegate on the unpacked folder and the document's
    // signature list, taken over by the receiver.
    void sigDelegateReady(DocDataDelegate* delegate);
    // A page of the unpacked folder, its size in pixels and its drawing
    // records, taken over by the receiver; its seals follow by sigRecordsReady.
    void sigPageReady(int page, const QString& folder, const QSizeF& size, const QList<OfdDrawData*>& records);
    void sigProgress(double percent);

private:
    void onSignatures(Signatures* signatures, const QString& folder);
    void onPage(PageInfo* page, const QList<OfdDrawData*>& records);
    void onPageSeals(int page, RdPkiDelegate* seals);
    void onLoaded();
    void onLoadFailed(const QString& reason, RdParseOfd::LoadFailure failure);
    void endLoader();

    QPointer<RdParseOfd> m_loader;
    QPointer<QObject> m_keeper;
    QSharedPointer<OFD> m_model;
    QString m_documentPath;
    QString m_folder;
};
