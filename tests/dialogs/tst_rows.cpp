// Row widgets (RdEditItem, RdEditWidget) and the node tree widget.

#include "DialogTesting.h"
#include "RdEditItem.h"
#include "RdEditWidget.h"
#include "RdTreeWidget.h"

#include <QLineEdit>
#include <QSignalSpy>
#include <QStandardPaths>
#include <QTest>
#include <QTreeWidget>

namespace {

QLineEdit* lineEdit(RdEditItem& row)
{
    // Returns the first QLineEdit found under the row, which is the row's edit field.
    return row.findChild<QLineEdit*>();
}

QList<RdEditItem*> rowsOf(RdEditWidget& group)
{
    // Returns every row of the group. The tests rely on findChildren returning the rows in the
    // order they were added.
    return group.findChildren<RdEditItem*>();
}

// A root with one child A holding the clickable leaves B (6, 0) and C (7, 0).
TreeNode* sampleTree()
{
    // The root is not displayed itself: its child A becomes the tree's only top-level item.
    auto* root = new TreeNode("root", QString());
    // addChild returns the node it was given, so children can be added to it directly.
    TreeNode* a = root->addChild(new TreeNode("A", ":/icons/source/icons/folder_closed.png"));
    // The trailing arguments make B clickable and set the pair that sigItemClicked reports, "6,0".
    a->addChild(new TreeNode("B", QString(), true, 6, 0));
    a->addChild(new TreeNode("C", QString(), true, 7, 0));
    return root;
}

// The pairs a tree widget reports, as "type,index".
QStringList reported(const QSignalSpy& spy)
{
    QStringList pairs;
    // Each spy entry holds one emission's arguments, and the first two are read as the type and
    // the index.
    for (const QList<QVariant>& arguments : spy)
        pairs << QString("%1,%2").arg(arguments[0].toInt()).arg(arguments[1].toInt());
    return pairs;
}

QPoint centreOf(QTreeWidget* tree, QTreeWidgetItem* item)
{
    return tree->visualItemRect(item).center();
}

} // namespace

class TestRows : public QObject
{
    Q_OBJECT
private slots:
    void initTestCase() { QStandardPaths::setTestModeEnabled(true); }

    // Height is 30 for the title plus 35 per row, so 0, 2, 3 and 4 rows give 30, 100, 135 and 170.
    // Row i sits at y = 30 + 35·i with height 30.
    void groupHeight_data()
    {
        QTest::addColumn<QStringList>("labels");
        QTest::addColumn<int>("height");
        QTest::newRow("no rows") << QStringList() << 30;
        QTest::newRow("two rows") << QStringList{"a", "b"} << 100;
        QTest::newRow("three rows") << QStringList{"a", "b", "c"} << 135;
        QTest::newRow("four rows") << QStringList{"a", "b", "c", "d"} << 170;
    }
    void groupHeight()
    {
        QFETCH(QStringList, labels);
        QFETCH(int, height);
        RdEditWidget group;
        // The fixed width makes every row span exactly 500 pixels, which the expected geometry
        // uses.
        group.setFixedWidth(500);
        group.setTitle("Title");
        group.addRows(labels);
        group.show();
        QCOMPARE(group.height(), height);
        const QList<RdEditItem*> rows = rowsOf(group);
        QCOMPARE(rows.size(), labels.size());
        for (int i = 0; i < rows.size(); ++i)
            QCOMPARE(rows[i]->geometry(), QRect(0, 30 + 35 * i, 500, 30));
    }

    void secondAddRowsAppends()
    {
        RdEditWidget group;
        group.addRows({"a", "b"});
        // A second addRows appends to the existing rows: three rows give 135, and setValues then
        // fills all three in order.
        group.addRows({"c"});
        QCOMPARE(group.height(), 135);
        group.setValues({"1", "2", "3"});
        QStringList texts;
        for (RdEditItem* row : rowsOf(group))
            texts << row->text();
        QCOMPARE(texts, QStringList({"1", "2", "3"}));
    }

