#include "RdSealVerdict.h"

#include "CT_SealData.h"

RdSealVerdict sealVerdict(const CT_SealData& record)
{
    if (record.unsignedField)
        return RdSealVerdict::Unsigned;
    if (record.docModified)
        return RdSealVerdict::Modified;
    if (record.unverifiable)
        return RdSealVerdict::Unverifiable;
    if (record.certVerifyResult != 0)
        return RdSealVerdict::IdentityUnverified;
    return RdSealVerdict::Valid;
}

bool sealIdentityVerified(const CT_SealData& record)
{
    return !record.unsignedField && !record.unverifiable && record.certVerifyResult == 0;
}

QString sealUnverifiedText(const CT_SealData& record)
{
    const QString text = QStringLiteral("无法验证此签名");
    return record.unverifiedReason.isEmpty() ? text : text + QStringLiteral("：") + record.unverifiedReason;
}
