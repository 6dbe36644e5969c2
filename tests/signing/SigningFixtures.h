#pragma once

#include <QByteArray>
#include <QString>

// Signing material for the signing tests, made from the seal library's test PKI.
namespace SigningFixtures {

// The PIN of the test signer's PFX files.
extern const QString kPin;

// A 40 x 30 mm seal made and signed by the test signer, valid 2020 to 2044
// unless other local times ("yyyy-MM-dd hh:mm:ss") are given, its picture a
// small red PNG unless other bytes of a type are given, written into the
// folder; its path.
QString writeSeal(const QString& folder, const QString& validStart = QStringLiteral("2020-09-03 07:03:20"),
                  const QString& validEnd = QStringLiteral("2044-12-31 00:00:00"), const QString& pictureType = "PNG",
                  const QByteArray& picture = QByteArray());

// The same seal as made by the library alone: no users listed.
QString writeSealWithoutUsers(const QString& folder,
                              const QString& validStart = QStringLiteral("2020-09-03 07:03:20"),
                              const QString& validEnd = QStringLiteral("2044-12-31 00:00:00"),
                              const QString& pictureType = "PNG", const QByteArray& picture = QByteArray());

// A new folder holding an unpacked two-page OFD package without signatures;
// the package itself is written into workFolder.
QString writeUnpackedOfd(const QString& workFolder);

// A save of a signed document that another program may have changed after
// it was opened: whether it did, what the user chooses when asked (0 save
// under another name, 1 overwrite, 2 cancel), and the outcome: the other
// program's bytes kept in the document, the signed one saved elsewhere.
struct ChangedDocumentCase
{
    const char* name;
    bool changed;
    int choice;
    bool otherKept;
    bool savedElsewhere;
};
extern const ChangedDocumentCase kChangedDocumentCases[4];
// What the other program writes into the document.
extern const QByteArray kOtherProgramsBytes;

} // namespace SigningFixtures
