#pragma once

#include <QCoreApplication>
#include <QString>

class QWidget;
class RdCenterWidget;
class RdTabDocument;

// What the OFD and the PDF road share: connecting a document object to its
// tab, telling the user that a document did not open, and saving a tab's
// document.
class RdDocumentRoad
{
    Q_DECLARE_TR_FUNCTIONS(RdDocumentRoad)
public:
    struct Material
    {
        QString sealPath;
        QString certPath;
    };
    // The signing material in the application folder for a document kind
    // (1 OFD: "Seal.esl" and "SM2.pfx"; 0 PDF: "seal.png" and "pdf.pfx");
    // a file that is not there is not offered.
    static Material defaultMaterial(int docType);

    // The signals both kinds of document object send go to the tab.
    static void connectDocument(RdTabDocument* document, RdCenterWidget* tab);

    // The engine's own text went to the log; the user gets a sentence of ours.
    static void showOpenFailed(QWidget* parent, const QString& path);
    // What the user is told about a document of more pages than
    // PageInfo::kMaxPageCount, which is not opened.
    static QString tooManyPages(const QString& path);
    // Saves the tab's document; false, with the user told, when it held
    // unsaved signatures and they could not be written. When another
    // program changed the document since it was opened, the user chooses:
    // save under another name, overwrite, or cancel (false).
    static bool saveOrWarn(QWidget* parent, RdCenterWidget* tab);
    // Asks for a file and writes the tab's newest state there: a package
    // for an OFD, the file's bytes for a PDF. False when nothing was written.
    static bool saveAs(QWidget* parent, const RdCenterWidget* tab);

private:
    enum class ChangedChoice { SaveAs, Overwrite, Cancel };
    static ChangedChoice askAboutChange(QWidget* parent, const QString& path);
    // "文件保存失败：<path>：<reason>", without the reason when none was given.
    static void warnNotSaved(QWidget* parent, const QString& path, const QString& reason);
};
