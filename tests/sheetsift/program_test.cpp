// The program end to end: printed lines, logs and the picture tree.
#include "pytext.h"
#include "runhelp.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>

#include <gtest/gtest.h>

#include <functional>
#include <map>

#include <fcntl.h>
#include <linux/fs.h>
#include <sys/ioctl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace pk = sheetsift::pdfkit;

// The two stamps differ only in the gap between date and time: two spaces here, one in kRecord.
// Swapping them makes the patterns fail.
static const QString kStamp = "\\d{4}-\\d\\d-\\d\\d  \\d\\d:\\d\\d:\\d\\d";
static const QString kRecord = "\\d{4}-\\d\\d-\\d\\d \\d\\d:\\d\\d:\\d\\d";

static bool matches(const QString& text, const QString& pattern) {
    // The group keeps an alternation in the pattern inside both anchors, and \z, unlike $, refuses
    // a trailing newline. The whole line has to fit, not just a part of it.
    return QRegularExpression("\\A(?:" + pattern + ")\\z").match(text).hasMatch();
}
static int countMatching(const QStringList& lines, const QString& pattern) {
    int n = 0;
    for (const QString& l : lines)
        n += matches(l, pattern);
    return n;
}
// Paths contain dots and other characters with a meaning in patterns, so they pass through here
// before being joined to one.
static QString esc(const QString& text) { return QRegularExpression::escape(text); }

// The per-page lines of the run log that name pictures of `folder`.
static QStringList testedPictures(const QString& runLog, const QString& folder) {
    QStringList names;
    // Tested pages are logged whether or not a picture was saved, so the result can name files
    // that don't exist. The order is that of the log, which lets callers check where testing
    // began.
    for (const QString& l : logLines(runLog)) {
        const auto m = QRegularExpression("\\A" + esc(folder) + "/(\\d+\\.jpg)    的处理时间为:  " + kStamp + "\\z")
                           .match(l);
        if (m.hasMatch())
            names << m.captured(1);
    }
    return names;
}

