// Seeds of fuzz_pdf_file: documents encrypted for the test recipient with
// each kind of crypt filter the public-key handler offers, one of them also
// signed by it.
// Usage: pubsec_seeds RECIPIENT OUT_DIR (RECIPIENT.pem and RECIPIENT.key)
#include "PubSecWriter.h"
#include "gm_crypto.h"

#include <openssl/pem.h>
#include <openssl/rand.h>

#include <cstdio>
#include <fstream>
#include <string>

using GmCrypto::Owned;
using PubSecWriter::Bytes;

namespace {

// Reads one PEM object of type T with the given OpenSSL reader; an empty Owned when the file
// cannot be opened or the reader returns null.
template <class T, T* (*read)(FILE*, T**, pem_password_cb*, void*)>
Owned<T> readPem(const std::string& path)
{
    FILE* file = std::fopen(path.c_str(), "r");
    if (!file)
        return Owned<T>();
    Owned<T> object(read(file, nullptr, nullptr, nullptr));
    // The file is closed whether or not the read succeeded; the object, if any, is owned by the
    // returned value.
    std::fclose(file);
    return object;
}

} // namespace

int main(int argc, char** argv)
{
    // Exactly RECIPIENT and OUT_DIR are expected: exit status 2 for a wrong argument count, 1 when
    // the certificate or key cannot be read.
    if (argc != 3)
        return 2;
    gm_crypto_init();
    const Owned<X509> cert = readPem<X509, PEM_read_X509>(std::string(argv[1]) + ".pem");
    const Owned<EVP_PKEY> key = readPem<EVP_PKEY, PEM_read_PrivateKey>(std::string(argv[1]) + ".key");
    if (!cert || !key)
        return 1;
    // One random 20-byte seed is shared by all three files and by their recipient envelopes.
    Bytes seed(20);
    RAND_bytes(seed.data(), int(seed.size()));
    const struct
    {
        const char* name;
        // v, length and cfm are copied into the layout as they stand; length is 128 or 256 here.
        int v;
        int length;
        const char* cfm;
        bool sign;
    } kSeeds[] = {
        {"pubsec-rc4.pdf", 2, 128, "V2", false},
        {"pubsec-aesv2.pdf", 4, 128, "AESV2", false},
        {"pubsec-aesv3-signed.pdf", 5, 256, "AESV3", true},
    };
    for (const auto& s : kSeeds) {
        PubSecWriter::Layout layout;
        layout.v = s.v;
        layout.length = s.length;
        layout.cfm = s.cfm;
        layout.seed = seed;
        // Each file has a single recipient entry, built for the one certificate from the same seed
        // with AES-128-CBC.
        layout.recipients = {PubSecWriter::envelope({cert.get()}, seed, -4, EVP_aes_128_cbc())};
        // Only the AESV3 entry signs, with the same certificate and key the file is encrypted for.
        if (s.sign) {
            layout.signer = cert.get();
            layout.signerKey = key.get();
        }
        // The file name is joined to OUT_DIR with "/"; the temporary stream is closed at the end
        // of the statement.
        std::ofstream(std::string(argv[2]) + "/" + s.name, std::ios::binary) << PubSecWriter::write(layout);
    }
    return 0;
}
