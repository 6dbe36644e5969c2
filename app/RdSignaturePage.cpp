/*
 * Builds the signature list as a one-column tree and turns presses on its rows into sigItemClicked
 * with a kind, page and index. addItem makes one top row per seal and records, in a map from row
 * to trigger kind, which rows react and how. Rows outside the map ignore presses. The page and
 * index of the last reacting row pressed are kept because the context menu's actions emit later,
 * without an item of their own.
 */
#include "RdSignaturePage.h"

#include "TreeItem.h"

#include <QApplication>
#include <QCursor>
#include <QMenu>
#include <QTreeWidget>

namespace {

TreeItem* addRow(QTreeWidgetItem* parent, const QString& text)
{
    auto* row = new TreeItem(parent);
    row->setText(0, text);
    row->setToolTip(0, text);
    return row;
}

} // namespace

RdSignaturePage::RdSignaturePage(QWidget* parent)
    : QWidget(parent)
{
    m_tree = new QTreeWidget(this);
    m_tree->setColumnCount(1);
    m_tree->setHeaderHidden(true);
    m_tree->setFrameShape(QFrame::NoFrame);
    connect(m_tree, &QTreeWidget::itemPressed, this, &RdSignaturePage::onItemPressed);

    m_menu = new QMenu(this);
    const QList<QPair<QString, SignaTriggerType>> actions = {
        {tr("Skip to signature field"), TriggerLocate},
        {tr("Verify signature"), TriggerVerify},
        {tr("View signature properties"), TriggerProperty},
    };
    for (const auto& entry : actions) {
        auto* action = new QAction(entry.first, m_menu);
        m_menu->addAction(action);
        m_actionKinds.insert(action, entry.second);
        connect(action, &QAction::triggered, this, &RdSignaturePage::onActionClicked);
    }
}

void RdSignaturePage::addItem(const QStringList& texts, const QString& icon, int page, int index)
{
    // Needs one text for every Text entry, nine in all; a shorter list adds nothing.
    if (texts.size() < TextCount)
        return;
    auto* top = new TreeItem;
    top->setText(0, texts[TextSigner]);
    top->setToolTip(0, texts[TextSigner]);
    top->setIcon(0, QIcon(icon));
    // Top row only: the tree's font at 12 pixels, in a heavy weight.
    QFont bold = m_tree->font();
    bold.setPixelSize(12);
    bold.setWeight(75);
    top->setFont(0, bold);
    top->setSeal(page, index);

    TreeItem* validity = addRow(top, texts[TextValidity]);
    // The three optional lines go under the validity row and are skipped when empty, so that row
    // may end up with no children.
    for (int text : {TextChange, TextIdentity, TextTimestamp}) {
        if (!texts[text].isEmpty())
            addRow(validity, texts[text]);
    }
    TreeItem* details = addRow(top, texts[TextDetails]);
    TreeItem* certificate = addRow(details, texts[TextCertificate]);
    // Rows that react carry the seal's page and index so onItemPressed can read them back.
    certificate->setSeal(page, index);
    addRow(top, texts[TextLastCheck]);
    TreeItem* place = addRow(top, texts[TextPlace]);
    place->setSeal(page, index);

    // The top row opens the menu on a right press. The place row and the certificate row emit
    // their kind on a left press. Other rows stay out of the map.
    m_itemKinds.insert(top, TriggerProperty);
    m_itemKinds.insert(place, TriggerLocate);
    m_itemKinds.insert(certificate, TriggerCertificate);
    m_tree->addTopLevelItem(top);
}

void RdSignaturePage::onItemPressed(QTreeWidgetItem* item, int)
{
    // Every item in this tree is made as a TreeItem by addItem, which this cast relies on.
    auto* row = static_cast<TreeItem*>(item);
    const auto kind = m_itemKinds.constFind(row);
    if (kind == m_itemKinds.constEnd())
        return;
    // Stored before the button test so a menu action chosen afterwards refers to this seal.
    m_page = row->pageIndex();
    m_index = row->sealIndex();
    // Reads the buttons held at this moment, since itemPressed does not say which one was pressed.
    const Qt::MouseButtons buttons = QApplication::mouseButtons();
    if (*kind == TriggerCertificate || *kind == TriggerLocate) {
        if (buttons & Qt::LeftButton)
            emit sigItemClicked(static_cast<SignaTriggerType>(*kind), m_page, m_index);
        return;
    }
    if (buttons & Qt::RightButton)
        m_menu->exec(QCursor::pos());
}

void RdSignaturePage::onActionClicked()
{
    // An action missing from the map falls back to the certificate kind.
    const int kind = m_actionKinds.value(qobject_cast<QAction*>(sender()), TriggerCertificate);
    emit sigItemClicked(static_cast<SignaTriggerType>(kind), m_page, m_index);
}

void RdSignaturePage::resizeEvent(QResizeEvent* event)
{
    m_tree->setGeometry(rect());
    QWidget::resizeEvent(event);
}