TEST(Program, PrintsLogsAndSavesSeparators) {
    Scratch s;
    s.mkdir("src/sub");
    // Pages 1 and 3 have a spread of 180 and pass the threshold 19; the white page between them
    // has spread 0. The gap in the saved names shows that pictures are numbered by page, not by
    // how many were saved.
    s.pdf("src/a.pdf", {pk::filledPage(595, 842, 220, 40, 40), pk::filledPage(595, 842, 255, 255, 255),
                        pk::filledPage(595, 842, 40, 40, 220)});
    s.pdf("src/sub/b.pdf", {pk::filledPage(595, 842, 255, 255, 255), pk::filledPage(612, 792, 120, 220, 120)});
    const RunResult r = s.run({s.src(), s.pics(), "2", "19"});
    EXPECT_EQ(r.status, 0);
    // Seven opening lines and the closing one are the least a run with PDFs prints; asserting this
    // first keeps the fixed indexes below in range.
    ASSERT_GE(r.out.size(), 8);
    EXPECT_EQ(r.out[0], s.src());
    EXPECT_EQ(r.out[1], s.pics());
    EXPECT_EQ(r.out[2], "19");
    EXPECT_EQ(r.out[3], "2");
    EXPECT_TRUE(matches(r.out[4], u8("开始时间： ") + kRecord)) << r.out[4];
    EXPECT_EQ(r.out[5], "19");
    EXPECT_EQ(r.out[6], "['" + s.src() + "/a.pdf', '" + s.src() + "/sub/b.pdf']");
    EXPECT_TRUE(matches(r.out.last(), u8("结束时间： ") + kRecord));

    // value(0) gives an empty string when there is no log, so a missing log shows up as a failed
    // count further down and not as a crash.
    const QString runLogName = "./logging/" + s.logFiles().value(0);
    for (const QString& pdf : {s.src() + "/a.pdf", s.src() + "/sub/b.pdf"}) {
        // The position is looked up instead of fixed because two workers write at the same time
        // and their lines may come in either order.
        const int t1 = r.out.indexOf(QRegularExpression(esc(pdf) + u8("开始处理。 时间为") + kStamp));
        ASSERT_GE(t1, 0) << pdf.toStdString();
        EXPECT_EQ(r.out.value(t1 + 1), "");  // t1 ends with an empty line, in the same write
        EXPECT_EQ(countMatching(r.out, esc(pdf) + u8("完成处理。 时间为") + kStamp), 1);
        const int t6 = r.out.indexOf(QRegularExpression(esc(pdf) + u8("完成处理。 时间为") + kStamp));
        EXPECT_EQ(r.out.value(t6 + 1), "");
    }
    EXPECT_EQ(r.out.count(runLogName), 2);  // t2 once per task
    EXPECT_EQ(r.out.count("3"), 1);          // t4 of a
    EXPECT_EQ(r.out.count("2"), 2);          // the count argument and t4 of b
    EXPECT_EQ(sortedEntries(s.pics()), QStringList({"a", "b"}));
    EXPECT_EQ(sortedEntries(s.pics() + "/a"), QStringList({"0001.jpg", "0003.jpg"}));
    EXPECT_EQ(sortedEntries(s.pics() + "/b"), QStringList({"0002.jpg"}));
    // The page measures 612 by 792 points and is rendered at zoom 1.5: 612 * 1.5 = 918 and 792 *
    // 1.5 = 1188.
    EXPECT_EQ(jpegSize(readAll(s.pics() + "/b/0002.jpg")), std::make_pair(918, 1188));

    // The run log: start, one line per tested page, end; no error log.
    const QStringList log = logLines(s.runLog());
    // Two PDFs with a start and an end line each make four, and the three and two tested pages
    // bring the total to nine.
    EXPECT_EQ(log.size(), 2 + 3 + 2 + 2);
    EXPECT_EQ(countMatching(log, esc(s.src() + "/a.pdf") + u8("开始处理。 时间为 ：") + kStamp), 1);
    EXPECT_EQ(countMatching(log, esc(s.src() + "/a.pdf") + u8("。 完成时间为 ：") + kStamp), 1);
    EXPECT_EQ(testedPictures(s.runLog(), s.pics() + "/a"), QStringList({"0001.jpg", "0002.jpg", "0003.jpg"}));
    EXPECT_TRUE(s.errorLog().isEmpty());
    EXPECT_TRUE(s.runLog().endsWith("\r\n"));

    // A second run finds both folders and has nothing left to test.
    s.clearLogs();
    // The highest stems, 0003 and 0002, equal the page counts of the two PDFs, so resuming after
    // them goes straight past the last page. The folders are still reported as existing, on
    // standard output and in the error log.
    const RunResult again = s.run({s.src(), s.pics(), "2", "19"});
    EXPECT_EQ(again.out.count(u8("文件夹路径") + s.pics() + u8("/a已存在")), 1);
    EXPECT_EQ(countMatching(logLines(s.errorLog()), u8("文件夹路径") + esc(s.pics()) + u8("/(a|b)已存在。处理时间为 ：") + kStamp), 2);
    EXPECT_TRUE(testedPictures(s.runLog(), s.pics() + "/a").isEmpty());
    EXPECT_TRUE(matches(again.out.last(), u8("结束时间： ") + kRecord));
}

TEST(Program, UpperCaseEndingsAreNotTaken) {
    Scratch s;
    s.pdf("src/A.PDF", pagesOf(1, 200, 0, 0));
    s.pdf("src/b.Pdf", pagesOf(1, 200, 0, 0));
    // The process count is not read when no PDF is found.
    const RunResult r = s.run({s.src(), s.pics(), "not a number", "19"});
    EXPECT_EQ(r.status, 0);
    // The seven opening lines are followed by the message alone: this path prints no closing time
    // line.
    ASSERT_EQ(r.out.size(), 8);
    EXPECT_EQ(r.out[6], "[]");
    EXPECT_EQ(r.out[7], u8("原文件夹为空，或者均已OCR请确认后再次输入"));
    // The logging folder is made before the search for PDFs, but a log file appears only once
    // there is something to log.
    EXPECT_TRUE(QDir(s.path("logging")).exists());
    EXPECT_TRUE(s.logFiles().isEmpty());
}

