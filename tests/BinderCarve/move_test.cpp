// Moving a source into the move folder, and the texts of a failed main part.
#include "sourcemove.h"
#include "runThread.h"

#include "failure.h"
#include "sqlitedb.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <cerrno>
#include <fcntl.h>
#include <sys/stat.h>

using BinderCarve::FileOps;
using BinderCarve::moveFile;

namespace {

QString u(const char* text) { return QString::fromUtf8(text); }

// A failed assertion here leaves only this helper; the calling test goes on. An existing file is
// overwritten.
void write(const QString& path, const QByteArray& bytes) {
    QFile f(path);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write(bytes);
}

// The marker keeps a missing file apart from an empty one in a comparison.
QByteArray bytes(const QString& path) {
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray("<missing>");
}

// The result stays all zero when the file cannot be examined.
struct stat statOf(const QString& path) {
    struct stat st {};
    ::stat(QFile::encodeName(path).constData(), &st);
    return st;
}

// A source with odd permission bits and times from long ago.
QString makeSource(const QString& path, const QByteArray& content) {
    write(path, content);
    ::chmod(QFile::encodeName(path).constData(), 0640);
    // The first entry is the access time, the second the modification time. They are set after the
    // write, which would change them, and carry nanoseconds so that a copy keeping whole seconds
    // only is caught.
    const struct timespec times[2] = {{1000000000, 123456789}, {1100000000, 987654321}};
    ::utimensat(AT_FDCWD, QFile::encodeName(path).constData(), times, 0);
    return path;
}

// Call this before reading the target, since a read may move its access time.
void expectKept(const struct stat& before, const QString& target) {
    const struct stat after = statOf(target);
    EXPECT_EQ(after.st_mode & 07777, before.st_mode & 07777);
    EXPECT_EQ(after.st_mtim.tv_sec, before.st_mtim.tv_sec);
    EXPECT_EQ(after.st_mtim.tv_nsec, before.st_mtim.tv_nsec);
    EXPECT_EQ(after.st_atim.tv_sec, before.st_atim.tv_sec);
    EXPECT_EQ(after.st_atim.tv_nsec, before.st_atim.tv_nsec);
}

// Renames of the source fail as across file systems; the temporary file's
// rename goes through.
FileOps crossDevice(const QString& sourceFolder) {
    FileOps ops;
    // The folder is captured by value because the returned operations outlive the parameter. Only
    // renames that start from the source folder fail, with errno set as a real rename would leave
    // it; the other operations keep their defaults.
    ops.rename = [sourceFolder](const QString& from, const QString& to) {
        if (from.startsWith(sourceFolder)) {
            errno = EXDEV;
            return false;
        }
        return common::replaceFile(from, to);
    };
    return ops;
}

class MoveFile : public ::testing::Test {
public:
    void SetUp() override {
        QDir(dir.path()).mkdir("src");
        QDir(dir.path()).mkdir("moved");
    }
    QString src(const QString& n) const { return dir.filePath("src/" + n); }
    QString moved(const QString& n) const { return dir.filePath("moved/" + n); }
    // Hidden files are listed too, so a leftover temporary file with a leading dot does not go
    // unseen.
    QStringList movedFolder() const { return QDir(dir.filePath("moved")).entryList(QDir::Files | QDir::Hidden); }
    QTemporaryDir dir;
};

}  // namespace

// No operations are passed, and both folders lie in one temporary folder, so this takes the plain
// rename.
TEST_F(MoveFile, ARenameReplacesAFileOfTheSameName) {
    makeSource(src("a.pdf"), "new");
    write(moved("a.pdf"), "old");
    moveFile(src("a.pdf"), moved("a.pdf"));
    EXPECT_EQ(bytes(moved("a.pdf")), QByteArray("new"));
    EXPECT_FALSE(QFile::exists(src("a.pdf")));
}

