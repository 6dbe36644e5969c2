#pragma once

#include <QList>
#include <QMap>
#include <QObject>
#include <QSharedPointer>
#include <QString>

class CT_SealData;
class OFD;
class OfdDrawData;
class RdCenterWidget;
class RdParseOfd;
class RdPkiDelegate;
class Signatures;
struct PageInfo;

// The OFD road: the loaders that fill tabs page by page from their own
// threads, each with the tab it fills, and writing a tab's unpacked
// package back into a file.
class RdOfdRoad : public QObject
{
    Q_OBJECT
public:
    explicit RdOfdRoad(QObject* parent = nullptr);
    // Loaders still running are stopped before the tabs they fill go away.
    ~RdOfdRoad() override;

    // Takes the loader over and starts it on the file for the tab.
    void start(RdParseOfd* loader, RdCenterWidget* tab, const QString& filePath);
    // The tab a loader fills; null once that tab was closed.
    RdCenterWidget* tabOf(RdParseOfd* loader) const;
    // A loader still filling the tab reaches it no more and stops.
    void forgetTab(RdCenterWidget* tab);
    // Gives the page to its tab, or frees it when the tab was closed.
    // Returns the tab that took the page.
    RdCenterWidget* addPage(RdParseOfd* loader, PageInfo* page, const QList<OfdDrawData*>& dataList);
    // Ends the loader; returns the tab it filled, null when that was closed.
    RdCenterWidget* endLoader(RdParseOfd* loader);

    // Checks the record against the signatures of the tab's document (none
    // without a tab); true when the document changed after signing.
    static bool verifySeal(const RdCenterWidget* tab, CT_SealData* record);
    // Packs the tab's unpacked folder into its document when it holds new
    // signatures; false when nothing was written.
    static bool save(RdCenterWidget* tab);

public slots:
    void onDocumentReady(QSharedPointer<OFD> ofd);
    // The document's signature list and unpacked folder go to a new delegate of the tab.
    void onSendSign(Signatures* signatures, QString tempPath);
    // A page's checked seals go to its tab, or are freed when it was closed.
    void onPageSeals(int pageIndex, RdPkiDelegate* seals);
    // The load is complete: the tab's signatures are all checked and the
    // loader goes.
    void onSealsChecked();

private:
    QMap<RdParseOfd*, RdCenterWidget*> m_loaders;
};
