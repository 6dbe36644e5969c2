#pragma once

#include <openssl/crypto.h>

#include <QByteArray>
#include <QString>

// A UTF-8 copy of a secret, wiped when it goes.
struct WipedUtf8
{
    explicit WipedUtf8(const QString& text) : bytes(text.toUtf8()) {}
    ~WipedUtf8() { OPENSSL_cleanse(bytes.data(), static_cast<size_t>(bytes.size())); }
    WipedUtf8(const WipedUtf8&) = delete;
    WipedUtf8& operator=(const WipedUtf8&) = delete;
    QByteArray bytes;
};
