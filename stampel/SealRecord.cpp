/*
 * Copies decoded seal fields into a CT_SealData record. fill sets the text, size and certificate
 * members. placePicture gives the record a fresh temporary picture file.
 */
#include "SealRecord.h"

#include "SealPicture.h"
#include "Stampel.h"
#include "StampelUtil.h"

void SealRecord::fill(const SealFields& seal, CT_SealData* record)
{
    record->sealName = seal.name;
    record->vidOfCompany = seal.vid;
    record->sealPicWidth = static_cast<int>(seal.width);
    record->sealPicHeigth = static_cast<int>(seal.height);
    record->sealCreateTime = StampelUtil::timeText(seal.createDate);
    record->sealvaildStart = StampelUtil::timeText(seal.validStart);
    record->sealvaildEnd = StampelUtil::timeText(seal.validEnd);
    // An empty maker certificate leaves any earlier sealCert in place.
    if (!seal.makerCert.isEmpty())
        record->sealCert = seal.makerCert.toBase64();
}

void SealRecord::placePicture(const SealFields& seal, QSize size, CT_SealData* record)
{
    record->picPath = Stampel::CreateTempPath();
    // A failed write is only logged by SealPicture::write; picPath keeps the new path.
    SealPicture::write(record->picPath, seal.picture, size);
}
