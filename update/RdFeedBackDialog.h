#pragma once

#include <QDialog>
#include <QString>

class QLabel;
class QPushButton;
class QRadioButton;
class QTextEdit;
class QToolButton;
class RdEditItem;

// The feedback form: type, description and contact. The main window posts
// what the user commits and reports the outcome through setStatus.
class RdFeedBackDialog : public QDialog
{
    Q_OBJECT
public:
    explicit RdFeedBackDialog(QWidget* parent = nullptr);

    QString feedbackType() const;
    QString description() const;
    QString contact() const;
    void setStatus(const QString& text, bool success);
    void enableCommit();
    void reset();

signals:
    void sigCommitInfo();

protected:
    void resizeEvent(QResizeEvent* event) override;

private:
    void initUi();
    int scaled(double value) const { return static_cast<int>(value * m_scale); }

    double m_scale = 1.0;
    QLabel* m_typeLabel = nullptr;
    QRadioButton* m_bugRadio = nullptr;
    QRadioButton* m_suggestRadio = nullptr;
    QTextEdit* m_description = nullptr;
    RdEditItem* m_contact = nullptr;
    QPushButton* m_commit = nullptr;
    QToolButton* m_forum = nullptr;
    QLabel* m_status = nullptr;
};
