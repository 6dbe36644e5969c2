/*
 * Accessors for CT_SealData, a flat record whose members stay public and are also written directly
 * by the program. Most getters return a copy of the member and most setters assign it. The
 * exceptions are these: an empty seal name reads back as "kongkong", positions are stored as
 * doubles and read back as truncated ints, setSignedInfo ignores a null pointer, and setReason
 * derives the log sentence from the reason code. The constructor fills only the seal library's
 * fields. signedInfo stays null, and the verification flags keep their in-class defaults.
 */
#include "CT_SealData.h"

#include "seal-reason.h"

#include <cmath>
#include <limits>

namespace {

// Truncates toward zero; out-of-range positions saturate, NaN reads as 0.
int truncated(double value)
{
    // NaN is handled first because std::fmin and std::fmax would pass it through, and the cast
    // would then be undefined. Clamping to the int range before the cast matters for the same
    // reason. For example, 12.9 gives 12, -12.9 gives -12, and 3e10 gives INT_MAX.
    if (std::isnan(value))
        return 0;
    const double limited = std::fmax(std::fmin(value, std::numeric_limits<int>::max()),
                                     std::numeric_limits<int>::min());
    return static_cast<int>(limited);
}

} // namespace

// Each member takes the parameter of the same name. The initializer list follows the members'
// declaration order, so sealCert is set before signCert even though the parameters list signCert
// first.
CT_SealData::CT_SealData(const QString& sealName, int sealPicWidth, int sealPicHeigth,
                         const QString& picPath, const QString& sealCreateTime,
                         const QString& sealvaildStart, const QString& sealvaildEnd,
                         const QByteArray& signCert, const QByteArray& sealCert,
                         const QString& vidOfCompany, double x, double y, const QString& signTime,
                         const QString& signAlgorithm, const QByteArray& tsaCert)
    : sealName(sealName)
    , sealPicWidth(sealPicWidth)
    , sealPicHeigth(sealPicHeigth)
    , picPath(picPath)
    , sealCreateTime(sealCreateTime)
    , sealvaildStart(sealvaildStart)
    , sealvaildEnd(sealvaildEnd)
    , sealCert(sealCert)
    , signCert(signCert)
    , vidOfCompany(vidOfCompany)
    , sealX(x)
    , sealY(y)
    , signTime(signTime)
    , signAlgorithm(signAlgorithm)
    , tsaCert(tsaCert)
{
}

QString CT_SealData::getSealName() const
{
    // Only the returned value is replaced. The member itself stays empty, so code that reads
    // sealName directly still sees it empty.
    return sealName.isEmpty() ? QStringLiteral("kongkong") : sealName;
}

void CT_SealData::setSealName(const QString& name)
{
    sealName = name;
}

int CT_SealData::getSealPicWidth() const
{
    return sealPicWidth;
}

void CT_SealData::setSealPicWidth(int width)
{
    sealPicWidth = width;
}

int CT_SealData::getSealPicHeigth() const
{
    return sealPicHeigth;
}

void CT_SealData::setSealPicHeigth(int height)
{
    sealPicHeigth = height;
}

QString CT_SealData::getPicPath() const
{
    return picPath;
}

void CT_SealData::setPicPath(const QString& path)
{
    picPath = path;
}

QString CT_SealData::getSealCreateTime() const
{
    return sealCreateTime;
}

void CT_SealData::setSealCreateTime(const QString& time)
{
    sealCreateTime = time;
}

QString CT_SealData::getSealvaildStart() const
{
    return sealvaildStart;
}

void CT_SealData::setSealvaildStart(const QString& time)
{
    sealvaildStart = time;
}

QString CT_SealData::getSealvaildEnd() const
{
    return sealvaildEnd;
}

void CT_SealData::setSealvaildEnd(const QString& time)
{
    sealvaildEnd = time;
}

QByteArray CT_SealData::getSealCert() const
{
    return sealCert;
}

void CT_SealData::setSealCert(const QByteArray& cert)
{
    sealCert = cert;
}

QByteArray CT_SealData::getSignCert() const
{
    return signCert;
}

void CT_SealData::setSignCert(const QByteArray& cert)
{
    signCert = cert;
}

QString CT_SealData::getVidOfCompany() const
{
    return vidOfCompany;
}

void CT_SealData::setVidOfCompany(const QString& vid)
{
    vidOfCompany = vid;
}

CT_SignedInfo* CT_SealData::getSignedInfo() const
{
    return signedInfo;
}

void CT_SealData::setSignedInfo(CT_SignedInfo* info)
{
    // Because null is ignored, this setter cannot clear the reference; only a direct write to
    // signedInfo can.
    if (info)
        signedInfo = info;
}

int CT_SealData::getSealX() const
{
    return truncated(sealX);
}

void CT_SealData::setSealX(double x)
{
    sealX = x;
}

int CT_SealData::getSealY() const
{
    return truncated(sealY);
}

void CT_SealData::setSealY(double y)
{
    sealY = y;
}

QString CT_SealData::getSignTime() const
{
    return signTime;
}

void CT_SealData::setSignTime(const QString& time)
{
    signTime = time;
}

QString CT_SealData::getSignAlgorithm() const
{
    return signAlgorithm;
}

void CT_SealData::setSignAlgorithm(const QString& algorithm)
{
    signAlgorithm = algorithm;
}

QByteArray CT_SealData::getTsaCert() const
{
    return tsaCert;
}

void CT_SealData::setTsaCert(const QByteArray& cert)
{
    tsaCert = cert;
}

void CT_SealData::setReason(int code, const QString& value)
{
    reasonCode = code;
    reasonValue = value;
    // The sentence comes from seal_reason_text for the code. When value is non-empty, QString::arg
    // puts it in place of the sentence's lowest-numbered %n marker. An empty value leaves any
    // marker in the text as it is.
    unverifiedReason = QString::fromUtf8(seal_reason_text(code));
    if (!value.isEmpty())
        unverifiedReason = unverifiedReason.arg(value);
}
