/*
 * A prompt double for tests: constructing it makes it the RdPrompt instance and destroying it
 * clears that instance, so it must outlive every prompt the test triggers. Each override appends
 * what it was asked to a public list and returns a public preset, so a test sets the presets, runs
 * the action, then reads the lists.
 */
#pragma once

#include "RdPrompt.h"

#include <QPrinter>
#include <QStringList>

// Records every prompt and answers from preset values, so no test blocks.
class FakePrompt : public RdPrompt
{
public:
    FakePrompt() { RdPrompt::setInstance(this); }
    ~FakePrompt() override { RdPrompt::setInstance(nullptr); }

    void information(QWidget*, const QString& title, const QString& text) override { shown << title + "|" + text; }
    void warning(QWidget*, const QString& title, const QString& text) override { shown << title + "|" + text; }
    QMessageBox::StandardButton question(QWidget*, const QString& title, const QString& text,
                                         QMessageBox::StandardButtons, QMessageBox::StandardButton) override
    {
        questions << title + "|" + text;
        return answer;
    }
    int choose(QWidget*, const QString& title, const QString& text, const QStringList& choices) override
    {
        questions << title + "|" + text;
        offeredChoices = choices;
        return choice;
    }
    bool getPin(QWidget*, const QString&, const QString& label, QString& pin) override
    {
        pinLabels << label;
        // Queued answers are used up first, then presetPin serves every later prompt; an empty PIN
        // reports the prompt as cancelled.
        pin = pinAnswers.isEmpty() ? presetPin : pinAnswers.takeFirst();
        return !pin.isEmpty();
    }
    QString getOpenFileName(QWidget*, const QString& caption, const QString& filter) override
    {
        openCaptions << caption;
        openFilters << filter;
        return openAnswer;
    }
    QString getSaveFileName(QWidget*, const QString& caption, const QString&, const QString&) override
    {
        saveCaptions << caption;
        return saveAnswer;
    }

    bool choosePrinter(QWidget*, QPrinter& printer) override
    {
        // An empty print file stands for a cancelled dialog, and the printer is left untouched.
        if (printFile.isEmpty())
            return false;
        // Printing goes to a PDF file the test can inspect rather than to a device.
        printer.setOutputFormat(QPrinter::PdfFormat);
        printer.setOutputFileName(printFile);
        printer.setPrintRange(printRange);
        printer.setFromTo(printFrom, printTo);
        return true;
    }

    QStringList shown;
    QStringList pinLabels;
    QString printFile;
    // The pages chosen in the print dialog; from and to count from 1.
    QPrinter::PrintRange printRange = QPrinter::AllPages;
    int printFrom = 0;
    int printTo = 0;
    QStringList questions;
    QStringList openCaptions;
    QStringList openFilters;
    QStringList saveCaptions;
    // The defaults act like a user who accepts each question and takes the first offered choice.
    QMessageBox::StandardButton answer = QMessageBox::Yes;
    QStringList offeredChoices;
    int choice = 0;
    QString presetPin;
    // Answers to the PIN prompts in turn, before presetPin.
    QStringList pinAnswers;
    QString openAnswer;
    QString saveAnswer;
};
