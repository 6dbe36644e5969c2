#pragma once

#include "ActionType.h"

#include <QList>
#include <QMap>
#include <QStringList>

class PassageMainWindow;
class QAction;
class QMenu;
class QMenuBar;
class QObject;
class QToolBar;
class RdToolBarItem;

// The main window's commands as menu actions and tool-bar items, each
// with its command type, made from parallel lists in which a text holding
// kSeparator stands for a separator; enabled and disabled by type. Actions
// and items belong to the window and report to its slots.
class RdCommandBar
{
public:
    static const char* const kSeparator;
    // The commands that need an open document.
    static const QList<ActionType> kDocumentCommands;

    // The menu bar's font and colours.
    static void styleMenuBar(QMenuBar* menuBar);

    explicit RdCommandBar(PassageMainWindow* window);

    void addMenuActions(const QStringList& texts, const QStringList& iconKeys, const QList<int>& shortcuts,
                        const QList<ActionType>& types, QMenu* menu);
    void addToolBarItems(const QStringList& texts, const QStringList& iconKeys, const QList<ActionType>& types,
                         QToolBar* toolBar);
    void setEnabled(const QList<ActionType>& types, bool enabled);
    // The type of a menu action or tool-bar item; ActionNone for anything else.
    ActionType typeOf(QObject* command) const;

private:
    PassageMainWindow* m_window = nullptr;
    QMap<QAction*, ActionType> m_actionMap;
    QMap<RdToolBarItem*, ActionType> m_toolItemMap;
};
