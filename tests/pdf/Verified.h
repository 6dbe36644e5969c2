/*
 * Shares one engine context, with its warnings silenced, among the PDF verifier tests, and wraps
 * one verify_call. Verified puts an optional reference record list into info.head before the call,
 * then keeps the return code and message. Its destructor drops the records and frees the recipient
 * certificate. Copying is deleted because both copies would free the same records.
 */
#ifndef PDF_TEST_VERIFIED_H
#define PDF_TEST_VERIFIED_H

// What the PDF verifier tests share: the engine and one verified file.

#include "verify_call.h"

#include <cstdlib>
#include <cstring>
#include <string>

namespace PdfTest {

const std::string kFixtures = PDF_FIXTURE_DIR;
const std::string kCorpus = std::string(NIMBRA_CORPUS_DIR) + "/pdf/";

inline void quiet(void*, const char*) {}

class Engine {
public:
    Engine() : ctx(fz_new_context(nullptr, nullptr, FZ_STORE_UNLIMITED))
    {
        fz_set_warning_callback(ctx, quiet, nullptr);
    }
    ~Engine() { fz_drop_context(ctx); }
    fz_context* const ctx;
};

inline Engine& engine()
{
    // Created on first use and shared by every Verified and every test in the process.
    static Engine e;
    return e;
}

// The outcome of one call; owns the records.
struct Verified {
    explicit Verified(const std::string& path, pdf_signature_record* reference = nullptr,
                      fz_context* ctx = engine().ctx)
    {
        info.head = reference;
        char message[512];
        rc = verify_call(ctx, path.c_str(), &info, message, sizeof message);
        error = message;
    }
    ~Verified()
    {
        // The records are dropped with the shared engine's context, even when the constructor was
        // given another one.
        pdf_drop_signature_records(engine().ctx, info.head);
        std::free(info.recipient_cert);
    }
    Verified(const Verified&) = delete;
    Verified& operator=(const Verified&) = delete;

    int count() const
    {
        int n = 0;
        for (const pdf_signature_record* r = info.head; r; r = r->next)
            n++;
        return n;
    }
    const pdf_signature_record* field(const char* name) const
    {
        for (const pdf_signature_record* r = info.head; r; r = r->next)
            if (!name || std::strcmp(r->field_name, name) == 0)
                return r;
        return nullptr;
    }

    pdf_info info {};
    int rc = 0;
    std::string error;
};

} // namespace PdfTest

#endif
