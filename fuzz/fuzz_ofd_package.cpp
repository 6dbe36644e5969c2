// An OFD package from outside: unpacking, the object model, every page's
// content and annotations, and the signature lists.
#include "FuzzScratch.h"
#include "Lexifold.h"

namespace {

void readPage(const Page* page)
{
    for (const CT_PageBlock* layer : page->getLayers()) {
        for (const CT_Text* text : layer->getTextObject()) {
            for (const TextCode& code : text->getTextCodes()) {
                const ST_Array deltaX = code.getDeltaX();
                for (int i = 0; i < deltaX.length(); ++i)
                    deltaX.number(i);
            }
        }
    }
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    static FuzzScratch scratch;
    const QString package = scratch.write(QStringLiteral("input.ofd"), data, size);
    const QString folder = scratch.path(QStringLiteral("unpacked"));
    const ZipTool::Result unpacked = ZipTool::extractDir(package, folder);
    if (unpacked.ok()) {
        OFDParser parser(folder + QStringLiteral("/OFD.xml"), unpacked.entries);
        if (const std::unique_ptr<OFD> ofd = parser.takeData()) {
            for (const Document* document : ofd->getDocuments()) {
                for (const Page* page : document->getPages())
                    readPage(page);
            }
            ofd->getSignatures();
        }
    }
    scratch.clear();
    return 0;
}
