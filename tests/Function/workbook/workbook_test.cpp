/*
 * Builds workbooks in memory, saves them as .xlsx files, loads them again and compares the cells,
 * so that most checks cover the writer and the reader together. Where the stored form matters,
 * helpers run the unzip and zip command-line tools to look at one part of the archive or to swap
 * it for another. Workbooks written elsewhere come from the folder named by the FOLVANE_TEST_DATA
 * macro, or are made by calling libxlsxwriter directly. Cells are addressed from row 1 and column
 * 1, while the rows of a table count from 0 and leave out the heading row.
 */
#include "workbook.h"

#include "failure.h"
#include "pathjoin.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QTemporaryDir>
#include <QXmlStreamReader>

#include <gtest/gtest.h>

#include <xlsxwriter.h>

#include <thread>
#include <vector>

using namespace workbook;

// Readable failure messages.
void PrintTo(const QString& text, std::ostream* os) { *os << '"' << text.toStdString() << '"'; }
namespace workbook {
// googletest finds PrintTo by argument-dependent lookup, so this overload has to stand in the
// namespace of Cell; the one for QString stands in the global namespace for the same reason.
void PrintTo(const Cell& cell, std::ostream* os)
{
    // Indexed by the numeric value of cell.kind(), so the order must follow that enumeration, and
    // a kind added there needs an entry here or the lookup runs past the array.
    static const char* const kinds[] = {"empty", "text", "number", "boolean"};
    *os << kinds[int(cell.kind())] << ' ';
    ::PrintTo(cell.toText(), os);
}
}  // namespace workbook

// The literals hold Chinese text as UTF-8. The conversion stops at the first NUL, so texts that
// contain one are put together from QChar values instead.
static QString u(const char* utf8) { return QString::fromUtf8(utf8); }

