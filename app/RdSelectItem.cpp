/*
 * Builds a path field with a 30-pixel "..." button beside it, placed by hand on each resize. The
 * button only re-emits its click as sigClicked, and both setters replace the field's text.
 */
#include "RdSelectItem.h"

#include <QLineEdit>
#include <QPushButton>

RdSelectItem::RdSelectItem(QWidget* parent)
    : QWidget(parent)
{
    m_pathEdit = new QLineEdit(this);
    m_pathEdit->setStyleSheet("border:1px solid rgb(180, 180, 180);");
    m_button = new QPushButton("...", this);
    m_button->setStyleSheet("QPushButton {border: 1px solid rgb(59, 183, 119);background-color:rgb(241, 249, 246);}"
                            "QPushButton:hover {background-color:rgb(189, 227, 214);}"
                            "QPushButton:pressed {background-color:rgb(189, 227, 214);}");
    connect(m_button, &QPushButton::clicked, this, &RdSelectItem::sigClicked);
}

QString RdSelectItem::path() const
{
    return m_pathEdit->text();
}

void RdSelectItem::SetCertPaths(QString qsSealpath)
{
    m_pathEdit->setText(qsSealpath);
}

void RdSelectItem::SetStampPaths(QString qsStamppath)
{
    m_pathEdit->setText(qsStamppath);
}

void RdSelectItem::resizeEvent(QResizeEvent* event)
{
    const int w = width();
    const int h = height();
    // Example: in a 200-pixel row the field spans x 0 to 169 and the button x 169 to 198, both at
    // full height.
    m_button->setGeometry(w - 30 - 1, 0, 30, h);
    m_pathEdit->setGeometry(0, 0, w - 30, h);
    QWidget::resizeEvent(event);
}
