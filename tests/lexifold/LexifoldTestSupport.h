/*
 * Gives each Lexifold test a fixture that owns a fresh scratch folder and helpers that follow the
 * loader's path. An OfdBuilder package is written into that folder, ZipTool::extractDir unpacks it
 * into a new subfolder, and OFDParser reads OFD.xml there together with the list of extracted
 * entries. Write, unpack and parse failures are non-fatal gtest failures, so a test keeps running
 * and checks the returned model itself. PrintTo lets gtest show QString values as quoted text in
 * its messages.
 */
#pragma once

#include "Lexifold.h"
#include "OfdBuilder.h"

#include <QDir>
#include <QFile>
#include <QString>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <memory>
#include <ostream>

inline void PrintTo(const QString& text, std::ostream* out)
{
    *out << '"' << text.toStdString() << '"';
}

// A scratch folder per test below the test's TMPDIR, with helpers to write
// packages and open them through the library as the loader does.
class LexifoldTest : public ::testing::Test
{
protected:
    // Every file a test makes lives in m_scratch, which QTemporaryDir removes when the fixture is
    // destroyed.
    QString path(const QString& name) const { return m_scratch.filePath(name); }

    static QString corpus(const QString& name)
    {
        return QStringLiteral(NIMBRA_CORPUS_DIR "/") + name;
    }

    // The path is returned even when writing failed, so the open that follows reports its own
    // failure as well.
    QString writePackage(const OfdBuilder& builder, const QString& name = QStringLiteral("doc.ofd")) const
    {
        QString error;
        const QString file = path(name);
        EXPECT_TRUE(builder.write(file, &error)) << error.toStdString();
        return file;
    }

    // Unpacks the package into a new folder of the scratch area and parses it.
    std::unique_ptr<OFD> open(const QString& package, QString* folder = nullptr,
                              OFDParser::SignatureFiles signatureFiles = OFDParser::SignatureFiles::Now)
    {
        // The counter gives each call its own folder (unpacked-1, unpacked-2, and so on), so a
        // test can open several packages, or the same one twice, without their files mixing.
        const QString target = path(QStringLiteral("unpacked-%1").arg(++m_unpacked));
        const ZipTool::Result result = ZipTool::extractDir(package, target);
        EXPECT_TRUE(result.ok()) << result.message.toStdString();
        if (folder)
            *folder = target;
        // signatureFiles chooses whether Signature.xml files are read during this parse or left
        // for OFDParser::readSignatureFiles.
        OFDParser parser(target + QStringLiteral("/OFD.xml"), result.entries, signatureFiles);
        EXPECT_TRUE(parser.getError().isEmpty()) << parser.getError().toStdString();
        return parser.takeData();
    }

    std::unique_ptr<OFD> openBuilt(const OfdBuilder& builder)
    {
        return open(writePackage(builder));
    }

    static QByteArray page(const QByteArray& layers, const QByteArray& head = QByteArray())
    {
        // head goes before the Content element, for Area, PageRes or Template entries.
        return OfdBuilder::xml("Page", head + "<ofd:Content>" + layers + "</ofd:Content>");
    }

    static QByteArray readFile(const QString& file)
    {
        QFile in(file);
        // A missing or unreadable file gives an empty array, not a failure.
        return in.open(QIODevice::ReadOnly) ? in.readAll() : QByteArray();
    }

    QTemporaryDir m_scratch;

private:
    int m_unpacked = 0;
};
