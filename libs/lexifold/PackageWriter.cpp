/*
 * Packs a folder's files and empty folders into a zip archive that is written straight into a file
 * descriptor the caller already opened. packageContent walks the folder and sorts the relative
 * names. write then opens a libzip archive over a FileSink function source, and addContent queues
 * one entry per name. zip_close makes libzip stream the whole archive through the sink. The sink
 * lives on write's stack and must outlive zip_close, and the descriptor is never closed here.
 */
#include "PackageWriter.h"

#include "ZipHandles.h"

#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QFileInfo>

#include <algorithm>
#include <cerrno>

#include <unistd.h>

namespace {

// The archive libzip writes, put into one open file: written from the start,
// sought in while libzip completes entry headers. Reading the old content
// is not offered: a package is always written anew.
class FileSink
{
public:
    // The sink does not own fd: the destructor only finishes the error record, so the caller
    // closes the file.
    explicit FileSink(int fd)
        : m_fd(fd)
    {
        // m_error keeps the last failure so that ZIP_SOURCE_ERROR can hand it back to libzip.
        zip_error_init(&m_error);
    }
    ~FileSink() { zip_error_fini(&m_error); }
    FileSink(const FileSink&) = delete;
    FileSink& operator=(const FileSink&) = delete;

    // libzip passes back the pointer given to zip_source_function_create, which is always a
    // FileSink.
    static zip_int64_t callback(void* sink, void* data, zip_uint64_t length, zip_source_cmd_t command)
    {
        return static_cast<FileSink*>(sink)->run(data, length, command);
    }

private:
    zip_int64_t run(void* data, zip_uint64_t length, zip_source_cmd_t command)
    {
        switch (command) {
        // Advertising the writable command set makes libzip drive the sink with BEGIN_WRITE,
        // WRITE, SEEK_WRITE, TELL_WRITE and COMMIT_WRITE.
        case ZIP_SOURCE_SUPPORTS:
            return ZIP_SOURCE_SUPPORTS_WRITABLE;
        case ZIP_SOURCE_STAT:
            // Nothing to read: libzip starts a new archive.
            return fail(ZIP_ER_READ, ENOENT);
        case ZIP_SOURCE_ERROR:
            return zip_error_to_data(&m_error, data, length);
        // Truncating on begin and on rollback makes every attempt start at byte 0; without it, a
        // shorter archive would leave old bytes after its end.
        case ZIP_SOURCE_BEGIN_WRITE:
        case ZIP_SOURCE_ROLLBACK_WRITE:
            m_offset = m_size = 0;
            return ftruncate(m_fd, 0) == 0 ? 0 : fail(ZIP_ER_WRITE, errno);
        case ZIP_SOURCE_WRITE:
            return write(static_cast<const char*>(data), length);
        // libzip reads the seek arguments from data and computes the target from the current
        // offset and size. For example, offset 100, size 500 and SEEK_END -22 give 478; a negative
        // result has already set m_error.
        case ZIP_SOURCE_SEEK_WRITE: {
            const zip_int64_t offset = zip_source_seek_compute_offset(zip_uint64_t(m_offset), zip_uint64_t(m_size),
                                                                      data, length, &m_error);
            if (offset < 0)
                return -1;
            m_offset = offset;
            return 0;
        }
        case ZIP_SOURCE_TELL_WRITE:
            return m_offset;
        // Nothing to flush: every byte already went to the file through pwrite.
        case ZIP_SOURCE_COMMIT_WRITE:
        case ZIP_SOURCE_FREE:
            return 0;
        default:
            return fail(ZIP_ER_OPNOTSUPP, 0);
        }
    }

    // pwrite at the tracked offset, so seeks never move the descriptor's own position. Short
    // writes loop, EINTR retries, and a zero-byte write is reported as ENOSPC so the loop cannot
    // spin. For example, 10 bytes at offset 40 leave offset 50.
    zip_int64_t write(const char* data, zip_uint64_t length)
    {
        zip_uint64_t done = 0;
        while (done < length) {
            const ssize_t written = pwrite(m_fd, data + done, length - done, off_t(m_offset + done));
            if (written < 0 && errno == EINTR)
                continue;
            if (written <= 0)
                return fail(ZIP_ER_WRITE, written < 0 ? errno : ENOSPC);
            done += zip_uint64_t(written);
        }
        m_offset += zip_int64_t(done);
        // Size only grows, so after a seek back to patch a header, SEEK_END still counts from the
        // furthest byte written.
        m_size = std::max(m_size, m_offset);
        return zip_int64_t(done);
    }

