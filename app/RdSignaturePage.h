#pragma once

#include "SignaTriggerType.h"

#include <QMap>
#include <QWidget>

class QAction;
class QMenu;
class QTreeWidget;
class QTreeWidgetItem;
class TreeItem;

// The signature list of the left panel: one small tree per seal or signature.
class RdSignaturePage : public QWidget
{
    Q_OBJECT
public:
    // Rows of an entry, in the order of the texts handed to addItem.
    enum Text { TextSigner, TextValidity, TextDetails, TextLastCheck, TextPlace,
                TextChange, TextIdentity, TextTimestamp, TextCertificate, TextCount };

    explicit RdSignaturePage(QWidget* parent = nullptr);

    void addItem(const QStringList& texts, const QString& icon, int page, int index);
    QTreeWidget* tree() const { return m_tree; }
    QMenu* menu() const { return m_menu; }

signals:
    void sigItemClicked(SignaTriggerType type, int page, int index);

public slots:
    void onItemPressed(QTreeWidgetItem* item, int column);
    void onActionClicked();

protected:
    void resizeEvent(QResizeEvent* event) override;

private:
    QMenu* m_menu = nullptr;
    QTreeWidget* m_tree = nullptr;
    QMap<TreeItem*, int> m_itemKinds;
    QMap<QAction*, int> m_actionKinds;
    int m_page = 0;
    int m_index = 0;
};