TEST(Program, ResumesAfterTheHighestStem) {
    // The PDF has ten pages. The highest stem decides, whatever the extension: 0005.jpg with
    // 0007.json resumes at page 8, 0010.jpg leaves nothing to test, and 0011.jpg exceeds ten, so
    // the folder is emptied and testing restarts at page 1. A cut picture within the page count
    // doesn't count as done: with 0004.jpg whole and 0005.jpg cut, page 5 is tested again.
    const struct {
        QStringList present;
        QStringList tested;
        bool reset;
        QString cut = {};  // a picture a killed run left cut short
    } cases[] = {
        {{"0005.jpg", "0007.json"}, {"0008.jpg", "0009.jpg", "0010.jpg"}, false},
        {{"0010.jpg"}, {}, false},
        {{"0011.jpg", "0003.json"}, {"0001.jpg", "0002.jpg", "0003.jpg", "0004.jpg", "0005.jpg", "0006.jpg",
                                      "0007.jpg", "0008.jpg", "0009.jpg", "0010.jpg"}, true},
        {{"0004.jpg"}, {"0005.jpg", "0006.jpg", "0007.jpg", "0008.jpg", "0009.jpg", "0010.jpg"}, false, "0005.jpg"},
        {{"0009.jpg"}, {"0010.jpg"}, false, "0010.jpg"},
        // A cut picture beyond the page count is no page to make again: the
        // folder still exceeds the PDF and is reset.
        {{"0004.jpg"}, {"0001.jpg", "0002.jpg", "0003.jpg", "0004.jpg", "0005.jpg", "0006.jpg", "0007.jpg",
                        "0008.jpg", "0009.jpg", "0010.jpg"}, true, "0011.jpg"},
    };
    for (const auto& c : cases) {
        Scratch s;
        auto pages = pagesOf(10, 255, 255, 255);
        // Index 8 is page 9, the only coloured one. After a reset, 0009.jpg is therefore all the
        // folder may hold.
        pages[8] = pk::filledPage(595, 842, 30, 30, 200);
        s.pdf("src/doc.pdf", pages);
        s.mkdir("pics/doc");
        // A .jpg here gets the start and end markers so that it counts as whole. Files of other
        // kinds need no marker to count by their stem.
        for (const QString& name : c.present)
            s.touch("pics/doc/" + name, name.endsWith(".jpg") ? QByteArray("\xFF\xD8x\xFF\xD9") : "x");
        // Without the closing FF D9 this is a cut picture. The x also ends the hex escape, as it
        // is no hex digit.
        if (!c.cut.isEmpty())
            s.touch("pics/doc/" + c.cut, "\xFF\xD8x");
        const RunResult r = s.run({s.src(), s.pics(), "1", "19"});
        // Compares the pages tested, not those saved, as nearly all of them are white and leave no
        // file.
        EXPECT_EQ(testedPictures(s.runLog(), s.pics() + "/doc"), c.tested) << c.present.join(",").toStdString();
        const bool t5 = r.out.contains(u8("doc现有文件夹中最大页数超过PDF最大页数，已重置"));
        EXPECT_EQ(t5, c.reset);
        EXPECT_EQ(countMatching(logLines(s.errorLog()), u8("doc现有文件夹中最大页数超过PDF最大页数，已重置。处理时间为 ：") + kStamp),
                  c.reset ? 1 : 0);
        if (!c.cut.isEmpty()) {
            EXPECT_FALSE(QFile::exists(s.pics() + "/doc/" + c.cut));  // removed; its page is no separator
        }
        if (c.reset) {
            EXPECT_EQ(sortedEntries(s.pics() + "/doc"), QStringList({"0009.jpg"}));  // emptied, results included
        }
        // The completion line is expected even where no page was left to test.
        EXPECT_EQ(countMatching(r.out, esc(s.src() + "/doc.pdf") + u8("完成处理。 时间为") + kStamp), 1);
    }
}

// Sets or clears a file's immutable flag; false when that is not possible.
static bool setImmutable(const QString& file, bool on) {
    const int fd = open(file.toUtf8().constData(), O_RDONLY);
    if (fd < 0)
        return false;
    // The present flags are read first and only the one bit is changed, so that other attributes
    // of the file survive. If reading fails, the && below skips the write.
    int flags = 0;
    bool ok = ioctl(fd, FS_IOC_GETFLAGS, &flags) == 0;
    flags = on ? flags | FS_IMMUTABLE_FL : flags & ~FS_IMMUTABLE_FL;
    ok = ok && ioctl(fd, FS_IOC_SETFLAGS, &flags) == 0;
    close(fd);
    return ok;
}

