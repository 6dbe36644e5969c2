// Unpacking hostile packages, packing atomically, and the registry of
// unpack folders in use.
#include "CorpusGuard.h"
#include "LexifoldTestSupport.h"

#include "TempFolder.h"
#include "ZipHandles.h"

#include <QDirIterator>
#include <QFileInfo>
#include <QRegularExpression>
#include <QRandomGenerator>
#include <QSysInfo>
#include <QTextCodec>

#include <csignal>

#include <atomic>
#include <functional>
#include <memory>
#include <thread>
#include <vector>

#include <sys/file.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

namespace {

using Error = ZipTool::Error;

QByteArray gbk(const QString& text)
{
    // Returns the GBK bytes of text, so a test can build entry names that are not UTF-8 and check
    // that one name in GBK and in UTF-8 counts as a duplicate.
    return QTextCodec::codecForName("GBK")->fromUnicode(text);
}

// Every file and folder below root, relative, sorted.
QStringList tree(const QString& root)
{
    QStringList names;
    // Hidden lets the dot-named temporary files beside a package show up in the listing, and
    // System lists broken links too, so a leftover of either kind makes a comparison fail.
    QDirIterator it(root, QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden | QDir::System,
                    QDirIterator::Subdirectories);
    while (it.hasNext())
        names.append(QDir(root).relativeFilePath(it.next()));
    // Sorting makes comparisons independent of the order the file system returns entries in.
    names.sort();
    return names;
}

// 256 KiB that do not compress.
void writeNoise(const QString& path)
{
    QFile noise(path);
    ASSERT_TRUE(noise.open(QIODevice::WriteOnly));
    QByteArray data(256 * 1024, '\0');
    // The fixed seed gives the same bytes each run; fillRange fills data.size() / 4 = 65536 words,
    // which is the whole 262144 bytes.
    QRandomGenerator(7).fillRange(reinterpret_cast<quint32*>(data.data()), data.size() / 4);
    noise.write(data);
}

void replaceAll(QByteArray* zip, const QByteArray& from, const QByteArray& to)
{
    // The name appears in both the local header and the central directory, so both copies change.
    // Tests keep from and to the same length, so no record length or offset in the package moves.
    zip->replace(from, to);
}

quint32 little32(const QByteArray& data, int at)
{
    // Reads four bytes at at as an unsigned little-endian number. The loop starts at the highest
    // byte and shifts it up, so bytes 01 02 03 04 give 0x04030201.
    quint32 value = 0;
    for (int i = 3; i >= 0; --i)
        value = (value << 8) | static_cast<quint8>(data.at(at + i));
    return value;
}

// Claims a larger uncompressed size for every entry in the central directory.
void declareSize(QByteArray* zip, quint32 size)
{
    // Searching from the back finds the end-of-central-directory record. Offset 16 in that record
    // holds where the central directory starts.
    const int end = zip->lastIndexOf(QByteArray("PK\x05\x06", 4));
    int at = static_cast<int>(little32(*zip, end + 16));
    // Walks every central directory record for as long as the next four bytes carry its signature.
    // Local headers keep the true sizes, so only the directory lies.
    while (zip->mid(at, 4) == QByteArray("PK\x01\x02", 4)) {
        // Offset 24 of a central record is the uncompressed size; it is written low byte first.
        // For example, 65u << 20 is 68157440.
        for (int i = 0; i < 4; ++i)
            (*zip)[at + 24 + i] = static_cast<char>((size >> (8 * i)) & 0xFF);
        const int nameSize = static_cast<quint8>(zip->at(at + 28)) | static_cast<quint8>(zip->at(at + 29)) << 8;
        const int extraSize = static_cast<quint8>(zip->at(at + 30)) | static_cast<quint8>(zip->at(at + 31)) << 8;
        const int commentSize = static_cast<quint8>(zip->at(at + 32)) | static_cast<quint8>(zip->at(at + 33)) << 8;
        // A central record is 46 fixed bytes followed by its name, extra field and comment. Their
        // lengths are at offsets 28, 30 and 32.
        at += 46 + nameSize + extraSize + commentSize;
    }
}

QByteArray littleBytes(quint64 value, int size)
{
    // Takes the low size bytes of value, least significant first; littleBytes(45, 2) gives 2D 00.
    QByteArray bytes;
    for (int i = 0; i < size; ++i)
        bytes.append(static_cast<char>((value >> (8 * i)) & 0xFF));
    return bytes;
}

// Moves the end of the central directory into ZIP64 records: the zip64 end
// record says the directory starts at directoryOffset, the locator says that
// record starts at end64Offset (its real place when 0).
void zip64End(QByteArray* zip, quint64 directoryOffset, quint64 end64Offset = 0)
{
    const int end = zip->lastIndexOf(QByteArray("PK\x05\x06", 4));
    // Offset 12 of the end record holds the central directory's size in bytes.
    const quint64 directorySize = little32(*zip, end + 12);
    // Builds the zip64 end record: its signature, then a remaining length of 44, versions 45 and
    // 45, two zero disk numbers, one entry on this disk and in total, then the directory size and
    // the claimed offset. The whole record is 56 bytes, 12 of them before the counted part.
    const QByteArray end64 = QByteArray("PK\x06\x06", 4) + littleBytes(44, 8) + littleBytes(45, 2) + littleBytes(45, 2)
        + littleBytes(0, 8) + littleBytes(1, 8) + littleBytes(1, 8) + littleBytes(directorySize, 8)
        + littleBytes(directoryOffset, 8);
    // The locator holds a disk number of 0, the zip64 end record's offset and a disk count of 1.
    // The default offset is the old end position, because the new record is inserted exactly
    // there.
    const QByteArray locator = QByteArray("PK\x06\x07", 4) + littleBytes(0, 4)
        + littleBytes(end64Offset ? end64Offset : static_cast<quint64>(end), 8) + littleBytes(1, 4);
    QByteArray endRecord = zip->mid(end);
    // Writing 0xFFFFFFFF as the classic directory offset sends a reader to the zip64 record for
    // the real value.
    endRecord.replace(16, 4, littleBytes(0xFFFFFFFF, 4));
    *zip = zip->left(end) + end64 + locator + endRecord;
}

// Marks every entry's sizes as held in a zip64 extra field, which (unless
// withExtra is false) says the entry is size bytes, packed size bytes.
void zip64Sizes(QByteArray* zip, quint64 size, bool withExtra)
{
    const int end = zip->lastIndexOf(QByteArray("PK\x05\x06", 4));
    // The loop below walks every central record, copying each one without its comment so the new
    // extra field can go between.
    const int start = static_cast<int>(little32(*zip, end + 16));
    QByteArray directory;
    for (int at = start; zip->mid(at, 4) == QByteArray("PK\x01\x02", 4);) {
        const int nameSize = static_cast<quint8>(zip->at(at + 28)) | static_cast<quint8>(zip->at(at + 29)) << 8;
        const int extraSize = static_cast<quint8>(zip->at(at + 30)) | static_cast<quint8>(zip->at(at + 31)) << 8;
        const int commentSize = static_cast<quint8>(zip->at(at + 32)) | static_cast<quint8>(zip->at(at + 33)) << 8;
        QByteArray record = zip->mid(at, 46 + nameSize + extraSize);
        // Offsets 20 and 24 are the compressed and uncompressed sizes. Setting both to 0xFFFFFFFF
        // says they are held in a zip64 extra field.
        record.replace(20, 8, littleBytes(0xFFFFFFFFFFFFFFFFull, 8));
        if (withExtra) {
            // Appends a zip64 extra field of 20 bytes: header id 1 and a data length of 16, then
            // the uncompressed and the compressed size. The record's extra length grows by the
            // same 20. Without withExtra, the markers point at an extra field that is not there.
            record += littleBytes(1, 2) + littleBytes(16, 2) + littleBytes(size, 8) + littleBytes(size, 8);
            record.replace(30, 2, littleBytes(extraSize + 20, 2));
        }
        // Puts the comment back after the grown extra field, so each record keeps its own comment.
        directory += record + zip->mid(at + 46 + nameSize + extraSize, commentSize);
        at += 46 + nameSize + extraSize + commentSize;
    }
    QByteArray endRecord = zip->mid(end);
    // The directory has grown by 20 bytes per entry, so the end record's size must match. Its
    // offset stays start, since everything before the directory is left untouched.
    endRecord.replace(12, 4, littleBytes(static_cast<quint64>(directory.size()), 4));
    *zip = zip->left(start) + directory + endRecord;
}

// Moves the end of the directory into zip64 records that declare count entries.
void declareCount(QByteArray* zip, quint64 count)
{
    const int end = zip->lastIndexOf(QByteArray("PK\x05\x06", 4));
    // Reads the real directory offset before the move. After zip64End, end is where the zip64 end
    // record begins.
    zip64End(zip, little32(*zip, end + 16));
    // The entry counts sit 24 bytes into the zip64 record: the signature, length, two versions and
    // two disk numbers come first. Both eight-byte counts, on this disk and in total, are
    // replaced.
    zip->replace(end + 24, 16, littleBytes(count, 8) + littleBytes(count, 8));
}

QList<OfdBuilder::Entry> manyEntries(int count)
{
    // Builds count entries named f0, f1 and onwards, each holding one byte, with the third field
    // as the size-patching tests use it.
    QList<OfdBuilder::Entry> entries;
    for (int i = 0; i < count; ++i)
        entries.append({"f" + QByteArray::number(i), "x", false});
    return entries;
}

} // namespace

