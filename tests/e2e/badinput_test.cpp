// Bad input on the chain, each run through the desktop program's pages with
// the scripted recogniser: a corrupt PDF among good ones, a PDF without any
// separator, and a workbook edited by hand (a deleted row, a wrong page
// number). The other PDFs complete and no source is lost.
#include "chainrig.h"

#include "DividerHuntPic.h"
#include "MainWin.h"
#include "SplitPdf.h"
#include "chaindrive.h"
#include "pdfkit.h"
#include "pdftestkit.h"
#include "workbook.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QPlainTextEdit>
#include <QRegularExpression>

#include <iostream>

using namespace e2e;

namespace {

class BadInput : public ChainTest {
protected:
    void TearDown() override {
        chain.reset();
        ChainTest::TearDown();
    }
    void startProgram() {
        useSettings(true);
        chain = std::make_unique<chaindrive::Chain>(work_.path());
    }
    // Stages 1 to 4 as a user runs them.
    void upToTheWorkbook() {
        ASSERT_GE(chain->cutSeparators(src, pics, "3"), 0);
        ASSERT_GE(chain->recognise("0", "3", "0", "0"), 0);
        ASSERT_GE(chain->loadResults(), 0);
        ASSERT_GE(chain->buildTable(path("table"), "1"), 0);
        ASSERT_FALSE(chain->workbook().isEmpty());
    }
    void split() { ASSERT_GE(chain->split(out, moved), 0); }
    QString separatorLog() const { return chain->main->DividerHuntPicWidget->plainTextEdit->toPlainText(); }
    QString splitLog() const { return chain->main->SplitPdfWidget->plainTextEdit->toPlainText(); }

    // The volumes of the good corpus that came from these sources, checked
    // page by page.
    void expectVolumesOf(const QStringList& stems) {
        for (const auto& v : chaincheck::volumesAtLevel1(corpus())) {
            if (!stems.contains(v.source))
                continue;
            const QString file = QDir(out).filePath(v.name + ".pdf");
            ASSERT_TRUE(QFileInfo::exists(file)) << file;
            EXPECT_EQ(chaincheck::pageSources(file), v.pages) << v.name;
        }
    }
    QStringList movedNames() const {
        QStringList l = QDir(moved).entryList({"*.pdf"}, QDir::Files);
        l.sort();
        return l;
    }

    std::unique_ptr<chaindrive::Chain> chain;
};

}  // namespace

TEST_F(BadInput, ACorruptPdfAmongGoodOnes) {
    QByteArray junk = "%PDF-1.4\n1 0 obj << /Type /Catalog";  // cut short
    junk += QByteArray(5000, 'x');
    QFile bad(src + "/bad.pdf");
    ASSERT_TRUE(bad.open(QIODevice::WriteOnly));
    bad.write(junk);
    bad.close();
    startProgram();
    ASSERT_NO_FATAL_FAILURE(upToTheWorkbook());
    std::cout << "[ log      ]\n" << separatorLog().toStdString() << std::endl;
    // The separator page names the corrupt PDF once, with its reason, and
    // does not end in the success look.
    const QStringList named = separatorLog().split('\n').filter(QRegularExpression(
        "^" + QRegularExpression::escape(src + "/bad.pdf") + QString::fromUtf8("处理失败：.+。处理时间为 ：")));
    EXPECT_EQ(named.size(), 1) << separatorLog().toStdString();
    const QString frame = chain->main->DividerHuntPicWidget->widget->styleSheet();
    EXPECT_TRUE(frame.contains("rgb(255,0,0)")) << frame.toStdString();
    EXPECT_TRUE(separatorLog().endsWith(QString::fromUtf8("有PDF处理失败，详见上方日志\n执行完成")));
    ASSERT_NO_FATAL_FAILURE(split());
    expectVolumesOf({"scan_000", "scan_001", "scan_002"});
    EXPECT_EQ(movedNames(), (QStringList{"scan_000.pdf", "scan_001.pdf", "scan_002.pdf"}));
    // The corrupt file stays where it was, as it was.
    QFile again(src + "/bad.pdf");
    ASSERT_TRUE(again.open(QIODevice::ReadOnly));
    EXPECT_EQ(again.readAll(), junk);
    std::cout << "[ boxes    ] " << chain->takeBoxes().join("\n").toStdString() << std::endl;
}