// Keeps a file from being removed while it lives: an immutable flag when
// running as root (permissions do not stop root), else a read-only folder.
class Undeletable {
public:
    Undeletable(const QString& folder, const QString& file) : folder_(folder), file_(file) {
        // Removing a file takes write permission on its folder, not on the file, hence 0555 on the
        // folder; it can still be listed and entered. The flag call needs a privilege and a file
        // system that supports it, so ok_ can be false even for root.
        ok_ = geteuid() != 0 ? chmod(folder_.toUtf8().constData(), 0555) == 0 : setImmutable(file_, true);
    }
    // Undoes only what the constructor managed to do, by the same choice of method. Declare the
    // object after the Scratch: locals are destroyed in reverse order, so the folder is released
    // before the scratch folder goes.
    ~Undeletable() {
        if (ok_ && geteuid() != 0)
            chmod(folder_.toUtf8().constData(), 0755);
        else if (ok_)
            setImmutable(file_, false);
    }
    bool ok() const { return ok_; }

private:
    QString folder_, file_;
    bool ok_ = false;
};

TEST(Program, CutPictureThatCannotBeRemovedEndsOnlyThatPdf) {
    Scratch s;
    // White pages save nothing, so the only pictures in pics/doc are the two placed there below.
    s.pdf("src/doc.pdf", pagesOf(10, 255, 255, 255));
    s.mkdir("src/z");
    s.pdf("src/z/other.pdf", pagesOf(1, 200, 0, 0));
    s.mkdir("pics/doc");
    // Page 4 is whole and page 5 is cut, so the run has to delete 0005.jpg before it can make page
    // 5 again, and that is the step that will fail.
    s.touch("pics/doc/0004.jpg", QByteArray("\xFF\xD8x\xFF\xD9"));
    s.touch("pics/doc/0005.jpg", "\xFF\xD8x");
    const Undeletable keep(s.pics() + "/doc", s.pics() + "/doc/0005.jpg");
    // The skip returns from the test here, and the destructor then has nothing to undo.
    if (!keep.ok())
        GTEST_SKIP() << "cannot make a file undeletable here";
    const RunResult r = s.run({s.src(), s.pics(), "2", "19"});
    EXPECT_TRUE(QFile::exists(s.pics() + "/doc/0005.jpg"));
    // The failed removal ends the PDF before its completion line; going on would leave a cut
    // picture in place as if it were done.
    EXPECT_EQ(countMatching(r.out, esc(s.src() + "/doc.pdf") + u8("完成处理.*")), 0);
    EXPECT_EQ(countMatching(logLines(s.errorLog()), esc(s.src() + "/doc.pdf") + u8("处理失败：无法删除文件 '") +
                                                        esc(s.pics() + "/doc/0005.jpg") + u8("'：.+。处理时间为 ：") + kStamp),
              1)
        << s.errorLog();
    // The other PDF still completes, so one task's failure doesn't stop the run.
    EXPECT_EQ(countMatching(r.out, esc(s.src() + "/z/other.pdf") + u8("完成处理。 时间为") + kStamp), 1);
}

TEST(Program, EntryWithoutNumberEndsOnlyThatPdf) {
    Scratch s;
    s.pdf("src/a.pdf", pagesOf(2, 200, 0, 0));
    s.mkdir("src/z");
    s.pdf("src/z/b.pdf", pagesOf(2, 200, 0, 0));
    s.mkdir("pics/a");
    // The stem "notes" gives no page number, so the place to resume can't be worked out. The PDF
    // fails instead of starting over from page 1.
    s.touch("pics/a/notes.txt");
    const RunResult r = s.run({s.src(), s.pics(), "2", "19"});
    const QString a = s.src() + "/a.pdf";
    EXPECT_EQ(countMatching(r.out, esc(a) + u8("开始处理。 时间为") + kStamp), 1);
    EXPECT_TRUE(r.out.contains(u8("文件夹路径") + s.pics() + u8("/a已存在")));
    EXPECT_EQ(countMatching(r.out, esc(a) + u8("完成处理。 时间为.*")), 0);
    EXPECT_EQ(countMatching(r.out, esc(s.src() + "/z/b.pdf") + u8("完成处理。 时间为") + kStamp), 1);
    // Both pages of a.pdf are coloured, so a picture here would mean that pages were tested
    // despite the bad entry.
    EXPECT_EQ(sortedEntries(s.pics() + "/a"), QStringList({"notes.txt"}));
    EXPECT_EQ(sortedEntries(s.pics() + "/b"), QStringList({"0001.jpg", "0002.jpg"}));
    // The failure is no longer silent: a trace and an error-log line.
    EXPECT_EQ(countMatching(logLines(s.errorLog()),
                            esc(a) + u8("处理失败：文件夹中的文件名不是整数：'notes.txt'。处理时间为 ：") + kStamp), 1);
    EXPECT_TRUE(r.err.contains("notes.txt"));
    EXPECT_TRUE(matches(r.out.last(), u8("结束时间： ") + kRecord));
}

