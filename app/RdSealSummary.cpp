/*
 * Folds a tab's seal records into a few flags and one chosen record, then turns them into the
 * status bar's state and sentence. addPage calls add for each record and may then replace the
 * chosen record. setUnchecked and setCheckFailed only set flags, and tips reads them all. The
 * chosen record points into the caller's records and is not owned.
 */
#include "RdSealSummary.h"

#include "CT_SealData.h"
#include "RdSealVerdict.h"
#include "RdSignTipsWidget.h"

#include <QCoreApplication>
#include <QDebug>

namespace {

// The sentences belong to the tab that shows them.
QString text(const char* source)
{
    // The context must match the QT_TRANSLATE_NOOP marks in tips, or the lookup finds no
    // translation.
    return QCoreApplication::translate("RdCenterWidget", source);
}

} // namespace

void RdSealSummary::addPage(const QList<CT_SealData*>& records)
{
    CT_SealData* firstSigned = nullptr;
    for (CT_SealData* record : records) {
        add(record);
        if (!firstSigned && !record->unsignedField)
            firstSigned = record;
    }
    // Runs after the whole page. If every signature so far passed, this page's included, the
    // page's first signed record replaces what add chose, even a certifying one from this page.
    if (firstSigned && m_allValid)
        m_seal = firstSigned;
}

// A signature that could not be verified at all proves no identity, as one
// whose chain failed; only a modified one makes the document changed.
void RdSealSummary::add(CT_SealData* record)
{
    if (record->unsignedField)
        return;
    m_hasSignatures = true;
    // The first record whose identity fails while all before it passed becomes the offered one.
    // Example: A verified, then B not: the bar offers B.
    if (m_allValid && !sealIdentityVerified(*record))
        m_seal = record;
    if (!sealIdentityVerified(*record))
        m_allValid = false;
    const RdSealVerdict verdict = sealVerdict(*record);
    if (verdict == RdSealVerdict::Modified)
        m_anyModified = true;
    if (verdict == RdSealVerdict::SealInvalid) {
        if (m_allValid)
            m_seal = record;
        m_allValid = false;
        m_anySealInvalid = true;
    }
    // The first certifying record is offered whatever came before it. From then on each signed
    // record overwrites the level with its ltvEnabled, so the last one added sets it.
    if (!m_hasCertifying) {
        m_hasCertifying = record->certifyFlag != 0;
        if (m_hasCertifying)
            m_seal = record;
    }
    if (record->hasTsa)
        m_hasTimestamp = true;
    if (m_hasCertifying)
        m_certifyLevel = record->ltvEnabled;
}

RdSealSummary::Tips RdSealSummary::tips(bool loading) const
{
    Tips tips;
    tips.seal = m_seal;
    tips.level = m_hasCertifying ? m_certifyLevel : -1;
    const bool valid = m_allValid && !m_anyModified && m_unchecked == 0;
    if (loading) {
        tips.text = text(QT_TRANSLATE_NOOP("RdCenterWidget", "Signatures are being checked"));
        return tips;
    }
    if (m_checkFailed) {
        tips.state = RdSignTipsWidget::TipsWarning;
        tips.text = text(QT_TRANSLATE_NOOP("RdCenterWidget", "The signatures of this document could not be verified"));
        return tips;
    }
    if (!m_hasSignatures && m_unchecked == 0) {
        tips.state = RdSignTipsWidget::TipsUnsigned;
        tips.text = text(QT_TRANSLATE_NOOP("RdCenterWidget", "This document is unsigned and the publisher is unknown"));
        qDebug() << "RdSealSummary::tips" << tips.text;
        return tips;
    }
    tips.showsTimestamp = valid;
    tips.hasTimestamp = m_hasTimestamp;
    const bool invalid = m_anyModified || m_anySealInvalid;
    // A warning when nothing is changed or seal-invalid yet the document is not valid. Example:
    // one modified record gives TipsInvalid, or TipsCertifiedInvalid when one certifies.
    if (!valid && !invalid)
        tips.state = RdSignTipsWidget::TipsWarning;
    else if (m_hasCertifying)
        tips.state = valid ? RdSignTipsWidget::TipsCertifiedValid : RdSignTipsWidget::TipsCertifiedInvalid;
    else
        tips.state = valid ? RdSignTipsWidget::TipsAllValid : RdSignTipsWidget::TipsInvalid;
    tips.text = valid           ? text(QT_TRANSLATE_NOOP("RdCenterWidget", "Signed and all signatures are valid"))
                : m_anyModified ? text(QT_TRANSLATE_NOOP("RdCenterWidget", "At least one signature is invalid"))
                : m_anySealInvalid ? text(QT_TRANSLATE_NOOP("RdCenterWidget", "At least one seal is invalid"))
                                : text(QT_TRANSLATE_NOOP("RdCenterWidget", "The signer's identity of at least one signature could not be verified"));
    // Example: with 2 unchecked, the sentence gains ". 2 more signatures were not checked."
    if (m_unchecked > 0)
        tips.text = text(QT_TRANSLATE_NOOP("RdCenterWidget", "%1. %2 more signatures were not checked.")).arg(tips.text).arg(m_unchecked);
    return tips;
}
