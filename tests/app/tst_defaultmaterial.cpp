// The signing material beside the program follows the kind of the tab that
// File > Open makes current, also when it picks a document already open.
// This program runs from a folder of its own, so no other test sees the
// material it lays there.

#include "FakePrompt.h"
#include "OfdBuilder.h"
#include "PassageMainWindow.h"
#include "PdfBuilder.h"
#include "RdCenterWidget.h"

#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>
#include <QTest>

namespace {

// The rows expect pdf.pfx and seal.png for a PDF tab, and SM2.pfx and Seal.esl for an OFD tab, so
// each kind's files are laid in the program's folder.
const char* const kMaterial[] = {"Seal.esl", "SM2.pfx", "seal.png", "pdf.pfx"};

QString besideProgram(const QString& name)
{
    return QCoreApplication::applicationDirPath() + "/" + name;
}

bool writeFile(const QString& path, const QByteArray& bytes)
{
    QFile file(path);
    // Fails if the file cannot be opened or the write is short, so initTestCase stops before any
    // row runs on partial material.
    return file.open(QIODevice::WriteOnly) && file.write(bytes) == bytes.size();
}

} // namespace

class TestDefaultMaterial : public QObject
{
    Q_OBJECT
private slots:
    void initTestCase()
    {
        QVERIFY(m_dir.isValid());
        for (const char* name : kMaterial)
            QVERIFY(writeFile(besideProgram(name), "material"));
        // A one-page 200 by 300 PDF, and below it an OFD with one empty page, give one document of
        // each kind.
        QVERIFY(writeFile(m_dir.filePath("a.pdf"), PdfBuilder::document({{QSize(200, 300), "", 0}})));
        OfdBuilder ofd;
        ofd.addDocument({OfdBuilder::xml("Page", "<ofd:Content/>")});
        QVERIFY(ofd.write(m_dir.filePath("a.ofd")));
    }

    void cleanupTestCase()
    {
        // Only the material beside the program is removed here; m_dir removes its own documents.
        for (const char* name : kMaterial)
            QFile::remove(besideProgram(name));
    }

    void followsTheCurrentTab_data()
    {
        QTest::addColumn<QStringList>("opened");
        QTest::addColumn<QString>("cert");
        QTest::addColumn<QString>("seal");
        QTest::newRow("PDF") << QStringList{"a.pdf"} << "pdf.pfx" << "seal.png";
        QTest::newRow("OFD") << QStringList{"a.ofd"} << "SM2.pfx" << "Seal.esl";
        // These rows reopen a file already open, so File > Open must switch to the existing tab
        // and the material must follow its kind.
        QTest::newRow("open PDF picked again after an OFD") << QStringList{"a.pdf", "a.ofd", "a.pdf"} << "pdf.pfx"
                                                          << "seal.png";
        QTest::newRow("open OFD picked again after a PDF") << QStringList{"a.ofd", "a.pdf", "a.ofd"} << "SM2.pfx"
                                                          << "Seal.esl";
    }
    void followsTheCurrentTab()
    {
        QFETCH(QStringList, opened);
        QFETCH(QString, cert);
        QFETCH(QString, seal);
        FakePrompt prompt;
        PassageMainWindow window;
        for (const QString& name : opened) {
            prompt.openAnswer = m_dir.filePath(name);
            QVERIFY(window.openFile());
        }
        // Reopening adds no tab: for a.pdf, a.ofd, a.pdf the set holds two names, so two tabs are
        // expected.
        QCOMPARE(window.centerWidgets().size(), QSet<QString>(opened.begin(), opened.end()).size());
        RdCenterWidget* tab = window.curCenterWidget();
        QCOMPARE(QFileInfo(tab->documentPath()).fileName(), opened.last());
        QCOMPARE(tab->certPath(), besideProgram(cert));
        QCOMPARE(tab->sealPath(), besideProgram(seal));
        // Waits up to 20 seconds for each tab to finish loading, so none is still loading when the
        // window goes out of scope.
        for (RdCenterWidget* open : window.centerWidgets())
            QTRY_VERIFY_WITH_TIMEOUT(!open->isLoading(), 20000);
    }

private:
    // Holds a.pdf and a.ofd for every row of the test.
    QTemporaryDir m_dir;
};

QTEST_MAIN(TestDefaultMaterial)
#include "tst_defaultmaterial.moc"
