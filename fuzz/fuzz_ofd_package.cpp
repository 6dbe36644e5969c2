// An OFD package from outside: unpacking, the object model, the conversion
// of every page into drawing records (annotations included), the seal
// collector's records of every page and the files each signature leaves
// unprotected.
#include "FuzzGuiApplication.h"
#include "FuzzScratch.h"
#include "Lexifold.h"
#include "RdPageConverter.h"
#include "RdParseOfd.h"
#include "RdPkiDelegate.h"
#include "RdSealCollector.h"

#include "CT_SealData.h"


namespace {

// Each page's records are deleted as soon as they are made; only the conversion's run over the
// parsed input is exercised, so nothing is kept between pages.
void convertPages(const Document* document)
{
    const RdPageConverter converter(document);
    for (const Page* page : document->getPages()) {
        converter.pageSize(page);
        // qDeleteAll deletes every pointer in the returned container, so records do not pile up
        // from one input to the next.
        qDeleteAll(converter.convertPage(page));
    }
}

void collectSeals(const Document* document)
{
    const Signatures* signatures = document->getSignatures();
    if (!signatures)
        return;
    // The list of drawn files is worked out once per document and shared by every signature entry
    // below.
    const QStringList drawn = RdParseOfd::DrawnFiles(document);
    for (const Signatures::Entry& entry : signatures->getEntries()) {
        // value(0) gives a null pointer for an entry with no signatures, so such an entry is
        // skipped.
        if (const Signature* signature = entry.signatures.value(0))
            RdParseOfd::UnprotectedFiles(signature->getSignedInfo(), document, drawn);
    }
    RdSealCollector collector(document, signatures);
    // All seals are checked once, before the records of any page are taken.
    collector.checkAll();
    for (int page = 0; page < document->getPages().size(); ++page) {
        RdPkiDelegate delegate;
        // Records are taken page by page by index, each page with a fresh delegate.
        collector.takeRecords(page, &delegate);
    }
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    fuzzGuiApplication();
    // One scratch folder serves every input of the process; the package and its unpacked files
    // both live in it.
    static FuzzScratch scratch;
    const QString package = scratch.write(QStringLiteral("input.ofd"), data, size);
    const QString folder = scratch.path(QStringLiteral("unpacked"));
    const ZipTool::Result unpacked = ZipTool::extractDir(package, folder);
    if (unpacked.ok()) {
        OFDParser parser(folder + QStringLiteral("/OFD.xml"), unpacked.entries);
        // The parser hands over ownership; a null result means the package did not parse, and the
        // unique_ptr frees the model at the end of the block.
        if (const std::unique_ptr<OFD> ofd = parser.takeData()) {
            for (const Document* document : ofd->getDocuments()) {
                convertPages(document);
                collectSeals(document);
            }
        }
    }
    // Cleared on every path, failed extraction included, so the next input starts with an empty
    // folder.
    scratch.clear();
    return 0;
}