class PackageTest : public LexifoldTest
{
protected:
    QString writeRaw(const QByteArray& data, const QString& name = QStringLiteral("raw.ofd"))
    {
        // Writes data over any earlier file of that name in the scratch folder and returns its
        // path, so patched bytes can replace a package built there.
        QFile out(path(name));
        EXPECT_TRUE(out.open(QIODevice::WriteOnly));
        out.write(data);
        return out.fileName();
    }
};

TEST_F(PackageTest, RefusesHostilePackages)
{
    // The absolute target lies inside the scratch folder, so a write that escaped the unpack
    // folder would show up in the tree check below.
    const QByteArray outside = path("evil.txt").toUtf8();
    using Entries = QList<OfdBuilder::Entry>;
    // Each case builds a package from entries, optionally rewrites its bytes with patch, and names
    // the error extractDir must report.
    const struct
    {
        const char* name;
        Entries entries;
        std::function<void(QByteArray*)> patch;
        Error want;
    } kTests[] = {
        {"parent folder", {{"../evil.txt", "x"}}, nullptr, Error::ParentFolder},
        {"parent inside the path", {{"Doc_0/../../evil.txt", "x"}}, nullptr, Error::ParentFolder},
        {"backslash parent", {{"..\\evil.txt", "x"}}, nullptr, Error::ParentFolder},
        {"absolute path", {{outside, "x"}}, nullptr, Error::AbsolutePath},
        {"drive letter", {{"C:/evil.txt", "x"}}, nullptr, Error::AbsolutePath},
        {"lower-case drive letter with a backslash", {{"c:\\evil.txt", "x"}}, nullptr, Error::AbsolutePath},
        {"drive letter without a path", {{"z:evil.txt", "x"}}, nullptr, Error::AbsolutePath},
        {"symlink", {{"link", outside, true, true}}, nullptr, Error::SpecialFile},
        {"symlink then write through it", {{"link/", outside, true, true}, {"link/evil.txt", "x"}}, nullptr,
         Error::SpecialFile},
        {"duplicate entry", {{"OFD.xml", "a"}, {"OFD.xmm", "b"}},
         [](QByteArray* zip) { replaceAll(zip, "OFD.xmm", "OFD.xml"); }, Error::DuplicateEntry},
        {"duplicate after normalising", {{"a/b.txt", "a"}, {"a/./b.txt", "b"}}, nullptr, Error::DuplicateEntry},
        {"duplicate after a doubled slash", {{"a/b.txt", "a"}, {"a//b.txt", "b"}}, nullptr, Error::DuplicateEntry},
        {"a folder and a file of one name", {{"a/", ""}, {"a", "x"}}, nullptr, Error::DuplicateEntry},
        {"duplicate after a backslash", {{"a/b.txt", "a"}, {"a\\b.txt", "b"}}, nullptr, Error::DuplicateEntry},
        {"duplicate in GBK and in UTF-8", {{gbk(QStringLiteral("印章.xml")), "a"}, {QStringLiteral("印章.xml").toUtf8(), "b"}},
         nullptr, Error::DuplicateEntry},
        {"NUL in a name", {{"evilZ.txt", "x"}}, [](QByteArray* zip) { replaceAll(zip, "evilZ", QByteArray("evil\0", 5)); },
         Error::NulInName},
        {"compression bomb", {{"bomb.bin", QByteArray(8 * 1024 * 1024, '\0')}}, nullptr, Error::RatioTooHigh},
        {"entry too large", {{"big.bin", "x", false}}, [](QByteArray* zip) { declareSize(zip, 65u << 20); },
         Error::EntryTooLarge},
        {"total too large", manyEntries(9), [](QByteArray* zip) { declareSize(zip, 60u << 20); },
         Error::TotalTooLarge},
        {"entry too large in its zip64 sizes", {{"big.bin", "x", false}},
         [](QByteArray* zip) { zip64Sizes(zip, 65u << 20, true); }, Error::EntryTooLarge},
        {"zip64 sizes marked but absent", {{"a.txt", "x", false}}, [](QByteArray* zip) { zip64Sizes(zip, 1, false); },
         Error::CannotOpen},
        {"more entries declared than a package may hold", {{"a.txt", "x"}},
         [](QByteArray* zip) { declareCount(zip, ZipTool::kMaxEntries + 1); }, Error::TooManyEntries},
        {"data longer than declared", {{"short.bin", QByteArray(4096, 'x'), false}},
         [](QByteArray* zip) { declareSize(zip, 16); }, Error::EntryTooLarge},
        {"not a zip file", {}, [](QByteArray* zip) { *zip = "this is not a package"; }, Error::CannotOpen},
        {"zip64 directory offset near 2^63", {{"a.txt", "x"}},
         [](QByteArray* zip) { zip64End(zip, 0x7FFFFFFFFFFFFFF0ull); }, Error::CannotOpen},
        {"zip64 directory offset near 2^64", {{"a.txt", "x"}},
         [](QByteArray* zip) { zip64End(zip, 0xFFFFFFFFFFFFFFF0ull); }, Error::CannotOpen},
        {"zip64 end record offset near 2^63", {{"a.txt", "x"}},
         [](QByteArray* zip) { zip64End(zip, 0, 0x7FFFFFFFFFFFFFF0ull); }, Error::CannotOpen},
    };
    for (const auto& t : kTests) {
        SCOPED_TRACE(t.name);
        OfdBuilder builder;
        for (const OfdBuilder::Entry& entry : t.entries)
            builder.addEntry(entry);
        // The package is built and read back as bytes so that patch can change what the builder
        // would not produce. writeRaw then overwrites the same file with those bytes.
        QByteArray zip = readFile(writePackage(builder, "hostile.ofd"));
        if (t.patch)
            t.patch(&zip);
        const QString package = writeRaw(zip, "hostile.ofd");
        const QString folder = path("out");
        // The target folder out does not exist beforehand; a refusal must not leave it behind.
        const ZipTool::Result result = ZipTool::extractDir(package, folder);
        EXPECT_EQ(result.error, t.want) << result.message.toStdString();
        EXPECT_FALSE(result.message.isEmpty());
        // Only the package may remain after each case. That means no out folder and no evil.txt,
        // even when some entries were already checked or written.
        EXPECT_EQ(tree(m_scratch.path()), QStringList{"hostile.ofd"}) << "nothing stays behind";
    }
}

