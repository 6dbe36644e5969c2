#pragma once

#include "RdPrompt.h"

// The prompt of the running program: real modal dialogs. Texts are shown as
// plain text, since they may come from documents or certificates.
class RdDialogPrompt : public RdPrompt
{
public:
    void information(QWidget* parent, const QString& title, const QString& text) override;
    void warning(QWidget* parent, const QString& title, const QString& text) override;
    QMessageBox::StandardButton question(QWidget* parent, const QString& title, const QString& text,
                                         QMessageBox::StandardButtons buttons,
                                         QMessageBox::StandardButton defaultButton) override;
    int choose(QWidget* parent, const QString& title, const QString& text, const QStringList& choices) override;
    bool getPin(QWidget* parent, const QString& title, const QString& label, QString& pin) override;
    QString getOpenFileName(QWidget* parent, const QString& caption, const QString& filter) override;
    QString getSaveFileName(QWidget* parent, const QString& caption, const QString& filter,
                            const QString& defaultSuffix) override;
    bool choosePrinter(QWidget* parent, QPrinter& printer) override;
};
