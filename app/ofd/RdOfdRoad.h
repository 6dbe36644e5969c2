#pragma once

#include <QObject>
#include <QString>

class CT_SealData;
class RdCenterWidget;

// The OFD road: a document object per tab (RdOfdDocument) whose loader
// fills the tab page by page from its own threads. A loader still ending
// after its tab closed is kept by the road until it ended, at the latest
// until the road goes.
class RdOfdRoad : public QObject
{
    Q_OBJECT
public:
    explicit RdOfdRoad(QObject* parent = nullptr);
    // Loaders still running are stopped, before the tabs of the window go.
    ~RdOfdRoad() override;

    // Gives the tab a document object and starts loading the file into it.
    void fillTab(RdCenterWidget* tab, const QString& filePath);

    // Checks the record against the signatures of the tab's document (none
    // without a tab); true when the document changed after signing.
    static bool verifySeal(const RdCenterWidget* tab, CT_SealData* record);
};