    // Values fill rows in order. Extra values are dropped, rows without a value are cleared, and
    // markup is kept as literal text.
    void setValues_data()
    {
        QTest::addColumn<QStringList>("values");
        QTest::addColumn<QStringList>("shown");
        QTest::newRow("one per row") << QStringList{"x", "y"} << QStringList{"x", "y"};
        QTest::newRow("extra values dropped") << QStringList{"x", "y", "z"} << QStringList{"x", "y"};
        QTest::newRow("missing values clear") << QStringList{"x"} << QStringList{"x", ""};
        QTest::newRow("markup stays text") << QStringList{"<b>x</b>", "a&amp;b"} << QStringList{"<b>x</b>", "a&amp;b"};
    }
    void setValues()
    {
        QFETCH(QStringList, values);
        QFETCH(QStringList, shown);
        RdEditWidget group;
        group.addRows({"first", "second"});
        // The rows start with "old" values, so the missing-value row proves that the second row is
        // cleared rather than simply left unset.
        group.setValues({"old", "old"});
        group.setValues(values);
        QStringList texts;
        for (RdEditItem* row : rowsOf(group))
            texts << row->text();
        QCOMPARE(texts, shown);
    }

    // A group's rows ignore typing, while a standalone row accepts it.
    void groupRowsAreReadOnly()
    {
        RdEditWidget group;
        group.addRows({"a"});
        group.show();
        RdEditItem* row = rowsOf(group).first();
        QTest::keyClicks(lineEdit(*row), "typed");
        QCOMPARE(row->text(), QString());

        RdEditItem editable;
        editable.show();
        QTest::keyClicks(lineEdit(editable), "typed");
        QCOMPARE(editable.text(), QString("typed"));
    }

    void labelWidth_data()
    {
        QTest::addColumn<int>("labelWidth");
        QTest::addColumn<QRect>("label");
        QTest::addColumn<QRect>("edit");
        QTest::newRow("set to 100") << 100 << QRect(0, 0, 100, 27) << QRect(100, 0, 340, 27);
        // The label defaults to 70 pixels wide, and the edit fills the rest of the row's 440,
        // giving 370.
        QTest::newRow("default") << -1 << QRect(0, 0, 70, 27) << QRect(70, 0, 370, 27);
    }
    void labelWidth()
    {
        QFETCH(int, labelWidth);
        QFETCH(QRect, label);
        QFETCH(QRect, edit);
        RdEditItem row;
        // -1 means the setter is never called, so the default width applies.
        if (labelWidth >= 0)
            row.setLabelWidth(labelWidth);
        row.setLabel("Contact");
        row.resize(440, 27);
        row.show();
        QCOMPARE(row.findChild<QLabel*>()->geometry(), label);
        QCOMPARE(lineEdit(row)->geometry(), edit);
    }

    void rowSignals()
    {
        RdEditItem row;
        row.setPlaceholderText("hint");
        row.show();
        QSignalSpy changed(&row, &RdEditItem::sigTextChange);
        QSignalSpy returned(&row, &RdEditItem::sigReturnPressed);
        QTest::keyClicks(lineEdit(row), "ab");
        QTest::keyClick(lineEdit(row), Qt::Key_Return);
        // Each keystroke emits sigTextChange once, so "ab" gives two emissions, and the last
        // carries the full text.
        QCOMPARE(changed.count(), 2);
        QCOMPARE(changed.last().first().toString(), QString("ab"));
        QCOMPARE(returned.count(), 1);
        QCOMPARE(lineEdit(row)->placeholderText(), QString("hint"));
        row.clear();
        QCOMPARE(row.text(), QString());
    }

