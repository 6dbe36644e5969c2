#include "TempFolder.h"
#include "TrustStore.h"
#include "UserFolders.h"

#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>
#include <QProcess>

#include <gtest/gtest.h>
#include <openssl/x509.h>

#include <cstdio>
#include <cstring>
#include <sys/stat.h>

namespace {

mode_t modeOf(const QString& path)
{
    struct stat st;
    if (lstat(QFile::encodeName(path).constData(), &st) != 0)
        return 0;
    return st.st_mode & 0777;
}

const char* g_self = nullptr;

TEST(TempFolder, PrivateFolderBelowTmpdir)
{
    const QString folder = TCommon::TempFolder::path();
    ASSERT_FALSE(folder.isEmpty());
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
    child.start(QString::fromLocal8Bit(g_self), {"--print-temp-folder"});
    ASSERT_TRUE(child.waitForFinished(30000));
    ASSERT_EQ(child.exitCode(), 0);
    const QString printed = QString::fromLocal8Bit(child.readAllStandardOutput()).trimmed();
    ASSERT_FALSE(printed.isEmpty());
    EXPECT_NE(printed, TCommon::TempFolder::path()) << "a child process gets a folder of its own";
    EXPECT_FALSE(QFileInfo::exists(printed));
}

TEST(UserFolders, FromEnvironment)
{
    EXPECT_EQ(TCommon::UserFolders::configHome(), QString::fromLocal8Bit(qgetenv("XDG_CONFIG_HOME")));
    EXPECT_EQ(TCommon::UserFolders::cacheHome(), QString::fromLocal8Bit(qgetenv("XDG_CACHE_HOME")));
}

TEST(TrustStore, UserRootsFolderAndStore)
{
    const QString folder = TCommon::TrustStore::userRootsFolder();
    EXPECT_EQ(folder, TCommon::UserFolders::configHome() + "/Lumvard/TrustedRoots");
    EXPECT_EQ(modeOf(folder), 0700u);

    QFile junk(folder + "/junk.pem");
    ASSERT_TRUE(junk.open(QIODevice::WriteOnly));
    junk.write("not a certificate");
    junk.close();
    X509_STORE* store = TCommon::TrustStore::newStore();
    ASSERT_NE(store, nullptr);
    STACK_OF(X509_OBJECT)* objects = X509_STORE_get0_objects(store);
    EXPECT_GT(sk_X509_OBJECT_num(objects), 0) << "the system bundle is loaded";
    X509_STORE_free(store);
    QFile::remove(junk.fileName());
}

} // namespace

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    g_self = argv[0];
    if (argc > 1 && std::strcmp(argv[1], "--print-temp-folder") == 0) {
        std::printf("%s\n", QFile::encodeName(TCommon::TempFolder::path()).constData());
        return 0;
    }
    ::testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
