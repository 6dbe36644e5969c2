#pragma once

#include <QString>

class PackageEntries;

// A location inside an unpacked package: the text written in the document
// and the file it resolves to. A location that leaves the package resolves
// to nothing (empty path).
class ST_Loc
{
public:
    ST_Loc() = default;

    // Resolves loc, as written in the file baseFile, inside the unpacked
    // package root. "/x" starts at the root, anything else at baseFile's
    // folder; a relative location that names no file there but names one
    // from the root is taken from the root, as some producers write them.
    // With parts (the package's entries), a part absent under its exact
    // name is the one entry that matches it ignoring ASCII letter case.
    static ST_Loc resolve(const QString& root, const QString& baseFile, const QString& loc,
                          const PackageEntries* parts = nullptr);
    // The same, for a location written relative to baseFolder.
    static ST_Loc resolveIn(const QString& root, const QString& baseFolder, const QString& loc,
                            const PackageEntries* parts = nullptr);

    // The location as written.
    QString getLoc() const;
    // The file on disk; empty when the location is absent or escapes the package.
    QString getPath() const;
    bool isNull() const;

private:
    QString m_loc;
    QString m_path;
};
