// Names, stems and the resume point of one PDF's folder.
#include "fsutil.h"
#include "mainroutine.h"
#include "pdftask.h"
#include "runhelp.h"

#include "failure.h"

#include <gtest/gtest.h>

using namespace sheetsift;

// Indexes start at 0 and names at 1, so index 122 gives 0123. Four digits is a minimum width:
// index 12344 runs to five.
TEST(TaskNames, PictureNames) {
    EXPECT_EQ(pictureName(0), "0001.jpg");
    EXPECT_EQ(pictureName(122), "0123.jpg");
    EXPECT_EQ(pictureName(9998), "9999.jpg");
    EXPECT_EQ(pictureName(12344), "12345.jpg");
}

TEST(TaskNames, PdfStems) {
    // The name is cut at its last dot and then the ends are trimmed, tab and the wide blank U+3000
    // included, while inner blanks stay. "...pdf" leaves "..", and ".pdf" leaves nothing.
    const struct { const char* name; const char* stem; } cases[] = {
        {"abc.pdf", "abc"},
        {"abc .pdf", "abc"},
        {"\u3000abc\u3000.pdf", "abc"},
        {" \t底稿 1 .pdf", "底稿 1"},
        {".pdf", ""},
        {"...pdf", ".."},
        {"a.b.pdf", "a.b"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(pdfStem(u8(c.name)), u8(c.stem)) << c.name;
    EXPECT_EQ(fileNameOf("src/sub/x.pdf"), "x.pdf");
    EXPECT_EQ(fileNameOf("x.pdf"), "x.pdf");
}

TEST(TaskNames, ChildNames) {
    // The empty stem and ".." that pdfStem can return are both refused here; three dots are an
    // ordinary name.
    for (const char* bad : {"", ".", "..", "a/b", "/"})
        EXPECT_FALSE(isChildName(u8(bad))) << bad;
    for (const char* good : {"abc", "...", ".a", "a..b", "底稿"})
        EXPECT_TRUE(isChildName(u8(good))) << good;
}

TEST(ResumePoint, HighestWholeNumberStem) {
    EXPECT_EQ(resumePoint({}), 0);
    EXPECT_EQ(resumePoint({"0005.jpg", "0007.json"}), 7);
    // The maximum counts, whatever the list order or extension.
    EXPECT_EQ(resumePoint({"0012.jpg", "0003.json", "0011.jpg"}), 12);
    EXPECT_EQ(resumePoint({"-4.jpg", "0.jpg"}), 0);   // only numbers above 0 count
    EXPECT_EQ(resumePoint({" 8 .jpg", "+9.x"}), 9);   // sign and blanks allowed
    EXPECT_EQ(resumePoint({"15"}), 15);               // no dot: the whole name
}

// One entry without a numeric stem throws instead of being skipped. "0003.jpg.json" fails because
// its stem is "0003.jpg".
TEST(ResumePoint, StemsThatAreNoNumberFail) {
    for (const char* bad : {"notes.txt", ".hidden", "0003.jpg.json", "..5", "a5.jpg", ""})
        EXPECT_THROW(resumePoint({u8(bad)}), common::Failure) << bad;
}

TEST(EntryStem, SplitsAtTheLastDot) {
    // Leading dots don't split a name, so ".json" stays whole, unlike ".pdf" in pdfStem. "..a.b"
    // still splits at its later dot.
    const struct { const char* name; const char* stem; } cases[] = {
        {"0005.jpg", "0005"}, {"a.b.c", "a.b"}, {".json", ".json"}, {"..5", "..5"},
        {"..a.b", "..a"}, {"5.", "5"}, {"plain", "plain"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(entryStem(c.name), c.stem) << c.name;
}

TEST(PdfList, TopDownAndCaseExact) {
    Scratch s;
    s.mkdir("src/b");
    s.mkdir("src/b/c");
    s.touch("src/one.pdf");
    s.touch("src/UPPER.PDF");
    s.touch("src/mixed.Pdf");
    s.touch("src/notes.txt");
    s.touch("src/b/two.pdf");
    s.touch("src/b/c/three.pdf");
    const QStringList found = findPdfs(s.src());
    // The order matters: a folder's own files precede those of its subfolders.
    EXPECT_EQ(found, QStringList({s.src() + "/one.pdf", s.src() + "/b/two.pdf", s.src() + "/b/c/three.pdf"}));
    // A trailing separator gets no second one.
    EXPECT_EQ(findPdfs(s.src() + "/").first(), s.src() + "/one.pdf");
    // A missing folder yields an empty list, not a failure.
    EXPECT_TRUE(findPdfs(s.path("missing")).isEmpty());
}