TEST(Program, StemsAreTrimmedOfAllWhiteSpace) {
    Scratch s;
    // U+3000 is the ideographic space, which lies outside ASCII. Trimming only ASCII blanks would
    // leave it in the folder name.
    s.pdf(u8("src/\u3000abc\u3000.pdf"), pagesOf(1, 200, 0, 0));
    s.run({s.src(), s.pics(), "1", "19"});
    EXPECT_EQ(sortedEntries(s.pics()), QStringList({"abc"}));
    EXPECT_EQ(sortedEntries(s.pics() + "/abc"), QStringList({"0001.jpg"}));
}

TEST(Program, ListLiteralQuotesAndEscapes) {
    Scratch s;
    // The contents don't matter: the list is printed before the files are opened, and only that
    // line is checked.
    s.touch("src/it's.pdf", "not a pdf");
    s.mkdir("src/z");
    s.touch("src/z/back\\slash.pdf", "not a pdf");
    const RunResult r = s.run({s.src(), s.pics(), "2", "19"});
    ASSERT_GE(r.out.size(), 7);
    // The list follows Python's way of writing strings: a name with an apostrophe is put in double
    // quotes, others in single ones, and the one backslash in the file name is printed as two.
    EXPECT_EQ(r.out[6], "[\"" + s.src() + "/it's.pdf\", '" + s.src() + "/z/back\\\\slash.pdf']");
}

TEST(Program, LastPictureOfALongPdf) {
    Scratch s;
    // 12345 tiny pages; only the last is coloured.
    std::vector<pk::Page> pages(12345, pk::filledPage(4, 4, 255, 255, 255));
    pages.back() = pk::filledPage(4, 4, 200, 0, 0);
    s.pdf("src/long.pdf", pages);
    const RunResult r = s.run({s.src(), s.pics(), "1", "19"});
    EXPECT_TRUE(r.out.contains("12345"));
    // Four digits are a minimum width, not a limit: page 12345 keeps all five digits.
    EXPECT_EQ(sortedEntries(s.pics() + "/long"), QStringList({"12345.jpg"}));
}

TEST(Program, BadStemsAreRefusedAndNothingOutsideIsTouched) {
    Scratch s;
    // Taking off the ending leaves an empty stem here and ".." for "...pdf" below; the ideographic
    // space is trimmed to an empty stem too.
    s.pdf("src/.pdf", pagesOf(1, 200, 0, 0));
    s.mkdir("src/d1");
    s.pdf("src/d1/...pdf", pagesOf(1, 200, 0, 0));
    s.mkdir("src/d2");
    s.pdf(u8("src/d2/\u3000.pdf"), pagesOf(1, 200, 0, 0));
    s.mkdir("src/d3");
    s.pdf("src/d3/good.pdf", pagesOf(1, 200, 0, 0));
    // Stem 999 lies beyond the single page of each PDF, so this file would set off a reset if the
    // picture folder were mistaken for a PDF's own folder.
    s.touch("pics/0999.jpg", "keep");
    s.touch("sibling.txt", "keep");
    const RunResult r = s.run({s.src(), s.pics(), "4", "19"});
    // Without the refusal, ".." and "." would name the picture folder's
    // parent and the picture folder, both "existing", with stems beyond the
    // page count: the reset would delete them.
    EXPECT_TRUE(QFile::exists(s.pics() + "/0999.jpg"));
    EXPECT_TRUE(QFile::exists(s.path("sibling.txt")));
    EXPECT_EQ(sortedEntries(s.pics()), QStringList({"0999.jpg", "good"}));
    EXPECT_EQ(countMatching(r.out, u8("文件夹路径.*")), 0);
    EXPECT_EQ(countMatching(r.out, u8(".*已重置")), 0);
    const QStringList errors = logLines(s.errorLog());
    // Two of the three stems come out empty, yet each is refused for its name; neither is reported
    // as a duplicate of the other.
    EXPECT_EQ(countMatching(errors, u8(".*处理失败：无法创建文件夹 '.*'：文件夹名无效。处理时间为 ：") + kStamp), 3);
    EXPECT_EQ(countMatching(errors, esc(s.src() + "/d1/...pdf") + u8("处理失败：.*")), 1);
    EXPECT_EQ(countMatching(r.out, esc(s.src() + "/d3/good.pdf") + u8("完成处理。 时间为") + kStamp), 1);
}

