// The main window: where the pages and arrows stand, the status line, the
// style sheet on every page, each relay, and the token hand-out.
#include "MainWin.h"

#include "DividerHuntPic.h"
#include "OcrParameter.h"
#include "OcrTable.h"
#include "ResultStash.h"
#include "SplitPdf.h"
#include "qtapp.h"

#include <QDir>
#include <QLineEdit>
#include <QPixmap>
#include <QTemporaryDir>

#include <gtest/gtest.h>

using helmstead::MainWin;

namespace {

// Decodes as UTF-8 by name, so the Chinese literals compare equal to the window's texts whatever
// the platform's local encoding is.
QString u(const char* utf8) { return QString::fromUtf8(utf8); }

// The host side a page reaches; a plain widget stands for the entry.
class FakeEntry : public QWidget, public plinth::FunctionObject {};

// The style sheet as its rules are written: six rules, declarations
// indented by four blanks, an empty line between rules.
QString expectedStyle() {
    struct Rule {
        const char* selector;
        std::vector<const char*> declarations;
    } rules[] = {
        {"QPushButton#btn1",
         {"height: 50px;",
          "background-color: qlineargradient(x1:1, y1:0, x2:1, y2:1, stop:0 #8a9195, stop: 1 black);", "color: white;",
          "border-radius: 5px;", "font-size: 20px;", "font-weight:bold;"}},
        {"QPushButton#btn1:hover",
         {"background-color: qlineargradient(x1:1, y1:0, x2:1, y2:1, stop:0 #7d8488, stop: 1 black);"}},
        {"QPushButton#btn1:pressed",
         {"background-color: qlineargradient(x1:1, y1:0, x2:1, y2:1, stop:0 #6a7073, stop: 1 black);"}},
        {"QPushButton#btn2",
         {"height: 50px;",
          "background-color: qlineargradient(x1:0, y1:0.5, x2:1, y2:0.5, stop:0 #47a7ed, stop: 1 #a967b2);",
          "color: white;", "border-radius: 25px;", "font-size: 20px;", "font-weight:bold;"}},
        {"QPushButton#btn2:hover",
         {"background-color: qlineargradient(x1:0, y1:0.5, x2:1, y2:0.5, stop:0 #459ee0, stop: 1 #995da1);"}},
        {"QPushButton#btn2:pressed",
         {"background-color: qlineargradient(x1:0, y1:0.5, x2:1, y2:0.5, stop:0 #4093d1, stop: 1 #87538e);"}},
    };
    // Each rule becomes one text that ends in a line break. The result is compared byte for byte,
    // so blanks and line ends count as much as the colours do.
    QStringList texts;
    for (const Rule& r : rules) {
        QString t = QString::fromLatin1(r.selector) + " {\n";
        for (const char* d : r.declarations)
            t += "    " + QString::fromLatin1(d) + "\n";
        // The plain btn2 rule alone has an empty line before its closing brace:
        // "font-weight:bold;", an empty line, then "}". The hover and pressed rules have other
        // selectors and don't match here.
        if (QString::fromLatin1(r.selector) == "QPushButton#btn2")
            t += "\n";
        texts << t + "}\n";
    }
    // Each text already ends in a line break, so joining with one more gives the empty line
    // between rules. Only the first selector is indented, by the four blanks put in front of the
    // whole text.
    return "\n    " + texts.join("\n");
}

// Runs in a working folder that holds the arrow picture.
class MainWindow : public ::testing::Test {
protected:
    // The window finds its arrow by a path relative to the working folder, so the folder must be
    // current before a test builds a MainWin. The old folder is kept for TearDown.
    void SetUp() override {
        old = QDir::currentPath();
        QDir(dir.path()).mkpath("Resource");
        QPixmap arrow(70, 80);
        arrow.fill(Qt::blue);
        arrow.save(dir.filePath("Resource/downImage.png"));
        QDir::setCurrent(dir.path());
    }
    // Leaves the temporary folder before the fixture's members are destroyed, because
    // QTemporaryDir deletes it then. Otherwise later tests would start in a folder that is gone,
    // and Windows would refuse to delete the current one.
    void TearDown() override { QDir::setCurrent(old); }