TEST_F(PackageTest, EntryCountLimit)
{
    const struct
    {
        const char* name;
        int entries;
        Error want;
    } kTests[] = {
        {"at the limit", ZipTool::kMaxEntries, Error::None},
        {"one above", ZipTool::kMaxEntries + 1, Error::TooManyEntries},
    };
    for (const auto& t : kTests) {
        SCOPED_TRACE(t.name);
        OfdBuilder builder;
        for (const OfdBuilder::Entry& entry : manyEntries(t.entries))
            builder.addEntry(entry);
        // Each case unpacks into a folder of its own, because extractDir refuses a folder with
        // content.
        const QString folder = path(QString::fromLatin1(t.name));
        const ZipTool::Result result = ZipTool::extractDir(writePackage(builder), folder);
        EXPECT_EQ(result.error, t.want) << result.message.toStdString();
        // On success every entry becomes a file directly in the folder. On refusal no file is
        // there at all.
        EXPECT_EQ(QDir(folder).entryList(QDir::Files).size(), result.ok() ? t.entries : 0);
    }
}

// Entries of exactly the per-entry floor pass one by one; the package as a
// whole may still expand at most kMaxRatio times. A stored entry of random
// bytes moves the whole package's ratio onto the limit and one byte past it.
TEST_F(PackageTest, WholePackageCompressionRatioLimit)
{
    QList<OfdBuilder::Entry> zeros;
    // Forty entries each at the per-entry floor; each passes alone, but together they compress far
    // beyond the whole-package ratio.
    for (int i = 0; i < 40; ++i)
        zeros.append({"zeros" + QByteArray::number(i), QByteArray(int(ZipTool::kRatioFloor), '\0')});
    OfdBuilder probe;
    for (const OfdBuilder::Entry& entry : zeros)
        probe.addEntry(entry);
    const QString probePackage = writePackage(probe, "probe.ofd");
    qint64 packed = 0;
    {
        // Reads the real packed size of each entry with libzip, since the limit depends on what
        // the builder's compression actually produced.
        ZipArchive archive(zip_open(QFile::encodeName(probePackage).constData(), ZIP_RDONLY, nullptr));
        ASSERT_TRUE(archive);
        for (zip_int64_t i = 0; i < zip_get_num_entries(archive.get(), 0); ++i) {
            zip_stat_t stat;
            ASSERT_EQ(zip_stat_index(archive.get(), zip_uint64_t(i), 0, &stat), 0);
            packed += qint64(stat.comp_size);
        }
    }
    const qint64 size = zeros.size() * ZipTool::kRatioFloor;
    // Checks that the zeros alone break the limit, so some stored bytes are needed to bring the
    // ratio down.
    ASSERT_GT(size / ZipTool::kMaxRatio, packed) << "the zeros alone expand too much";
    // The smallest stored entry that brings the package within the limit.
    qint64 stored = (size - ZipTool::kMaxRatio * packed) / (ZipTool::kMaxRatio - 1);
    // Raises stored until the integer test passes. With the example numbers, 4388 / 10 = 438 is
    // not above 438, so 388 already passes.
    while ((size + stored) / ZipTool::kMaxRatio > packed + stored)
        ++stored;
    // Lowers stored while one byte less still passes, leaving the least passing value. With the
    // example, 4387 / 10 = 438 is above 437, so 388 stays.
    while (stored > 0 && (size + stored - 1) / ZipTool::kMaxRatio <= packed + stored - 1)
        --stored;
    QByteArray noise(int(stored), '\0');
    QRandomGenerator generator(17);
    // Random bytes from a fixed seed would not shrink even if compressed, so packed grows by about
    // the entry's length.
    for (char& byte : noise)
        byte = char(generator.bounded(256));

    const struct
    {
        const char* name;
        qint64 storedBytes;
        Error want;
    } kTests[] = {
        {"on the limit", stored, Error::None},
        {"one byte past it", stored - 1, Error::RatioTooHigh},
    };
    for (const auto& t : kTests) {
        SCOPED_TRACE(t.name);
        OfdBuilder builder;
        for (const OfdBuilder::Entry& entry : zeros)
            builder.addEntry(entry);
        builder.addEntry({"noise.bin", noise.left(int(t.storedBytes)), false});
        const QString folder = path(QString::fromLatin1(t.name));
        const ZipTool::Result result = ZipTool::extractDir(writePackage(builder), folder);
        EXPECT_EQ(result.error, t.want) << result.message.toStdString();
        // A refused package leaves no folder behind, and an accepted one leaves the folder
        // created.
        EXPECT_EQ(QFileInfo::exists(folder), result.ok());
    }
}

