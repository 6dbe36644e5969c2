// A seal picture from outside, as a seal file carries it: decoded through
// the bounded decoder, or, when it is an OFD package, unpacked and its first
// page drawn; then cut into the slice a stamp annotation shows.
#include "BoundedImage.h"
#include "FuzzGuiApplication.h"
#include "FuzzScratch.h"
#include "RdSealCollector.h"
#include "RdSealPicture.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    fuzzGuiApplication();
    static FuzzScratch scratch;
    TCommon::BoundedImage::fromData(QByteArray::fromRawData(reinterpret_cast<const char*>(data), int(size)),
                                    QSize(160, 104));
    const QString picture = scratch.write(QStringLiteral("seal.png"), data, size);
    RdSealCollector::sealSlice(RdSealPicture::read(picture, 3), QRectF(20, 30, 40, 40), QRectF(8, 0, 8, 40));
    scratch.clear();
    return 0;
}