TEST_F(MoveFile, TheCopyRoadKeepsBytesTimesAndPermissionBits) {
    // The 17 bytes past 3 MiB leave an uneven tail for the last chunk. Since 7 is odd, i * 7 runs
    // through all 256 byte values before it repeats, zero bytes included.
    QByteArray content;
    for (int i = 0; i < 3 * 1024 * 1024 + 17; ++i)  // more than one copy chunk
        content.append(char(i * 7));
    // The state is taken before the move, as the source is gone afterwards.
    const struct stat before = statOf(makeSource(src("卷 1.pdf"), content));
    write(moved("卷 1.pdf"), "old target");
    moveFile(src("卷 1.pdf"), moved("卷 1.pdf"), crossDevice(dir.filePath("src")));
    expectKept(before, moved("卷 1.pdf"));  // before a read touches the access time
    EXPECT_EQ(bytes(moved("卷 1.pdf")), content);
    EXPECT_FALSE(QFile::exists(src("卷 1.pdf")));
    EXPECT_EQ(movedFolder(), QStringList{u("卷 1.pdf")});  // no temporary file left
}

TEST_F(MoveFile, TheCopyRoadTakesANameAsLongAsTheFileSystemAllows) {
    // 83 CJK characters: 249 bytes, 253 with ".pdf", the longest name most
    // file systems hold is 255 bytes.
    const QString name = QString(83, QChar(0x5E95)) + u(".pdf");
    // Stops the test where names are not encoded as UTF-8, because the length would then prove
    // nothing. Only two bytes remain up to 255, so a temporary name made by adding a longer suffix
    // to this one would be refused.
    ASSERT_EQ(QFile::encodeName(name).size(), 253);
    makeSource(src(name), "long");
    moveFile(src(name), moved(name), crossDevice(dir.filePath("src")));
    EXPECT_EQ(bytes(moved(name)), QByteArray("long"));
    EXPECT_FALSE(QFile::exists(src(name)));
    EXPECT_EQ(movedFolder(), QStringList{name});
}

TEST_F(MoveFile, AFailureBeforeTheTargetIsReplacedKeepsSourceAndTarget) {
    makeSource(src("a.pdf"), "source");
    write(moved("a.pdf"), "old target");
    FileOps ops;
    // Here the temporary file's rename onto the target fails as well, so the move breaks at its
    // last step before the old target would be lost.
    ops.rename = [](const QString&, const QString&) {
        errno = EXDEV;
        return false;
    };
    try {
        moveFile(src("a.pdf"), moved("a.pdf"), ops);
        ADD_FAILURE() << "no failure";
    } catch (const common::Failure& e) {
        // The text names the target, not the source or a temporary file.
        EXPECT_EQ(e.text(), common::osErrorText(EXDEV, moved("a.pdf")));
    }
    EXPECT_EQ(bytes(src("a.pdf")), QByteArray("source"));
    EXPECT_EQ(bytes(moved("a.pdf")), QByteArray("old target"));
    EXPECT_EQ(movedFolder(), QStringList{"a.pdf"});
}

TEST_F(MoveFile, AMissingSourceOrAnUnremovableOneFailsTheMove) {
    try {
        moveFile(src("lost.pdf"), moved("lost.pdf"));
        ADD_FAILURE() << "no failure";
    } catch (const common::Failure& e) {
        // A missing source is reported under its own path, and nothing may be created in the move
        // folder for it.
        EXPECT_EQ(e.text(), u("[Errno 2] No such file or directory: '") + src("lost.pdf") + "'");
    }
    EXPECT_TRUE(movedFolder().isEmpty());

    makeSource(src("a.pdf"), "source");
    FileOps ops = crossDevice(dir.filePath("src"));
    // The removal of the source comes after the copy has taken the target's name. A failure there
    // must still be reported, though it leaves two whole files and loses nothing.
    ops.remove = [](const QString&) {
        errno = EACCES;
        return false;
    };
    EXPECT_THROW(moveFile(src("a.pdf"), moved("a.pdf"), ops), common::Failure);
    // The copy is in place; the source stays too.
    EXPECT_EQ(bytes(moved("a.pdf")), QByteArray("source"));
    EXPECT_EQ(bytes(src("a.pdf")), QByteArray("source"));
}

