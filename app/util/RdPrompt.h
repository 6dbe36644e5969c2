#pragma once

#include <QMessageBox>
#include <QString>
#include <QStringList>

class QPrinter;
class QWidget;

// Every message box, question, PIN prompt and file chooser of the program goes
// through this interface, so tests replace it and never block on a modal dialog.
class RdPrompt
{
public:
    virtual ~RdPrompt() = default;

    // The prompt in use: the dialog prompt unless a test installed its own.
    static RdPrompt* instance();
    // Installs a replacement (not owned); null restores the dialog prompt.
    static void setInstance(RdPrompt* prompt);

    virtual void information(QWidget* parent, const QString& title, const QString& text) = 0;
    virtual void warning(QWidget* parent, const QString& title, const QString& text) = 0;
    virtual QMessageBox::StandardButton question(QWidget* parent, const QString& title, const QString& text,
                                                 QMessageBox::StandardButtons buttons,
                                                 QMessageBox::StandardButton defaultButton) = 0;
    // Offers the choices as buttons, the first as default; returns the index
    // of the one taken. Closing the box takes the last.
    virtual int choose(QWidget* parent, const QString& title, const QString& text, const QStringList& choices) = 0;
    // Asks for a secret, showing pin at first; returns false when the user cancelled.
    virtual bool getPin(QWidget* parent, const QString& title, const QString& label, QString& pin) = 0;
    // Empty when the user cancelled.
    virtual QString getOpenFileName(QWidget* parent, const QString& caption, const QString& filter) = 0;
    virtual QString getSaveFileName(QWidget* parent, const QString& caption, const QString& filter,
                                    const QString& defaultSuffix) = 0;
    // Lets the user set up the printer; false when the user cancelled.
    virtual bool choosePrinter(QWidget* parent, QPrinter& printer) = 0;
};
