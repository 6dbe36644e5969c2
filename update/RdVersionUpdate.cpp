/*
 * Runs a two-step update check through the downloader. checkVersion fetches the update-info file,
 * and onDownloadFinish, told apart by m_phase, either parses that file or reports the finished
 * installer. Parsing refuses oversized, DTD-bearing or malformed XML and reads the version, the
 * notes and an optional digest. Only when the announced version is newer does it start the
 * installer download with that digest. The dialog later asks checkInstaller before calling
 * startInstaller. Both URLs come from the settings and are empty when no download server is
 * configured.
 */
#include "RdVersionUpdate.h"

#include "RdAppPaths.h"
#include "RdAppSettings.h"
#include "RdAppVersion.h"
#include "TLHttpDownLoad.h"

#include <QDebug>
#include <QDir>
#include <QDomDocument>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QUrl>
#include <QXmlStreamReader>

namespace {

// Upper bound for the update-info file; anything larger is refused before parsing.
const qint64 kMaxInfoFileBytes = 64 * 1024;
const QString kSetupName = QStringLiteral("NimbraSetup.exe");

// The first child node of parent as an element with the given tag; null
// when that node is something else (a comment, another element).
QDomElement firstChildNamed(const QDomNode& parent, const QString& tag)
{
    const QDomElement element = parent.firstChild().toElement();
    return element.tagName() == tag ? element : QDomElement();
}

bool isHttps(const QString& url)
{
    return QUrl(url).scheme() == QLatin1String("https");
}

// True when the XML carries a document type declaration or an entity
// reference, in whatever encoding it is written, or is no well-formed XML.
bool refusedXml(const QByteArray& content)
{
    // This token scan runs before QDomDocument sees the content, so a document with a DTD or an
    // entity reference never reaches the DOM parser.
    QXmlStreamReader reader(content);
    while (!reader.atEnd()) {
        const QXmlStreamReader::TokenType token = reader.readNext();
        if (token == QXmlStreamReader::DTD || token == QXmlStreamReader::EntityReference)
            return true;
    }
    // Even without such a token, input the reader could not parse, including truncated content, is
    // refused.
    return reader.hasError();
}

} // namespace

RdVersionUpdate::RdVersionUpdate(QObject* parent)
    : QObject(parent)
    , m_loader(new TLHttpDownLoad)
    , m_curVersion(RdAppVersion::instance()->version())
{
    // The downloader lives on its own thread; its sigFinished reaches this object's slot on this
    // object's thread.
    connect(m_loader, &TLHttpDownLoad::sigFinished, this, &RdVersionUpdate::onDownloadFinish);
    m_xmlUrl = RdAppSettings::serverUrl("Server/download", "/kelvor/NimbraTool.update.xml").toString();
    // Both URLs share the download server. Either is empty when Server/download is unset or is not
    // an http(s) address, and hasServer tests only the info URL.
    m_setupUrl = RdAppSettings::serverUrl("Server/download", "/kelvor/" + kSetupName).toString();
}

RdVersionUpdate::~RdVersionUpdate()
{
    // The downloader has no parent, so it is deleted here; its destructor winds down the work on
    // its thread.
    delete m_loader;
}

bool RdVersionUpdate::isNewer(const QString& announced, const QString& current)
{
    // Example: "2.1.3" becomes 213 and "2.1.2" becomes 212, so the first is newer. A string with
    // other non-digit characters gives 0 from toInt.
    return QString(announced).remove('.').toInt() > QString(current).remove('.').toInt();
}

void RdVersionUpdate::checkVersion()
{
    // Phase 0 means the next finished download is the info file. The digest from a previous run is
    // cleared so it cannot apply to a new installer.
    m_phase = 0;
    m_expectedSha256.clear();
    if (m_xmlUrl.isEmpty()) {
        qDebug() << "RdVersionUpdate::checkVersion" << "no download server set";
        return;
    }
    const QString folder = RdAppPaths::instance()->updateFolder();
    if (folder.isEmpty())
        return;
    // A stale copy is removed because downLoad with keepExisting reports an existing file as
    // finished at once instead of fetching it again.
    const QString infoFile = folder + "/" + m_xmlUrl.section('/', -1);
    if (QFile::exists(infoFile)) {
        qDebug() << "RdVersionUpdate::checkVersion" << "file exist";
        qDebug() << "remove" << QFile::remove(infoFile);
    }
    m_loader->downLoad(m_xmlUrl, QString(), folder, true);
}

