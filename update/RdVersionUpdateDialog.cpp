/*
 * Shows the result of the background update check. The dialog owns an RdVersionUpdate whose
 * sigCheckedFinish fills in the new version and notes and decides, through checkInstaller, whether
 * the button reads Update or Close; the dialog then emits sigCheckFinish. Clicking Update checks
 * the installer again, closes the parent window, starts the installer and quits the application.
 * Any failure along the way switches the dialog to the not-installable state, showing the reason
 * and the installer's path.
 */
#include "RdVersionUpdateDialog.h"

#include "RdAppVersion.h"

#include <QCoreApplication>
#include <QDebug>
#include <QLabel>
#include <QPushButton>
#include <QTextEdit>

RdVersionUpdateDialog::RdVersionUpdateDialog(QWidget* parent)
    : QDialog(parent, Qt::Dialog | Qt::WindowCloseButtonHint)
{
    initUi();
    // Creating it starts nothing; a check runs only when checkVersion is called, for example
    // through versionUpdate().
    m_update = new RdVersionUpdate(this);
    connect(m_update, &RdVersionUpdate::sigCheckedFinish, this, &RdVersionUpdateDialog::onCheckFinish);
}

void RdVersionUpdateDialog::setLabelFont(QLabel* label, int pixelSize, int weight)
{
    // m_font is shared and changed on each call, so each label gets the size and weight given here
    // plus whatever else m_font already holds.
    m_font.setPixelSize(pixelSize);
    m_font.setWeight(weight);
    label->setFont(m_font);
    label->setAlignment(Qt::AlignCenter);
    label->setTextFormat(Qt::PlainText);
}

void RdVersionUpdateDialog::initUi()
{
    m_titleLabel = new QLabel(tr("This is the latest version"), this);
    m_titleLabel->setStyleSheet("color:rgb(0, 192, 128);");
    setLabelFont(m_titleLabel, 20, QFont::Bold);

    m_latestLabel = new QLabel(tr("Latest version:"), this);
    setLabelFont(m_latestLabel, 14, QFont::Normal);
    m_latestLabel->hide();

    m_currentLabel = new QLabel(tr("Current version: %1").arg(RdAppVersion::instance()->version()), this);
    setLabelFont(m_currentLabel, 14, QFont::Normal);

    m_notes = new QTextEdit(this);
    m_notes->setReadOnly(true);
    // The notes reuse m_font at 12 pixels and normal weight, after the label calls left it at 14.
    m_font.setPixelSize(12);
    m_font.setWeight(QFont::Normal);
    m_notes->setFont(m_font);

    m_button = new QPushButton(tr("Close", "关闭"), this);
    connect(m_button, &QPushButton::clicked, this, &RdVersionUpdateDialog::onButtonClicked);
}

void RdVersionUpdateDialog::onCheckFinish(QString verNum, QString log, QString appPath)
{
    qDebug() << "RdVersionUpdateDialog::onCheckFinish" << "check finish";
    m_latestLabel->setText(tr("Latest version: %1").arg(verNum));
    m_latestLabel->show();
    m_titleLabel->setText(tr("New version", "有新版本了"));
    // The notes are kept so that showNotInstallable can rebuild the text from them plus a reason.
    m_log = log;
    m_notes->setPlainText(log);
    m_appPath = appPath;
    m_hasUpdate = true;
    const RdVersionUpdate::InstallCheck check = m_update->checkInstaller(appPath);
    // Any result other than Ready keeps the button as Close and adds the reason and the path below
    // the notes.
    m_installable = check == RdVersionUpdate::InstallCheck::Ready;
    if (m_installable)
        m_button->setText(tr("Update"));
    else
        showNotInstallable(reasonText(check));
    emit sigCheckFinish();
}

QString RdVersionUpdateDialog::reasonText(RdVersionUpdate::InstallCheck check)
{
    switch (check) {
    case RdVersionUpdate::InstallCheck::Ready:
        // Ready has no message; the final return covers values outside the enum.
        return QString();
    case RdVersionUpdate::InstallCheck::NotHttps:
        return tr("The update was not downloaded over a verified HTTPS connection, so it cannot be installed.");
    case RdVersionUpdate::InstallCheck::ChecksumMismatch:
        return tr("The downloaded installer does not match the checksum in the update information, so it cannot "
                  "be installed.");
    case RdVersionUpdate::InstallCheck::Missing:
        return tr("The downloaded installer is no longer there.");
    }
    return QString();
}

void RdVersionUpdateDialog::showNotInstallable(const QString& reason)
{
    m_installable = false;
    m_button->setText(tr("Close", "关闭"));
    // The resulting text is the notes, a blank line, the reason, then a line giving where the
    // installer lies.
    m_notes->setPlainText(m_log + "\n\n" + reason + "\n" + tr("The installer was downloaded to: %1").arg(m_appPath));
}

// "Update": the installer is checked again, the window closes as usual (its
// save questions may keep it open, which cancels the update), then the
// installer starts on its own and the program ends.
void RdVersionUpdateDialog::onButtonClicked()
{
    // Before any check result, or after the installer was refused, the button only closes this
    // dialog.
    if (!m_hasUpdate || !m_installable) {
        close();
        return;
    }
    // Checked again because the file may have changed or gone since onCheckFinish.
    const RdVersionUpdate::InstallCheck check = m_update->checkInstaller(m_appPath);
    if (check != RdVersionUpdate::InstallCheck::Ready) {
        showNotInstallable(reasonText(check));
        return;
    }
    QWidget* window = parentWidget();
    // The parent window's close may be refused, for instance by a save question; then nothing is
    // started on this click.
    if (window && !window->close())
        return;
    if (!RdVersionUpdate::startInstaller(m_appPath)) {
        // A failed start reopens the parent window that was just closed, so the program keeps
        // running.
        if (window)
            window->show();
        showNotInstallable(tr("The installer could not be started."));
        return;
    }
    // The application quits only after the detached installer has started.
    QCoreApplication::quit();
}

void RdVersionUpdateDialog::resizeEvent(QResizeEvent* event)
{
    const int w = width();
    const int h = height();
    m_titleLabel->setGeometry(0, 15, w, 40);
    // bottom() is y + height - 1, so adding 1 places each label directly below the one above: the
    // title covers 15 to 54, the latest-version line starts at 55 and the current-version line at
    // 85.
    m_latestLabel->setGeometry(0, m_titleLabel->geometry().bottom() + 1, w, 30);
    m_currentLabel->setGeometry(0, m_latestLabel->geometry().bottom() + 1, w, 30);
    // The notes box is 405 by 215, centred and 10 pixels below the current-version line; the
    // button is 253 by 37, centred and 20 pixels above the bottom edge.
    m_notes->setGeometry(w / 2 - 405 / 2, m_currentLabel->geometry().bottom() + 1 + 10, 405, 215);
    m_button->setGeometry(w / 2 - 253 / 2, h - 37 - 20, 253, 37);
    QDialog::resizeEvent(event);
}