    // Must stay the first member. Members are built in the order of declaration, and a QWidget
    // such as entry can't be made before the QApplication exists.
    QApplication& app = qtApp();
    QTemporaryDir dir;
    QString old;
    // Parent of each MainWin in the tests. Those windows are locals of the test body, so they die
    // first and leave the parent's child list, and the entry doesn't delete them a second time.
    FakeEntry entry;
};

// Each part gets its own line break, so an empty part stands for a printed empty line: "a" and ""
// give "a", a break and one more break.
QString lines(std::initializer_list<QString> parts) {
    QString out;
    for (const QString& p : parts)
        out += p + "\n";
    return out;
}

}  // namespace

TEST_F(MainWindow, PagesArrowsTitlesAndTheStatusLine) {
    // The capture covers the constructor only, since the heading is printed while the window is
    // being built.
    testing::internal::CaptureStdout();
    MainWin main(&entry, QString("tok-A"));
    // The pages follow with diagnostic lines of their own (option store answers).
    const QString out = QString::fromStdString(testing::internal::GetCapturedStdout());
    EXPECT_TRUE(out.startsWith(u("这是自动化参数界面中各个界面返回token值\n"))) << out.toStdString();
    EXPECT_EQ(main.communication, &entry);
    EXPECT_EQ(main.parentWidget(), &entry);
    EXPECT_EQ(main.offsetY, 0);
    EXPECT_EQ(main.minimumSize(), QSize(840, 2500));
    EXPECT_EQ(main.windowTitle(), u("Folvane-文件拆分与加书签"));
    EXPECT_EQ(main.uploadLabel->text(), u("未读取到底稿目录"));
    EXPECT_EQ(main.uploadLabel->pos(), QPoint(600, 25));
    EXPECT_EQ(main.uploadLabel->styleSheet(), "color:red;");
    EXPECT_TRUE(main.TablePath.isEmpty());

    // The y values leave room for an arrow between pages: the first arrow stands at 510 and is at
    // least 80 high, so it ends at 590, 10 above the page at 600.
    const std::pair<QWidget*, int> pages[] = {{main.DividerHuntPicWidget, 50}, {main.OcrPWidget, 600},
                                              {main.ResultStashWidget, 1110}, {main.OcrTableWidget, 1460},
                                              {main.SplitPdfWidget, 1950}};
    const QString titles[] = {u("获取隔页功能"), u("OCR图片功能"), u("OCR结束功能界面"), u("判断OCR完成的信号"),
                              u("拆分文档功能")};
    int i = 0;
    for (const auto& [page, y] : pages) {
        EXPECT_EQ(page->pos(), QPoint(0, y)) << i;
        EXPECT_EQ(page->parentWidget(), &main);
        EXPECT_EQ(page->windowTitle(), titles[i]);
        EXPECT_EQ(page->styleSheet(), QString::fromUtf8(helmstead::style)) << i;
        ++i;
    }
    // Each page keeps the size its layout gives it.
    EXPECT_EQ(main.DividerHuntPicWidget->size(), DividerHunt::DividerHuntPic().size());
    // A page built alone, without a parent, serves as the measure. The test thus follows a change
    // in a page's layout and still fails if the main window resizes the page.
    EXPECT_EQ(main.OcrPWidget->size(), TextHarvest::OcrParameter().size());
    EXPECT_EQ(main.ResultStashWidget->size(), ResultStash::ResultStash().size());
    EXPECT_EQ(main.OcrTableWidget->size(), IndexSheet::OcrTable().size());
    EXPECT_EQ(main.SplitPdfWidget->size(), BinderCarve::SplitPdf().size());
    EXPECT_EQ(main.DividerHuntPicWidget->grandParent, &entry);
    EXPECT_EQ(main.OcrPWidget->grandParent, &entry);
    EXPECT_EQ(main.ResultStashWidget->grandParent, &entry);

    // The search takes direct children only, which keeps out the labels inside the pages. Children
    // come in the order they were added, so the list compared below fixes the number of arrows,
    // their places and the order of their making.
    std::vector<QPoint> arrows;
    for (QLabel* l : main.findChildren<QLabel*>(QString(), Qt::FindDirectChildrenOnly))
        if (l != main.uploadLabel) {
            arrows.push_back(l->pos());
            EXPECT_EQ(l->minimumSize(), QSize(70, 80));
            EXPECT_TRUE(l->hasScaledContents());
            // ReturnByValue picks the overload that gives a QPixmap rather than a pointer, so a
            // label without a picture yields a null pixmap that can be asked.
            EXPECT_FALSE(l->pixmap(Qt::ReturnByValue).isNull());
        }
    EXPECT_EQ(arrows, (std::vector<QPoint>{{400, 510}, {400, 1020}, {400, 1380}, {400, 1890}}));
    // The member is left on the last of the four arrows; the others are reached only as children.
    EXPECT_EQ(main.imageQLabel->pos(), QPoint(400, 1890));
}

