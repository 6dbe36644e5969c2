#pragma once

#include <QString>

// Signing material for the signing tests, made from the seal library's test PKI.
namespace SigningFixtures {

// The PIN of the test signer's PFX files.
extern const QString kPin;

// A 40 x 30 mm seal made and signed by the test signer, valid 2020 to 2044,
// written into the folder; its path.
QString writeSeal(const QString& folder);

// A new folder holding an unpacked two-page OFD package without signatures;
// the package itself is written into workFolder.
QString writeUnpackedOfd(const QString& workFolder);

} // namespace SigningFixtures
