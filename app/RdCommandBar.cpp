/*
 * Builds the main window's menu actions and tool-bar items from parallel lists and keeps a map
 * from each one to its command type. The text list may hold separator entries, and the icon,
 * shortcut and type lists skip them. typeOf lets the window's slots map the sender back to a
 * command, and setEnabled turns commands on or off by type. Each action and item is created with
 * the window as its parent and connected to the window's slots.
 */
#include "RdCommandBar.h"

#include "PassageMainWindow.h"
#include "RdToolBarItem.h"

#include <QAction>
#include <QLabel>
#include <QMenu>
#include <QMenuBar>
#include <QToolBar>
#include <QWidgetAction>

// A menu or tool-bar text that contains this string, anywhere in it, becomes a separator.
const char* const RdCommandBar::kSeparator = "seperate";

const QList<ActionType> RdCommandBar::kDocumentCommands = {
    ActionSave, ActionPrint, ActionSaveAs, ActionInsertSeal, ActionSealSetting,
};

namespace {

// The sheet covers both the bar and its drop-down menus, so the menus also get the white
// background and the light-green selection.
const char* const kMenuBarStyle =
    "QMenuBar {background-color:rgb(59, 183, 120);}"
    "QMenuBar::item {background: transparent;color:white;}"
    "QMenuBar::item:selected {background: rgb(44, 153, 96);}"
    "QMenuBar::item:pressed {background: rgb(44, 153, 96);}"
    "QMenu{background:white;border:1px solid rgb(180, 180, 180)}"
    "QMenu::item {padding: 6px 25px 6px 30px;border: 1px solid transparent;}"
    "QMenu::item:selected {background: rgb(227, 244, 235);border-top:1px solid rgb(240, 240, 240)}"
    "QMenu::item:selected:disabled {background: rgb(231, 231, 231);}"
    "QMenu::icon:checked {background: rgb(241, 249, 246); border: 1px solid rgb(162, 219, 188);}"
    "QMenu::icon{padding:5px 0px 5px 10px}";

} // namespace

RdCommandBar::RdCommandBar(PassageMainWindow* window)
    : m_window(window)
{
}

void RdCommandBar::styleMenuBar(QMenuBar* menuBar)
{
    // Copies the bar's current font so that only the pixel size changes.
    QFont font = menuBar->font();
    font.setPixelSize(13);
    menuBar->setFont(font);
    menuBar->setStyleSheet(kMenuBarStyle);
}

void RdCommandBar::addMenuActions(const QStringList& texts, const QStringList& iconKeys, const QList<int>& shortcuts,
                                  const QList<ActionType>& types, QMenu* menu)
{
    int separators = 0;
    for (int i = 0; i < texts.size(); ++i) {
        if (texts[i].contains(kSeparator)) {
            menu->addSeparator();
            ++separators;
            continue;
        }
        // k counts only real entries, so the icon, shortcut and type lists hold no separator
        // slots. For example, texts {"Open", sep, "Save"} read icons 0 and 1.
        const int k = i - separators;
        auto* action = new QAction(texts[i], m_window);
        action->setStatusTip(texts[i]);
        // An empty shortcut list means no shortcuts at all. A shorter list gives the missing
        // entries value 0, which is QKeySequence::UnknownKey.
        if (!shortcuts.isEmpty())
            action->setShortcut(QKeySequence(static_cast<QKeySequence::StandardKey>(shortcuts.value(k))));
        action->setIcon(QIcon(QString(":/icons/source/icons/menu/icon_%1_normal.png").arg(iconKeys.value(k))));
        menu->addAction(action);
        // A missing type maps the action to ActionNone.
        m_actionMap.insert(action, types.value(k, ActionNone));
        QObject::connect(action, &QAction::triggered, m_window, &PassageMainWindow::onActionTrigger);
    }
}

void RdCommandBar::addToolBarItems(const QStringList& texts, const QStringList& iconKeys,
                                   const QList<ActionType>& types, QToolBar* toolBar)
{
    int separators = 0;
    for (int i = 0; i < texts.size(); ++i) {
        if (texts[i].contains(kSeparator)) {
            toolBar->addSeparator();
            ++separators;
        } else {
            const int k = i - separators;
            auto* widgetAction = new QWidgetAction(m_window);
            RdToolBarItem* item = RdToolBarItem::withMenuPictures(m_window, "icon_" + iconKeys.value(k));
            item->setFixedSize(30, 30);
            item->setToolTip(texts[i]);
            item->setTips(texts[i]);
            widgetAction->setDefaultWidget(item);
            toolBar->addAction(widgetAction);
            m_toolItemMap.insert(item, types.value(k, ActionNone));
            QObject::connect(item, &RdToolBarItem::sigClicked, m_window, &PassageMainWindow::onToolItemClicked);
            QObject::connect(item, &RdToolBarItem::sigHovered, m_window, &PassageMainWindow::onToolBarHover);
            QObject::connect(item, &RdToolBarItem::sigLeaved, m_window, &PassageMainWindow::onToolBarLeave);
        }
        // A 10-pixel gap follows every entry, separators included.
        auto* spacer = new QLabel(m_window);
        spacer->setFixedSize(10, 30);
        toolBar->addWidget(spacer);
    }
}

void RdCommandBar::setEnabled(const QList<ActionType>& types, bool enabled)
{
    for (ActionType type : types) {
        // QMap::key searches by value and returns only the first match in pointer order, so if
        // several items share a type only one of them changes. The enabled state is set only when
        // it differs.
        if (RdToolBarItem* item = m_toolItemMap.key(type, nullptr); item && item->isEnabled() != enabled)
            item->setEnabled(enabled);
        if (QAction* action = m_actionMap.key(type, nullptr); action && action->isEnabled() != enabled)
            action->setEnabled(enabled);
    }
}

ActionType RdCommandBar::typeOf(QObject* command) const
{
    if (auto* action = qobject_cast<QAction*>(command))
        return m_actionMap.value(action, ActionNone);
    // A sender that is neither an action nor a tool-bar item casts to null. Null is never stored
    // as a key, so the lookup gives ActionNone.
    return m_toolItemMap.value(qobject_cast<RdToolBarItem*>(command), ActionNone);
}