TEST_F(PackageTest, UnpacksOnlyIntoAFreshFolder)
{
    OfdBuilder builder;
    builder.add("OFD.xml", "new");
    const QString package = writePackage(builder);
    const QString full = path("full");
    ASSERT_TRUE(QDir().mkpath(full));
    QFile old(full + "/OFD.xml");
    ASSERT_TRUE(old.open(QIODevice::WriteOnly));
    old.write("old");
    old.close();
    const QString elsewhere = path("elsewhere");
    ASSERT_TRUE(QDir().mkpath(elsewhere));
    // The link points to elsewhere while it is still empty. That case runs before the last case
    // fills elsewhere, so only the link itself can cause the refusal.
    ASSERT_TRUE(QFile::link(elsewhere, path("link")));
    const struct
    {
        const char* name;
        QString folder;
        Error want;
    } kTests[] = {
        {"folder with content", full, Error::FolderNotEmpty},
        {"link to an empty folder", path("link"), Error::FolderIsLink},
        {"parent missing", path("missing/out"), Error::WriteFailed},
        {"empty folder", elsewhere, Error::None},
    };
    for (const auto& t : kTests) {
        SCOPED_TRACE(t.name);
        // Only the last case's result is the package's content in elsewhere; the checks below
        // confirm that nothing else changed.
        EXPECT_EQ(ZipTool::extractDir(package, t.folder).error, t.want);
    }
    // The refused folder keeps its old file, and the missing parent was not created on the way.
    EXPECT_EQ(readFile(full + "/OFD.xml"), "old");
    EXPECT_FALSE(QFileInfo::exists(path("missing")));
    EXPECT_EQ(readFile(elsewhere + "/OFD.xml"), "new");
}

// Names as Windows tools write them: in GBK, with backslashes, with a
// folder entry of its own.
TEST_F(PackageTest, DecodesGbkNames)
{
    OfdBuilder builder;
    // GBK bytes of a name with Chinese folder and file names, as a Windows tool writes them.
    builder.add(gbk("Doc_0/Res/中文目录/数据.txt"), "gbk");
    builder.add("Doc_0/Res/utf8/名字.txt", "utf8");
    // A folder entry of its own, spelled with backslashes, followed by a file inside it.
    builder.add("Doc_0\\Back\\", "");
    builder.add("Doc_0\\Back\\a.txt", "back");
    const QString folder = path("out");
    const ZipTool::Result result = ZipTool::extractDir(writePackage(builder), folder);
    ASSERT_TRUE(result.ok()) << result.message.toStdString();
    EXPECT_EQ(readFile(folder + "/Doc_0/Res/中文目录/数据.txt"), "gbk");
    EXPECT_EQ(readFile(folder + "/Doc_0/Res/utf8/名字.txt"), "utf8");
    // Backslashes become folder separators, so the file lands in Doc_0/Back.
    EXPECT_EQ(readFile(folder + "/Doc_0/Back/a.txt"), "back");
}

