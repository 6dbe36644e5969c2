#include "StampelFixtures.h"

#include "TrustStore.h"

#include <QDir>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <cstdlib>
#include <ctime>

namespace StampelFixtures {

QString path(const QString& name)
{
    return QStringLiteral(STAMPEL_FIXTURE_DIR "/") + name;
}

QString corpusPath(const QString& name)
{
    return QStringLiteral(NIMBRA_CORPUS_DIR "/") + name;
}

QByteArray read(const QString& file)
{
    QFile in(file);
    EXPECT_TRUE(in.open(QIODevice::ReadOnly)) << file.toStdString();
    return in.readAll();
}

void write(const QString& file, const QByteArray& bytes)
{
    QFile out(file);
    ASSERT_TRUE(out.open(QIODevice::WriteOnly | QIODevice::Truncate)) << file.toStdString();
    ASSERT_EQ(out.write(bytes), bytes.size());
}

QString unzipEntry(const QString& package, const QString& entry, const QString& target)
{
    QProcess unzip;
    unzip.start(QStringLiteral("unzip"), {QStringLiteral("-p"), package, entry});
    EXPECT_TRUE(unzip.waitForFinished(60000));
    write(target, unzip.readAllStandardOutput());
    return target;
}

int run(const QString& program, const QStringList& arguments)
{
    QProcess process;
    process.start(program, arguments);
    if (!process.waitForFinished(60000) || process.exitStatus() != QProcess::NormalExit)
        return -1;
    return process.exitCode();
}

void useTimeZone(const char* zone)
{
    setenv("TZ", zone, 1);
    tzset();
}

QString newFolder()
{
    QTemporaryDir folder(QDir::tempPath() + QStringLiteral("/stampel-XXXXXX"));
    folder.setAutoRemove(false);
    return folder.path();
}

TrustedTestRoot::TrustedTestRoot()
    : m_file(TCommon::TrustStore::userRootsFolder() + QStringLiteral("/stampel-test-root.der"))
{
    QFile::remove(m_file);
    EXPECT_TRUE(QFile::copy(path(QStringLiteral("root.der")), m_file));
}

TrustedTestRoot::~TrustedTestRoot()
{
    QFile::remove(m_file);
}

} // namespace StampelFixtures