    void treeStructure()
    {
        RdTreeWidget widget;
        // setTopItem has no effect before any data is shown.
        widget.setTopItem("ignored", QString());
        QCOMPARE(widget.tree()->topLevelItemCount(), 0);
        widget.showData(sampleTree());
        // Passing null after a tree has been shown leaves that tree in place.
        widget.showData(nullptr);
        QTreeWidget* tree = widget.tree();
        QCOMPARE(tree->topLevelItemCount(), 1);
        QTreeWidgetItem* a = tree->topLevelItem(0);
        QCOMPARE(a->text(0), QString("A"));
        QCOMPARE(a->toolTip(0), QString("A"));
        // The top item is bold at 12 pixels with its text as tooltip, and the leaves below it are
        // not bold.
        QVERIFY(a->font(0).bold());
        QCOMPARE(a->font(0).pixelSize(), 12);
        QVERIFY(!a->icon(0).isNull());
        QCOMPARE(a->childCount(), 2);
        QCOMPARE(a->child(0)->text(0), QString("B"));
        QCOMPARE(a->child(1)->text(0), QString("C"));
        QVERIFY(!a->child(0)->font(0).bold());

        // setTopItem renames the existing top item in place, and an empty icon path clears its
        // icon.
        widget.setTopItem("Renamed", ":/icons/source/icons/cert16.png");
        QCOMPARE(a->text(0), QString("Renamed"));
        QVERIFY(!a->icon(0).isNull());
        widget.setTopItem("Renamed", QString());
        QVERIFY(a->icon(0).isNull());
    }

    void treeClicks()
    {
        RdTreeWidget widget;
        widget.resize(300, 200);
        widget.showData(sampleTree());
        // Expanding first gives the leaves visible rectangles to click.
        widget.expandAll();
        widget.show();
        QVERIFY(QTest::qWaitForWindowExposed(&widget));
        QTreeWidget* tree = widget.tree();
        QCOMPARE(tree->size(), QSize(300, 200));
        QTreeWidgetItem* a = tree->topLevelItem(0);
        QSignalSpy spy(&widget, &RdTreeWidget::sigItemClicked);

        QTest::mouseClick(tree->viewport(), Qt::LeftButton, Qt::NoModifier, centreOf(tree, a->child(1)));
        QTest::mouseClick(tree->viewport(), Qt::LeftButton, Qt::NoModifier, centreOf(tree, a));
        QTest::mouseClick(tree->viewport(), Qt::LeftButton, Qt::NoModifier, centreOf(tree, a->child(0)));
        // Only clickable leaves report a pair. Clicking A emits nothing, so clicking C and then B
        // gives "7,0" then "6,0".
        QCOMPARE(reported(spy), QStringList({"7,0", "6,0"}));

        spy.clear();
        // Right-clicks are sent to the window at the widget coordinates mapped from the viewport.
        // B reports its pair and A reports nothing.
        QWindow* window = widget.windowHandle();
        const QPoint b = tree->viewport()->mapTo(&widget, centreOf(tree, a->child(0)));
        QTest::mousePress(window, Qt::RightButton, Qt::NoModifier, b);
        QTest::mouseRelease(window, Qt::RightButton, Qt::NoModifier, b);
        const QPoint top = tree->viewport()->mapTo(&widget, centreOf(tree, a));
        QTest::mousePress(window, Qt::RightButton, Qt::NoModifier, top);
        QTest::mouseRelease(window, Qt::RightButton, Qt::NoModifier, top);
        QCOMPARE(reported(spy), QStringList({"6,0"}));
    }

    void emitCurrentItem()
    {
        RdTreeWidget widget;
        widget.showData(sampleTree());
        QSignalSpy spy(&widget, &RdTreeWidget::sigItemClicked);
        widget.tree()->setCurrentItem(nullptr);
        widget.emitCurrentItem();
        QTreeWidgetItem* a = widget.tree()->topLevelItem(0);
        widget.tree()->setCurrentItem(a);
        widget.emitCurrentItem();
        widget.tree()->setCurrentItem(a->child(1));
        widget.emitCurrentItem();
        // With no current item, or with a non-clickable one such as A, emitCurrentItem still
        // emits, with "0,0". C gives its own pair.
        QCOMPARE(reported(spy), QStringList({"0,0", "0,0", "7,0"}));
    }
};

QTEST_MAIN(TestRows)
#include "tst_rows.moc"