TEST_F(MoveFile, AMoveFolderThatIsTheSourceFolderByAnotherRouteKeepsTheSource) {
    // The move folder reaches the source folder through a link (a bind mount
    // does the same and makes the rename fail as across file systems).
    ASSERT_TRUE(QFile::link(dir.filePath("src"), dir.filePath("alias")));
    makeSource(src("a.pdf"), "only copy");
    const QString target = dir.filePath("alias/a.pdf");
    try {
        // Both paths lead to one file. Copying it onto itself and then removing the source would
        // delete the only copy, so the move has to notice this first and refuse.
        moveFile(src("a.pdf"), target, crossDevice(dir.filePath("src")));
        ADD_FAILURE() << "no failure";
    } catch (const common::Failure& e) {
        EXPECT_EQ(e.text(), u("'") + src("a.pdf") + u("' and '") + target + u("' are the same file"));
    }
    EXPECT_EQ(bytes(src("a.pdf")), QByteArray("only copy"));
    EXPECT_EQ(QDir(dir.filePath("src")).entryList(QDir::Files | QDir::Hidden), QStringList{"a.pdf"});
}

TEST_F(MoveFile, AcrossRealFileSystemsWhenTheMachineHasTwo) {
    // /dev/shm is usually a file system in memory on Linux. The test is skipped when the folder
    // cannot be made there or when both folders report the same device number.
    QTemporaryDir other(QStringLiteral("/dev/shm/binder-move-XXXXXX"));
    if (!other.isValid() || statOf(other.path()).st_dev == statOf(dir.path()).st_dev)
        GTEST_SKIP() << "no second file system for temporary files here";
    const struct stat before = statOf(makeSource(src("a.pdf"), "across"));
    // With the default operations the system itself refuses the rename, which checks that
    // crossDevice imitates the real case.
    moveFile(src("a.pdf"), other.filePath("a.pdf"));
    expectKept(before, other.filePath("a.pdf"));
    EXPECT_EQ(bytes(other.filePath("a.pdf")), QByteArray("across"));
    EXPECT_FALSE(QFile::exists(src("a.pdf")));
}

TEST(FailureTexts, TheInvalidArgumentTable) {
    // The characters are listed in the order they occur, repeats included: 'D:\out\a?b.pdf' gives
    // quote, question mark, quote. Backslash and colon are not counted, so the third text has no
    // such line and gets no line break either. The match is case-sensitive; a text without
    // "Invalid argument" comes second, after the general line.
    const struct {
        const char* failure;
        QStringList shown;
    } cases[] = {
        {"[Errno 22] Invalid argument: 'D:\\out\\a?b.pdf'",
         {u("[Errno 22] Invalid argument: 'D:\\out\\a?b.pdf'\n"), u("包含特殊符号:'、?、'\n"), u("处理文件失败")}},
        {"Invalid argument: /*?\"<>|' and \\ :",
         {u("Invalid argument: /*?\"<>|' and \\ :\n"), u("包含特殊符号:/、*、?、\"、<、>、|、'\n"), u("处理文件失败")}},
        {"Invalid argument: D:\\out:x", {u("Invalid argument: D:\\out:x"), u("处理文件失败")}},
        {"invalid argument: 'a?'", {u("处理文件失败"), u("invalid argument: 'a?'")}},
        {"", {u("处理文件失败"), u("")}},
    };
    for (const auto& c : cases)
        EXPECT_EQ(BinderCarve::failureTexts(u(c.failure)), c.shown) << c.failure;
}

TEST(RunThreadGetUrl, ReadsTheEndpointTableItIsGiven) {
    QTemporaryDir dir;
    // The worker's thread is not started; get_url runs directly on the test's thread.
    BinderCarve::runThread worker(nullptr);
    worker.urldb = dir.filePath("url.db");
    EXPECT_THROW(worker.get_url("login_url"), sqlitedb::SqlError);  // nothing gives a worker one
    EXPECT_FALSE(QFile::exists(worker.urldb));
    {
        // The inner block closes this connection before the worker opens the same file.
        sqlitedb::Connection db(worker.urldb, sqlitedb::Connection::Mode::OpenOrCreate);
        db.run("create table urldb(url_name text, url text)");
        db.run("insert into urldb values ('FunList', 'http://list')");
    }
    const auto rows = worker.get_url("FunList");
    // Has to stop the test on a wrong count, because the next line reads the first row.
    ASSERT_EQ(rows.size(), 1u);
    EXPECT_EQ(*rows[0][1], QStringLiteral("http://list"));
    // Pasted into the SQL text, this name would match the row above. The empty answer shows that
    // it is compared as a plain value.
    EXPECT_TRUE(worker.get_url("x' or '1'='1").empty());
}