TEST_F(MainWindow, TheStyleSheetIsWholeValidAndReplacesThePagesOwn) {
    EXPECT_EQ(QString::fromUtf8(helmstead::style), expectedStyle());
    // The results page sets a sheet of its own; the main window's replaces it.
    EXPECT_NE(ResultStash::ResultStash().styleSheet(), QString::fromUtf8(helmstead::style));

    // Static because the handler is a plain function pointer: the lambda may not capture, so it
    // can't reach an ordinary local. Clearing it matters when the test is repeated in one process.
    static QStringList warnings;
    warnings.clear();
    const auto previous = qInstallMessageHandler([](QtMsgType type, const QMessageLogContext&, const QString& m) {
        if (type != QtDebugMsg)
            warnings << m;
    });
    {
        // Showing and grabbing make Qt parse and apply the sheet, which is when it warns about a
        // bad one. The inner block destroys the window while the handler is still installed, so
        // warnings from that are gathered too.
        MainWin main(&entry, QString());
        main.show();
        main.grab();
        // Saves a picture for viewing only when the variable names a folder; no check depends on
        // it.
        const QString dirShots = qEnvironmentVariable("FOLVANE_SHOT_DIR");
        if (!dirShots.isEmpty())
            main.grab().save(QDir(dirShots).filePath("mainwin.png"));
        // Whatever sheet the results page set on itself is gone.
        EXPECT_EQ(main.ResultStashWidget->styleSheet(), QString::fromUtf8(helmstead::style));
    }
    // The handler is process-wide, so the earlier one goes back before the checks.
    qInstallMessageHandler(previous);
    // Warnings about other matters, such as fonts, depend on the machine and are let through. Only
    // those that mention a style count as failures.
    for (const QString& w : warnings)
        EXPECT_FALSE(w.contains("style", Qt::CaseInsensitive)) << w.toStdString();
}

TEST_F(MainWindow, FolderRelaysCopyTheCurrentFieldsInsideTheEmit) {
    MainWin main(&entry, QString());
    // Empty fields are copied as the empty text.
    main.ResultStashWidget->OcrPath = "stale";
    // Both targets start with a text that isn't empty, so finding them empty afterwards proves
    // that the relays ran and did not skip an empty field.
    main.OcrPWidget->setFilePath("stale");
    emit main.OcrParamSignal();
    emit main.ResultStashSignal();
    EXPECT_EQ(main.OcrPWidget->filePath(), "");
    EXPECT_EQ(main.ResultStashWidget->OcrPath, "");

    // The field changes after the window was built and after a first relay, so the new value can
    // only arrive if each emit reads the field afresh.
    main.DividerHuntPicWidget->savaOnePdfEdit->setText(u("/扫描/隔页"));
    emit main.OcrParamSignal();
    EXPECT_EQ(main.OcrPWidget->filePath(), u("/扫描/隔页"));
    emit main.ResultStashSignal();
    EXPECT_EQ(main.ResultStashWidget->OcrPath, u("/扫描/隔页"));
}