TEST(Program, ResetRemovesLinksWithoutFollowingThem) {
    Scratch s;
    s.pdf("src/x.pdf", pagesOf(3, 200, 0, 0));
    s.pdf("src/y.pdf", pagesOf(3, 200, 0, 0));
    s.mkdir("outside");
    s.touch("outside/0001.jpg", "keep");
    s.mkdir("pics/x");
    s.touch("pics/x/0099.jpg");
    ASSERT_EQ(symlink(s.path("outside").toUtf8().constData(), s.path("pics/x/0050.jpg").toUtf8().constData()), 0);
    ASSERT_EQ(symlink(s.path("outside/0001.jpg").toUtf8().constData(), s.path("pics/x/0051.jpg").toUtf8().constData()),
              0);
    // A per-PDF folder that is itself a link is not reset.
    s.mkdir("elsewhere");
    s.touch("elsewhere/0099.jpg", "keep");
    ASSERT_EQ(symlink(s.path("elsewhere").toUtf8().constData(), s.path("pics/y").toUtf8().constData()), 0);
    const RunResult r = s.run({s.src(), s.pics(), "2", "19"});
    EXPECT_EQ(sortedEntries(s.pics() + "/x"), QStringList({"0001.jpg", "0002.jpg", "0003.jpg"}));
    EXPECT_EQ(sortedEntries(s.path("outside")), QStringList({"0001.jpg"}));
    EXPECT_EQ(readAll(s.path("outside/0001.jpg")), "keep");
    EXPECT_EQ(sortedEntries(s.path("elsewhere")), QStringList({"0099.jpg"}));
    EXPECT_EQ(countMatching(logLines(s.errorLog()), esc(s.src() + "/y.pdf") + u8("处理失败：.*")), 1);
}

TEST(Program, FailedTaskIsReported) {
    Scratch s;
    s.touch("src/bad.pdf", "this is not a PDF");
    s.mkdir("src/z");
    s.pdf("src/z/good.pdf", pagesOf(1, 200, 0, 0));
    const RunResult r = s.run({s.src(), s.pics(), "2", "19"});
    const QString bad = s.src() + "/bad.pdf";
    // Beyond line 7, standard output names the PDF once more: its failure.
    EXPECT_EQ(countMatching(r.out, ".*bad\\.pdf.*"), 2);
    EXPECT_EQ(countMatching(r.out, esc(bad) + u8("处理失败：.+。处理时间为 ：") + kStamp), 1);
    EXPECT_EQ(r.status, 3);
    EXPECT_TRUE(matches(r.out.last(), u8("结束时间： ") + kRecord));
    EXPECT_TRUE(r.err.contains("Traceback"));
    const QStringList errors = logLines(s.errorLog());
    ASSERT_EQ(errors.size(), 1);
    EXPECT_TRUE(matches(errors[0], esc(bad) + u8("处理失败：.+。处理时间为 ：") + kStamp)) << errors[0].toStdString();
    EXPECT_EQ(sortedEntries(s.pics() + "/good"), QStringList({"0001.jpg"}));
}

TEST(Program, DuplicateStemsRunOnlyTheFirst) {
    Scratch s;
    s.mkdir("src/a");
    s.mkdir("src/b");
    s.pdf("src/a/abc.pdf", pagesOf(2, 200, 0, 0));
    s.pdf("src/b/abc .pdf", pagesOf(2, 200, 0, 0));
    const RunResult r = s.run({s.src(), s.pics(), "2", "19"});
    ASSERT_GE(r.out.size(), 7);
    const bool aFirst = r.out[6].indexOf("/a/abc.pdf") < r.out[6].indexOf("/b/abc .pdf");
    const QString first = s.src() + (aFirst ? "/a/abc.pdf" : "/b/abc .pdf");
    const QString second = s.src() + (aFirst ? "/b/abc .pdf" : "/a/abc.pdf");
    EXPECT_TRUE(r.out[6].contains(first) && r.out[6].contains(second));
    EXPECT_TRUE(r.out.contains(second + u8("文件名重复，未处理")));
    EXPECT_EQ(r.status, 3);  // a PDF was left undone
    EXPECT_EQ(countMatching(r.out, esc(second) + u8("开始处理.*")), 0);
    EXPECT_EQ(countMatching(r.out, esc(first) + u8("完成处理。 时间为") + kStamp), 1);
    EXPECT_EQ(countMatching(logLines(s.errorLog()), esc(second) + u8("文件名重复，未处理。处理时间为 ：") + kStamp), 1);
    EXPECT_EQ(sortedEntries(s.pics() + "/abc"), QStringList({"0001.jpg", "0002.jpg"}));
}