TEST_F(BadInput, APdfWithoutAnySeparator) {
    std::vector<sheetsift::pdfkit::Page> pages;
    for (int k = 0; k < 3; ++k)
        pages.push_back(sheetsift::pdfkit::filledPage(595, 842, 250, 250, 250));
    sheetsift::pdfkit::save(src + "/plain.pdf", pages);
    startProgram();
    ASSERT_NO_FATAL_FAILURE(upToTheWorkbook());
    ASSERT_NO_FATAL_FAILURE(split());
    expectVolumesOf({"scan_000", "scan_001", "scan_002"});
    EXPECT_EQ(movedNames(), (QStringList{"scan_000.pdf", "scan_001.pdf", "scan_002.pdf"}));
    EXPECT_TRUE(QFileInfo::exists(src + "/plain.pdf"));
    std::cout << "[ boxes    ] " << chain->takeBoxes().join("\n").toStdString() << std::endl;
    std::cout << "[ split    ]\n" << splitLog().toStdString() << std::endl;
}

TEST_F(BadInput, AWorkbookEditedByHandWithADeletedRowAndAWrongPageNumber) {
    startProgram();
    ASSERT_NO_FATAL_FAILURE(upToTheWorkbook());
    // The user deletes the row of "1-1" (scan_000, page 4) and types page
    // 99 for "第三章" (scan_001 has 14 pages).
    workbook::TextTable t = workbook::readTextTable(chain->workbook());
    QVector<QStringList> rows;
    for (QStringList r : t.rows) {
        if (r.value(0) == "scan_000" && r.value(2) == "0004")
            continue;
        if (r.value(0) == "scan_001" && r.value(2) == "0001")
            r[2] = "0099";
        rows << r;
    }
    t.rows = rows;
    workbook::writeTable(chain->workbook(), t);
    chain->takeBoxes();
    ASSERT_NO_FATAL_FAILURE(split());
    const QStringList boxes = chain->takeBoxes();
    std::cout << "[ boxes    ] " << boxes.join("\n").toStdString() << std::endl;
    std::cout << "[ split    ]\n" << splitLog().toStdString() << std::endl;
    expectVolumesOf({"scan_002"});
    // The volume of page 99 is not written, and the page says so: its line,
    // then the failure look with the count.
    const QString view = splitLog();
    EXPECT_TRUE(QRegularExpression(QStringLiteral("\\.pdf 未写出，第\\d+行的页码超出范围: 第99页, 文件共14页\n"))
                    .match(view)
                    .hasMatch())
        << view.toStdString();
    EXPECT_TRUE(view.endsWith(QStringLiteral("\n处理文件失败：1个分册未写出"))) << view.toStdString();
    EXPECT_EQ(chain->main->SplitPdfWidget->widget_5->styleSheet(),
              QStringLiteral("border-width: 2px;border-style: solid;border-color: rgb(255,0,0);"));
    EXPECT_TRUE(QFileInfo::exists(src + "/scan_001.pdf"));
    EXPECT_TRUE(QDir(out + "/空文件夹").isEmpty()) << "no placeholder for the volume of page 99";
    // Nothing is lost: every source is either moved or still in place, whole.
    QStringList everywhere, before;
    for (const auto& sums : {chaincheck::treeSums(moved), chaincheck::treeSums(src)})
        for (auto it = sums.begin(); it != sums.end(); ++it)
            everywhere << QFileInfo(it.key()).fileName() + " " + it.value();
    const auto original = chaincheck::treeSums(corpusFolder() + "/src");
    for (auto it = original.begin(); it != original.end(); ++it)
        before << QFileInfo(it.key()).fileName() + " " + it.value();
    everywhere.sort();
    before.sort();
    EXPECT_EQ(everywhere, before);
}
