#pragma once

#include <QString>

// Signing material for the signing tests, made from the seal library's test PKI.
namespace SigningFixtures {

// The PIN of the test signer's PFX files.
extern const QString kPin;

// A 40 x 30 mm seal made and signed by the test signer, valid 2020 to 2044
// unless other local times ("yyyy-MM-dd hh:mm:ss") are given, written into
// the folder; its path.
QString writeSeal(const QString& folder, const QString& validStart = QStringLiteral("2020-09-03 07:03:20"),
                  const QString& validEnd = QStringLiteral("2044-12-31 00:00:00"));

// A new folder holding an unpacked two-page OFD package without signatures;
// the package itself is written into workFolder.
QString writeUnpackedOfd(const QString& workFolder);

} // namespace SigningFixtures
