// Seal files and seal signature files from outside through the seal
// library's own module: reading them into seal records, pictures included.
#include "FuzzScratch.h"
#include "Stampel.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    static FuzzScratch scratch;
    const QString file = scratch.write(QStringLiteral("input.dat"), data, size);
    Stampel stampel;
    CT_SealData signature;
    stampel.GetSignDataWFilePath(file, &signature);
    CT_SealData seal;
    stampel.GetSealFilePath(file, &seal);
    for (const QString& picture : {signature.getPicPath(), seal.getPicPath()}) {
        if (!picture.isEmpty())
            QFile::remove(picture);
    }
    scratch.clear();
    return 0;
}