static QByteArray fileBytes(const QString& path)
{
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

// The raw XML of one part of an .xlsx, for checks on what is stored.
static QByteArray zipPart(const QString& xlsx, const QString& part)
{
    // With -p the part goes to standard output without any extra lines. A missing part or a tool
    // that does not start gives an empty result, so a check that something is absent must first
    // assert that the XML is not empty.
    QProcess unzip;
    unzip.start(QStringLiteral("unzip"), {QStringLiteral("-p"), xlsx, part});
    unzip.waitForFinished();
    return unzip.readAllStandardOutput();
}

// googletest makes a new fixture object for each test, so each test gets its own directory, which
// QTemporaryDir removes at the end. Tests can therefore use the same file names without meeting
// each other's files.
class WorkbookFiles : public ::testing::Test {
protected:
    QTemporaryDir dir;
    QString path(const QString& name) const { return dir.filePath(name); }
};

TEST(Escapes, DecodeAndEscapeAreInverse) {
    // Text that already looks like an escape gets its first underscore escaped. "_x000D_" is
    // stored as "_x005F_x000D_"; decoding turns "_x005F_" into "_" and leaves the following
    // "x000D_" alone, because the underscore it would need has been used up.
    const struct { const char* text; const char* stored; } cases[] = {
        {"plain", "plain"},
        {"_x000D_", "_x005F_x000D_"},
        {"a_x0041_b", "a_x005F_x0041_b"},
        {"_x005F_", "_x005F_x005F_"},
        {"_x12_", "_x12_"},        // not four hex digits: no escape
        {"_X000D_", "_X000D_"},    // upper-case X is no escape
        {"_xzzzz_", "_xzzzz_"},
        {"_x00aF__x0041_", "_x005F_x00aF__x005F_x0041_"},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(escapeLiterals(u(c.text)), u(c.stored)) << c.text;
        EXPECT_EQ(decodeEscapes(u(c.stored)), u(c.text)) << c.text;
    }
    // Decoding takes hex digits in either case, here 000D and 000a.
    EXPECT_EQ(decodeEscapes(u("a_x000D_b_x000a_")), u("a\rb\n"));
    // A surrogate pair written as two escapes comes back as one character.
    EXPECT_EQ(decodeEscapes(u("_xD83D__xDE00_")), u("😀"));
}

TEST(CellText, PlainTextForms) {
    // An empty cell gives a null text, not merely an empty one, and making a cell from a null or
    // empty text gives an empty cell.
    EXPECT_TRUE(Cell().toText().isNull());
    EXPECT_TRUE(Cell::text(QString()).isEmpty());
    EXPECT_TRUE(Cell::text(u("")).isEmpty());
    // Whole numbers print without a decimal point, so a numeric 2 and the text "2" look the same
    // as text; only the kind of the cell tells them apart.
    EXPECT_EQ(Cell::number(2).toText(), u("2"));
    EXPECT_EQ(Cell::number(-7).toText(), u("-7"));
    EXPECT_EQ(Cell::number(2.5).toText(), u("2.5"));
    // The exponent keeps a sign and at least two digits: 1e-05, not 1e-5.
    EXPECT_EQ(Cell::number(1e-05).toText(), u("1e-05"));
    EXPECT_EQ(Cell::number(1e20).toText(), u("1e+20"));
    EXPECT_EQ(Cell::boolean(true).toText(), u("True"));
    EXPECT_EQ(Cell::text(u("0005")).toText(), u("0005"));

    // Reading a text as an integer allows leading zeros, surrounding spaces and full-width digits.
    // An empty cell, a word, or a text with a decimal point such as "5.0" gives no value instead
    // of 0.
    EXPECT_EQ(Cell::text(u("0005")).toInt(), 5);
    EXPECT_EQ(Cell::text(u(" 12 ")).toInt(), 12);
    EXPECT_EQ(Cell::text(u("１２")).toInt(), 12);
    EXPECT_EQ(Cell::number(5).toInt(), 5);
    EXPECT_FALSE(Cell().toInt().has_value());
    EXPECT_FALSE(Cell::text(u("页")).toInt().has_value());
    EXPECT_FALSE(Cell::text(u("5.0")).toInt().has_value());
}

TEST(SheetCells, SetClearAndInsertRows) {
    Sheet s(u("Sheet1"));
    EXPECT_EQ(s.maxRow(), 0);
    s.setText(1, 1, u("h"));
    s.setText(3, 2, u("x"));
    s.setNumber(4, 3, 9);
    EXPECT_EQ(s.maxRow(), 4);
    EXPECT_EQ(s.maxColumn(), 3);
    // Reading outside the used area gives an empty cell and no error, whereas row 0, checked at
    // the end, throws because counting starts at 1.
    EXPECT_TRUE(s.cell(100, 100).isEmpty());

    // Inserts one empty row before row 3: the old rows 3 and 4 become 4 and 5, and row 1 stays
    // where it is.
    s.insertRows(3);
    EXPECT_TRUE(s.cell(3, 2).isEmpty());
    EXPECT_EQ(s.cell(4, 2).textValue(), u("x"));
    EXPECT_EQ(s.cell(5, 3).numberValue(), 9);
    EXPECT_EQ(s.cell(1, 1).textValue(), u("h"));
    // Two rows before row 2 move "x" from row 4 to row 6 and the number 9 from row 5 to row 7, so
    // the last used row is 7.
    s.insertRows(2, 2);
    EXPECT_EQ(s.cell(6, 2).textValue(), u("x"));
    EXPECT_EQ(s.maxRow(), 7);

    s.setText(7, 3, u(""));  // the empty text clears
    // The cleared cell was the only one in row 7, so the used area shrinks back to row 6.
    EXPECT_EQ(s.maxRow(), 6);
    EXPECT_THROW(s.cell(0, 1), common::Failure);
}

TEST_F(WorkbookFiles, CellRoundTripKeepsEveryText) {
    // Texts that a writer or reader could take for something else: numbers with leading zeros,
    // markers for missing values, error names, formulas, booleans, or characters and spaces that
    // XML handling may change. Entry i goes to row i + 1 of column 1.
    const QStringList texts = {
        u("0005"), u("NA"), u("N/A"), u("NULL"), u("nan"), u("None"), u("#N/A"), u("=1+1"),
        u("a\rb"), u("行一\r\n行二"), u("_x000D_"), u("a_x0041_b"), u("\t缩进 "), u("TRUE"),
        u("3-2-1货币资金"), u("😀"), u("1e5"), u("  "), QString(QChar(0xFEFF)) + u("3-2 资产"),
    };
    Workbook book;
    Sheet& s = book.addSheet(u("Sheet1"));
    for (int i = 0; i < texts.size(); ++i)
        s.setText(i + 1, 1, texts[i]);
    s.setNumber(1, 2, 2);
    s.setNumber(2, 2, 2.5);
    s.setCell(3, 2, Cell::boolean(true));
    s.setText(4, 2, u(""));
    book.addSheet(u("第二页")).setText(1, 1, u("x"));
    book.save(path(u("a.xlsx")));

    const Workbook back = Workbook::load(path(u("a.xlsx")));
    EXPECT_EQ(back.sheetNames(), (QStringList{u("Sheet1"), u("第二页")}));
    const Sheet& b = back.sheet(u("Sheet1"));
    for (int i = 0; i < texts.size(); ++i) {
        // The kind is checked besides the value, because "0005" or "TRUE" must come back as text
        // and not as a number or a boolean.
        EXPECT_TRUE(b.cell(i + 1, 1).isText()) << texts[i].toStdString();
        EXPECT_EQ(b.cell(i + 1, 1).textValue(), texts[i]);
    }
    EXPECT_EQ(b.cell(1, 2), Cell::number(2));
    EXPECT_EQ(b.cell(2, 2), Cell::number(2.5));
    EXPECT_EQ(b.cell(3, 2), Cell::boolean(true));
    EXPECT_TRUE(b.cell(4, 2).isEmpty());

    // Stored as strings, and the empty text left no cell at all.
    const QByteArray xml = zipPart(path(u("a.xlsx")), u("xl/worksheets/sheet1.xml"));
    // Without this the two checks for absence below would pass on an empty result too.
    ASSERT_FALSE(xml.isEmpty());
    // An <f> element would mean that "=1+1" had been stored as a formula.
    EXPECT_FALSE(xml.contains("<f>"));
    // B4 is row 4, column 2, where the empty text was set.
    EXPECT_FALSE(xml.contains("r=\"B4\""));

    // A second round trip changes nothing (no escape grows).
    back.save(path(u("b.xlsx")));
    const Workbook again = Workbook::load(path(u("b.xlsx")));
    const Sheet& c = again.sheet(u("Sheet1"));
    for (int i = 0; i < texts.size(); ++i)
        EXPECT_EQ(c.cell(i + 1, 1).textValue(), texts[i]);
}

TEST_F(WorkbookFiles, TablesAsTextOrKeepingKinds) {
    Workbook book;
    Sheet& s = book.addSheet(u("Data"));
    s.setText(1, 1, u("文件名"));
    s.setText(1, 2, u("页码"));
    s.setText(1, 3, u("层级"));
    s.setText(2, 1, u("B01"));
    s.setText(2, 2, u("0005"));
    s.setNumber(2, 3, 2);
    // row 3 empty inside the data
    s.setText(4, 1, u("B02"));
    s.setNumber(4, 3, 2.5);
    s.setText(5, 4, u("beyond"));  // a cell past the headings widens the table
    book.addSheet(u("Sheet1")).setText(1, 1, u("not first"));
    book.save(path(u("t.xlsx")));

    // The first sheet is read by its position, so the table comes from Data although another sheet
    // is called Sheet1. Row 1 gives the headings and rows[i] is sheet row i + 2; rows[2][2] is
    // therefore cell C4.
    const TextTable t = readTextTable(path(u("t.xlsx")));
    // The text in D5 makes the table four columns wide, so the headings get an empty fourth entry
    // and shorter rows are filled up to the same width.
    EXPECT_EQ(t.headings, (QStringList{u("文件名"), u("页码"), u("层级"), u("")}));
    // Five sheet rows less the heading row; the empty row 3 keeps its place, so later rows do not
    // move up.
    ASSERT_EQ(t.rows.size(), 4);
    EXPECT_EQ(t.rows[0], (QStringList{u("B01"), u("0005"), u("2"), QString()}));
    EXPECT_EQ(t.rows[1], (QStringList{QString(), QString(), QString(), QString()}));
    // QString compares null and empty as equal, so the list comparison above cannot show that a
    // missing cell gives a null text.
    EXPECT_TRUE(t.rows[1][0].isNull());
    EXPECT_EQ(t.rows[2][2], u("2.5"));
    EXPECT_EQ(t.rows[3][3], u("beyond"));
    // Columns of a table count from 0, and a heading that is not there gives -1.
    EXPECT_EQ(t.column(u("页码")), 1);
    EXPECT_EQ(t.column(u("无")), -1);

    // Read before t.xlsx is overwritten below, since k needs the number cells of the first
    // version.
    const Table k = readTable(path(u("t.xlsx")));
    ASSERT_EQ(k.rows.size(), 4u);
    EXPECT_EQ(k.rows[0][1], Cell::text(u("0005")));
    EXPECT_EQ(k.rows[0][2], Cell::number(2));
    EXPECT_TRUE(k.rows[1][0].isEmpty());

    // Written back: one sheet "Sheet1", same cells, no row-number column.
    writeTable(path(u("t.xlsx")), t);
    const Workbook back = Workbook::load(path(u("t.xlsx")));
    EXPECT_EQ(back.sheetNames(), QStringList{u("Sheet1")});
    const Sheet& b = back.sheet(u("Sheet1"));
    EXPECT_EQ(b.cell(1, 1).textValue(), u("文件名"));
    // The text table had already turned the number 2 into "2", so it is written as text; the table
    // that keeps kinds, written to k.xlsx below, gives a number again.
    EXPECT_EQ(b.cell(2, 3), Cell::text(u("2")));
    EXPECT_TRUE(b.cell(3, 1).isEmpty());
    EXPECT_EQ(b.cell(4, 1).textValue(), u("B02"));
    EXPECT_EQ(b.maxColumn(), 4);

    writeTable(path(u("k.xlsx")), k);
    EXPECT_EQ(Workbook::load(path(u("k.xlsx"))).sheet(u("Sheet1")).cell(2, 3), Cell::number(2));

    // The inner handler checks the message and then throws again; without the rethrow nothing
    // would leave the block and EXPECT_THROW would report a failure.
    EXPECT_THROW(
        {
            try {
                writeTable(path(u("t.txt")), t);
            } catch (const common::Failure& f) {
                EXPECT_EQ(f.text(), u("No engine for filetype: 'txt'"));
                throw;
            }
        },
        common::Failure);
}

TEST_F(WorkbookFiles, LibreOfficeSavedWorkbookReads) {
    // The macro must expand to a string literal, because it is joined to the file name at compile
    // time.
    const QString fixture = QStringLiteral(FOLVANE_TEST_DATA "/libreoffice_saved.xlsx");
    const Workbook book = Workbook::load(fixture);
    EXPECT_EQ(book.sheetNames(), (QStringList{u("Sheet1"), u("第二页")}));
    const Sheet& s = book.sheet(u("Sheet1"));
    EXPECT_EQ(s.cell(1, 2).textValue(), u("文本内容"));
    EXPECT_EQ(s.cell(2, 2).textValue(), u("3-2-1货币资金"));  // rich text of two runs
    EXPECT_EQ(s.cell(2, 3), Cell::text(u("0005")));
    EXPECT_EQ(s.cell(2, 4), Cell::number(2));
    EXPECT_EQ(s.cell(3, 2), Cell::text(u("=1+1")));
    EXPECT_EQ(s.cell(3, 3), Cell::text(u("NA")));
    EXPECT_EQ(s.cell(3, 4), Cell::number(2.5));
    EXPECT_TRUE(s.cell(4, 1).isEmpty());
    EXPECT_EQ(s.cell(5, 2).textValue(), u("第三章 总则\n第二行"));
    EXPECT_EQ(s.cell(5, 3), Cell::number(20));     // cached formula result
    EXPECT_EQ(s.cell(6, 1), Cell::text(u("B03")));  // cached text result
    EXPECT_EQ(s.cell(6, 2), Cell::text(u("#N/A")));
    EXPECT_EQ(s.cell(6, 3), Cell::text(u("a_x0041_b")));
    EXPECT_EQ(s.cell(6, 4), Cell::text(u("None")));
    EXPECT_EQ(book.sheet(u("第二页")).cell(2, 1), Cell::number(7));
    EXPECT_EQ(book.sheet(u("第二页")).cell(2, 2), Cell::boolean(true));  // cached boolean formula result

    const TextTable t = readTextTable(fixture);
    ASSERT_EQ(t.rows.size(), 5);
    // rows[3] is sheet row 5, so the cached formula result 20 appears here as the text "20".
    EXPECT_EQ(t.rows[3], (QStringList{u("B02"), u("第三章 总则\n第二行"), u("20"), u("1")}));
}

TEST_F(WorkbookFiles, InlineStringsRead) {
    // libxlsxwriter's constant-memory mode stores every text as an inline
    // string, as many other writers do.
    const QString file = path(u("inline.xlsx"));
    lxw_workbook_options options = {};
    options.constant_memory = LXW_TRUE;
    lxw_workbook* wb = workbook_new_opt(file.toUtf8().constData(), &options);
    ASSERT_NE(wb, nullptr);
    // libxlsxwriter counts rows and columns from 0: the write to (3, 2) below is read back as
    // cell(4, 3). In constant-memory mode a finished row cannot be returned to, so the writes must
    // go down the sheet in order.
    lxw_worksheet* ws = workbook_add_worksheet(wb, "Sheet1");
    worksheet_write_string(ws, 0, 0, "文件名", nullptr);
    worksheet_write_string(ws, 0, 1, "a\rb & <c>", nullptr);
    worksheet_write_number(ws, 1, 0, 5, nullptr);
    lxw_format* bold = workbook_add_format(wb);
    format_set_bold(bold);
    lxw_rich_string_tuple plain = {nullptr, const_cast<char*>("3-2")};
    lxw_rich_string_tuple strong = {bold, const_cast<char*>("资产")};
    // The null pointer ends the list of runs, and a null format in a run means plain text. The
    // reader has to join both runs into "3-2资产".
    lxw_rich_string_tuple* runs[] = {&plain, &strong, nullptr};
    worksheet_write_rich_string(ws, 1, 1, runs, nullptr);
    worksheet_write_string(ws, 3, 2, "0005", nullptr);
    // Closing writes the archive and frees the workbook with its sheets and formats, so wb, ws and
    // bold must not be used after this.
    ASSERT_EQ(workbook_close(wb), LXW_NO_ERROR);
    // Makes sure that inline strings were really written; with shared strings the test would pass
    // without touching the code it is meant for.
    ASSERT_TRUE(zipPart(file, u("xl/worksheets/sheet1.xml")).contains("inlineStr"));

    const Workbook book = Workbook::load(file);
    const Sheet& s = book.sheet(u("Sheet1"));
    EXPECT_EQ(s.cell(1, 1), Cell::text(u("文件名")));
    EXPECT_EQ(s.cell(1, 2), Cell::text(u("a\rb & <c>")));
    EXPECT_EQ(s.cell(2, 1), Cell::number(5));
    EXPECT_EQ(s.cell(2, 2), Cell::text(u("3-2资产")));
    EXPECT_EQ(s.cell(4, 3), Cell::text(u("0005")));
    // rows[2] is sheet row 4. Its text in column C makes the table three columns wide, although
    // row 1 fills only two.
    EXPECT_EQ(readTextTable(file).rows[2], (QStringList{QString(), QString(), u("0005")}));
}

TEST_F(WorkbookFiles, SharedStringsAsExcelStoresThem) {
    // excel_strings.xlsx holds, in its shared strings, an empty string (a
    // cell Excel keeps with the empty text) and phonetic readings (rPh),
    // which are no part of the text.
    const Workbook book = Workbook::load(QStringLiteral(FOLVANE_TEST_DATA "/excel_strings.xlsx"));
    const Sheet& s = book.sheet(u("Sheet1"));
    EXPECT_EQ(s.cell(1, 4), Cell::text(u("备注")));
    EXPECT_EQ(s.cell(2, 1), Cell::text(u("B01")));
    // Cells refer to shared strings by position, so the empty entry must keep its place in the
    // list; dropping it would shift every later text by one.
    EXPECT_TRUE(s.cell(2, 2).isEmpty());  // not the string before it
    EXPECT_EQ(s.cell(2, 3), Cell::text(u("基本情况")));
    EXPECT_EQ(s.cell(2, 4), Cell::text(u("3-2 资产\r")));
}

// Replaces one part of an .xlsx with `content` (the zip tool updates the
// entry in place, and makes the archive when there is none).
static bool replaceZipPart(const QString& xlsx, const QString& part, const QByteArray& content)
{
    // zip stores a file under the path given on its command line, so the part's folders are
    // rebuilt here and zip runs inside this directory. The entry then gets exactly the name in
    // `part`.
    QTemporaryDir staging;
    QDir(staging.path()).mkpath(QFileInfo(part).path());
    QFile f(staging.filePath(part));
    if (!f.open(QIODevice::WriteOnly) || f.write(content) != content.size())
        return false;
    // Closing writes out what QFile still buffers; zip runs as a separate process and could
    // otherwise read a short file.
    f.close();
    QProcess zip;
    zip.setWorkingDirectory(staging.path());
    // The archive path must be absolute, because the working directory of the process is the
    // staging directory.
    zip.start(QStringLiteral("zip"), {QStringLiteral("-q"), QFileInfo(xlsx).absoluteFilePath(), part});
    // The exit code means something only after a normal exit, so the exit status is checked first.
    return zip.waitForFinished() && zip.exitStatus() == QProcess::NormalExit && zip.exitCode() == 0;
}

TEST_F(WorkbookFiles, PartReferencesResolveInEveryForm) {
    // openpyxl (and so pandas) names the parts with absolute targets; other
    // writers use "./" or "../" steps. Every form reads the same cells.
    Workbook book;
    Sheet& s = book.addSheet(u("Sheet1"));
    s.setText(1, 1, u("文件名"));
    s.setText(1, 2, u("页码"));
    s.setText(2, 1, u("B01"));
    s.setNumber(2, 2, 3);
    s.setNumber(3, 2, 2.5);
    s.setCell(3, 3, Cell::boolean(true));
    s.setText(4, 1, u("0005"));
    book.addSheet(u("备注")).setNumber(2, 2, 7);
    const QString relative = path(u("relative.xlsx"));
    book.save(relative);
    const QByteArray rootRels = zipPart(relative, u("_rels/.rels"));
    const QByteArray bookRels = zipPart(relative, u("xl/_rels/workbook.xml.rels"));
    // The replacements below search for these exact spellings. If one did not match, replace()
    // would change nothing and the test would quietly read the relative form again.
    ASSERT_TRUE(bookRels.contains("Target=\"worksheets/sheet1.xml\""));
    ASSERT_TRUE(bookRels.contains("Target=\"sharedStrings.xml\""));
    ASSERT_TRUE(bookRels.contains("Target=\"styles.xml\""));

    // A target is relative to the folder of the part that owns it: the package root for
    // _rels/.rels, xl/ for the workbook. From xl/, "../xl/./sharedStrings.xml" and
    // "worksheets/../styles.xml" lead to the same parts as the plain names. replace() works in
    // place, hence the copies.
    const struct {
        const char* name;
        QByteArray root;
        QByteArray book;
    } forms[] = {
        {"absolute.xlsx", QByteArray(rootRels).replace("Target=\"xl/", "Target=\"/xl/"),
         QByteArray(bookRels).replace("Target=\"", "Target=\"/xl/")},
        {"dotted.xlsx", QByteArray(rootRels).replace("Target=\"xl/", "Target=\"./xl/"),
         QByteArray(bookRels)
             .replace("Target=\"worksheets/", "Target=\"./worksheets/")
             .replace("Target=\"sharedStrings", "Target=\"../xl/./sharedStrings")
             .replace("Target=\"styles", "Target=\"worksheets/../styles")},
    };
    const Workbook expected = Workbook::load(relative);
    for (const auto& form : forms) {
        const QString file = path(u(form.name));
        ASSERT_TRUE(QFile::copy(relative, file));
        ASSERT_TRUE(replaceZipPart(file, u("_rels/.rels"), form.root)) << form.name;
        ASSERT_TRUE(replaceZipPart(file, u("xl/_rels/workbook.xml.rels"), form.book)) << form.name;
        // Confirms that the new content is in the archive, besides the zip tool reporting success.
        ASSERT_EQ(zipPart(file, u("xl/_rels/workbook.xml.rels")), form.book);

        const Workbook back = Workbook::load(file);
        ASSERT_EQ(back.sheetNames(), expected.sheetNames()) << form.name;
        for (int i = 0; i < back.sheetCount(); ++i) {
            const Sheet& want = expected.sheetAt(i);
            const Sheet& got = back.sheetAt(i);
            // Comparing the extents first matters because the loops below run only over the
            // expected area and would not notice extra cells.
            EXPECT_EQ(got.maxRow(), want.maxRow()) << form.name;
            EXPECT_EQ(got.maxColumn(), want.maxColumn()) << form.name;
            for (int r = 1; r <= want.maxRow(); ++r)
                for (int c = 1; c <= want.maxColumn(); ++c)
                    EXPECT_EQ(got.cell(r, c), want.cell(r, c))
                        << form.name << " " << want.name().toStdString() << " row " << r << " column " << c;
        }
        // Both sides of the comparison above come from load(), so a mistake common to both would
        // go unseen; these fixed values rule that out.
        EXPECT_EQ(back.sheet(u("Sheet1")).cell(2, 2), Cell::number(3)) << form.name;
        EXPECT_EQ(back.sheet(u("Sheet1")).cell(2, 1), Cell::text(u("B01"))) << form.name;
    }
}

// The first error a strict XML parser finds in `xml`, or the empty text.
static QString xmlError(const QByteArray& xml)
{
    QXmlStreamReader reader(xml);
    // atEnd() also turns true after an error, so the loop ends at the first one and its message is
    // still there to return.
    while (!reader.atEnd())
        reader.readNext();
    return reader.hasError() ? reader.errorString() : QString();
}

TEST_F(WorkbookFiles, TextsXmlCannotCarryRoundTrip) {
    const QChar nul(0);
    const QChar high(0xD83D);
    const QChar low(0xDE00);
    // The surrogates stand alone or in the wrong order, which UTF-8 cannot express, so these
    // entries are built from single QChar units.
    const QStringList texts = {
        QString(u("a")) + nul + u("b"),
        QString(nul),
        QString(QChar(0xFFFE)) + u("x"),
        u("y") + QChar(0xFFFF),
        QString(high) + u("z"),       // a lone high surrogate
        u("z") + low,                 // a lone low surrogate
        QString(low) + high,          // both, in the wrong order
        QString(QChar(1)) + QChar(0x0B) + QChar(0x0C) + QChar(0x1F),
        u("_x0041") + nul,            // a literal that an escape after it would complete
        u("_x0041") + QChar(0xFFFF),
        u("_x00") + nul + u("41_"),
    };
    EXPECT_EQ(escapeLiterals(texts[0]), u("a_x0000_b"));
    // Escaping only the NUL would give "_x0041_x0000_", which decodes as "A" followed by "x0000_".
    // The literal's first underscore must therefore be escaped because of the character that comes
    // after it.
    EXPECT_EQ(escapeLiterals(texts[8]), u("_x005F_x0041_x0000_"));
    EXPECT_EQ(escapeLiterals(texts[2]), u("_xFFFE_x"));
    EXPECT_EQ(escapeLiterals(u("😀")), u("😀"));  // a whole pair stays as it is
    Workbook book;
    Sheet& s = book.addSheet(u("Sheet1"));
    for (int i = 0; i < texts.size(); ++i)
        s.setText(i + 1, 1, texts[i]);
    // An ordinary text after the odd ones shows that reading goes on to the end of the sheet and
    // does not stop at one of them.
    s.setText(texts.size() + 1, 1, u("last row"));
    book.save(path(u("x.xlsx")));

    // Texts may be stored in either part, so both must be well-formed. A round trip alone would
    // not show this if the reader accepted more than XML allows.
    for (const char* part : {"xl/worksheets/sheet1.xml", "xl/sharedStrings.xml"}) {
        const QByteArray xml = zipPart(path(u("x.xlsx")), u(part));
        ASSERT_FALSE(xml.isEmpty()) << part;
        EXPECT_EQ(xmlError(xml), QString()) << part;
    }
    const Workbook back = Workbook::load(path(u("x.xlsx")));
    const Sheet& b = back.sheet(u("Sheet1"));
    for (int i = 0; i < texts.size(); ++i)
        EXPECT_EQ(b.cell(i + 1, 1), Cell::text(texts[i])) << "row " << i + 1;
    EXPECT_EQ(b.cell(texts.size() + 1, 1), Cell::text(u("last row")));
}

TEST_F(WorkbookFiles, FailedSaveLeavesTheOldFile) {
    Workbook book;
    book.addSheet(u("Sheet1")).setText(1, 1, u("old"));
    book.save(path(u("w.xlsx")));
    const QByteArray before = fileBytes(path(u("w.xlsx")));

    Workbook big;
    Sheet& s = big.addSheet(u("Sheet1"));
    s.setText(1, 1, u("new"));
    // One character over the limit, in row 2 and column 3, which the error message has to name as
    // Sheet1!C2 together with the limit.
    s.setText(2, 3, QString(kMaxCellText + 1, QLatin1Char('x')));
    try {
        big.save(path(u("w.xlsx")));
        FAIL() << "a text over the cell limit must fail the save";
    } catch (const common::Failure& f) {
        EXPECT_TRUE(f.text().contains(u("Sheet1!C2"))) << f.text().toStdString();
        EXPECT_TRUE(f.text().contains(u("32767"))) << f.text().toStdString();
    }
    // The old file must be the same byte for byte, so a save may not touch the target before the
    // whole new workbook is ready.
    EXPECT_EQ(fileBytes(path(u("w.xlsx"))), before);
    // Hidden files are listed too, so a temporary file left behind by the failed save would show
    // up here.
    EXPECT_EQ(QDir(dir.path()).entryList(QDir::Files | QDir::Hidden), QStringList{u("w.xlsx")});

    // Exactly at the limit is fine.
    s.setText(2, 3, QString(kMaxCellText, QLatin1Char('x')));
    // The same object is saved again after its failure, so a failed save must leave the workbook
    // usable.
    big.save(path(u("w.xlsx")));
    EXPECT_EQ(Workbook::load(path(u("w.xlsx"))).sheet(u("Sheet1")).cell(2, 3).textValue().size(),
              kMaxCellText);

    // A missing folder is an error; saving does not create it.
    EXPECT_THROW(book.save(path(u("no/such/folder/w.xlsx"))), common::Failure);
}

TEST_F(WorkbookFiles, NameAsLongAsTheFileSystemAllowsSaves) {
    // 81 three-byte characters and ".xlsx": 248 bytes, under the 255-byte limit.
    const QString name = QString(81, QChar(0x5377)) + u(".xlsx");
    Workbook book;
    book.addSheet(u("Sheet1")).setText(1, 1, u("x"));
    // Only 7 bytes remain under the limit, so a save that wrote first to a temporary file named
    // after the target plus a longer suffix would fail here.
    book.save(path(name));
    EXPECT_EQ(Workbook::load(path(name)).sheet(u("Sheet1")).cell(1, 1).toText(), u("x"));
    EXPECT_EQ(QDir(dir.path()).entryList(QDir::Files | QDir::Hidden), QStringList{name});
}

TEST_F(WorkbookFiles, LoadFailures) {
    EXPECT_THROW(Workbook::load(path(u("missing.xlsx"))), common::Failure);
    QFile junk(path(u("junk.xlsx")));
    ASSERT_TRUE(junk.open(QIODevice::WriteOnly));
    junk.write("not a workbook");
    // Closed before loading, so that the bytes are in the file and not still in the buffer.
    junk.close();
    EXPECT_THROW(Workbook::load(path(u("junk.xlsx"))), common::Failure);

    Workbook book;
    book.addSheet(u("Other")).setText(1, 1, u("x"));
    book.save(path(u("o.xlsx")));
    const Workbook back = Workbook::load(path(u("o.xlsx")));
    // The two lookups treat an unknown name differently: findSheet returns a null pointer that the
    // caller must check, sheet throws.
    EXPECT_EQ(back.findSheet(u("Sheet1")), nullptr);
    EXPECT_THROW(back.sheet(u("Sheet1")), common::Failure);
}

TEST_F(WorkbookFiles, AFileThatIsNoXlsxWorkbookIsReportedSo) {
    // A text file and an .xls renamed .xlsx are no zip archive; an .ods
    // renamed .xlsx is one, but holds no .xlsx workbook.
    const QString text = path(u("bad.xlsx"));
    QFile f(text);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write("not a workbook\n");
    f.close();
    const QString xls = path(u("old.xlsx"));
    QFile g(xls);
    ASSERT_TRUE(g.open(QIODevice::WriteOnly));
    g.write(QByteArray::fromHex("d0cf11e0a1b11ae1") + QByteArray(504, '\0'));
    g.close();
    const QString ods = path(u("calc.xlsx"));
    // No archive exists yet, so this first call makes it and the two below add their parts to it.
    ASSERT_TRUE(replaceZipPart(ods, u("mimetype"), "application/vnd.oasis.opendocument.spreadsheet"));
    ASSERT_TRUE(replaceZipPart(
        ods, u("META-INF/manifest.xml"),
        "<?xml version=\"1.0\" encoding=\"UTF-8\"?>"
        "<manifest:manifest xmlns:manifest=\"urn:oasis:names:tc:opendocument:xmlns:manifest:1.0\">"
        "<manifest:file-entry manifest:full-path=\"/\" "
        "manifest:media-type=\"application/vnd.oasis.opendocument.spreadsheet\"/>"
        "<manifest:file-entry manifest:full-path=\"content.xml\" manifest:media-type=\"text/xml\"/>"
        "</manifest:manifest>"));
    ASSERT_TRUE(replaceZipPart(
        ods, u("content.xml"),
        u("<?xml version=\"1.0\" encoding=\"UTF-8\"?>"
          "<office:document-content xmlns:office=\"urn:oasis:names:tc:opendocument:xmlns:office:1.0\" "
          "xmlns:table=\"urn:oasis:names:tc:opendocument:xmlns:table:1.0\" "
          "xmlns:text=\"urn:oasis:names:tc:opendocument:xmlns:text:1.0\"><office:body><office:spreadsheet>"
          "<table:table table:name=\"Sheet1\"><table:table-row><table:table-cell office:value-type=\"string\">"
          "<text:p>文件名</text:p></table:table-cell></table:table-row></table:table>"
          "</office:spreadsheet></office:body></office:document-content>")
            .toUtf8()));

    for (const QString& file : {text, xls, ods}) {
        try {
            Workbook::load(file);
            // ADD_FAILURE records the failure and goes on, so the remaining files are still tried;
            // FAIL would leave the test at once.
            ADD_FAILURE() << file.toStdString() << " must not load";
        } catch (const common::Failure& e) {
            // All three cases give the same message, ending with the path in the form that
            // common::shownPath produces.
            EXPECT_EQ(e.text(), u("无法读取Excel文件（不是有效的.xlsx工作簿）：") + common::shownPath(file));
        }
    }
}

TEST_F(WorkbookFiles, ATableWrittenBackKeepsTheOtherSheets) {
    Workbook book;
    Sheet& notes = book.addSheet(u("备注"));
    notes.setText(1, 1, u("复核人"));
    notes.setText(2, 1, u("0005"));
    notes.setNumber(2, 2, 2.5);
    notes.setCell(3, 3, Cell::boolean(true));
    book.addSheet(u("Sheet1")).setText(1, 1, u("旧"));
    book.addSheet(u("清单")).setNumber(4, 2, 7);
    const QString file = path(u("keep.xlsx"));
    book.save(file);

    const Workbook read = Workbook::load(file);
    TextTable table = textTableOf(read.sheet(u("Sheet1")));
    table.headings = QStringList{u("文件名"), u("页码")};
    table.rows = {QStringList{u("A"), u("0001")}};
    // The third argument supplies the other sheets. The table replaces Sheet1 where it stands,
    // between the two others, and the sheet order stays as it was.
    writeTable(file, table, read);

    const Workbook back = Workbook::load(file);
    EXPECT_EQ(back.sheetNames(), (QStringList{u("备注"), u("Sheet1"), u("清单")}));
    const Sheet& n = back.sheet(u("备注"));
    EXPECT_EQ(n.cell(1, 1), Cell::text(u("复核人")));
    EXPECT_EQ(n.cell(2, 1), Cell::text(u("0005")));
    // The table holds only text, but the untouched sheets keep their kinds: 2.5 stays a number and
    // the boolean stays a boolean.
    EXPECT_EQ(n.cell(2, 2), Cell::number(2.5));
    EXPECT_EQ(n.cell(3, 3), Cell::boolean(true));
    EXPECT_EQ(n.maxRow(), 3);
    EXPECT_EQ(back.sheet(u("清单")).cell(4, 2), Cell::number(7));
    EXPECT_EQ(textTableOf(back.sheet(u("Sheet1"))).rows, table.rows);
    EXPECT_EQ(back.sheet(u("Sheet1")).cell(1, 1), Cell::text(u("文件名")));

    // The suffix rule of the single-sheet form holds here too.
    EXPECT_THROW(writeTable(path(u("keep.xls")), table, read), common::Failure);
}

TEST_F(WorkbookFiles, SeparateWorkbooksOnSeveralThreads) {
    std::vector<std::thread> threads;
    // One counter for each thread, sized before any thread starts. Each thread writes only its own
    // element, so no lock is needed.
    std::vector<int> wrong(4, 0);
    for (int t = 0; t < 4; ++t)
        threads.emplace_back([this, t, &wrong] {
            const QString file = path(QStringLiteral("w%1.xlsx").arg(t));
            // Every round overwrites the thread's own file. The round number k is part of each
            // text, so content left from an earlier round would be noticed.
            for (int k = 0; k < 5; ++k) {
                Workbook book;
                Sheet& s = book.addSheet(u("Sheet1"));
                for (int r = 1; r <= 200; ++r) {
                    s.setText(r, 1, QStringLiteral("%1-%2-%3\r").arg(t).arg(k).arg(r));
                    s.setNumber(r, 2, r);
                }
                book.save(file);
                const TextTable back = readTextTable(file);
                // Row 1 becomes the headings, which leaves 199 of the 200 rows, and rows[9] is
                // sheet row 11. The trailing carriage return must survive the round trip on every
                // thread.
                if (back.rows.size() != 199 || back.rows[9][0] != QStringLiteral("%1-%2-11\r").arg(t).arg(k)
                    || back.rows[9][1] != u("11"))
                    ++wrong[size_t(t)];
            }
        });
    // The threads hold references to `wrong` and to the fixture, so all of them must finish before
    // the counters are read; destroying a std::thread that was not joined would end the program.
    for (auto& th : threads)
        th.join();
    EXPECT_EQ(wrong, std::vector<int>(4, 0));
}
