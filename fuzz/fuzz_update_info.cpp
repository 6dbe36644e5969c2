// The update-info file from outside, handed to the update check as the
// downloader hands it over. No download server is set, so nothing is fetched.
#include "FuzzScratch.h"
#include "RdVersionUpdate.h"

#include <QCoreApplication>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    static int argc = 1;
    static char name[] = "fuzz_update_info";
    static char* argv[] = {name, nullptr};
    static QCoreApplication application(argc, argv);
    static FuzzScratch scratch;
    const QString file = scratch.write(QStringLiteral("NimbraTool.update.xml"), data, size);
    RdVersionUpdate update;
    update.onDownloadFinish(QString(), 1.0, file);
    scratch.clear();
    return 0;
}