TEST_F(PackageTest, RoundTripsByteForByte)
{
    NIMBRA_GTEST_NEEDS_CORPUS();
    const QString unpacked = path("first");
    ASSERT_TRUE(ZipTool::extractDir(corpus("ofd/chineseDir.ofd"), unpacked).ok());
    // Adds an empty folder, so the round trip must also keep folders that hold no files.
    QDir().mkpath(unpacked + "/Doc_0/Empty");
    const QString package = path("again.ofd");
    ASSERT_TRUE(ZipTool::compressDir(package, unpacked, true));
    const QString second = path("second");
    ASSERT_TRUE(ZipTool::extractDir(package, second).ok());
    const QStringList files = tree(unpacked);
    // Both unpacks must list the same files and folders, the empty one included, before their
    // contents are compared byte by byte.
    ASSERT_EQ(tree(second), files);
    EXPECT_TRUE(files.contains("Doc_0/Res/这是一个中文目录/数据文件.txt"));
    for (const QString& file : files) {
        SCOPED_TRACE(file.toStdString());
        EXPECT_EQ(readFile(second + '/' + file), readFile(unpacked + '/' + file));
    }
    // Keeps only top-level names, those without a slash. Because tree lists hidden files, a
    // temporary file left beside the package would appear here.
    EXPECT_EQ(tree(m_scratch.path()).filter(QRegularExpression("^[^/]*$")),
              (QStringList{"again.ofd", "first", "second"}))
        << "no temporary file is left beside the package";
}

TEST_F(PackageTest, FailedPackLeavesTheOldFile)
{
    const QString target = path("doc.ofd");
    QFile old(target);
    ASSERT_TRUE(old.open(QIODevice::WriteOnly));
    old.write("the old package");
    old.close();
    const QString aFile = path("not-a-folder");
    // An empty plain file, to be passed where a folder is expected.
    QFile(aFile).open(QIODevice::WriteOnly);
    const QString content = path("content");
    ASSERT_TRUE(QDir().mkpath(content + "/Doc_0"));
    const struct
    {
        const char* name;
        QString target;
        QString folder;
    } kTests[] = {
        {"folder missing", target, path("missing")},
        {"folder is a file", target, aFile},
        {"target folder missing", path("nowhere/doc.ofd"), content},
        {"target inside the folder", content + "/Doc_0/doc.ofd", content},
        {"folder holds the target", target, m_scratch.path()},
    };
    for (const auto& t : kTests) {
        SCOPED_TRACE(t.name);
        EXPECT_FALSE(ZipTool::compressDir(t.target, t.folder, true));
        // After every failed call, the old package bytes are unchanged and no new file or folder
        // has appeared in the scratch folder, temporary ones included.
        EXPECT_EQ(readFile(target), "the old package");
        EXPECT_EQ(tree(m_scratch.path()), (QStringList{"content", "content/Doc_0", "doc.ofd", "not-a-folder"}));
    }
}

// A file size limit makes the writing itself fail half way.
TEST_F(PackageTest, WriteFailureLeavesTheOldFile)
{
    const QString folder = path("content");
    ASSERT_TRUE(QDir().mkpath(folder));
    writeNoise(folder + "/noise.bin");
    const QString target = path("doc.ofd");
    QFile old(target);
    ASSERT_TRUE(old.open(QIODevice::WriteOnly));
    old.write("the old package");
    old.close();

    struct rlimit saved;
    ASSERT_EQ(getrlimit(RLIMIT_FSIZE, &saved), 0);
    struct rlimit small = saved;
    // Sets a limit of 64 KiB, below the 256 KiB of noise that does not compress, so the write
    // fails part way through.
    small.rlim_cur = 64 * 1024;
    // With SIGXFSZ ignored, a write past the limit fails with an error instead of ending the
    // process.
    const sighandler_t previous = signal(SIGXFSZ, SIG_IGN);
    ASSERT_EQ(setrlimit(RLIMIT_FSIZE, &small), 0);
    const bool packed = ZipTool::compressDir(target, folder, false);
    // The limit and signal handling are restored right after the call, so the test's own later
    // reads and checks run without them.
    setrlimit(RLIMIT_FSIZE, &saved);
    signal(SIGXFSZ, previous);

    EXPECT_FALSE(packed);
    EXPECT_EQ(readFile(target), "the old package");
    // Besides the old package, no temporary file is left in the scratch folder.
    EXPECT_EQ(tree(m_scratch.path()), (QStringList{"content", "content/noise.bin", "doc.ofd"}));
}

// Limits files to kLimit bytes and kills the process, as kill -9 would, at
// the first write past it.
void killAtWriteLimit()
{
    const rlim_t kLimit = 64 * 1024;
    struct rlimit limit;
    getrlimit(RLIMIT_FSIZE, &limit);
    limit.rlim_cur = kLimit;
    // The handler ends the process with SIGKILL, so no cleanup code runs after the first write
    // past the limit. A lambda without captures converts to a plain handler function.
    signal(SIGXFSZ, [](int) { raise(SIGKILL); });
    setrlimit(RLIMIT_FSIZE, &limit);
}