TEST_F(MainWindow, TheSplitPageTakesSourceOutputAndTheLatestWorkbook) {
    MainWin main(&entry, QString());
    main.DividerHuntPicWidget->OldPdfPathEdit->setText("/src");
    main.SplitPdfWidget->pdfPathEdit->setText("/out");

    testing::internal::CaptureStdout();
    emit main.DividerHuntSignal();
    // The closing empty part is the workbook path, still empty because no table signal has come
    // yet. It is printed as an empty line, not left out.
    EXPECT_EQ(QString::fromStdString(testing::internal::GetCapturedStdout()),
              lines({u("这是从切分PDf界面中获取参数"), u("返回切分PDF界面中各个参数的值"), "/src", "/out", ""}));
    EXPECT_EQ(main.SplitPdfWidget->DividerHuntOldPath, "/src");
    EXPECT_EQ(main.SplitPdfWidget->DividerHuntSavaPath, "/out");
    EXPECT_EQ(main.SplitPdfWidget->TablePath, "");

    testing::internal::CaptureStdout();
    // Two paths in a row: each is printed under its own heading, and neither stops the next from
    // being taken.
    emit main.OcrTablePathSignal("/wb/1.xlsx");
    emit main.OcrTablePathSignal("/wb/2.xlsx");
    EXPECT_EQ(QString::fromStdString(testing::internal::GetCapturedStdout()),
              lines({u("Ocr表格的保存路径"), "/wb/1.xlsx", u("Ocr表格的保存路径"), "/wb/2.xlsx"}));
    // The index table page's own relay reaches the main window too.
    testing::internal::CaptureStdout();
    // The path goes from the index table page to main.TablePath, and the next DividerHuntSignal
    // carries it on to the split page, where "/wb/3.xlsx" has taken the place of "/wb/2.xlsx".
    emit main.OcrTableWidget->TablePathSignal("/wb/3.xlsx");
    testing::internal::GetCapturedStdout();
    EXPECT_EQ(main.TablePath, "/wb/3.xlsx");
    emit main.DividerHuntSignal();
    EXPECT_EQ(main.SplitPdfWidget->TablePath, "/wb/3.xlsx");
}

TEST_F(MainWindow, TheRunStateWordReachesTheResultsPage) {
    MainWin main(&entry, QString());
    // Only the word for "start" gives 1; the word for "finished", an unknown word and the empty
    // text all give 0. The start word comes twice, so the change is seen in both directions: 1, 0,
    // 1, 0, 0.
    const std::pair<const char*, int> words[] = {{"开始", 1}, {"完成", 0}, {"开始", 1}, {"别的", 0}, {"", 0}};
    for (const auto& [word, status] : words) {
        emit main.OCRSignal(u(word));
        EXPECT_EQ(main.ResultStashWidget->OCRStatus, status) << word;
    }
    // As the recognition page sends it.
    emit main.OcrPWidget->OCRSignal(u("开始"));
    EXPECT_EQ(main.ResultStashWidget->OCRStatus, 1);
}

