#pragma once

#include <openssl/crypto.h>

#include <QByteArray>
#include <QString>

#include <cstddef>
#include <utility>

namespace TCommon {

// The bytes of a secret (a PIN or passphrase as UTF-8, a key file), wiped
// when the holder goes. It is not copied, so no copy outlives the wipe.
class WipedBytes
{
public:
    explicit WipedBytes(QByteArray bytes) : m_bytes(std::move(bytes)) {}
    // The UTF-8 bytes of a text.
    explicit WipedBytes(const QString& text) : m_bytes(text.toUtf8()) {}
    ~WipedBytes() { OPENSSL_cleanse(m_bytes.data(), static_cast<std::size_t>(m_bytes.size())); }
    WipedBytes(const WipedBytes&) = delete;
    WipedBytes& operator=(const WipedBytes&) = delete;

    const QByteArray& bytes() const { return m_bytes; }
    // NUL-terminated.
    const char* data() const { return m_bytes.constData(); }

private:
    QByteArray m_bytes;
};

// Empties a text that holds a secret. Its characters are overwritten when
// this holder is their last; a holder that shares them only lets go, so
// that the last one, wiping in turn, overwrites them in place.
inline void wipe(QString& text)
{
    if (text.isDetached())
        OPENSSL_cleanse(text.data(), static_cast<std::size_t>(text.size()) * sizeof(QChar));
    text = QString();
}

} // namespace TCommon