// A save killed while it writes leaves its one temporary file beside the
// target. The next save into that folder removes it, and of the other files
// only those named so for this host whose process is gone and whose lock is free.
TEST_F(PackageTest, NextSaveRemovesWhatAKilledSaveLeft)
{
    const QString folder = path("content");
    ASSERT_TRUE(QDir().mkpath(folder));
    writeNoise(folder + "/noise.bin");
    const QString target = path("doc.ofd");
    // The kill happens in a child process, so the test process survives to inspect what the child
    // left behind.
    const pid_t child = fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        killAtWriteLimit();
        ZipTool::compressDir(target, folder, true);
        // _exit ends the child without running the parent's exit handlers, in case compressDir
        // returns instead of being killed.
        _exit(0);
    }
    int status = 0;
    ASSERT_EQ(waitpid(child, &status, 0), child);
    // Dying by SIGKILL confirms that the write limit was reached while the child was writing.
    ASSERT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == SIGKILL);
    const QString host = QSysInfo::machineHostName();
    const QString dead = QString::number(child);
    const QStringList killed =
        QDir(m_scratch.path()).entryList({".doc.ofd." + host + "-" + dead + ".??????"}, QDir::Files | QDir::Hidden);
    ASSERT_EQ(killed.size(), 1) << tree(m_scratch.path()).join(' ').toStdString();
    EXPECT_GT(QFileInfo(path(killed[0])).size(), 0);
    // The temporary file was created without read permission for group and others.
    EXPECT_EQ(QFile::permissions(path(killed[0])) & (QFile::ReadGroup | QFile::ReadOther), 0);

    const struct
    {
        const char* name;
        QString file;
        bool locked;
        bool stays;
    } kTests[] = {
        {"process gone, lock free", ".other.ofd." + host + "-" + dead + ".a1B2c3", false, false},
        {"process running", ".doc.ofd." + host + "-" + QString::number(getpid()) + ".a1B2c3", false, true},
        {"lock held", ".doc.ofd." + host + "-" + dead + ".LOCKED", true, true},
        {"another host", ".doc.ofd.elsewhere.example-" + dead + ".a1B2c3", false, true},
        {"another program's name", ".doc.ofd.a1B2c3", false, true},
    };
    // The QFile objects stay open until after compressDir. The flock lasts only as long as its
    // descriptor stays open.
    std::vector<std::unique_ptr<QFile>> locks;
    for (const auto& t : kTests) {
        auto file = std::make_unique<QFile>(path(t.file));
        ASSERT_TRUE(file->open(QIODevice::WriteOnly));
        if (t.locked) {
            ASSERT_EQ(flock(file->handle(), LOCK_EX | LOCK_NB), 0);
        }
        locks.push_back(std::move(file));
    }
    ASSERT_TRUE(ZipTool::compressDir(target, folder, true));
    EXPECT_FALSE(QFileInfo::exists(path(killed[0])));
    for (const auto& t : kTests) {
        SCOPED_TRACE(t.name);
        EXPECT_EQ(QFileInfo::exists(path(t.file)), t.stays);
        // Survivors are removed so that the tree check that follows compares only the package and
        // its content.
        QFile::remove(path(t.file));
    }
    EXPECT_EQ(tree(m_scratch.path()), (QStringList{"content", "content/noise.bin", "doc.ofd"}));
    const QString unpacked = path("unpacked");
    // The save after the crash produced a whole package whose noise unpacks unchanged.
    ASSERT_TRUE(ZipTool::extractDir(target, unpacked).ok());
    EXPECT_EQ(readFile(unpacked + "/noise.bin"), readFile(folder + "/noise.bin"));
}

TEST_F(PackageTest, MapsOnePackageToOneFolder)
{
    NIMBRA_GTEST_NEEDS_CORPUS();
    OfdBuilder builder;
    builder.add("OFD.xml", "x");
    const QString package = writePackage(builder);
    ASSERT_TRUE(QFile::link(package, path("link.ofd")));
    const ZipTool tool;
    // The folder chosen for a package must lie inside the private temporary folder.
    const QString folder = tool.FilePathToFloderPath(package);
    EXPECT_TRUE(TCommon::TempFolder::contains(folder));
    // A path through a subfolder that does not exist, and back out again, still maps to the same
    // folder, as does a link to the package.
    EXPECT_EQ(tool.FilePathToFloderPath(path("./sub/../doc.ofd")), folder);
    EXPECT_EQ(tool.FilePathToFloderPath(path("link.ofd")), folder);
    // A different package gets a different folder.
    EXPECT_NE(tool.FilePathToFloderPath(corpus("ofd/h.ofd")), folder);
}

TEST_F(PackageTest, KeepsFoldersInUse)
{
    OfdBuilder builder;
    builder.addDocument({page("")});
    const QString package = writePackage(builder);
    ASSERT_TRUE(QFile::link(package, path("other-name.ofd")));

    const ZipTool::FolderClaim first = ZipTool::acquireFolder(package);
    ASSERT_EQ(first.claim, ZipTool::Claim::Acquired);
    ASSERT_TRUE(ZipTool::extractDir(package, first.folder).ok());
    // A file written after unpacking stands for a document's unsaved work, which later calls must
    // not destroy.
    QFile unsaved(first.folder + "/Doc_0/Signs/Sign_0/SignedValue.dat");
    ASSERT_TRUE(QDir().mkpath(QFileInfo(unsaved).path()));
    ASSERT_TRUE(unsaved.open(QIODevice::WriteOnly));
    unsaved.close();

    // Opening the same package through a link finds the existing claim and reports the same
    // folder, instead of claiming a new one.
    const ZipTool::FolderClaim second = ZipTool::acquireFolder(path("other-name.ofd"));
    EXPECT_EQ(second.claim, ZipTool::Claim::AlreadyOpen);
    EXPECT_EQ(second.folder, first.folder);
    EXPECT_TRUE(ZipTool::isFolderInUse(first.folder));
    // While the folder is claimed, deleting it fails and unpacking into it is refused, so the
    // unsaved file survives.
    EXPECT_FALSE(ZipTool::deleteFolder(first.folder));
    EXPECT_EQ(ZipTool::extractDir(package, first.folder).error, Error::FolderNotEmpty);
    EXPECT_TRUE(QFileInfo::exists(unsaved.fileName())) << "the first document's work survives";

    // After release, the folder is no longer in use, and the next claim is handed an empty folder.
    ZipTool::releaseFolder(first.folder);
    EXPECT_FALSE(ZipTool::isFolderInUse(first.folder));
    const ZipTool::FolderClaim third = ZipTool::acquireFolder(package);
    EXPECT_EQ(third.claim, ZipTool::Claim::Acquired);
    EXPECT_TRUE(tree(third.folder).isEmpty()) << "a released folder is handed out fresh";
    ZipTool::releaseFolder(third.folder);
    EXPECT_TRUE(ZipTool::deleteFolder(third.folder));
    EXPECT_FALSE(QFileInfo::exists(third.folder));
    // Claiming a folder for a package that does not exist fails.
    EXPECT_EQ(ZipTool::acquireFolder(path("absent.ofd")).claim, ZipTool::Claim::Failed);
}

