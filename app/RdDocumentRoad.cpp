/*
 * Shared steps for opening and saving a document tab. It finds the default signing files beside
 * the executable, wires a document object's signals to its tab, and phrases the warnings shown
 * through RdPrompt. A save goes through saveOrWarn. If another program changed the file,
 * askAboutChange lets the user pick save-as, overwrite or cancel. Writing to a new name goes
 * through RdDocumentFile::write, and any failure ends in warnNotSaved.
 */
#include "RdDocumentRoad.h"

#include "CT_SealData.h"
#include "DocDataDelegate.h"
#include "PageInfo.h"
#include "RdCenterWidget.h"
#include "RdDocumentFile.h"
#include "RdPkiDelegate.h"
#include "RdPrompt.h"
#include "RdTabDocument.h"

#include <QDebug>
#include <QDir>
#include <QFileInfo>

RdDocumentRoad::Material RdDocumentRoad::defaultMaterial(int docType)
{
    const QString folder = QCoreApplication::applicationDirPath();
    // Gives the full path only when a regular file is there, and an empty string otherwise.
    const auto existing = [&folder](const char* name) {
        const QString path = folder + "/" + name;
        return QFileInfo(path).isFile() ? path : QString();
    };
    if (docType == 1)
        return {existing("Seal.esl"), existing("SM2.pfx")};
    if (docType == 0)
        return {existing("seal.png"), existing("pdf.pfx")};
    // Any other document type gets both paths empty.
    return {};
}

void RdDocumentRoad::connectDocument(RdTabDocument* document, RdCenterWidget* tab)
{
    QObject::connect(document, &RdTabDocument::sigPagesCounted, tab, &RdCenterWidget::onPagesCounted);
    QObject::connect(document, &RdTabDocument::sigRecordsReady, tab, &RdCenterWidget::takePageSeals);
    QObject::connect(document, &RdTabDocument::sigUncheckedSignatures, tab, &RdCenterWidget::setUncheckedSignatures);
    QObject::connect(document, &RdTabDocument::sigCheckFailed, tab, &RdCenterWidget::setCheckFailed);
    // With tab as the context object, the connection is dropped when the tab is destroyed.
    QObject::connect(document, &RdTabDocument::sigLoadingDone, tab, [tab] { tab->setLoading(false); });
    // Signal to signal: the document's failure is re-emitted as the tab's own signal.
    QObject::connect(document, &RdTabDocument::sigOpenFailed, tab, &RdCenterWidget::sigOpenFailed);
    QObject::connect(document, &RdTabDocument::sigSignatureAdded, tab, &RdCenterWidget::addSignedRecord);
}

void RdDocumentRoad::showOpenFailed(QWidget* parent, const QString& path)
{
    RdPrompt::instance()->warning(
        parent, QStringLiteral("提示"),
        tr("The document %1 could not be opened. It may be missing, damaged or not an OFD or PDF document.").arg(path));
}

QString RdDocumentRoad::tooManyPages(const QString& path)
{
    return tr("The document %1 has more than %2 pages and is not opened.").arg(path).arg(PageInfo::kMaxPageCount);
}

bool RdDocumentRoad::saveOrWarn(QWidget* parent, RdCenterWidget* tab)
{
    const bool unsaved = tab->isModified();
    // The user is asked only when there is something unsaved and the file on disk changed
    // underneath it.
    if (unsaved && tab->documentChanged()) {
        switch (askAboutChange(parent, tab->documentPath())) {
        case ChangedChoice::SaveAs:
            // Save-as replaces the normal save, so the original file is left alone.
            return saveAs(parent, tab);
        case ChangedChoice::Overwrite:
            // Overwrite accepts the disk state as the new baseline and then falls through to the
            // normal save.
            tab->adoptDocumentState();
            break;
        case ChangedChoice::Cancel:
            return false;
        }
    }
    // saveDocument runs first and so always runs. A failure counts only when there were unsaved
    // changes, because then signatures would be lost.
    if (tab->saveDocument() || !unsaved)
        return true;
    warnNotSaved(parent, tab->documentPath(), tab->saveError());
    return false;
}

RdDocumentRoad::ChangedChoice RdDocumentRoad::askAboutChange(QWidget* parent, const QString& path)
{
    const int taken = RdPrompt::instance()->choose(
        parent, QStringLiteral("提示"),
        tr("%1 was changed by another program after it was opened here. Save the signed document under another "
           "name, overwrite the other changes, or cancel?")
            .arg(path),
        {tr("Save as..."), tr("Overwrite"), tr("Cancel")});
    switch (taken) {
    case 0:
        return ChangedChoice::SaveAs;
    case 1:
        return ChangedChoice::Overwrite;
    default:
        // Any index other than 0 or 1, such as a closed dialog, means cancel.
        return ChangedChoice::Cancel;
    }
}

bool RdDocumentRoad::saveAs(QWidget* parent, const RdCenterWidget* tab)
{
    const bool ofd = tab->docType() == 1;
    const QString target = ofd ? RdPrompt::instance()->getSaveFileName(
                                     parent, tr("Save the passage content as a ofd file"), tr("OFD files(*.ofd)"), "ofd")
                               : RdPrompt::instance()->getSaveFileName(parent, tr("Save as"), tr("PDF files(*.pdf)"), "pdf");
    // An empty name means the user cancelled the file dialog; nothing is written and no warning is
    // shown.
    if (target.isEmpty())
        return false;
    // Prefers the delegate's current file, which holds the newest state, and falls back to the
    // tab's temporary copy.
    const QString current = tab->docDelegate() ? tab->docDelegate()->currentPath() : tab->tempPath();
    QString reason;
    const bool written = RdDocumentFile::write(tab->docType(), current, target, &reason);
    if (!written) {
        qWarning() << "RdDocumentRoad::saveAs" << "cannot write" << target << reason;
        warnNotSaved(parent, target, reason);
    }
    return written;
}

void RdDocumentRoad::warnNotSaved(QWidget* parent, const QString& path, const QString& reason)
{
    // Paths are shown with the platform's separators, for example backslashes on Windows.
    const QString text = reason.isEmpty() ? tr("The file could not be saved: %1").arg(QDir::toNativeSeparators(path))
                                          : tr("The file could not be saved: %1: %2")
                                                .arg(QDir::toNativeSeparators(path), reason);
    RdPrompt::instance()->warning(parent, QStringLiteral("提示"), text);
}