void RdVersionUpdate::onDownloadFinish(QString url, double percent, QString file)
{
    qDebug() << "RdVersionUpdate::onDownloadFinish" << "download finish" << "url:" << url << "file path:" << file;
    // In phase 0 the file name is empty when the info download failed, and parseInfoFile then
    // stops at its open check.
    if (m_phase == 0) {
        parseInfoFile(file);
        return;
    }
    // Only a complete installer is reported; a failed or cut transfer is
    // resumed at the next start.
    if (percent >= 1.0 && !file.isEmpty() && !file.endsWith(".temp"))
        emit sigCheckedFinish(m_newVersion, m_description, file);
}

void RdVersionUpdate::parseInfoFile(const QString& filePath)
{
    QFile file(filePath);
    if (filePath.isEmpty() || !file.open(QIODevice::ReadOnly)) {
        qDebug() << "RdVersionUpdate::parseInfoFile" << "open faile";
        return;
    }
    // Reading one byte past the limit tells an oversized file apart: if 65537 bytes come back, the
    // file exceeds 65536 bytes and is refused.
    const QByteArray content = file.read(kMaxInfoFileBytes + 1);
    if (content.size() > kMaxInfoFileBytes || refusedXml(content)) {
        qDebug() << "RdVersionUpdate::parseInfoFile" << "refused: too large, with a document type or not well-formed";
        return;
    }
    QDomDocument document;
    QString message;
    int line = 0;
    int column = 0;
    if (!document.setContent(content, &message, &line, &column)) {
        qDebug() << "RdVersionUpdate::parseInfoFile"
                 << QString("Parse error at line %1, column %2: %3").arg(line).arg(column).arg(message);
        return;
    }
    const QDomElement root = document.documentElement();
    // Expected shape: a root "config" whose first child is "file"; its first child is "version"
    // with a "num" attribute; and the first child of "version" is "desp-cn", holding the notes.
    if (root.tagName() != "config")
        return;
    const QDomElement fileElement = firstChildNamed(root, "file");
    if (fileElement.isNull())
        return;
    qDebug() << "RdVersionUpdate::parseInfoFile" << "name" << fileElement.attribute("name");
    // Unlike the other elements, sha256 may appear anywhere among the children of "file". It is
    // trimmed and lower-cased to match the downloader's hex digest, and stays empty when absent.
    m_expectedSha256 = fileElement.firstChildElement("sha256").text().trimmed().toLower().toLatin1();
    const QDomElement version = firstChildNamed(fileElement, "version");
    if (version.isNull())
        return;
    m_newVersion = version.attribute("num");
    qDebug() << "RdVersionUpdate::parseInfoFile" << "version" << m_newVersion;
    // An equal or older version ends the check here without downloading anything.
    if (!isNewer(m_newVersion, m_curVersion))
        return;
    const QDomElement notes = firstChildNamed(version, "desp-cn");
    if (notes.isNull())
        return;
    m_description = notes.text();
    qDebug() << "RdVersionUpdate::parseInfoFile" << "log" << m_description;

    // The phase is switched before the download starts because downLoad may report an already
    // finished file at once, from inside this call.
    m_phase = 1;
    const QString folder = RdAppPaths::instance()->updateFolder();
    // Removing a previous installer forces a fresh transfer. A partial ".temp" file, if any, is
    // still resumed because keepExisting is true.
    QFile::remove(folder + "/" + kSetupName);
    m_loader->downLoad(m_setupUrl, QString(), folder, true, m_expectedSha256);
}

RdVersionUpdate::InstallCheck RdVersionUpdate::checkInstaller(const QString& path) const
{
    // The https test comes first, so an http server yields NotHttps even when the file and its
    // digest are fine.
    if (!isHttps(m_xmlUrl) || !isHttps(m_setupUrl))
        return InstallCheck::NotHttps;
    if (!QFileInfo(path).isFile())
        return InstallCheck::Missing;
    // The digest test is skipped when the info file named none, since hasSha256 returns false for
    // an empty digest.
    if (!m_expectedSha256.isEmpty() && !TLHttpDownLoad::hasSha256(path, m_expectedSha256))
        return InstallCheck::ChecksumMismatch;
    return InstallCheck::Ready;
}

bool RdVersionUpdate::startInstaller(const QString& path)
{
    // Sets owner-only read, write and execute, replacing the permissions the downloaded file had.
    if (!QFile::setPermissions(path, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner)) {
        qWarning() << "RdVersionUpdate::startInstaller" << "cannot make it executable" << path;
        return false;
    }
    qDebug() << "RdVersionUpdate::startInstaller" << path;
    // The installer starts detached, with its own folder as the working directory, so it keeps
    // running after this program quits.
    return QProcess::startDetached(path, QStringList(), QFileInfo(path).absolutePath());
}
