#pragma once

#include <QByteArray>
#include <QString>

#include <ctime>
#include <optional>

// Small helpers shared by the operations of Stampel.
namespace StampelUtil {

// Input files (seals, signatures, signing material, documents to digest)
// larger than this are refused.
constexpr qint64 kMaxInputSize = 64 * 1024 * 1024;

// The whole file, or nothing when it cannot be read or is too large.
std::optional<QByteArray> readFile(const QString& path);

// Writes the bytes to the file (Stampel::Save2File); false unless all were written.
bool writeFile(const QString& path, const QByteArray& bytes);

// Strict Base64 (no line breaks); nothing for empty or invalid text.
std::optional<QByteArray> decodeBase64(const QString& text);

// "yyyy-MM-dd hh:mm:ss" or "yyyy-MM-dd:hh:mm:ss" as local time (daylight
// saving as it applies on that date); nothing unless all six fields are there.
std::optional<time_t> localTimeOf(const QByteArray& text);

// A "yyyy-MM-dd hh:mm:ss" local time text; empty when there is no time.
QString timeText(const std::optional<time_t>& time);

} // namespace StampelUtil
