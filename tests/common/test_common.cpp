/*
 * Tests the shared helpers: the per-process private temp folder and the setting aside of leftover
 * folders, user and trust-store folders, PKCS#12 detection, BER nesting depth, bounded image
 * decoding and seal validity periods. Most tests are tables whose rows run under SCOPED_TRACE, so
 * a failure names its row. main doubles as a child helper: started again through g_self with
 * --print-temp-folder, it prints its own temp folder and exits, letting the TempFolder tests watch
 * another process create and remove one. Keys and certificates are made at run time by the openssl
 * command-line tool inside temp folders and removed afterwards.
 */
#include "BerNesting.h"
#include "BoundedImage.h"
#include "Pkcs12File.h"
#include "SealPeriod.h"
#include "TempFolder.h"
#include "TrustStore.h"
#include "UserFolders.h"
#include "../DeepNesting.h"
#include "../TestPictures.h"

#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>
#include <QImage>
#include <QProcess>
#include <QTemporaryFile>

#include <gtest/gtest.h>
#include <openssl/pem.h>
#include <openssl/x509.h>

#include <cstdio>
#include <cstring>
#include <sys/resource.h>
#include <sys/stat.h>

namespace {

// lstat does not follow links, so a symlink reports its own mode; only the permission bits are
// kept, and 0 on failure makes a missing path fail any 0700 expectation.
mode_t modeOf(const QString& path)
{
    struct stat st;
    if (lstat(QFile::encodeName(path).constData(), &st) != 0)
        return 0;
    return st.st_mode & 0777;
}

// Set by main from argv[0] before any test runs; the TempFolder tests start this same binary as a
// child with it.
const char* g_self = nullptr;

TEST(TempFolder, PrivateFolderBelowTmpdir)
{
    const QString folder = TCommon::TempFolder::path();
    ASSERT_FALSE(folder.isEmpty());
    // The mode must be exactly 0700, and a second call must give the same path, so the folder is
    // made once per process.
    EXPECT_EQ(modeOf(folder), 0700u);
    EXPECT_TRUE(folder.startsWith(QDir::tempPath() + "/"));
    EXPECT_EQ(TCommon::TempFolder::path(), folder);
}

TEST(TempFolder, UniqueNamesInside)
{
    const QString a = TCommon::TempFolder::createFile("copy-XXXXXX.pdf");
    const QString b = TCommon::TempFolder::createFile("copy-XXXXXX.pdf");
    ASSERT_FALSE(a.isEmpty());
    EXPECT_NE(a, b);
    EXPECT_TRUE(a.endsWith(".pdf"));
    EXPECT_TRUE(QFileInfo(a).isFile());
    const QString dir = TCommon::TempFolder::createFolder("ofd-");
    ASSERT_FALSE(dir.isEmpty());
    EXPECT_EQ(modeOf(dir), 0700u);
    // A template with a parent step or a folder name with a slash must be refused with an empty
    // path instead of creating anything.
    EXPECT_TRUE(TCommon::TempFolder::createFile("../escape-XXXXXX").isEmpty());
    EXPECT_TRUE(TCommon::TempFolder::createFolder("a/b").isEmpty());
}

TEST(TempFolder, Contains)
{
    const QString base = TCommon::TempFolder::path();
    const QString inside = TCommon::TempFolder::createFolder("x-");
    const QString link = base + "/link-out";
    ASSERT_TRUE(QFile::link(QDir::rootPath(), link));
    struct Row { const char* name; QString path; bool want; };
    // contains() is checked on paths that need not exist: "a/../b" stays inside, "/../elsewhere"
    // leaves, a link to the root is refused, the base itself does not count as inside, and a
    // sibling that merely shares the base as a prefix does not match.
    const Row kTests[] = {
        {"created folder", inside, true},
        {"not yet existing file", base + "/later/file.txt", true},
        {"the folder itself", base, false},
        {"dot-dot out", base + "/../elsewhere", false},
        {"dot-dot back in", base + "/a/../b", true},
        {"symlink to root", link, false},
        {"system folder", "/etc", false},
        {"prefix lookalike", base + "-other/x", false},
        {"empty", QString(), false},
    };
    for (const Row& t : kTests) {
        SCOPED_TRACE(t.name);
        EXPECT_EQ(TCommon::TempFolder::contains(t.path), t.want);
    }
}

TEST(TempFolder, RemovedAtExit)
{
    QProcess child;
    // The child prints its folder and returns; once it has finished, that folder must differ from
    // this process's one and be gone.
    child.start(QString::fromLocal8Bit(g_self), {"--print-temp-folder"});
    ASSERT_TRUE(child.waitForFinished(30000));
    ASSERT_EQ(child.exitCode(), 0);
    const QString printed = QString::fromLocal8Bit(child.readAllStandardOutput()).trimmed();
    ASSERT_FALSE(printed.isEmpty());
    EXPECT_NE(printed, TCommon::TempFolder::path()) << "a child process gets a folder of its own";
    EXPECT_FALSE(QFileInfo::exists(printed));
}

// Folders of ended processes are set aside when the next process makes its
// own; those of live processes, other modes and other names stay.
TEST(TempFolder, LeftoversOfEndedProcessesSetAside)
{
    // Runs "true" only to get the pid of a process known to have ended.
    QProcess ended;
    ended.start("true", QStringList());
    ASSERT_TRUE(ended.waitForStarted(10000));
    const QString deadPid = QString::number(ended.processId());
    ASSERT_TRUE(ended.waitForFinished(10000));
    const QString live = QString::number(QCoreApplication::applicationPid());
    const QString tmp = QDir::tempPath() + "/";

    struct Row { const char* name; QString folder; bool withLock; mode_t mode; bool kept; };
    // A folder with a .lock file that nobody holds is set aside even under the live pid; without a
    // lock the pid decides; a mode other than 0700, another prefix or a name without a pid keep
    // the folder.
    const Row kTests[] = {
        {"unlocked lock file", tmp + "NimbraTool-" + live + "-unlock", true, 0700, false},
        {"no lock, ended pid", tmp + "NimbraTool-" + deadPid + "-nolock", false, 0700, false},
        {"no lock, live pid", tmp + "NimbraTool-" + live + "-starting", false, 0700, true},
        {"not private", tmp + "NimbraTool-" + deadPid + "-shared", false, 0755, true},
        {"other name", tmp + "Other-" + deadPid + "-abcdef", false, 0700, true},
        {"no pid in the name", tmp + "NimbraTool-abcdef", false, 0700, true},
    };
    for (const Row& t : kTests) {
        // Each folder gets an ofd-1 subfolder named after its row, so set-aside folders can later
        // be told apart by content.
        ASSERT_TRUE(QDir().mkpath(t.folder + "/ofd-1/" + t.name));
        // The row's mode is applied after creation, to the top folder only.
        chmod(QFile::encodeName(t.folder).constData(), t.mode);
        if (t.withLock) {
            QFile lock(t.folder + "/.lock");
            // The file is created and closed at scope end, so it exists with no lock held on it.
            ASSERT_TRUE(lock.open(QIODevice::WriteOnly));
        }
    }
    // Makes this process's own folder before the child starts, so the child's sweep meets a folder
    // of a live process.
    const QString own = TCommon::TempFolder::path();

    QProcess child;
    child.start(QString::fromLocal8Bit(g_self), {"--print-temp-folder"});
    ASSERT_TRUE(child.waitForStarted(30000));
    // The pid is read while the child is known to have started; the set-aside folders carry it in
    // their names.
    const qint64 childPid = child.processId();
    ASSERT_TRUE(child.waitForFinished(30000));
    ASSERT_EQ(child.exitCode(), 0);
    EXPECT_TRUE(QFileInfo(own).isDir()) << "the folder of this live process stays";
    for (const Row& t : kTests) {
        SCOPED_TRACE(t.name);
        EXPECT_EQ(QFileInfo(t.folder).isDir(), t.kept);
        // Owner access is restored before removal, so the surviving rows' folders can be deleted
        // whatever mode the row gave them.
        chmod(QFile::encodeName(t.folder).constData(), 0700);
        QDir(t.folder).removeRecursively();
    }
    // Renamed aside with their content, not deleted: the start does not
    // wait for that. The names carry the child's pid, which has ended.
    QStringList setAside;
    // Each set-aside folder keeps its ofd-1 content, so its children are the names of the rows
    // that were moved.
    for (const QString& name : QDir(QDir::tempPath()).entryList(
             {QString("NimbraTool-%1-leftover-*").arg(childPid)}, QDir::Dirs | QDir::Hidden)) {
        const QString folder = QDir::tempPath() + "/" + name;
        setAside += QDir(folder + "/ofd-1").entryList(QDir::Dirs | QDir::NoDotAndDotDot);
        TCommon::TempFolder::removeTree(QFile::encodeName(folder).constData());
        EXPECT_FALSE(QFileInfo::exists(folder));
    }
    setAside.sort();
    // Sorted so the directory listing order does not matter; exactly the two rows whose owner had
    // ended or whose lock was not held.
    EXPECT_EQ(setAside, (QStringList{"no lock, ended pid", "unlocked lock file"}));
}

TEST(UserFolders, FromEnvironment)
{
    // Both values must equal the XDG variables exactly as the environment holds them.
    EXPECT_EQ(TCommon::UserFolders::configHome(), QString::fromLocal8Bit(qgetenv("XDG_CONFIG_HOME")));
    EXPECT_EQ(TCommon::UserFolders::cacheHome(), QString::fromLocal8Bit(qgetenv("XDG_CACHE_HOME")));
}

TEST(TrustStore, UserRootsFolderAndStore)
{
    const QString folder = TCommon::TrustStore::userRootsFolder();
    // The roots folder is a fixed path below configHome and must have mode 0700.
    EXPECT_EQ(folder, TCommon::UserFolders::configHome() + "/Lumvard/TrustedRoots");
    EXPECT_EQ(modeOf(folder), 0700u);

    // A file that is no certificate in the user roots folder must not stop newStore from returning
    // a store.
    QFile junk(folder + "/junk.pem");
    ASSERT_TRUE(junk.open(QIODevice::WriteOnly));
    junk.write("not a certificate");
    junk.close();
    X509_STORE* store = TCommon::TrustStore::newStore();
    ASSERT_NE(store, nullptr);
    X509_STORE_free(store);
    QFile::remove(junk.fileName());
}

bool runOpenssl(const QString& folder, const QStringList& arguments)
{
    QProcess process;
    process.setWorkingDirectory(folder);
    process.start("openssl", arguments);
    return process.waitForFinished(60000) && process.exitCode() == 0;
}

int verifySelfSigned(X509_STORE* store, X509* cert)
{
    X509_STORE_CTX* ctx = X509_STORE_CTX_new();
    int error = -1;
    if (ctx && X509_STORE_CTX_init(ctx, store, cert, nullptr) == 1) {
        X509_VERIFY_PARAM_set_flags(X509_STORE_CTX_get0_param(ctx), X509_V_FLAG_NO_CHECK_TIME);
        X509_verify_cert(ctx);
        error = X509_STORE_CTX_get_error(ctx);
    }
    X509_STORE_CTX_free(ctx);
    return error;
}

// The system CAs where OpenSSL's environment puts them: a hashed folder is
// looked up by subject when a chain needs it and no bundle is read; a folder
// without hash links falls back to the bundle.
TEST(TrustStore, SystemRootsOnDemand)
{
    const QString folder = TCommon::TempFolder::createFolder("system-roots-");
    ASSERT_FALSE(folder.isEmpty());
    const auto openssl = [&](const QStringList& arguments) { return runOpenssl(folder, arguments); };
    ASSERT_TRUE(QDir(folder).mkpath("hashed") && QDir(folder).mkpath("plain"));
    // A self-signed RSA root valid for one day; key.pem and root.pem land in folder, the working
    // directory.
    ASSERT_TRUE(openssl({"req", "-x509", "-newkey", "rsa:2048", "-nodes", "-keyout", "key.pem", "-subj",
                         "/CN=System Root Test", "-days", "1", "-out", "root.pem"}));
    ASSERT_TRUE(QFile::copy(folder + "/root.pem", folder + "/hashed/root.pem"));
    ASSERT_TRUE(QFile::copy(folder + "/root.pem", folder + "/plain/root.pem"));
    // rehash adds subject-hash links only in "hashed", so "plain" holds the same certificate
    // without them.
    ASSERT_TRUE(openssl({"rehash", "hashed"}));
    FILE* file = std::fopen(QFile::encodeName(folder + "/root.pem").constData(), "r");
    ASSERT_NE(file, nullptr);
    X509* root = PEM_read_X509(file, nullptr, nullptr, nullptr);
    std::fclose(file);
    ASSERT_NE(root, nullptr);

    // Saved so the environment can be put back after the rows; qgetenv gives a null array for an
    // unset variable.
    const QByteArray oldDir = qgetenv("SSL_CERT_DIR");
    const QByteArray oldFile = qgetenv("SSL_CERT_FILE");
    // With the hashed folder, systemFolder is found, no bundle is read and the store stays empty
    // until verification looks the root up; with the plain folder the bundle is read once and the
    // root verifies, unless the bundle is missing, which reads nothing and leaves the root
    // untrusted.
    const struct
    {
        const char* name;
        const char* dir;
        const char* bundle;
        bool foundFolder;
        int wantReads;
        int want;
    } kTests[] = {
        {"hashed folder, bundle beside it", "hashed", "root.pem", true, 0, X509_V_OK},
        {"folder without hash links, bundle", "plain", "root.pem", false, 1, X509_V_OK},
        {"folder without hash links, no bundle", "plain", "none.pem", false, 0, X509_V_ERR_DEPTH_ZERO_SELF_SIGNED_CERT},
    };
    for (const auto& t : kTests) {
        SCOPED_TRACE(t.name);
        qputenv("SSL_CERT_DIR", QFile::encodeName(folder + "/" + t.dir));
        qputenv("SSL_CERT_FILE", QFile::encodeName(folder + "/" + t.bundle));
        EXPECT_EQ(TCommon::TrustStore::systemFolder().isEmpty(), !t.foundFolder);
        const int readsBefore = TCommon::TrustStore::bundleReads();
        X509_STORE* store = TCommon::TrustStore::newStore();
        ASSERT_NE(store, nullptr);
        // bundleReads is a running count, so the difference across newStore is the number of reads
        // that call made.
        EXPECT_EQ(TCommon::TrustStore::bundleReads() - readsBefore, t.wantReads);
        if (t.foundFolder) {
            EXPECT_EQ(sk_X509_OBJECT_num(X509_STORE_get0_objects(store)), 0) << "nothing read before it is needed";
        }
        EXPECT_EQ(verifySelfSigned(store, root), t.want);
        X509_STORE_free(store);
    }
    X509_free(root);
    qputenv("SSL_CERT_DIR", oldDir);
    qputenv("SSL_CERT_FILE", oldFile);
    // qputenv first restores the old value; a variable that was unset before is then removed, so
    // it ends unset rather than empty.
    if (oldDir.isNull())
        qunsetenv("SSL_CERT_DIR");
    if (oldFile.isNull())
        qunsetenv("SSL_CERT_FILE");
    QDir(folder).removeRecursively();
}

// PKCS#12 is told by content: the name of the file plays no part.
TEST(Pkcs12File, ToldByContent)
{
    const QString folder = TCommon::TempFolder::createFolder("p12-");
    ASSERT_FALSE(folder.isEmpty());
    const auto openssl = [&](const QStringList& arguments) { return runOpenssl(folder, arguments); };
    // One RSA key and self-signed certificate, exported both as a default PKCS#12 and with
    // -legacy, with the same password.
    ASSERT_TRUE(openssl({"req", "-x509", "-newkey", "rsa:2048", "-nodes", "-keyout", "key.pem", "-subj", "/CN=P12 Test",
                         "-days", "1", "-out", "cert.pem"}));
    ASSERT_TRUE(openssl({"x509", "-in", "cert.pem", "-outform", "DER", "-out", "cert.der"}));
    ASSERT_TRUE(openssl({"pkcs12", "-export", "-inkey", "key.pem", "-in", "cert.pem", "-passout", "pass:1234",
                         "-out", "signer.p12"}));
    ASSERT_TRUE(openssl({"pkcs12", "-export", "-legacy", "-inkey", "key.pem", "-in", "cert.pem", "-passout",
                         "pass:1234", "-out", "legacy.pfx"}));
    // Reads a generated file from folder, or gives an empty array if it cannot be opened.
    const auto bytesOf = [&](const QString& name) {
        QFile file(folder + "/" + name);
        return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
    };
    const QByteArray pfx = bytesOf("signer.p12");
    const struct
    {
        const char* name;
        QByteArray bytes;
        // The encoding must end exactly at the end of the data, so one byte less or one byte more
        // is refused; "another version" finds the first DER INTEGER 3 (02 01 03) and turns its
        // value byte into 2.
        bool want;
    } kTests[] = {
        {"PKCS#12", pfx, true},
        {"legacy PKCS#12", bytesOf("legacy.pfx"), true},
        {"DER certificate", bytesOf("cert.der"), false},
        {"PEM certificate", bytesOf("cert.pem"), false},
        {"PEM key", bytesOf("key.pem"), false},
        {"empty", QByteArray(), false},
        {"cut short", pfx.left(pfx.size() - 1), false},
        {"bytes after it", pfx + "x", false},
        {"another version", QByteArray(pfx).replace(pfx.indexOf(QByteArray("\x02\x01\x03", 3)) + 2, 1, "\x02"), false},
    };
    for (const auto& t : kTests) {
        SCOPED_TRACE(t.name);
        EXPECT_EQ(TCommon::Pkcs12File::isPkcs12(t.bytes), t.want);
        // Every content is written under four names, with and without extension, and each name
        // must give the same answer as the bytes alone.
        for (const char* name : {"material.p12", "material.pfx", "material.cer", "material"}) {
            SCOPED_TRACE(name);
            QFile file(folder + "/" + name);
            ASSERT_TRUE(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
            file.write(t.bytes);
            file.close();
            EXPECT_EQ(TCommon::Pkcs12File::isPkcs12File(file.fileName()), t.want);
        }
    }
    // A file that does not exist counts as not PKCS#12.
    EXPECT_FALSE(TCommon::Pkcs12File::isPkcs12File(folder + "/absent.p12"));
    QDir(folder).removeRecursively();
}

// Definite lengths: 'depth' SEQUENCEs around an INTEGER.
DeepNesting::Bytes definiteSequences(int depth)
{
    DeepNesting::Bytes der{0x02, 0x01, 0x05};
    for (int level = 0; level < depth; ++level) {
        // Each pass prepends a one-byte length equal to the current size, then the SEQUENCE tag:
        // depth 1 gives 30 03 02 01 05, depth 2 gives 30 05 30 03 02 01 05. The size grows by 2
        // per level, so the short-form length byte holds up to depth 63 (3 + 2 * 62 = 127).
        der.insert(der.begin(), static_cast<unsigned char>(der.size()));
        der.insert(der.begin(), 0x30);
    }
    return der;
}

TEST(BerNesting, DepthOfConstructedElements)
{
    // The rows put the limit between 32 and 33 levels, for definite as well as indefinite lengths.
    const struct
    {
        const char* name;
        DeepNesting::Bytes bytes;
        bool within;
    } kTests[] = {
        {"definite, 32 deep", definiteSequences(32), true},
        {"definite, 33 deep", definiteSequences(33), false},
        {"indefinite, 32 deep", DeepNesting::sequences(32), true},
        {"indefinite, 10000 deep", DeepNesting::sequences(DeepNesting::kDepth), false},
        {"constructed strings nested 10000 deep",
         DeepNesting::nestFirst({0x30, 0x05, 0x04, 0x03, 'a', 'b', 'c'}, 0x04, DeepNesting::kDepth), false},
        {"siblings do not add up", [] {
             // 100 SEQUENCEs side by side at the top level, each holding INTEGER 0; siblings do
             // not deepen the nesting.
             DeepNesting::Bytes list;
             for (int i = 0; i < 100; ++i)
                 list.insert(list.end(), {0x30, 0x03, 0x02, 0x01, 0x00});
             return list;
         }(), true},
        {"high tag numbers", {0x3f, 0x81, 0x01, 0x03, 0x9f, 0x22, 0x00}, true},
        {"cut short", {0x30, 0x82, 0x10}, true},
        {"empty", {}, true},
    };
    for (const auto& t : kTests) {
        SCOPED_TRACE(t.name);
        EXPECT_EQ(TCommon::BerNesting::within(t.bytes.data(), t.bytes.size()), t.within);
    }
}

// A picture is decoded only when its header declares at most the pixels allowed.
TEST(BoundedImage, DeclaredSizeFirst)
{
    const struct
    {
        const char* name;
        QByteArray data;
        QSize scaled;
        qint64 maxPixels;
        QSize want;
    } kTests[] = {
        {"ordinary picture", TestPictures::png(QSize(60, 40)), QSize(), TCommon::BoundedImage::kMaxPixels, QSize(60, 40)},
        {"scaled while decoding", TestPictures::png(QSize(60, 40)), QSize(30, 20), TCommon::BoundedImage::kMaxPixels, QSize(30, 20)},
        {"exactly at the cap", TestPictures::png(QSize(60, 40)), QSize(), 60 * 40, QSize(60, 40)},
        {"one pixel over the cap", TestPictures::png(QSize(60, 40)), QSize(), 60 * 40 - 1, QSize()},
        {"30000 x 30000 declared in a small file", TestPictures::declaring(30000, 30000), QSize(160, 160),
         TCommon::BoundedImage::kMaxPixels, QSize()},
        {"4097 x 4096 declared", TestPictures::declaring(4097, 4096), QSize(), TCommon::BoundedImage::kMaxPixels, QSize()},
        {"no picture", "not a picture", QSize(), TCommon::BoundedImage::kMaxPixels, QSize()},
    };
    for (const auto& t : kTests) {
        SCOPED_TRACE(t.name);
        const QImage image = TCommon::BoundedImage::fromData(t.data, t.scaled, t.maxPixels);
        EXPECT_EQ(image.isNull() ? QSize() : image.size(), t.want);
    }
    // Shows that the 30000 x 30000 size is only declared in the header, not carried by pixel data.
    EXPECT_LT(TestPictures::declaring(30000, 30000).size(), 64 * 1024);
}

long peakResidentKb()
{
    struct rusage usage;
    getrusage(RUSAGE_SELF, &usage);
    return usage.ru_maxrss;
}

// A PNG chunk that runs past the end of the picture is refused before the
// decoder allocates what it declares (1.7 GB from a file of 200 bytes).
TEST(BoundedImage, ChunkPastTheEndIsRefusedUnread)
{
    const QByteArray claiming = TestPictures::claimingChunk(0x6A090019u);
    // The same bytes go into a file so fromFile is checked against the same refusal as fromData.
    QTemporaryFile file;
    ASSERT_TRUE(file.open());
    file.write(claiming);
    file.close();
    const long before = peakResidentKb();
    EXPECT_TRUE(TCommon::BoundedImage::fromData(claiming).isNull());
    EXPECT_TRUE(TCommon::BoundedImage::fromFile(file.fileName()).isNull());
    // The peak may rise by less than 64 MiB (64 * 1024 kB) across both calls.
    EXPECT_LT(peakResidentKb() - before, 64 * 1024);
    EXPECT_LT(claiming.size(), 256);
}

} // namespace

int main(int argc, char** argv)
{
    // The application object is created before the mode check, so the child mode has it too.
    QCoreApplication app(argc, argv);
    g_self = argv[0];
    // Child mode: prints this process's temp folder and exits 0 without running any test; the
    // TempFolder tests read that line.
    if (argc > 1 && std::strcmp(argv[1], "--print-temp-folder") == 0) {
        std::printf("%s\n", QFile::encodeName(TCommon::TempFolder::path()).constData());
        return 0;
    }
    ::testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}

// A seal's period against the check time and the stated signing time,
// both ends included: a signing time outside it decides before the check
// time; a period that has ended since a signing inside it is told apart.
TEST(SealPeriod, ChecksSigningTimeThenCheckTime)
{
    using Outcome = TCommon::SealPeriod::Outcome;
    const time_t start = 1590969600; // 2020-06-01 00:00:00 UTC
    const time_t end = 1609459200; // 2021-01-01 00:00:00 UTC
    // A check time strictly between start and end.
    const time_t inside = 1600000000;
    // An empty optional stands for a missing bound or a missing signing time.
    const std::optional<time_t> none;
    // A signing time inside the period with a check time outside gives NotAtCheck; with no signing
    // time, a check time outside gives NotAtSigning, as do a signing time outside the period or a
    // missing bound, whatever the check time.
    const struct
    {
        const char* name;
        std::optional<time_t> validStart;
        std::optional<time_t> validEnd;
        time_t at;
        std::optional<time_t> signTime;
        Outcome want;
    } kTests[] = {
        {"inside, no signing time", start, end, inside, none, Outcome::Holds},
        {"inside, signed inside", start, end, inside, inside, Outcome::Holds},
        {"at the first second", start, end, start, start, Outcome::Holds},
        {"at the last second", start, end, end, end, Outcome::Holds},
        {"a second before, signed inside", start, end, start - 1, inside, Outcome::NotAtCheck},
        {"a second after, signed inside", start, end, end + 1, inside, Outcome::NotAtCheck},
        {"a second after, signed at the last second", start, end, end + 1, end, Outcome::NotAtCheck},
        {"a second after, no signing time", start, end, end + 1, none, Outcome::NotAtSigning},
        {"signed a second before", start, end, inside, start - 1, Outcome::NotAtSigning},
        {"signed a second after", start, end, inside, end + 1, Outcome::NotAtSigning},
        {"signed and checked after", start, end, end + 5, end + 1, Outcome::NotAtSigning},
        {"no start", none, end, inside, inside, Outcome::NotAtSigning},
        {"no end", start, none, inside, inside, Outcome::NotAtSigning},
    };
    for (const auto& t : kTests) {
        SCOPED_TRACE(t.name);
        EXPECT_EQ(TCommon::SealPeriod::check(t.validStart, t.validEnd, t.at, t.signTime), t.want);
    }
}
