#pragma once

// Tests that read the outside corpus (../shared/corpus) call one of these
// first. Without the corpus they skip with a clear message, so a clone of the
// project alone passes; when CI has the corpus it sets NIMBRA_CORPUS_REQUIRED,
// and a corpus test that would skip fails instead.

#include <cstdlib>
#include <cstring>

#include <sys/stat.h>

namespace CorpusGuard {

inline bool present()
{
    struct stat st;
    return stat(NIMBRA_CORPUS_DIR, &st) == 0 && S_ISDIR(st.st_mode);
}

inline bool required()
{
    const char* value = std::getenv("NIMBRA_CORPUS_REQUIRED");
    return value && *value && std::strcmp(value, "0") != 0;
}

constexpr const char* kAbsent = "the outside corpus " NIMBRA_CORPUS_DIR " is absent: corpus test skipped";
constexpr const char* kRequired = "the outside corpus " NIMBRA_CORPUS_DIR " is required (NIMBRA_CORPUS_REQUIRED) but absent";

} // namespace CorpusGuard

#define NIMBRA_GTEST_NEEDS_CORPUS()                                                                                   \
    do {                                                                                                               \
        if (!CorpusGuard::present()) {                                                                                 \
            if (CorpusGuard::required())                                                                               \
                FAIL() << CorpusGuard::kRequired;                                                                      \
            GTEST_SKIP() << CorpusGuard::kAbsent;                                                                      \
        }                                                                                                              \
    } while (0)

#define NIMBRA_QTEST_NEEDS_CORPUS()                                                                                   \
    do {                                                                                                               \
        if (!CorpusGuard::present()) {                                                                                 \
            if (CorpusGuard::required())                                                                               \
                QFAIL(CorpusGuard::kRequired);                                                                         \
            QSKIP(CorpusGuard::kAbsent);                                                                               \
        }                                                                                                              \
    } while (0)
