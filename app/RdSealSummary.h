#pragma once

#include <QList>
#include <QString>

class CT_SealData;

// What a tab's status bar says about its document's signatures: the listed
// records folded in one by one, and the state and sentence that follow.
class RdSealSummary
{
public:
    struct Tips
    {
        int state = -1; // RdSignTipsWidget::TipsState, -1 while checking
        QString text;
        CT_SealData* seal = nullptr; // the record the bar offers
        bool showsTimestamp = false; // set the time-stamp mark to hasTimestamp
        bool hasTimestamp = false;
        int level = -1; // the certification level; -1 when nothing certifies
    };

    // A page's records as listed: when all signatures so far are valid, the
    // bar offers the page's first signed one.
    void addPage(const QList<CT_SealData*>& records);
    // One record; an unsigned field is listed but neither signs the
    // document nor fails it.
    void add(CT_SealData* record);
    // Signatures of the document beyond those checked: never "all valid".
    void setUnchecked(int count) { m_unchecked = count; }
    void setCheckFailed() { m_checkFailed = true; }

    Tips tips(bool loading) const;

private:
    bool m_hasSignatures = false;
    int m_unchecked = 0;
    bool m_allValid = true;
    bool m_anyModified = false;
    bool m_anySealInvalid = false;
    bool m_hasCertifying = false;
    bool m_hasTimestamp = false;
    int m_certifyLevel = 0;
    bool m_checkFailed = false;
    CT_SealData* m_seal = nullptr;
};