TEST_F(MainWindow, TokensAreSetAndClearedOnEveryPageNeverPrinted) {
    MainWin main(&entry, QString("own-token-1"));
    // Reads the pages anew at each call, so one lambda serves after every hand-out.
    auto pageTokens = [&] {
        return std::vector<plinth::Token>{main.DividerHuntPicWidget->token.get(), main.OcrPWidget->token.get(),
                                          main.ResultStashWidget->token.get(), main.OcrTableWidget->token.get(),
                                          main.SplitPdfWidget->token.get()};
    };
    EXPECT_EQ(pageTokens(), std::vector<plinth::Token>(5, QString("own-token-1")));
    // The whole output is compared with this banner. That equality is what shows no token was
    // printed, since any extra text would break it.
    const QString banner = QString(68, '=') + "\n" + u("这是初始化自动化功能界面的token") + "\n";

    testing::internal::CaptureStdout();
    main.set_all_token(QString("secret-token-2"));
    EXPECT_EQ(QString::fromStdString(testing::internal::GetCapturedStdout()), banner);
    EXPECT_EQ(pageTokens(), std::vector<plinth::Token>(5, QString("secret-token-2")));
    // The failed token is handed on like any other value; it neither clears the pages nor leaves
    // the earlier token in place.
    main.set_all_token(plinth::Token::failed());
    EXPECT_EQ(pageTokens(), std::vector<plinth::Token>(5, plinth::Token::failed()));

    testing::internal::CaptureStdout();
    // The signal's two texts turn up neither in the output nor as tokens. Each page ends with an
    // empty text, and one more line break follows the banner.
    emit main.all_token_signal("x", "y");
    EXPECT_EQ(QString::fromStdString(testing::internal::GetCapturedStdout()), banner + "\n");
    EXPECT_EQ(pageTokens(), std::vector<plinth::Token>(5, QString()));

    testing::internal::CaptureStdout();
    main.set_all_token(QString());
    EXPECT_EQ(QString::fromStdString(testing::internal::GetCapturedStdout()), banner);
    // After three direct hand-outs and one signal the window still has the token it was built
    // with: set_all_token changes the pages, not the window's own.
    EXPECT_EQ(main.token, QString("own-token-1"));

    testing::internal::CaptureStdout();
    // One line and no banner, so a page's report of an expired token does not itself start a
    // hand-out.
    emit main.DividerHuntPicWidget->child_token_signal();
    EXPECT_EQ(QString::fromStdString(testing::internal::GetCapturedStdout()), u("设置参数界面的token过期信号\n"));
}

TEST_F(MainWindow, TheCatalogueGoesToTheIndexTablePage) {
    MainWin main(&entry, QString());
    // The monostate means that no catalogue has been handed over yet, which differs from having
    // been handed an empty one.
    EXPECT_TRUE(std::holds_alternative<std::monostate>(main.OcrTableWidget->draftTable()));
    const plinth::Catalogue first{{QString("1"), std::nullopt, QString("a")}};
    const plinth::Catalogue second{{QString("2")}, {std::nullopt}};
    main.draftTableFun(first);
    main.draftTableFun(second);
    // Equality with the second catalogue shows that a new one replaces the old and isn't added to
    // it.
    EXPECT_EQ(std::get<plinth::Catalogue>(main.OcrTableWidget->draftTable()), second);
    EXPECT_EQ(main.uploadLabel->text(), u("已读取到底稿目录"));
    EXPECT_EQ(main.uploadLabel->styleSheet(), "color:red;");

    MainWin other(&entry, QString());
    // An empty catalogue still counts as read: the page then holds a Catalogue and the label
    // changes.
    other.draftTableFun({});
    EXPECT_TRUE(std::holds_alternative<plinth::Catalogue>(other.OcrTableWidget->draftTable()));
    EXPECT_EQ(other.uploadLabel->text(), u("已读取到底稿目录"));
}

TEST_F(MainWindow, AMissingArrowPictureLeavesEmptyArrows) {
    // SetUp has saved the picture already, so it is removed before the window is built. Loading a
    // missing file gives a null pixmap, and the label keeps its place.
    QDir(dir.path()).remove("Resource/downImage.png");
    MainWin main(&entry, QString());
    EXPECT_TRUE(main.imageQLabel->pixmap(Qt::ReturnByValue).isNull());
    EXPECT_EQ(main.imageQLabel->pos(), QPoint(400, 1890));
}
