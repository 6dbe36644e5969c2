#pragma once

#include "CT_SealData.h"
#include "SealReader.h"

#include <QSize>

// Copies what was read from a seal into a seal record.
class SealRecord
{
public:
    // Name, vendor, picture size in millimetres, the three seal times and,
    // when the seal carries one, the seal maker's certificate.
    static void fill(const SealFields& seal, CT_SealData* record);
    // Writes the seal picture, scaled to size, to a new temporary file that
    // becomes the record's picture path.
    static void placePicture(const SealFields& seal, QSize size, CT_SealData* record);
};
