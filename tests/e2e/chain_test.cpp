// The whole chain from the desktop program's entry: the plug-in loaded and
// shown with a local host in this process, the five pages filled through
// their widgets as a user types, each start pressed and waited for on the
// page's own signals, every box answered; then every stage's files checked
// against the corpus's truth file.
#include "chainrig.h"

#include "chaindrive.h"
#include "osfile.h"
#include "pdftestkit.h"
#include "sqlitedb.h"
#include "workbook.h"

#include <QDir>
#include <QFileInfo>
#include <QRegularExpression>

#include <algorithm>
#include <future>
#include <iostream>

#include <nlohmann/json.hpp>

using namespace e2e;
namespace sc = chaincheck::sc;

namespace {

class ChainRun : public ChainTest {
protected:
    void TearDown() override {
        chain.reset();
        ChainTest::TearDown();
    }

    // The desktop program's start: its working folder, a local host, the
    // plug-in loaded with a token that host issued, and the entry shown.
    void startProgram(bool scripted) {
        useSettings(scripted);
        chain = std::make_unique<chaindrive::Chain>(work_.path());
    }
    QStringList takeBoxes() { return chain->takeBoxes(); }

    // The stages as a user runs them; each must end.
    void cutSeparators() { ASSERT_GE(clock("separators", chain->cutSeparators(src, pics, "3")), 0); }
    // The footer line of the sheets lies in the bottom three tenths.
    void recognise() { ASSERT_GE(clock("recognition", chain->recognise("0", "3", "0", "0")), 0); }
    void loadResults() { ASSERT_GE(clock("results", chain->loadResults()), 0); }
    void buildTable(const QString& level) { ASSERT_GE(clock("index table", chain->buildTable(path("table"), level)), 0); }
    void split() { ASSERT_GE(clock("split", chain->split(out, moved)), 0); }
    QString workbook() const { return chain->workbook(); }

    static qint64 clock(const char* stage, qint64 ms) {
        std::cout << "[ stage    ] " << stage << " " << ms << " ms" << std::endl;
        return ms;
    }

    std::unique_ptr<chaindrive::Chain> chain;
};

QStringList sorted(QStringList l) {
    l.sort();
    return l;
}

// The volumes written into the output folder (placeholders left out).
QStringList volumesIn(const QString& folder) {
    return sorted(QDir(folder).entryList({"*.pdf"}, QDir::Files));
}

// The files that fail `qpdf --check`, checked side by side (qpdf takes
// about a second a scanned page).
QStringList failingQpdfCheck(const QStringList& files) {
    std::vector<std::future<bool>> checks;
    for (const QString& f : files)
        checks.push_back(std::async(std::launch::async, [f] { return pdftestkit::qpdfCheck(f); }));
    QStringList failing;
    for (size_t k = 0; k < checks.size(); ++k)
        if (!checks[k].get())
            failing << files[int(k)];
    return failing;
}

}  // namespace

