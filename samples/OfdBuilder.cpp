/*
 * Collects named package entries in insertion order and writes them as a ZIP archive through
 * libzip. addEntry keeps names unique through a hash from name to list position, so a repeated
 * name replaces the earlier entry in place and keeps its position. addDocument builds OFD.xml,
 * Document.xml and the page entries through add and xml. write then creates a new archive, adds
 * each entry with its own compression and optional symlink mode, and closes it.
 */
#include "OfdBuilder.h"

#include <QFile>

#include <zip.h>

#include <memory>

#include <sys/stat.h>

namespace {

// Deleter for the archive handle: an archive that was not closed successfully is discarded, so an
// early return from write leaves no archive written by libzip.
struct ZipDiscard
{
    void operator()(zip_t* archive) const { zip_discard(archive); }
};
using ZipHandle = std::unique_ptr<zip_t, ZipDiscard>;

bool fail(QString* error, const QString& message)
{
    if (error)
        *error = message;
    return false;
}

bool addToArchive(zip_t* archive, const OfdBuilder::Entry& entry)
{
    // The last argument 0 means libzip neither copies nor frees the buffer, so the entry data must
    // stay alive until zip_close reads it; m_entries keeps it for the builder's lifetime.
    zip_source_t* source = zip_source_buffer(archive, entry.data.constData(),
                                             static_cast<zip_uint64_t>(entry.data.size()), 0);
    if (!source)
        return false;
    const zip_int64_t index = zip_file_add(archive, entry.name.constData(), source, ZIP_FL_ENC_GUESS);
    // A source that could not be added was not taken over by the archive, so it is freed here;
    // after success the archive owns it.
    if (index < 0) {
        zip_source_free(source);
        return false;
    }
    const zip_uint64_t at = static_cast<zip_uint64_t>(index);
    if (zip_set_file_compression(archive, at, entry.deflate ? ZIP_CM_DEFLATE : ZIP_CM_STORE, 0) != 0)
        return false;
    if (!entry.symlink)
        return true;
    // A Unix symlink mode in the upper 16 bits of the external attributes, marked as coming from a
    // Unix system.
    const zip_uint32_t mode = S_IFLNK | 0777;
    return zip_file_set_external_attributes(archive, at, 0, ZIP_OPSYS_UNIX, mode << 16) == 0;
}

} // namespace

void OfdBuilder::add(const QByteArray& name, const QByteArray& data)
{
    addEntry(Entry{name, data});
}

void OfdBuilder::addEntry(const Entry& entry)
{
    // A duplicate name overwrites the stored entry so the archive never holds two files of the
    // same name.
    const auto existing = m_index.constFind(entry.name);
    if (existing != m_index.constEnd()) {
        m_entries[existing.value()] = entry;
        return;
    }
    m_index.insert(entry.name, m_entries.size());
    m_entries.append(entry);
}

QByteArray OfdBuilder::xml(const QByteArray& root, const QByteArray& body, const QByteArray& attributes)
{
    QByteArray text = "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<ofd:" + root
        + " xmlns:ofd=\"http://www.ofdspec.org/2016\"";
    if (!attributes.isEmpty())
        text += ' ' + attributes;
    return text + '>' + body + "</ofd:" + root + ">\n";
}

void OfdBuilder::addDocument(const QList<QByteArray>& pageContents, const QByteArray& commonData,
                             const QByteArray& docBody, const QByteArray& afterPages)
{
    add("OFD.xml", xml("OFD",
                       "<ofd:DocBody><ofd:DocInfo><ofd:DocID>0</ofd:DocID></ofd:DocInfo>"
                       "<ofd:DocRoot>Doc_0/Document.xml</ofd:DocRoot>" + docBody + "</ofd:DocBody>",
                       "Version=\"1.0\" DocType=\"OFD\""));
    QByteArray pages;
    for (int i = 0; i < pageContents.size(); ++i) {
        const QByteArray loc = "Pages/Page_" + QByteArray::number(i) + "/Content.xml";
        pages += "<ofd:Page ID=\"" + QByteArray::number(1000 + i) + "\" BaseLoc=\"" + loc + "\"/>";
        add("Doc_0/" + loc, pageContents.at(i));
    }
    add("Doc_0/Document.xml", xml("Document",
                                  "<ofd:CommonData><ofd:MaxUnitID>999</ofd:MaxUnitID>"
                                  "<ofd:PageArea><ofd:PhysicalBox>0 0 210 297</ofd:PhysicalBox></ofd:PageArea>"
                                  + commonData + "</ofd:CommonData><ofd:Pages>" + pages + "</ofd:Pages>"
                                  + afterPages));
}

bool OfdBuilder::write(const QString& path, QString* error) const
{
    // The old file is removed first because ZIP_EXCL makes zip_open fail when the path already
    // exists.
    QFile::remove(path);
    int code = 0;
    ZipHandle archive(zip_open(QFile::encodeName(path).constData(), ZIP_CREATE | ZIP_EXCL, &code));
    if (!archive)
        return fail(error, QString("cannot create %1 (libzip error %2)").arg(path).arg(code));
    for (const Entry& entry : m_entries) {
        if (!addToArchive(archive.get(), entry))
            return fail(error, QString("cannot add %1: %2").arg(QString::fromUtf8(entry.name),
                                                                QString::fromUtf8(zip_strerror(archive.get()))));
    }
    if (zip_close(archive.get()) != 0)
        return fail(error, QString("cannot write %1: %2").arg(path, QString::fromUtf8(zip_strerror(archive.get()))));
    // After a successful zip_close the handle is already freed, so release stops the deleter from
    // discarding it a second time.
    archive.release();
    return true;
}
