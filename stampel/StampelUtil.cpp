/*
 * File, base64 and time helpers for Stampel. Reads are capped at kMaxInputSize, writes go through
 * Stampel::Save2File, base64 decoding is strict, and local time text converts to time_t and back.
 */
#include "StampelUtil.h"

#include "Stampel.h"

#include <QDateTime>
#include <QFile>

#include <cstdio>

namespace StampelUtil {

std::optional<QByteArray> readFile(const QString& path)
{
    QFile file(path);
    if (path.isEmpty() || !file.open(QIODevice::ReadOnly) || file.size() > kMaxInputSize)
        return std::nullopt;
    // Read by the size checked above: asking for the cap would allocate it.
    const QByteArray content = file.read(file.size());
    if (file.error() != QFileDevice::NoError)
        return std::nullopt;
    return content;
}

bool writeFile(const QString& path, const QByteArray& bytes)
{
    // Save2File signals success by returning 1.
    return Stampel::Save2File(path.toLocal8Bit().toStdString(), reinterpret_cast<const unsigned char*>(bytes.constData()),
                              static_cast<unsigned long>(bytes.size())) == 1;
}

std::optional<QByteArray> decodeBase64(const QString& text)
{
    if (text.isEmpty())
        return std::nullopt;
    // Any invalid character aborts decoding, and an empty decoded result is also treated as
    // failure.
    const auto result = QByteArray::fromBase64Encoding(text.toLatin1(), QByteArray::AbortOnBase64DecodingErrors);
    if (!result || result.decoded.isEmpty())
        return std::nullopt;
    return result.decoded;
}

std::optional<time_t> localTimeOf(const QByteArray& text)
{
    struct tm local = {};
    char separator = 0;
    int consumed = 0;
    // Copied into a QByteArray so sscanf gets a NUL-terminated buffer.
    const QByteArray terminated(text.constData(), text.size());
    // %n must equal the text length, so trailing text is rejected; the date and time must be split
    // by ':' or a space, and a seconds value of 60 is allowed.
    if (std::sscanf(terminated.constData(), "%4d-%2d-%2d%c%2d:%2d:%2d%n", &local.tm_year, &local.tm_mon,
                    &local.tm_mday, &separator, &local.tm_hour, &local.tm_min, &local.tm_sec, &consumed) != 7
        || consumed != text.size() || (separator != ':' && separator != ' ') || local.tm_mon < 1
        || local.tm_mon > 12 || local.tm_mday < 1 || local.tm_mday > 31 || local.tm_hour > 23 || local.tm_min > 59
        || local.tm_sec > 60 || local.tm_hour < 0 || local.tm_min < 0 || local.tm_sec < 0)
        return std::nullopt;
    // struct tm counts years from 1900 and months from zero, so "2" for February becomes 1.
    local.tm_year -= 1900;
    local.tm_mon -= 1;
    // -1 lets mktime decide whether daylight saving applies at that local time.
    local.tm_isdst = -1;
    const time_t result = mktime(&local);
    if (result == static_cast<time_t>(-1))
        return std::nullopt;
    return result;
}

QString timeText(const std::optional<time_t>& time)
{
    // An absent time gives an empty string rather than a formatted date.
    if (!time)
        return QString();
    return QDateTime::fromSecsSinceEpoch(*time).toString(QStringLiteral("yyyy-MM-dd hh:mm:ss"));
}

} // namespace StampelUtil