    // -1 is libzip's failure signal; the details travel through m_error.
    zip_int64_t fail(int zipError, int systemError)
    {
        zip_error_set(&m_error, zipError, systemError);
        return -1;
    }

    int m_fd = -1;
    zip_int64_t m_offset = 0;
    zip_int64_t m_size = 0;
    zip_error_t m_error;
};

// The files and empty folders below folder, relative, OFD.xml first.
QStringList packageContent(const QString& folder)
{
    // Hidden entries are included and symlinks skipped, so no link inside the folder is followed
    // into the package.
    const QDir root(folder);
    QStringList names;
    QDirIterator it(folder, QDir::Files | QDir::Dirs | QDir::NoDotAndDotDot | QDir::Hidden | QDir::NoSymLinks,
                    QDirIterator::Subdirectories);
    while (it.hasNext()) {
        it.next();
        const QFileInfo info = it.fileInfo();
        // A folder is listed, with a trailing '/', only when it is empty; other folders are
        // implied by their files' names.
        if (!info.isDir())
            names.append(root.relativeFilePath(info.filePath()));
        else if (QDir(info.filePath()).isEmpty(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden | QDir::System))
            names.append(root.relativeFilePath(info.filePath()) + '/');
    }
    // Only a top-level OFD.xml sorts first, and the rest sort by QString order. For example,
    // Doc_0/Document.xml, OFD.xml and A.txt become OFD.xml, A.txt, Doc_0/Document.xml.
    std::sort(names.begin(), names.end(), [](const QString& a, const QString& b) {
        const bool aFirst = a == QLatin1String("OFD.xml");
        const bool bFirst = b == QLatin1String("OFD.xml");
        return aFirst != bFirst ? aFirst : a < b;
    });
    return names;
}

bool addContent(zip_t* archive, const QString& folder, const QStringList& names)
{
    for (const QString& name : names) {
        const QByteArray entryName = name.toUtf8();
        if (name.endsWith('/')) {
            if (zip_dir_add(archive, entryName.constData(), ZIP_FL_ENC_UTF_8) < 0)
                return false;
            continue;
        }
        const QByteArray path = QFile::encodeName(folder + '/' + name);
        // Start 0 and length 0 take the whole file; libzip reads its bytes only when the archive
        // is closed.
        zip_source_t* source = zip_source_file(archive, path.constData(), 0, 0);
        if (!source)
            return false;
        // A source the archive failed to take is still ours, so it is freed here; once added, the
        // archive owns it.
        if (zip_file_add(archive, entryName.constData(), source, ZIP_FL_ENC_UTF_8) < 0) {
            zip_source_free(source);
            return false;
        }
    }
    return true;
}

} // namespace

// message must not be null; it is set on every false return.
bool PackageWriter::write(int fd, const QString& folder, QString* message)
{
    const QStringList names = packageContent(folder);
    if (names.isEmpty()) {
        *message = QStringLiteral("nothing to pack in %1").arg(folder);
        return false;
    }
    FileSink sink(fd);
    zip_error_t error;
    zip_error_init(&error);
    zip_source_t* source = zip_source_function_create(&FileSink::callback, &sink, &error);
    // With STAT failing as ENOENT, ZIP_CREATE | ZIP_TRUNCATE makes libzip start an empty archive.
    // A null source leaves the archive null, with the cause in error.
    ZipArchive archive(source ? zip_open_from_source(source, ZIP_CREATE | ZIP_TRUNCATE, &error) : nullptr);
    if (!archive) {
        *message = QStringLiteral("cannot create the package: %1").arg(QString::fromUtf8(zip_error_strerror(&error)));
        zip_error_fini(&error);
        // The source is not owned by an archive that failed to open, so it is freed here.
        zip_source_free(source);
        return false;
    }
    zip_error_fini(&error);
    // zip_strerror reads the archive's own error, so the archive must still be open at this point.
    if (!addContent(archive.get(), folder, names) || zip_close(archive.get()) != 0) {
        *message = QString::fromUtf8(zip_strerror(archive.get()));
        return false;
    }
    // A successful zip_close has freed the archive, so the handle is only released from its owner.
    archive.release();
    return true;
}
