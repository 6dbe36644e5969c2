/*
 * Implements each prompt with a modal Qt dialog run by exec(), blocking until the user answers.
 * Message boxes go through runBox, which turns off rich text so document or certificate text is
 * shown literally.
 */
#include "RdDialogPrompt.h"

#include <QFileDialog>
#include <QInputDialog>
#include <QLineEdit>
#include <QPrintDialog>
#include <QPushButton>

namespace {

QMessageBox::StandardButton runBox(QMessageBox::Icon icon, QWidget* parent, const QString& title,
                                   const QString& text, QMessageBox::StandardButtons buttons,
                                   QMessageBox::StandardButton defaultButton)
{
    QMessageBox box(icon, title, text, buttons, parent);
    box.setTextFormat(Qt::PlainText);
    box.setDefaultButton(defaultButton);
    // exec() returns the standard button pressed, which is cast back to its enum.
    return static_cast<QMessageBox::StandardButton>(box.exec());
}

} // namespace

void RdDialogPrompt::information(QWidget* parent, const QString& title, const QString& text)
{
    runBox(QMessageBox::Information, parent, title, text, QMessageBox::Ok, QMessageBox::Ok);
}

void RdDialogPrompt::warning(QWidget* parent, const QString& title, const QString& text)
{
    runBox(QMessageBox::Warning, parent, title, text, QMessageBox::Ok, QMessageBox::Ok);
}

QMessageBox::StandardButton RdDialogPrompt::question(QWidget* parent, const QString& title, const QString& text,
                                                     QMessageBox::StandardButtons buttons,
                                                     QMessageBox::StandardButton defaultButton)
{
    return runBox(QMessageBox::Question, parent, title, text, buttons, defaultButton);
}

int RdDialogPrompt::choose(QWidget* parent, const QString& title, const QString& text, const QStringList& choices)
{
    // Starts with no standard buttons; each choice gets its own ActionRole button, kept in order
    // so its index can be found after exec().
    QMessageBox box(QMessageBox::Question, title, text, QMessageBox::NoButton, parent);
    box.setTextFormat(Qt::PlainText);
    QList<QAbstractButton*> buttons;
    for (const QString& choice : choices)
        buttons << box.addButton(choice, QMessageBox::ActionRole);
    // With no choices, value(0) is null and no default is set.
    box.setDefaultButton(qobject_cast<QPushButton*>(buttons.value(0)));
    box.setEscapeButton(buttons.value(buttons.size() - 1));
    box.exec();
    const int taken = buttons.indexOf(box.clickedButton());
    // A press outside the added buttons gives indexOf -1, mapped to the last choice. With {"Open",
    // "Skip", "Cancel"}, closing the box returns 2. With no choices it returns -1.
    return taken < 0 ? choices.size() - 1 : taken;
}

bool RdDialogPrompt::getPin(QWidget* parent, const QString& title, const QString& label, QString& pin)
{
    bool accepted = false;
    // pin is overwritten either way; on cancel QInputDialog returns an empty string.
    pin = QInputDialog::getText(parent, title, label, QLineEdit::Password, pin, &accepted);
    return accepted;
}

QString RdDialogPrompt::getOpenFileName(QWidget* parent, const QString& caption, const QString& filter)
{
    return QFileDialog::getOpenFileName(parent, caption, QString(), filter);
}

QString RdDialogPrompt::getSaveFileName(QWidget* parent, const QString& caption, const QString& filter,
                                        const QString& defaultSuffix)
{
    QFileDialog dialog(parent, caption, QString(), filter);
    dialog.setAcceptMode(QFileDialog::AcceptSave);
    dialog.setFileMode(QFileDialog::AnyFile);
    dialog.setViewMode(QFileDialog::Detail);
    dialog.setDefaultSuffix(defaultSuffix);
    // A rejected dialog or an empty selection both give an empty string.
    if (dialog.exec() != QDialog::Accepted || dialog.selectedFiles().isEmpty())
        return QString();
    return dialog.selectedFiles().first();
}

bool RdDialogPrompt::choosePrinter(QWidget* parent, QPrinter& printer)
{
    QPrintDialog dialog(&printer, parent);
    dialog.setOptions(QAbstractPrintDialog::PrintDialogOptions(0x5F));
    // The dialog writes the user's settings straight into printer; only the accept result is
    // returned.
    return dialog.exec() == QDialog::Accepted;
}
