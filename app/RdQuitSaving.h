#pragma once

#include <QList>

#include <functional>

class QWidget;
class RdCenterWidget;

// Quitting with unsaved signatures: one question per modified document,
// asked once its tab is current and naming it: save, discard, or cancel the
// quitting. The tabs' temporary files, the only copy of signatures not
// saved, are removed only once every save succeeded and nobody cancelled.
class RdQuitSaving
{
public:
    // True when the window may close; show(tab) makes a tab current.
    static bool settle(QWidget* parent, const QList<RdCenterWidget*>& tabs,
                       const std::function<void(RdCenterWidget*)>& show);
    // The question for one tab, closing it alone: true when it may close
    // (not modified, saved, or its signatures discarded).
    static bool settleTab(QWidget* parent, RdCenterWidget* tab);
};
