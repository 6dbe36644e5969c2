#pragma once

#include "OfdDrawData.h"
#include "RdPageItem.h"

#include <QList>
#include <QTransform>
#include <QSizeF>
#include <QVector>

// One OFD page: white, painting its drawing records itself in drawing order.
// A record is placed as (x, y) after its transform and painted only when it
// reaches the area being drawn, so a page costs one scene item whatever it holds.
class RdOfdPageItem : public RdPageItem
{
    Q_OBJECT
public:
    explicit RdOfdPageItem(QGraphicsItem* parent = nullptr);
    ~RdOfdPageItem() override;

    // The page size in pixels; the page takes the records over, in drawing order.
    void setDrawData(const QSizeF& pageSize, const QList<OfdDrawData*>& records);
    int recordCount() const { return m_records.size(); }
    // While set, records not to be printed are left out of painting.
    void setPrinting(bool printing) { m_printing = printing; }
    const OfdDrawData* record(int index) const { return m_records.at(index).record; }
    // The area a record covers in page coordinates, its pen included.
    QRectF recordBounds(int index) const { return m_records.at(index).bounds; }

    void paint(QPainter* painter, const QStyleOptionGraphicsItem* option, QWidget* widget) override;

    // Where a record's own coordinates lie in its page.
    static QTransform placement(const OfdDrawData& record);
    // Paints one record into page coordinates (placement as toPage).
    static void paintRecord(QPainter* painter, const OfdDrawData& record, const QTransform& toPage);

private:
    struct Placed
    {
        OfdDrawData* record = nullptr;
        QTransform toPage;
        QRectF bounds;
    };

    QVector<Placed> m_records;
    bool m_printing = false;
};