TEST_F(PackageTest, DeletesOnlyPrivateFolders)
{
    // Creates a folder with the given prefix inside the private temporary folder.
    const QString privateFolder = TCommon::TempFolder::createFolder("del-");
    ASSERT_FALSE(privateFolder.isEmpty());
    const QString outside = path("outside");
    ASSERT_TRUE(QDir().mkpath(outside));
    // A link inside the private folder that points outside it; deleting it must not follow it out.
    const QString linkInside = TCommon::TempFolder::path() + "/link-out";
    ASSERT_TRUE(QFile::link(outside, linkInside));
    const struct
    {
        const char* name;
        QString folder;
        bool want;
    } kTests[] = {
        {"outside the private folder", outside, false},
        {"the private folder itself", TCommon::TempFolder::path(), false},
        {"escaping with ..", privateFolder + "/../../" + QFileInfo(outside).fileName(), false},
        {"link leading out", linkInside, false},
        {"empty path", QString(), false},
        {"a private folder", privateFolder, true},
    };
    for (const auto& t : kTests) {
        SCOPED_TRACE(t.name);
        // The refused cases are also discarded first, to show that discardFolder does not remove
        // them either. The checks after the loop confirm they still exist.
        if (!t.want)
            ZipTool::discardFolder(t.folder);
        // Only a real folder inside the private folder is deleted. The private folder itself, an
        // empty path, a link and a path that escapes with .. are all refused.
        EXPECT_EQ(ZipTool::deleteFolder(t.folder), t.want);
    }
    EXPECT_TRUE(QFileInfo::exists(outside));
    EXPECT_TRUE(QFileInfo::exists(TCommon::TempFolder::path()));
    EXPECT_FALSE(QFileInfo::exists(privateFolder));
    // Removes only the link that was left in the private folder, not the folder it points to.
    QFile::remove(linkInside);
}

// A discarded folder is gone at once when nobody uses it, else when its
// document gives it up; a package opened again meanwhile gets a fresh folder
// that the earlier removal leaves alone.
TEST_F(PackageTest, DiscardsFoldersWhenReleased)
{
    OfdBuilder builder;
    builder.addDocument({page("")});
    const QString package = writePackage(builder);
    const struct
    {
        const char* name;
        bool inUse;
    } kTests[] = {
        {"released first", false},
        {"still in use", true},
    };
    for (const auto& t : kTests) {
        SCOPED_TRACE(t.name);
        const ZipTool::FolderClaim claim = ZipTool::acquireFolder(package);
        ASSERT_EQ(claim.claim, ZipTool::Claim::Acquired);
        ASSERT_TRUE(ZipTool::extractDir(package, claim.folder).ok());
        // In the first case the folder is released before it is discarded, so it goes at once. In
        // the second, the content stays until the release that follows.
        if (!t.inUse)
            ZipTool::releaseFolder(claim.folder);
        ZipTool::discardFolder(claim.folder);
        EXPECT_EQ(QFileInfo::exists(claim.folder + "/OFD.xml"), t.inUse);
        if (t.inUse)
            ZipTool::releaseFolder(claim.folder);
        // In both cases the folder is gone once nothing uses it.
        EXPECT_FALSE(QFileInfo::exists(claim.folder));
        // The package opened again gets a folder whose content survives, even after the earlier
        // discard.
        const ZipTool::FolderClaim again = ZipTool::acquireFolder(package);
        ASSERT_EQ(again.claim, ZipTool::Claim::Acquired);
        ASSERT_TRUE(ZipTool::extractDir(package, again.folder).ok());
        ZipTool::releaseFolder(again.folder);
        EXPECT_TRUE(QFileInfo::exists(again.folder + "/OFD.xml"));
        EXPECT_TRUE(ZipTool::deleteFolder(again.folder));
    }
}

// A package read while it unpacks: the checks come first and write nothing;
// a file asked for is written alone; waitUnpacked writes the rest; a handle
// let go first leaves the rest unwritten; a package failing a check gets no
// handle and no folder.
TEST_F(PackageTest, UnpackWhileRead)
{
    OfdBuilder builder;
    builder.add("OFD.xml", "<a/>");
    builder.add("Doc_0/b.dat", "bbb");
    builder.add("Doc_0/c.dat", "ccc");
    const QString package = writePackage(builder);
    const QString first = path("first");
    ZipTool::Result result;
    // openUnpack returns a handle only once the checks have passed. It lists the entries in
    // package order but writes nothing yet.
    auto unpack = ZipTool::openUnpack(package, first, &result);
    ASSERT_TRUE(unpack);
    EXPECT_EQ(result.entries, (QStringList{"OFD.xml", "Doc_0/b.dat", "Doc_0/c.dat"}));
    EXPECT_EQ(tree(first), QStringList{});
    // Fetching one entry writes only that file and the folder it needs. A name absent from the
    // package, or a path outside the unpack folder, writes nothing.
    ZipTool::fetchFile(first + "/Doc_0/c.dat");
    ZipTool::fetchFile(first + "/Doc_0/none.dat");
    ZipTool::fetchFile(path("elsewhere/OFD.xml"));
    EXPECT_EQ(tree(first), (QStringList{"Doc_0", "Doc_0/c.dat"}));
    // Dropping the handle leaves the files that were not fetched unwritten.
    unpack.reset();
    EXPECT_EQ(tree(first), (QStringList{"Doc_0", "Doc_0/c.dat"}));
    // Waiting on a folder with no unpack under way succeeds at once.
    EXPECT_TRUE(ZipTool::waitUnpacked(first).ok()) << "nothing unpacks there any more";

    const QString second = path("second");
    unpack = ZipTool::openUnpack(package, second, &result);
    ASSERT_TRUE(unpack);
    // finishUnpack starts writing every entry that remains, and waitUnpacked then blocks until
    // they are all on disk.
    ZipTool::finishUnpack(second);
    EXPECT_TRUE(ZipTool::waitUnpacked(second).ok());
    EXPECT_EQ(tree(second), (QStringList{"Doc_0", "Doc_0/b.dat", "Doc_0/c.dat", "OFD.xml"}));
    EXPECT_EQ(readFile(second + "/Doc_0/b.dat"), QByteArray("bbb"));

    OfdBuilder hostile;
    hostile.add("../evil.xml", "<a/>");
    const QString third = path("third");
    // A package that fails a check gets no handle, reports its error in result, and leaves no
    // folder.
    EXPECT_FALSE(ZipTool::openUnpack(writePackage(hostile, "hostile.ofd"), third, &result));
    EXPECT_EQ(result.error, Error::ParentFolder);
    EXPECT_FALSE(QFileInfo::exists(third));
}

