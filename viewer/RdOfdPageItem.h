#pragma once

#include "OfdDrawData.h"
#include "RdPageItem.h"

#include <QList>
#include <QTransform>
#include <QSizeF>
#include <QVector>

#include <functional>

// One OFD page: white, painting its drawing records itself in drawing order.
// A record is placed as (x, y) after its transform and painted only when it
// reaches the area being drawn, so a page costs one scene item whatever it holds.
// A page that can build its records again may give them back; it builds
// them when it is next painted.
class RdOfdPageItem : public RdPageItem
{
    Q_OBJECT
public:
    explicit RdOfdPageItem(QGraphicsItem* parent = nullptr);
    ~RdOfdPageItem() override;

    // The page size in pixels; the page takes the records over, in drawing order.
    void setDrawData(const QSizeF& pageSize, const QList<OfdDrawData*>& records);
    int recordCount() const { return m_records.size(); }
    // How the page builds its records again when painted after giving them
    // back; without it the page keeps them.
    void setRebuild(std::function<QList<OfdDrawData*>()> rebuild);
    // Frees the records when they can be built again.
    void releaseRecords();
    bool holdsRecords() const { return !m_released; }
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

    void addRecords(const QList<OfdDrawData*>& records);
    void deleteRecords();

    QVector<Placed> m_records;
    bool m_printing = false;
    std::function<QList<OfdDrawData*>()> m_rebuild;
    bool m_released = false;
};
