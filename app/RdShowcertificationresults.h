#pragma once

#include <QDialog>
#include <QFont>
#include <QImage>

class CT_SealData;
class QLabel;
class QPushButton;
class RdAttributeDialog;
struct RdVerdictText;

// The short verification result of one seal: an icon and three lines, with a
// button that opens the full properties of the same record.
class RdShowcertificationresults : public QDialog
{
    Q_OBJECT
public:
    explicit RdShowcertificationresults(QWidget* parent = nullptr);
    ~RdShowcertificationresults() override;

    // Shows the record's result and remembers the record (not owned) with
    // its seal picture for the properties.
    void setSealData(CT_SealData* sealData, const QImage& picture = QImage());

public slots:
    void onShowSignData();

protected:
    void resizeEvent(QResizeEvent* event) override;

private:
    static QString resultText(const CT_SealData& record, const RdVerdictText& shown);
    static QString unchangedText(const CT_SealData& record);

    QLabel* m_iconLabel = nullptr;
    QLabel* m_textLabel = nullptr;
    QPushButton* m_showButton = nullptr;
    QPushButton* m_cancelButton = nullptr;
    QFont m_font;
    CT_SealData* m_sealData = nullptr;
    QImage m_sealPicture;
    RdAttributeDialog* m_attributeDialog = nullptr;
};
