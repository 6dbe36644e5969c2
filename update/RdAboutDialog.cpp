#include "RdAboutDialog.h"

#include "RdAppVersion.h"

#include <QLabel>
#include <QPixmap>

namespace {
const int kIconWidth = 34;
const int kIconHeight = 37;
}

RdAboutDialog::RdAboutDialog(QWidget* parent)
    : QDialog(parent)
{
    initUi();
}

void RdAboutDialog::initUi()
{
    setWindowTitle(QStringLiteral("关于岚签助手"));
    setWindowFlags(Qt::Dialog | Qt::WindowCloseButtonHint);

    m_iconLabel = new QLabel(this);
    m_iconLabel->setPixmap(QPixmap(":/icons/source/icons/dudOvuzid.png"));

    m_versionLabel = new QLabel(this);
    m_versionLabel->setTextFormat(Qt::RichText);
    // The version is HTML-escaped because this label renders rich text, so any markup in the
    // version string is shown as text.
    m_versionLabel->setText(tr("<p style=\"color:rgb(120, 120, 120);font-size:14px;\">Reader <b style=\"color:rgb(59, 183, 120);font-size:16px;\">%1</b></p>")
                                .arg(RdAppVersion::instance()->version().toHtmlEscaped()));
    m_versionLabel->setAlignment(Qt::AlignCenter);

    m_copyrightLabel = new QLabel(this);
    m_copyrightLabel->setTextFormat(Qt::PlainText);
    m_copyrightLabel->setText(tr("Copyright (C) 2026 Lumvard. All rights reserved."));
    m_copyrightLabel->setStyleSheet("color:rgb(150, 150, 150);font-size:12px;");
    m_copyrightLabel->setAlignment(Qt::AlignCenter);
}

void RdAboutDialog::resizeEvent(QResizeEvent* event)
{
    const int w = width();
    m_iconLabel->setGeometry(w / 2 - kIconWidth / 2, 50, kIconWidth, kIconHeight);
    m_versionLabel->setGeometry(0, m_iconLabel->y() + m_iconLabel->height() + 30, w, 30);
    m_copyrightLabel->setGeometry(0, m_versionLabel->y() + m_versionLabel->height() + 10, w, 30);
    QDialog::resizeEvent(event);
}