TEST_F(ChainRun, ScriptedRecognitionEveryStageExact) {
    const auto outsideBefore = chaincheck::treeSums(corpusFolder());
    ASSERT_NO_FATAL_FAILURE(startProgram(true));
    const auto srcBefore = chaincheck::treeSums(src);

    // 1. One picture per separator, named by its page, one folder per PDF.
    ASSERT_NO_FATAL_FAILURE(cutSeparators());
    QStringList pictures;
    for (const auto& pdf : corpus().pdfs)
        for (const auto& s : pdf.separators)
            pictures << chaincheck::stemOf(pdf.path) + "/" + chaincheck::pictureName(s.page);
    EXPECT_EQ(sorted(chaincheck::treeSums(pics).keys()), sorted(pictures));
    EXPECT_EQ(takeBoxes(), QStringList());

    // 2. One result file per picture, in the reply shape, through the client
    // the settings chose.
    ASSERT_NO_FATAL_FAILURE(recognise());
    EXPECT_EQ(takeBoxes(), QStringList());
    int serial = 0;
    for (const auto& pdf : corpus().pdfs)
        for (const auto& s : pdf.separators) {
            const QString file = QDir(pics).filePath(chaincheck::stemOf(pdf.path) + "/" +
                                                     chaincheck::pictureName(s.page).replace(".jpg", ".json"));
            ASSERT_TRUE(QFileInfo::exists(file)) << file;
            EXPECT_EQ(nlohmann::json::parse(common::readFileBytes(file).toStdString()),
                      nlohmann::json::parse(chaincheck::replyOf(s, ++serial).toStdString()))
                << file;
        }

    // 3. One TB_OCR row per picture, as the results page writes them.
    ASSERT_NO_FATAL_FAILURE(loadResults());
    EXPECT_EQ(takeBoxes().filter(u("警告")), QStringList());
    {
        sqlitedb::Connection db(path("database/txt_OCR.db"), sqlitedb::Connection::Mode::ReadOnly);
        QStringList rows, expected;
        for (const sqlitedb::Row& row : db.run("select filename, OCRtxt, n_page, min_score, avg_score from TB_OCR").rows) {
            QStringList cells;
            for (const auto& v : row)
                cells << v.value_or("NULL");
            rows << cells.join("|");
        }
        for (const auto& pdf : corpus().pdfs)
            for (const auto& s : pdf.separators)
                expected << QStringList{chaincheck::stemOf(pdf.path), s.heading,
                                        QStringLiteral("%1").arg(s.page, 4, 10, QChar('0')), "99", "99.0"}
                                .join("|");
        EXPECT_EQ(sorted(rows), sorted(expected));
    }

    // 4. The control workbook, its path relayed to the splitting page.
    ASSERT_NO_FATAL_FAILURE(buildTable("1"));
    EXPECT_EQ(takeBoxes(), QStringList());
    ASSERT_FALSE(workbook().isEmpty());
    EXPECT_TRUE(QFileInfo(workbook()).fileName().startsWith(u("文档处理控制表【基于OCR识别结果校验】_")));
    {
        const workbook::TextTable t = workbook::readTextTable(workbook());
        ASSERT_GE(t.headings.size(), 22);
        QStringList rows, expected;
        const auto volumes = chaincheck::volumesAtLevel1(corpus());
        for (const auto& r : t.rows) {
            QStringList cells;
            for (int c : {0, 1, 2, 15, 16, 17, 18, 19, 21})
                cells << r.value(c);
            rows << cells.join("|");
        }
        for (const auto& pdf : corpus().pdfs)
            for (const auto& s : pdf.separators) {
                const QString name = s.level == 1 ? s.index + "  " + s.heading.section(' ', 1) : QString();
                expected << QStringList{chaincheck::stemOf(pdf.path), s.heading,
                                        QStringLiteral("%1").arg(s.page, 4, 10, QChar('0')), s.heading, u("是"),
                                        s.index, QString::number(s.level), s.parent, name}
                                .join("|");
            }
        EXPECT_EQ(rows, expected);
    }

    // 5. The volumes: pages, outlines, qpdf's check.
    ASSERT_NO_FATAL_FAILURE(split());
    EXPECT_EQ(takeBoxes(), QStringList());
    const auto volumes = chaincheck::volumesAtLevel1(corpus());
    QStringList names;
    for (const auto& v : volumes)
        names << v.name + ".pdf";
    EXPECT_EQ(volumesIn(out), sorted(names));
    QStringList files;
    for (const auto& v : volumes) {
        const QString file = QDir(out).filePath(v.name + ".pdf");
        if (!QFileInfo::exists(file))
            continue;
        files << file;
        EXPECT_EQ(chaincheck::pageSources(file), v.pages) << v.name;
        const auto lines = pdftestkit::outlineLines(file);
        EXPECT_EQ(QStringList(lines.begin(), lines.end()), v.outline) << v.name;
    }
    EXPECT_EQ(failingQpdfCheck(files), QStringList());

    // 6. The sources moved, unchanged, once their volumes were written;
    // nothing outside the chosen folders touched.
    QStringList movedSums, srcSums;
    for (auto it = srcBefore.begin(); it != srcBefore.end(); ++it)
        srcSums << QFileInfo(it.key()).fileName() + " " + it.value();
    const auto movedNow = chaincheck::treeSums(moved);
    for (auto it = movedNow.begin(); it != movedNow.end(); ++it)
        movedSums << it.key() + " " + it.value();
    EXPECT_EQ(sorted(movedSums), sorted(srcSums));
    EXPECT_TRUE(chaincheck::treeSums(src).isEmpty()) << sorted(chaincheck::treeSums(src).keys()).join(", ");
    EXPECT_EQ(chaincheck::treeSums(corpusFolder()), outsideBefore);
}

