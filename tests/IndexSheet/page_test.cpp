// The index table page on the GUI thread: restoring its option row, the
// catalogue's flattening, the three ways through a start, the relay of the
// workbook path, and the small slots.
#include "pagekit.h"

#include "prefstore.h"

#include <QFileInfo>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>

using namespace pagekit;
using IndexSheet::OcrTable;
using Op = plinth::ScriptedHost::Op;

namespace {

QString s(const char* text) { return QString::fromUtf8(text); }

class Page : public PageTest {};

// The option row is read in the page's constructor, so each case prepares its store first and
// builds its own page afterwards. A level that reads as a number is put back exactly as stored,
// blanks included (" 12 "), while "abc" leaves the field empty.
TEST_F(Page, RestoresItsOptionRowOnlyFromExactlyOneRow) {
    struct Case {
        const char* what;
        // A row may be shorter than the table; storeOption leaves the remaining columns null, so
        // {"SqlExcel"} is a row with a name and no values.
        std::vector<QStringList> rows;  // option rows stored before the page is built
        bool brokenStore;
        const char* path;
        const char* level;
        const char* view;
    } cases[] = {
        {"no store", {}, false, "", "", ""},
        {"folder and level", {{"SqlExcel", "D:/out", "007", "", ""}}, false, "D:/out", "007", ""},
        {"level with blanks", {{"SqlExcel", "D:/out", " 12 "}}, false, "D:/out", " 12 ", ""},
        {"level empty", {{"SqlExcel", "D:/out", ""}}, false, "D:/out", "", ""},
        {"level letters", {{"SqlExcel", "D:/out", "abc"}}, false, "D:/out", "", ""},
        {"name only", {{"SqlExcel"}}, false, "", "", ""},
        {"two rows", {{"SqlExcel", "D:/a", "4"}, {"SqlExcel", "D:/b", "5"}}, false, "", "", ""},
        {"other rows only", {{"splitPdf", "D:/a", "4"}}, false, "", "", ""},
        {"store failure", {}, true, "", "", "no such table: Useroption\n"},
    };
    for (const Case& c : cases) {
        // Every case gets its own folder because the store is looked up relative to the current
        // directory; a shared folder would add one case's rows to the next.
        QTemporaryDir work;
        QDir::setCurrent(work.path());
        for (const QStringList& row : c.rows)
            storeOption(row);
        // The database file exists here but lacks the expected table. The constructor must not
        // throw: the error text ends up in the view and both fields stay empty.
        if (c.brokenStore) {
            QDir().mkpath("database");
            sqlitedb::Connection db("database/userOption.db", sqlitedb::Connection::Mode::OpenOrCreate);
            db.run("create table other(x)");
        }
        // The page lives on the stack although main_ is its parent. It is destroyed at the end of
        // each pass, before main_, and so takes itself out of the parent's child list.
        OcrTable page(main_, QStringLiteral("t"));
        EXPECT_EQ(page.tablePathEdit->text(), s(c.path)) << c.what;
        EXPECT_EQ(page.FileDeepEdit->text(), s(c.level)) << c.what;
        EXPECT_EQ(page.PtextEdit->toPlainText(), s(c.view)) << c.what;
        // The runs read the same texts.
        EXPECT_EQ(page.tablePathText(), s(c.path)) << c.what;
        EXPECT_EQ(page.fileDeepText(), s(c.level)) << c.what;
        // Reading a store that isn't there must not create it. The broken store also has no rows
        // but makes the folder itself, hence the second condition.
        if (c.rows.empty() && !c.brokenStore) {
            EXPECT_FALSE(QFileInfo::exists("database")) << c.what;  // nothing made
        }
    }
    QDir::setCurrent(dir_->path());
}

TEST_F(Page, IsBuiltAsTheLayoutSaysAndStandsAlone) {
    OcrTable& p = page();
    EXPECT_EQ(p.parentWidget(), main_);
    EXPECT_EQ(p.windowTitle(), s("判断OCR完成的信号"));
    EXPECT_TRUE(p.tablePathEdit->isClearButtonEnabled());
    EXPECT_TRUE(p.PtextEdit->isReadOnly());
    // These are the values before any build: no workbook name, a build flag of 0 and no catalogue.
    // A completion started in this state is turned away.
    EXPECT_EQ(p.name(), QString());
    EXPECT_EQ(p.toExcel(), 0);
    EXPECT_TRUE(p.run_code);
    EXPECT_TRUE(std::holds_alternative<std::monostate>(p.draftTable()));
    EXPECT_EQ(p.token.get(), plinth::Token(QStringLiteral("tok-1")));

    // Two texts without line breaks run on one line, at the cursor.
    emit p.PtextEditSignal("ab");
    emit p.PtextEditSignal("cd");
    EXPECT_EQ(p.PtextEdit->toPlainText(), "abcd");

    // Only the two buttons that start a run are switched; the folder button stays usable.
    p.all_btn_dis();
    EXPECT_FALSE(p.SaveBtn->isEnabled());
    EXPECT_FALSE(p.improveBtn->isEnabled());
    EXPECT_TRUE(p.TablePathBtn->isEnabled());
    p.all_btn_enb();
    EXPECT_TRUE(p.SaveBtn->isEnabled());
    EXPECT_TRUE(p.improveBtn->isEnabled());

    // The path a build hands on reaches the main window inside the emit.
    emit p.TablePathSignal("D:/out/x.xlsx");
    EXPECT_EQ(relayed_, QStringList{"D:/out/x.xlsx"});

    auto alone = standalonePage();
    EXPECT_EQ(alone->parentWidget(), nullptr);
    EXPECT_EQ(alone->windowTitle(), s("判断OCR完成的信号"));
    emit alone->TablePathSignal("D:/out/y.xlsx");  // nobody to tell
    EXPECT_EQ(relayed_.size(), 1);

    // No endpoint table was ever named.
    EXPECT_THROW(p.get_url("login_url"), sqlitedb::SqlError);
}

// The seam stands in for the modal dialog, so click() returns at once and the result can be
// checked on the next line.
TEST_F(Page, TheFolderChooserReplacesTheFieldOrLeavesIt) {
    OcrTable& p = page();
    p.tablePathEdit->setText("D:/before");
    QString asked;
    IndexSheet::seams().chooseFolder = [&](QWidget* parent, const QString& title, const QString& start) {
        EXPECT_EQ(parent, &p);
        asked = title + "|" + start;
        return QStringLiteral("/chosen/folder");
    };
    p.TablePathBtn->click();
    // The dialog is asked to start at "./" although the field holds "D:/before"; the field's text
    // is not used as the starting folder.
    EXPECT_EQ(asked, s("浏览|./"));
    EXPECT_EQ(p.tablePathEdit->text(), "/chosen/folder");
    EXPECT_EQ(p.tablePathText(), "/chosen/folder");
    // An empty result means that nothing was chosen, and it must not wipe the folder already in
    // the field.
    IndexSheet::seams().chooseFolder = [](QWidget*, const QString&, const QString&) { return QString(); };
    p.TablePathBtn->click();
    EXPECT_EQ(p.tablePathEdit->text(), "/chosen/folder");
}

// Null cells are skipped and plain spaces removed, and the third value, not the third column, gets
// brackets: null, P, null, Q, R, S gives "PQ(R)S". An empty text still counts as a value, so in P,
// null, Q, "", R it takes the third place and R stays without brackets. Tabs and ideographic
// spaces are kept.
TEST(Flatten, JoinsTheCellsThatHoldAValue) {
    using plinth::CatalogueRow;
    const std::optional<QString> none;
    struct Case {
        CatalogueRow row;
        const char* flat;
    } cases[] = {
        {{QString("P"), QString("Q"), QString("R S"), none, QString("T")}, "PQ(RS)T"},
        {{QString("P"), none, QString("Q"), QString(""), QString("R")}, "PQR"},
        {{QString("P Q")}, "PQ"},
        {{none, QString("P"), none, QString("Q"), QString("R"), QString("S")}, "PQ(R)S"},  // the third value
        {{QString("3-2"), QString("货币\u3000资金"), QString("银行\t存款")}, "3-2货币\u3000资金(银行\t存款)"},
        {{}, ""},
    };
    for (const Case& c : cases)
        EXPECT_EQ(IndexSheet::flattenRow(c.row), s(c.flat)) << c.flat;
    // The text form follows Python's list notation: a null cell becomes None, and a text with an
    // apostrophe is put in double quotes.
    EXPECT_EQ(IndexSheet::draftTableText(IndexSheet::DraftTable(plinth::Catalogue{{QString("a'b"), none}})),
              "[[\"a'b\", None]]");
    EXPECT_EQ(IndexSheet::draftTableText(IndexSheet::DraftTable()), "");
}

// Empty, zero and unreadable texts, "1.5" among them, fall back to 3, but a negative number passes
// through. 99999999999 doesn't fit in 32 bits, which is why the level is an int64_t.
TEST(SplitLevel, TheFieldsNumberOrThree) {
    struct Case {
        const char* text;
        int64_t level;
    } cases[] = {{"", 3}, {"0", 3}, {"007", 7}, {" 4 ", 4}, {"abc", 3}, {"-2", -2},
                 {"99999999999", 99999999999}, {"1.5", 3}};
    for (const Case& c : cases)
        EXPECT_EQ(IndexSheet::splitLevelOf(s(c.text)), c.level) << c.text;
}

TEST_F(Page, EachStartFlattensTheCatalogueBeforeTheTokenCheck) {
    OcrTable& p = page();
    // A false answer ends the start before a worker is made, so this test needs neither a table
    // nor an output folder.
    host_->answerAlways(Op::CheckToken, plinth::HostAnswer::fromBool(false));

    // Nothing handed over: the notice, then the refusal replaces the view.
    p.PtextEdit->setPlainText("before");
    p.SaveBtn->click();
    EXPECT_EQ(p.PtextEdit->toPlainText(), s("请登录后使用"));
    EXPECT_TRUE(std::holds_alternative<std::monostate>(p.draftTable()));
    EXPECT_FALSE(p.newdraftTable.has_value());

    // An empty catalogue is a catalogue: no notice, an empty list.
    host_->failAlways(Op::CheckToken, "boom");
    QStringList boxes;
    IndexSheet::seams().warning = [&](QWidget*, const QString& title, const QString& text) {
        boxes << title + "|" + text;
    };
    p.PtextEdit->clear();
    p.setDraftTable(plinth::Catalogue{});
    p.SaveBtn->click();
    EXPECT_EQ(std::get<QStringList>(p.draftTable()), QStringList());
    EXPECT_EQ(p.PtextEdit->toPlainText(), "");

    // Rows are flattened once; flat texts are handed on unchanged.
    p.setDraftTable(plinth::Catalogue{{QString("P"), QString("Q"), QString("R S")}, {QString("X Y")}});
    p.SaveBtn->click();
    const QStringList flat{"PQ(RS)", "XY"};
    EXPECT_EQ(std::get<QStringList>(p.draftTable()), flat);
    EXPECT_EQ(*p.newdraftTable, flat);
    // The second start finds a list of texts instead of rows and must leave "PQ(RS)" as it is.
    p.SaveBtn->click();
    EXPECT_EQ(std::get<QStringList>(p.draftTable()), flat);
    EXPECT_EQ(boxes, (QStringList{s("警告|boom"), s("警告|boom"), s("警告|boom")}));
}

TEST_F(Page, TheThreeWaysThroughAStart) {
    QStringList boxes;
    IndexSheet::seams().warning = [&](QWidget*, const QString& title, const QString& text) {
        boxes << title + "|" + text;
    };
    OcrTable& p = page();
    p.tablePathEdit->setText("D:/missing");
    p.FileDeepEdit->setText("5");

    // The check fails: the row is stored, the notice stays, no start time.
    host_->fail(Op::CheckToken, s("[WinError 10065] 套接字操作尝试一个无法连接的主机。"));
    host_->fail(Op::CheckToken, "HTTP 500");
    p.SaveBtn->click();
    p.SaveBtn->click();
    EXPECT_EQ(boxes, (QStringList{s("警告|与服务器连接超时!请确认网络是否通畅！"), s("警告|HTTP 500")}));
    // The notice stands there twice because a failed check doesn't clear the view and the second
    // click appends to it.
    EXPECT_EQ(p.PtextEdit->toPlainText(), s("未上传底稿目录未上传底稿目录"));
    EXPECT_EQ(p.startTime(), QString());
    EXPECT_EQ(p.thread1, nullptr);
    const auto stored = std::get<std::vector<prefstore::OptionRow>>(prefstore::getOption("SqlExcel"));
    // Two starts must leave a single row, since a page that finds two rows for its name restores
    // neither.
    ASSERT_EQ(stored.size(), 1u);
    EXPECT_EQ(stored[0].values[0], QString("D:/missing"));
    EXPECT_EQ(stored[0].values[1], QString("5"));
    EXPECT_EQ(stored[0].values[2], QString(""));
    EXPECT_EQ(stored[0].values[3], QString(""));
    // The fifth value is null, not an empty text like the third and fourth.
    EXPECT_FALSE(stored[0].values[4].has_value());

    // Refused: only the refusal in view, the start time set, no worker.
    host_->answer(Op::CheckToken, plinth::HostAnswer::fromText(QString()));
    p.improveBtn->click();
    EXPECT_EQ(p.PtextEdit->toPlainText(), s("请登录后使用"));
    EXPECT_FALSE(p.run_code);
    EXPECT_FALSE(p.startTime().isEmpty());
    EXPECT_EQ(p.thread1, nullptr);
    EXPECT_TRUE(p.SaveBtn->isEnabled());
    const auto checks = host_->calls(Op::CheckToken);
    EXPECT_EQ(checks.back().token, plinth::Token(QStringLiteral("tok-1")));

    // Accepted: the worker is given the clicked button's caption.
    p.token.set(QStringLiteral("tok-2"));
    for (QPushButton* button : {p.SaveBtn, p.improveBtn}) {
        click(button);
        ASSERT_NE(p.thread1, nullptr);
        EXPECT_EQ(p.thread1->sender_text, button->text());
        EXPECT_TRUE(p.run_code);
    }
    EXPECT_EQ(host_->calls(Op::CheckToken).back().token, plinth::Token(QStringLiteral("tok-2")));
    EXPECT_EQ(boxes.size(), 2);
}

// The page has no way to the host here, so the check fails with the page's own message and no
// worker is made.
TEST_F(Page, WithoutAMainWindowTheCheckFailsWithOurText) {
    QStringList boxes;
    IndexSheet::seams().warning = [&](QWidget*, const QString&, const QString& text) { boxes << text; };
    auto alone = standalonePage();
    alone->SaveBtn->click();
    EXPECT_EQ(boxes, QStringList{s("未找到插件入口，无法连接服务器")});
    EXPECT_EQ(alone->thread1, nullptr);
}

}  // namespace
