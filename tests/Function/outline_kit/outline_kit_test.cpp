/*
 * Takes MyPDFHandler through whole rounds of opening a PDF, adding bookmarks or scripts and
 * saving, then reads the saved file back independently of the handler. Each test works in its own
 * temporary folder, often saving over the very file the handler was opened on. Added entries
 * return a handle that later calls take as parent, and nothing reaches the disk until save2file.
 * The failure tests compare the old bytes and list the folder, since a failed save may neither
 * damage the target nor leave a partial file. Limits on memory and file size are set in child
 * processes, as they would otherwise hold for the remaining tests.
 */
#include "outline_kit.h"
#include "pdftestkit.h"

#include "childrun.h"
#include "failure.h"
#include "osfile.h"
#include "textfile.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <csignal>
#include <numeric>
#include <qpdf/QPDF.hh>
#include <qpdf/QPDFPageDocumentHelper.hh>

using namespace outline_kit;
using pdftestkit::outlineLines;
using Lines = std::vector<QString>;

namespace {

class OutlineKit : public ::testing::Test {
protected:
    QTemporaryDir dir;
    QString path(const QString& name) const { return dir.filePath(name); }
    // Creates a PDF with the given number of pages and returns its full path, ready for a handler.
    QString made(const QString& name, int pages)
    {
        const QString p = path(name);
        pdftestkit::makePdf(p, pages);
        return p;
    }
    static QByteArray bytesOf(const QString& p)
    {
        QFile f(p);
        f.open(QIODevice::ReadOnly);
        return f.readAll();
    }
};

TEST_F(OutlineKit, NestsClampsAndSavesOverItsOwnSource)
{
    const QString pdf = made("a.pdf", 4);
    MyPDFHandler handler(pdf, PDFHandleMode::NEWLY);
    EXPECT_EQ(handler.pages_num, 4);
    EXPECT_EQ(handler.file_name, QStringLiteral("a.pdf"));
    auto top = handler.add_one_bookmark(QStringLiteral("A"), 1);
    handler.add_one_bookmark(QStringLiteral("B"), 2, top);
    // Page 9 of 4 must be drawn back to the last page, as page 0 for F below must become page 1.
    // The expected lines show C @4 and F @1.
    auto c = handler.add_one_bookmark(QStringLiteral("C"), 4 + 5, top);
    handler.add_one_bookmark(QStringLiteral("D"), 3, c);
    handler.add_one_bookmark(QStringLiteral("E"), 3);
    handler.add_one_bookmark(QStringLiteral("F"), 0);
    handler.save2file(pdf);

    EXPECT_TRUE(pdftestkit::qpdfCheck(pdf));
    EXPECT_EQ(pdftestkit::pageIds(pdf), (std::vector<int>{1, 2, 3, 4}));
    // Each line is the nesting depth, the title and the page counted from 1. Siblings come in the
    // order they were added, and D sits under C because C's handle was passed as its parent.
    EXPECT_EQ(outlineLines(pdf), (Lines{"0 A @1", "1 B @2", "1 C @4", "2 D @3", "0 E @3", "0 F @1"}));
    EXPECT_EQ(pdftestkit::catalogEntry(pdf, "/PageLayout"), QStringLiteral("/SinglePage"));
    EXPECT_EQ(pdftestkit::catalogEntry(pdf, "/PageMode"), QStringLiteral("/UseOutlines"));

    // Open items count their visible descendants; the root counts all.
    QPDF check;
    check.processFile(pdf.toLocal8Bit().constData());
    auto root = check.getRoot().getKey("/Outlines");
    // All six entries count at the root, while A counts B, C and D. A positive count marks an item
    // as open.
    EXPECT_EQ(root.getKey("/Count").getIntValue(), 6);
    EXPECT_EQ(root.getKey("/First").getKey("/Count").getIntValue(), 3);
    EXPECT_EQ(root.getKey("/Last").getKey("/Title").getUTF8Value(), "F");
    // Follows the sibling links backwards, F to E to A. The nested entries must not appear in this
    // chain.
    EXPECT_EQ(root.getKey("/Last").getKey("/Prev").getKey("/Prev").getKey("/Title").getUTF8Value(), "A");
}

TEST_F(OutlineKit, TitlesWithChineseParenthesesAndBackslashesSurvive)
{
    const QString pdf = made("t.pdf", 2);
    // The single characters are chosen for their UTF-16 bytes: 上 is 4E 0A, 不 is 4E 0D and 名 is 54
    // 0D. A PDF reader takes a bare carriage return inside a literal string as a line feed, so an
    // unescaped 不 would come back as 上. Parentheses and backslashes have a meaning of their own in
    // such strings and need escaping too.
    const Lines titles = {QStringLiteral("上"), QStringLiteral("不"), QStringLiteral("名"),
                          QStringLiteral("3-2-1  货币资金(附注)\\备查"), QStringLiteral("a (b) \\ c"),
                          QStringLiteral("第十一章  审计报告（二）")};
    MyPDFHandler handler(pdf, PDFHandleMode::NEWLY);
    for (const auto& t : titles)
        handler.add_one_bookmark(t, 2);
    handler.save2file(pdf);
    ASSERT_TRUE(pdftestkit::qpdfCheck(pdf));
    Lines expected;
    for (const auto& t : titles)
        expected.push_back(QStringLiteral("0 ") + t + QStringLiteral(" @2"));
    EXPECT_EQ(outlineLines(pdf), expected);

    // A second reader that shares no code with qpdf, so an error common to writing and reading
    // with one library would show.
    const auto shown = pdftestkit::run(QStringLiteral("mutool"), {QStringLiteral("show"), pdf, QStringLiteral("outline")});
    ASSERT_EQ(shown.status, 0) << shown.out.toStdString();
    // The tool prints a backslash doubled, so the expected title is doubled to match.
    for (const auto& t : titles)
        EXPECT_TRUE(shown.out.contains(QString(t).replace(QLatin1String("\\"), QLatin1String("\\\\"))))
            << t.toStdString() << "\n" << shown.out.toStdString();
}

TEST_F(OutlineKit, ColourAndDestinationType)
{
    const QString pdf = made("c.pdf", 3);
    MyPDFHandler handler(pdf, PDFHandleMode::NEWLY);
    handler.add_one_bookmark(QStringLiteral("red"), 2, {}, Rgb{1.0, 0.0, 0.5}, QStringLiteral("/FitH"));
    handler.add_one_bookmark(QStringLiteral("plain"), 3);
    // An unknown destination type is refused with a failure, and the handler can still be saved
    // afterwards.
    EXPECT_THROW(handler.add_one_bookmark(QStringLiteral("bad"), 1, {}, std::nullopt, QStringLiteral("/Nope")),
                 common::Failure);
    handler.save2file(pdf);
    ASSERT_TRUE(pdftestkit::qpdfCheck(pdf));

    QPDF check;
    check.processFile(pdf.toLocal8Bit().constData());
    auto first = check.getRoot().getKey("/Outlines").getKey("/First");
    auto pages = QPDFPageDocumentHelper(check).getAllPages();
    // The components are written in their shortest form, so 1.0 and 0.0 appear as 1 and 0.
    EXPECT_EQ(first.getKey("/C").unparse(), "[ 1 0 0.5 ]");
    auto dest = first.getKey("/Dest");
    // The destination must point to the page object itself. The list counts from 0, so page 2 is
    // pages[1].
    EXPECT_TRUE(dest.getArrayItem(0).isSameObjectAs(pages[1].getObjectHandle()));
    EXPECT_EQ(dest.getArrayItem(1).getName(), "/FitH");
    auto second = first.getKey("/Next");
    // Without a colour the key is left out, and without a type the destination is /Fit, which
    // takes no coordinates: page and name are its two items.
    EXPECT_FALSE(second.hasKey("/C"));
    EXPECT_EQ(second.getKey("/Dest").getArrayItem(1).getName(), "/Fit");
    EXPECT_EQ(second.getKey("/Dest").getArrayNItems(), 2);
}

TEST_F(OutlineKit, NewlyDropsTheSourceOutlineCopyKeepsIt)
{
    const QString src = made("s.pdf", 3);
    {
        // Gives the source an outline of its own, without which the two modes could not be told
        // apart.
        MyPDFHandler copy(src, PDFHandleMode::COPY);
        copy.add_one_bookmark(QStringLiteral("old"), 2);
        copy.save2file(src);
    }
    ASSERT_EQ(outlineLines(src), (Lines{"0 old @2"}));

    MyPDFHandler fresh(src, PDFHandleMode::NEWLY);
    fresh.save2file(path("newly.pdf"));
    EXPECT_TRUE(outlineLines(path("newly.pdf")).empty());
    EXPECT_EQ(pdftestkit::pageIds(path("newly.pdf")), (std::vector<int>{1, 2, 3}));

    // The mode can also be given as text. The source's entries stay in front, and new ones follow
    // as their siblings.
    MyPDFHandler copy(src, QStringLiteral("copy"));
    auto added = copy.add_one_bookmark(QStringLiteral("new"), 3);
    copy.add_one_bookmark(QStringLiteral("kid"), 1, added);
    copy.save2file(path("copy.pdf"));
    EXPECT_TRUE(pdftestkit::qpdfCheck(path("copy.pdf")));
    EXPECT_EQ(outlineLines(path("copy.pdf")), (Lines{"0 old @2", "0 new @3", "1 kid @1"}));
}

TEST_F(OutlineKit, ASourceLargerThanTheMemoryLeftIsOutlinedInPlace)
{
#if defined(__SANITIZE_ADDRESS__) || defined(__SANITIZE_THREAD__)
    GTEST_SKIP() << "sanitizers reserve more address space than the limit leaves";
#endif
    // 96 MB of scans against 48 MiB of address space left, saved over
    // itself in both modes.
    const QString big = path("scan.pdf");
    // 24 pages of 4 MiB each give about 96 MiB, twice what the limit below leaves.
    pdftestkit::makeBulkyPdf(big, 24, 4 << 20);
    const std::string said = childrun::inChild([&] {
        // The limit is set on top of what the process already occupies, so what counts is the
        // memory the handler takes from here on. Holding the whole source in memory would go over
        // it.
        childrun::limit(RLIMIT_AS, childrun::addressSpace() + (48u << 20));
        {
            // The inner block ends this handler before the file it has just replaced is opened
            // again. The second round must then find "first" in the saved outline.
            MyPDFHandler copy(big, PDFHandleMode::COPY);
            copy.add_one_bookmark(QStringLiteral("first"), 1);
            copy.save2file(big);
        }
        MyPDFHandler copy(big, PDFHandleMode::COPY);
        copy.add_one_bookmark(QStringLiteral("second"), 24);
        copy.save2file(big);
        MyPDFHandler newly(big, PDFHandleMode::NEWLY);
        newly.add_one_bookmark(QStringLiteral("third"), 2);
        newly.save2file(path("newly.pdf"));
        return std::string("saved");
    });
    // The text is returned at the end of the work, so it arrives only if every open and save went
    // through.
    ASSERT_EQ(said, "saved");
    EXPECT_TRUE(pdftestkit::qpdfCheck(big));
    std::vector<int> all(24);
    std::iota(all.begin(), all.end(), 1);
    EXPECT_EQ(pdftestkit::pageIds(big), all);
    EXPECT_EQ(outlineLines(big), (Lines{"0 first @1", "0 second @24"}));
    EXPECT_EQ(pdftestkit::pageIds(path("newly.pdf")), all);
    EXPECT_EQ(outlineLines(path("newly.pdf")), (Lines{"0 third @2"}));
    // Hidden files are listed as well, so a temporary file left beside the target would be
    // noticed.
    EXPECT_EQ(QDir(dir.path()).entryList(QDir::Files | QDir::Hidden),
              (QStringList{QStringLiteral("newly.pdf"), QStringLiteral("scan.pdf")}));
}

TEST_F(OutlineKit, UnknownModeGivesAWriterWithoutPages)
{
    const QString src = made("s.pdf", 3);
    // Mode names are case-sensitive, and "Newly" matches none. The pages are still counted from
    // the source, but none are taken over, so a bookmark has no page to point to and the saved
    // file is empty.
    MyPDFHandler handler(src, QStringLiteral("Newly"));
    EXPECT_EQ(handler.pages_num, 3);
    EXPECT_THROW(handler.add_one_bookmark(QStringLiteral("x"), 1), common::Failure);
    handler.save2file(path("none.pdf"));
    EXPECT_TRUE(pdftestkit::pageIds(path("none.pdf")).empty());
}

TEST_F(OutlineKit, EntriesAfterASaveGoIntoTheNextSave)
{
    const QString src = made("s.pdf", 2);
    MyPDFHandler handler(src, PDFHandleMode::NEWLY);
    handler.add_one_bookmark(QStringLiteral("one"), 1);
    handler.save2file(path("first.pdf"));
    // A save does not use up the handler. The next one writes the earlier entries again together
    // with the new one, while the first file keeps its state.
    handler.add_one_bookmark(QStringLiteral("two"), 2);
    handler.save2file(path("second.pdf"));
    EXPECT_EQ(outlineLines(path("first.pdf")), (Lines{"0 one @1"}));
    EXPECT_EQ(outlineLines(path("second.pdf")), (Lines{"0 one @1", "0 two @2"}));
}

TEST_F(OutlineKit, MissingSourceCarriesTheSystemMessage)
{
    try {
        MyPDFHandler handler(path("missing.pdf"), PDFHandleMode::NEWLY);
        FAIL() << "no failure";
    } catch (const common::Failure& e) {
        // The text has the form of a system error: number, message and the path in quotes.
        EXPECT_EQ(e.text(), QStringLiteral("[Errno 2] No such file or directory: '") + path("missing.pdf") +
                                QStringLiteral("'"));
    }
}

// A content stream whose data cannot be produced: the write fails midway.
class FailingData : public QPDFObjectHandle::StreamDataProvider {
public:
    // Called while the document is being written. Some data goes out first, so the failure comes
    // in the middle of the stream and not before it.
    void provideStreamData(QPDFObjGen const&, Pipeline* pipeline) override
    {
        pipeline->writeCStr("0 0 1 1 re f\n");
        throw std::runtime_error("disk went away");
    }
};

TEST_F(OutlineKit, AFailedSaveLeavesTheOldFileAndNoPartialFile)
{
    const QString pdf = made("v.pdf", 3);
    const QByteArray before = bytesOf(pdf);
    MyPDFHandler handler(pdf, PDFHandleMode::NEWLY);
    handler.add_one_bookmark(QStringLiteral("x"), 1);
    // Reaches into the document the handler is about to write and swaps the first page's content
    // for the failing stream. Adding the stream does not fail; saving does.
    auto page = QPDFPageDocumentHelper(handler.writer()).getAllPages().at(0);
    auto stream = QPDFObjectHandle::newStream(&handler.writer());
    stream.replaceStreamData(std::make_shared<FailingData>(), QPDFObjectHandle::newNull(),
                             QPDFObjectHandle::newNull());
    page.getObjectHandle().replaceKey("/Contents", stream);

    EXPECT_ANY_THROW(handler.save2file(pdf));
    EXPECT_EQ(bytesOf(pdf), before);
    EXPECT_EQ(QDir(dir.path()).entryList(QDir::Files | QDir::Hidden), QStringList{QStringLiteral("v.pdf")});

    // The same failure with a target that did not exist before: there is no old file to keep, and
    // no new one may appear.
    EXPECT_ANY_THROW(handler.save2file(path("fresh.pdf")));
    EXPECT_FALSE(QFile::exists(path("fresh.pdf")));
}

TEST_F(OutlineKit, AWriteCutShortByAFileSizeLimitNamesTheOsError)
{
    const QString target = made("old.pdf", 1);
    const QByteArray before = bytesOf(target);
    MyPDFHandler handler(made("big.pdf", 300), PDFHandleMode::NEWLY);
    // Makes sure that the output has far more than the 4096 bytes allowed below. With a small file
    // the limit would never be reached.
    ASSERT_GT(bytesOf(path("big.pdf")).size(), 8192);

    // The limit holds for a child process only.
    const std::string text = childrun::inChild([&] {
        // By default this signal ends the process. Ignored, it lets the write return EFBIG, which
        // the handler can turn into a failure.
        signal(SIGXFSZ, SIG_IGN);
        childrun::limit(RLIMIT_FSIZE, 4096);
        try {
            handler.save2file(target);
        } catch (const common::Failure& e) {
            // The text is the child's result and so reaches the parent, where it is compared.
            return e.text().toStdString();
        }
        return std::string("no failure");
    });
    // The message must name the target the caller asked for, whatever file was being written when
    // the limit struck.
    EXPECT_EQ(text, common::osErrorText(EFBIG, target).toStdString());
    EXPECT_EQ(bytesOf(target), before);
    EXPECT_EQ(QDir(dir.path()).entryList(QDir::Files | QDir::Hidden),
              (QStringList{QStringLiteral("big.pdf"), QStringLiteral("old.pdf")}));
}

TEST_F(OutlineKit, SaveIntoAMissingFolderFails)
{
    MyPDFHandler handler(made("v.pdf", 1), PDFHandleMode::NEWLY);
    const QString target = path("no/such/x.pdf");
    try {
        handler.save2file(target);
        FAIL() << "no failure";
    } catch (const common::Failure& e) {
        // The path is reported as the caller gave it, so a missing folder reads like a missing
        // file.
        EXPECT_EQ(e.text(), QStringLiteral("[Errno 2] No such file or directory: '") + target + QStringLiteral("'"));
    }
}

TEST_F(OutlineKit, ReadsTheOutlineTextFile)
{
    const QString txt = path("toc.txt");
    common::writeText(txt, QString());
    QFile f(txt);
    f.open(QIODevice::WriteOnly);
    // Mixes all three line ends, and the last line has none. The unusable lines differ: "Title@"
    // and "@4" are passed over quietly, "Title" and "Title@x" print a failure, and blank lines are
    // not even echoed.
    f.write(common::encodeLocal(QStringLiteral("  Part One @ 3 \r\n"
                                               "Title@4@9\r"
                                               "Title@\n"
                                               "@4\n"
                                               "Title\n"
                                               "Title@x\n"
                                               "\n"
                                               "   \t\n"
                                               "第一章  总则\t@ -1\n"
                                               "Last@+7")));
    f.close();

    MyPDFHandler handler(made("b.pdf", 10), PDFHandleMode::NEWLY);
    testing::internal::CaptureStdout();
    // The second argument is added to each page number: 3 becomes 5, -1 becomes 1 and +7 becomes
    // 9. "Title@4@9" takes the number after the first @, giving 6. Spaces before a title stay,
    // those before the @ go.
    const auto pairs = handler.read_bookmarks_from_txt(txt, 2);
    const QString printed = QString::fromUtf8(QByteArray::fromStdString(testing::internal::GetCapturedStdout()));
    EXPECT_EQ(pairs, (std::vector<Bookmark>{{QStringLiteral("  Part One"), 5},
                                            {QStringLiteral("Title"), 6},
                                            {QStringLiteral("第一章  总则"), 1},
                                            {QStringLiteral("Last"), 9}}));
    const QStringList lines = printed.split(QLatin1Char('\n'), Qt::SkipEmptyParts);
    // Every non-blank line is echoed; "Title" and "Title@x" add a failure line.
    EXPECT_EQ(lines.count(), 8 + 2) << printed.toStdString();
    EXPECT_EQ(lines.filter(QStringLiteral("read line is: ")).count(), 8);

    // Reads the same file again and adds every pair at the top level. In the expected first line,
    // one space separates the depth and two more belong to the title.
    handler.add_bookmarks_by_read_txt(txt, 2);
    handler.save2file(path("b.pdf"));
    EXPECT_EQ(outlineLines(path("b.pdf")),
              (Lines{"0   Part One @5", "0 Title @6", "0 第一章  总则 @1", "0 Last @9"}));
}

TEST_F(OutlineKit, MissingOutlineTextFileFails)
{
    MyPDFHandler handler(made("b.pdf", 1), PDFHandleMode::NEWLY);
    EXPECT_THROW(handler.read_bookmarks_from_txt(path("none.txt")), common::Failure);
}

TEST_F(OutlineKit, AddsDocumentJavaScript)
{
    const QString pdf = made("j.pdf", 1);
    MyPDFHandler handler(pdf, PDFHandleMode::NEWLY);
    handler.addJS(QStringLiteral("app.alert('一');"));
    handler.addJS(QStringLiteral("app.alert(2);"));
    handler.save2file(pdf);
    ASSERT_TRUE(pdftestkit::qpdfCheck(pdf));
    QPDF check;
    check.processFile(pdf.toLocal8Bit().constData());
    // The array of a PDF name tree alternates keys and values, so two scripts make four items,
    // with the script objects at 1 and 3. The second call must add to the tree and not replace the
    // first script.
    auto names = check.getRoot().getKey("/Names").getKey("/JavaScript").getKey("/Names");
    ASSERT_EQ(names.getArrayNItems(), 4);
    EXPECT_EQ(names.getArrayItem(1).getKey("/JS").getUTF8Value(), "app.alert('一');");
    EXPECT_EQ(names.getArrayItem(3).getKey("/JS").getUTF8Value(), "app.alert(2);");
}

}  // namespace