// The default offline recogniser reads the pictures: however it reads them,
// every volume the workbook asks for is written and every document page of
// every source lies in exactly one volume. How many headings came back
// exactly is printed (and recorded as a test property).
TEST_F(ChainRun, OfflineRecognitionEveryVolumeWrittenEveryPageAccountedFor) {
    ASSERT_NO_FATAL_FAILURE(startProgram(false));
    ASSERT_NO_FATAL_FAILURE(cutSeparators());
    ASSERT_NO_FATAL_FAILURE(recognise());
    EXPECT_EQ(takeBoxes(), QStringList());
    ASSERT_NO_FATAL_FAILURE(loadResults());
    EXPECT_EQ(takeBoxes().filter(u("警告")), QStringList());

    // Headings read back exactly (blanks aside: the recogniser drops the one
    // between an index and its title).
    QMap<QString, QString> read;
    {
        sqlitedb::Connection db(path("database/txt_OCR.db"), sqlitedb::Connection::Mode::ReadOnly);
        for (const sqlitedb::Row& row : db.run("select filename, n_page, OCRtxt from TB_OCR").rows)
            read.insert(row[0].value_or("") + "/" + row[1].value_or(""), row[2].value_or(""));
    }
    int exact = 0, all = 0;
    QStringList misread;
    const auto bare = [](QString t) { return t.remove(QRegularExpression("\\s")); };
    for (const auto& pdf : corpus().pdfs)
        for (const auto& s : pdf.separators) {
            ++all;
            const QString key = chaincheck::stemOf(pdf.path) + "/" + QStringLiteral("%1").arg(s.page, 4, 10, QChar('0'));
            if (bare(read.value(key)) == bare(s.heading))
                ++exact;
            else
                misread << key + ": " + s.heading + " -> " + read.value(key, "<no row>");
        }
    std::cout << "[ headings ] " << exact << " of " << all << " read exactly" << std::endl;
    for (const QString& m : misread)
        std::cout << "[ misread  ] " << m.toStdString() << std::endl;
    RecordProperty("exact_headings", exact);
    RecordProperty("headings", all);
    EXPECT_EQ(read.size(), all) << "one row per picture";

    ASSERT_NO_FATAL_FAILURE(buildTable("1"));
    takeBoxes();  // misreads may give parent reports
    ASSERT_NO_FATAL_FAILURE(split());
    EXPECT_EQ(takeBoxes(), QStringList());

    // Every volume-start row has its volume and none failed.
    const workbook::TextTable t = workbook::readTextTable(workbook());
    const int result = t.column(u("是否成功"));
    ASSERT_GE(result, 0);
    QMap<QString, QStringList> pagesOf;  // source stem -> pages found in its volumes
    QStringList files;
    for (const auto& r : t.rows) {
        if (r.value(21).isEmpty())
            continue;
        EXPECT_EQ(r.value(result), QString()) << r.value(21);
        const QString file = QDir(out).filePath(r.value(21) + ".pdf");
        if (!QFileInfo::exists(file)) {
            ADD_FAILURE() << "no volume " << file;
            continue;
        }
        files << file;
        pagesOf[r.value(0)] << chaincheck::pageSources(file);
    }
    EXPECT_EQ(failingQpdfCheck(files), QStringList());
    for (const auto& pdf : corpus().pdfs) {
        const QString file = pdf.path.mid(pdf.path.lastIndexOf('/') + 1);
        QStringList expected;
        for (int p = 1; p <= pdf.pages; ++p)
            if (std::none_of(pdf.separators.begin(), pdf.separators.end(), [&](const auto& s) { return s.page == p; }))
                expected << QStringLiteral("%1#%2").arg(file).arg(p);
        EXPECT_EQ(sorted(pagesOf.value(chaincheck::stemOf(pdf.path))), sorted(expected)) << pdf.path;
    }
    EXPECT_EQ(chaincheck::treeSums(moved).size(), corpus().pdfs.size());
}