// A PDF that cannot be read, or opens only with a password, is named with
// its reason on the output as in the error log, and the run's status says
// that a PDF failed. It leaves no picture folder, so once the file is
// replaced, the next run does that PDF, and only it.
TEST(Program, FailedPdfsAreNamedAndTheNextRunDoesOnlyThem) {
    QByteArray junk = "%PDF-1.4\n1 0 obj << /Type /Catalog";  // cut short
    junk += QByteArray(5000, 'x');
    const struct {
        const char* name;
        std::function<void(const Scratch&)> make;
        QString reason;  // a pattern
    } cases[] = {
        {"corrupt", [&](const Scratch& s) { s.touch("src/bad.pdf", junk); }, ".+"},
        {"password",
         [](const Scratch& s) { pk::saveLocked(s.path("src/bad.pdf"), pagesOf(2, 200, 0, 0), "secret"); },
         esc(u8("需要密码才能打开"))},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        Scratch s;
        c.make(s);
        s.mkdir("src/z");
        s.pdf("src/z/good.pdf", pagesOf(1, 200, 0, 0));
        const RunResult r = s.run({s.src(), s.pics(), "2", "19"});
        EXPECT_EQ(r.status, 3);
        const QString failed = esc(s.src() + "/bad.pdf") + u8("处理失败：") + c.reason + u8("。处理时间为 ：") + kStamp;
        EXPECT_EQ(countMatching(r.out, failed), 1) << r.out.join("\n");
        EXPECT_EQ(countMatching(logLines(s.errorLog()), failed), 1) << s.errorLog();
        EXPECT_FALSE(QFileInfo::exists(s.pics() + "/bad"));
        EXPECT_EQ(sortedEntries(s.pics() + "/good"), QStringList({"0001.jpg"}));

        s.clearLogs();
        s.pdf("src/bad.pdf", pagesOf(2, 200, 0, 0));
        const RunResult again = s.run({s.src(), s.pics(), "2", "19"});
        EXPECT_EQ(again.status, 0);
        EXPECT_EQ(countMatching(again.out, u8(".*处理失败.*")), 0);
        EXPECT_EQ(testedPictures(s.runLog(), s.pics() + "/bad"), QStringList({"0001.jpg", "0002.jpg"}));
        EXPECT_EQ(testedPictures(s.runLog(), s.pics() + "/good"), QStringList());
        EXPECT_EQ(sortedEntries(s.pics() + "/bad"), QStringList({"0001.jpg", "0002.jpg"}));
    }
}