// Threads asking for files while the rest unpacks, as a seal check's do:
// each file is whole once its fetch returns, whoever writes it (small files
// are written by several threads at once, a large one under the plan's
// lock), and the unpack then holds every entry once.
TEST_F(PackageTest, FilesFetchedByManyThreadsAreWhole)
{
    OfdBuilder builder;
    builder.add("OFD.xml", "<a/>");
    QHash<QString, QByteArray> contents;
    for (int i = 0; i < 120; ++i) {
        // Spreads 120 files over 40 Sign folders, three in each. Their sizes run from 100 bytes up
        // to 100 + 97 * 119 = 11643 bytes.
        const QString name = QStringLiteral("Doc_0/Signs/Sign_%1/File_%2.xml").arg(i % 40).arg(i);
        contents.insert(name, QByteArray(100 + 97 * i, char('a' + i % 26)));
    }
    // A 3 MiB file of random bytes, large enough to take its own path when fetched.
    QByteArray large(3 * 1024 * 1024, '\0');
    for (int i = 0; i < large.size(); ++i)
        large[i] = char(QRandomGenerator::global()->bounded(256));
    contents.insert("Doc_0/Res/large.dat", large);
    for (auto it = contents.cbegin(); it != contents.cend(); ++it)
        builder.add(it.key().toUtf8(), it.value());
    const QString folder = path("fetched");
    ZipTool::Result result;
    auto unpack = ZipTool::openUnpack(writePackage(builder), folder, &result);
    ASSERT_TRUE(unpack);
    // The rest of the package starts unpacking before any thread fetches, so background writes
    // race with the fetches.
    ZipTool::finishUnpack(folder);
    const QStringList names = contents.keys();
    std::atomic<int> whole{0};
    std::vector<std::thread> threads;
    for (int t = 0; t < 8; ++t) {
        threads.emplace_back([&, t] {
            // Each thread walks the names from its own place.
            for (int n = 0; n < names.size(); ++n) {
                // The offset t * 17 starts each thread at a different name: thread 0 at 0, thread
                // 7 at 119, with 121 names in all.
                const QString& name = names.at((n + t * 17) % names.size());
                ZipTool::fetchFile(folder + '/' + name);
                // The file is read only after fetchFile returns, so a partly written file would
                // count as not whole.
                if (readFile(folder + '/' + name) == contents.value(name))
                    ++whole;
            }
        });
    }
    for (std::thread& thread : threads)
        thread.join();
    // Eight threads each found all 121 names whole, which makes 968.
    EXPECT_EQ(whole, 8 * names.size());
    EXPECT_TRUE(ZipTool::waitUnpacked(folder).ok());
    int files = 0;
    for (QDirIterator it(folder, QDir::Files, QDirIterator::Subdirectories); it.hasNext(); it.next())
        ++files;
    // The folder holds exactly the 121 fetched files plus OFD.xml, with no duplicates or leftover
    // temporary files.
    EXPECT_EQ(files, names.size() + 1);
}

// A check prepared for a package serves the next open of that path only
// while the file is as it was; a replaced file or another path is checked
// when opened.
TEST_F(PackageTest, PreparedCheckServesItsUnchangedFile)
{
    OfdBuilder plain;
    plain.add("OFD.xml", "<a/>");
    plain.add("Doc_0/b.dat", "bbb");
    OfdBuilder hostile;
    hostile.add("../evil.xml", "<a/>");
    const QByteArray plainBytes = readFile(writePackage(plain, "plain.ofd"));
    const QByteArray hostileBytes = readFile(writePackage(hostile, "hostile.ofd"));
    const struct
    {
        const char* name;
        QString prepared;
        // What replaces the package after the check began; none when empty.
        QByteArray replacement;
        Error want;
    } kTests[] = {
        {"unchanged", "package.ofd", {}, Error::None},
        {"replaced after the check began", "package.ofd", hostileBytes, Error::ParentFolder},
        {"another package prepared", "plain.ofd", hostileBytes, Error::ParentFolder},
    };
    for (const auto& t : kTests) {
        SCOPED_TRACE(t.name);
        // Each case starts from the plain package written afresh at package.ofd.
        const QString package = writeRaw(plainBytes, "package.ofd");
        ZipTool::prepareUnpack(path(t.prepared));
        if (!t.replacement.isEmpty()) {
            // The package is removed and then rewritten, so a new file replaces the one the check
            // was prepared for.
            QFile::remove(package);
            writeRaw(t.replacement, "package.ofd");
        }
        const QString folder = path(QString::fromLatin1(t.name));
        ZipTool::Result result;
        // A refused package returns no handle, and the rest of the case is skipped; the error was
        // already compared.
        std::shared_ptr<BackgroundUnpack> unpack = ZipTool::openUnpack(package, folder, &result);
        EXPECT_EQ(result.error, t.want) << result.message.toStdString();
        // The third case prepared plain.ofd, so package.ofd is checked when opened and its hostile
        // bytes are refused.
        if (!unpack)
            continue;
        EXPECT_EQ(result.entries, (QStringList{"OFD.xml", "Doc_0/b.dat"}));
        EXPECT_TRUE(ZipTool::waitUnpacked(folder).ok());
        EXPECT_EQ(readFile(folder + "/Doc_0/b.dat"), QByteArray("bbb"));
    }
}
