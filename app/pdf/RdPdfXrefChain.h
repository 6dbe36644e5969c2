#pragma once

#include <QString>

// The cross-reference chain of a PDF file, walked before the engine reads
// the file: from startxref through every /Prev and /XRefStm, each section
// once and at most kMaxSections of them. A cross-reference stream whose /W
// gives a field wider than kMaxFieldBytes is refused: the engine would read
// its entries for minutes. A chain that cannot be followed is left to the
// engine, which rebuilds it from the objects.
class RdPdfXrefChain
{
public:
    static constexpr int kMaxFieldBytes = 8;
    static constexpr int kMaxSections = 100000;
    // Bytes searched for trailers over the whole walk.
    static constexpr qint64 kMaxSearched = 256LL * 1024 * 1024;

    // Empty when nothing in the chain is refused; otherwise why, for the log.
    static QString refusal(const QString& path);
};