// The reset empties a per-PDF folder only of what the chain puts there:
// numbered pictures and their results. A folder that is, holds or lies in
// the source tree, or holds anything else, stays as it is; its PDF fails
// with the reason and the others go on.
TEST(Program, ResetRemovesOnlyPicturesAndResults) {
    const struct {
        const char* name;
        QString src, pics;     // relative to the scratch folder
        QString pdf, folder;   // the PDF that would be reset and its folder
        QStringList files;     // made beside the PDF's pages; must stay
        QStringList folders;   // made, must stay
        QString reason;
    } cases[] = {
        {"picture folder is the source folder", "src", "src", "src/2023.pdf", "src/2023",
         {"src/2023/1.pdf", "src/2023/30.pdf"}, {}, u8("在源文件夹中，未重置：'%1'")},
        {"source folder inside the picture folder", "pics/2023", "pics", "pics/2023/2023.pdf", "pics/2023", {}, {},
         u8("是源文件夹，未重置：'%1'")},
        {"source folder inside the per-PDF folder", "pics/doc/99", "pics", "pics/doc/99/doc.pdf", "pics/doc", {}, {},
         u8("包含源文件夹，未重置：'%1'")},
        {"a file of the user's", "src", "pics", "src/doc.pdf", "pics/doc", {"pics/doc/0011.jpg", "pics/doc/0005.pdf"},
         {}, u8("含有隔页图片和识别结果以外的内容 '0005.pdf'，未重置：'%1'")},
        {"a sub-folder", "src", "pics", "src/doc.pdf", "pics/doc", {"pics/doc/0012/0001.jpg"}, {"pics/doc/0012"},
         u8("含有隔页图片和识别结果以外的内容 '0012'，未重置：'%1'")},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        Scratch s;
        s.mkdir(c.src);
        s.mkdir(c.pics);
        s.mkdir(c.folder);
        for (const QString& d : c.folders)
            s.mkdir(d);
        s.pdf(c.pdf, pagesOf(3, 255, 255, 255));
        for (const QString& f : c.files)
            s.pdf(f, pagesOf(1, 255, 255, 255));
        // Another PDF of the same run, in a sub-folder whose name is a number.
        s.mkdir(c.src + "/7");
        s.pdf(c.src + "/7/other.pdf", pagesOf(1, 200, 0, 0));
        QStringList before = c.files;
        before << c.pdf;
        std::map<QString, QByteArray> bytes;
        for (const QString& f : before)
            bytes[f] = readAll(s.path(f));

        const RunResult r = s.run({s.path(c.src), s.path(c.pics), "1", "19"});
        for (const auto& [f, b] : bytes)
            EXPECT_EQ(readAll(s.path(f)), b) << f;
        for (const QString& d : c.folders)
            EXPECT_TRUE(QFileInfo(s.path(d)).isDir()) << d;
        EXPECT_EQ(countMatching(r.out, u8(".*已重置")), 0);
        const QString failed = esc(s.path(c.pdf)) + u8("处理失败：") + esc(c.reason.arg(s.path(c.folder))) +
                               u8("。处理时间为 ：") + kStamp;
        EXPECT_EQ(countMatching(r.out, failed), 1) << r.out.join("\n");
        EXPECT_EQ(countMatching(logLines(s.errorLog()), failed), 1) << s.errorLog();
        EXPECT_EQ(countMatching(r.out, esc(s.path(c.src + "/7/other.pdf")) + u8("完成处理。 时间为") + kStamp), 1);
        EXPECT_EQ(sortedEntries(s.path(c.pics + "/other")), QStringList({"0001.jpg"}));
        EXPECT_EQ(r.status, 3);
    }
}

TEST(Program, MainRoutineFailuresAreLogged) {
    // The printed counts show when each argument is read. A missing argument or a bad threshold
    // fails before anything is printed, whereas the process count is read after the list of PDFs,
    // so seven lines are already out.
    const struct {
        QStringList args;  // %src and %pics are replaced
        int printed;
        const char* text;
    } cases[] = {
        {{}, 0, "参数不足.*"},
        {{"%src", "%pics", "2"}, 0, "参数不足.*"},
        {{"%src", "%pics", "2", "1.5"}, 0, "颜色阈值不是整数：'1.5'"},
        {{"%src", "%pics", "0", "19"}, 7, "进程数必须至少为 1：0"},
        {{"%src", "%pics", "two", "19"}, 7, "进程数不是整数：'two'"},
    };
    for (const auto& c : cases) {
        Scratch s;
        s.pdf("src/a.pdf", pagesOf(1, 200, 0, 0));
        QStringList args = c.args;
        // replaceInStrings changes the list in place and returns it, which allows the chain. It
        // works on a copy because the cases are const.
        args.replaceInStrings("%src", s.src()).replaceInStrings("%pics", s.pics());
        const RunResult r = s.run(args);
        // A failure of the main routine is reported on standard error and in the run log, not
        // through the exit status.
        EXPECT_EQ(r.status, 0);
        EXPECT_EQ(r.out.size(), c.printed) << c.text;
        EXPECT_TRUE(r.err.contains("Traceback"));
        const QStringList log = logLines(s.runLog());
        ASSERT_EQ(log.size(), 3) << c.text;
        EXPECT_TRUE(matches(log[0], u8("\\[报错内容\\]") + u8(c.text))) << log[0].toStdString();
        EXPECT_EQ(log[1], u8("[报错源文件位置]mainroutine.cpp"));
        EXPECT_TRUE(matches(log[2], u8("\\[报错源码行数\\]\\d+")));
        // No folder for a.pdf means that the run stopped before any task began.
        EXPECT_FALSE(QDir(s.pics() + "/a").exists());
    }
}

TEST(Program, LoggingFolderThatCannotBeMadeStopsAtOnce) {
    Scratch s;
    s.touch("logging", "a file in the way");
    const RunResult r = s.run({s.src(), s.pics(), "1", "19"});
    // Unlike the failures above, this one ends with status 1: without the folder there is nowhere
    // to log it, so standard error has to carry it.
    EXPECT_EQ(r.status, 1);
    EXPECT_TRUE(r.out.isEmpty());
    EXPECT_TRUE(r.err.contains("logging"));
}
