#pragma once
// The control workbook kit: .xlsx files read with liborcus and written with
// libxlsxwriter, in the two ways the system uses them.
//
//  * Cell by cell: Workbook::load, take a sheet by name ("Sheet1"), read and
//    write cells, insert rows, Workbook::save.
//  * Whole-sheet tables: readTable / readTextTable take the first worksheet
//    with row 1 as headings; writeTable writes a table back as the single
//    sheet "Sheet1" (headings in row 1, no row-number column), or as the
//    sheet "Sheet1" of a loaded workbook, keeping its other sheets.
//
// Rules every access keeps:
//  * Rows and columns are 1-based, as in Excel (A1 is row 1, column 1).
//  * Texts are written as strings, never as formulas ("=1+1" stays a text);
//    an empty text leaves no cell. "NA", "N/A", "NULL", "nan", "None" and
//    "#N/A" stay texts.
//  * OOXML escapes: "_xHHHH_" in a stored string is decoded on read; a text
//    that holds a literal "_xHHHH_" is written as "_x005F_xHHHH_" and a
//    character XML cannot carry (NUL, U+FFFF, a lone surrogate …) as its
//    escape, so every text (a carriage return included) survives a round
//    trip unchanged.
//  * A formula cell reads as its cached result (number, text or boolean).
//  * A save writes a temporary file in the target's folder and then renames
//    it over the target: a failure before the rename leaves the old file as
//    it was. A text longer than 32,767 characters fails the save.
//  * Every failure throws common::Failure with a text for the user.
//  * No shared mutable state: separate threads may work on separate
//    workbooks at once.
#include <QString>
#include <QStringList>
#include <QVector>

#include <cstdint>
#include <deque>
#include <optional>
#include <vector>

namespace workbook {

// What a cell holds.
enum class Kind { Empty, Text, Number, Boolean };

// One cell value. Default-constructed it is empty.
class Cell {
public:
    Cell() = default;
    // A text cell; the empty text gives an empty cell.
    static Cell text(const QString& value);
    static Cell number(double value);
    static Cell boolean(bool value);

    Kind kind() const { return kind_; }
    bool isEmpty() const { return kind_ == Kind::Empty; }
    bool isText() const { return kind_ == Kind::Text; }
    bool isNumber() const { return kind_ == Kind::Number; }
    bool isBoolean() const { return kind_ == Kind::Boolean; }

    // The stored text of a text cell (the empty text for other kinds).
    const QString& textValue() const { return text_; }
    // The stored number (0 unless a number cell).
    double numberValue() const { return number_; }
    // The stored boolean (false unless a boolean cell).
    bool boolValue() const { return kind_ == Kind::Boolean && number_ != 0; }

    // The plain text form: a text unchanged; an integral number as its digits
    // ("2", never "2.0"); another number in its shortest round-trip form
    // ("2.5", "1e-05"); a boolean as "True"/"False"; an empty cell as a null
    // QString (isNull() true, compares equal to "").
    QString toText() const;

    // The cell read as a whole number the way int() reads it: a text by
    // common::parseInt (blanks around, sign, digits of any script, "0005" is
    // 5), a number cut toward zero, a boolean as 0/1. No value for an empty
    // cell, a text that spells no whole number or a number out of range.
    std::optional<int64_t> toInt() const;

    bool operator==(const Cell& other) const;
    bool operator!=(const Cell& other) const { return !(*this == other); }

private:
    Kind kind_ = Kind::Empty;
    QString text_;
    double number_ = 0;
};

// One worksheet held in memory.
class Sheet {
public:
    explicit Sheet(const QString& name);

    const QString& name() const { return name_; }

    // The last row / column that holds a non-empty cell; 0 when none.
    int maxRow() const;
    int maxColumn() const;

    // The cell at (row, column); outside the used range an empty cell.
    // Throws on a row or column below 1.
    const Cell& cell(int row, int column) const;

    void setCell(int row, int column, const Cell& value);
    // A text cell; the empty text clears the cell.
    void setText(int row, int column, const QString& value);
    void setNumber(int row, int column, double value);
    void clearCell(int row, int column);

    // Inserts `count` empty rows before `row`: that row and every row below
    // it move down by `count`.
    void insertRows(int row, int count = 1);

private:
    QString name_;
    std::vector<std::vector<Cell>> rows_;  // rows_[r-1][c-1]
};

// A workbook: its worksheets in order.
class Workbook {
public:
    Workbook() = default;

    // Reads an .xlsx file. Throws common::Failure when the file is missing
    // or is no readable .xlsx workbook.
    static Workbook load(const QString& path);

    int sheetCount() const { return int(sheets_.size()); }
    QStringList sheetNames() const;

    // The sheet of that exact name; throws common::Failure when there is none.
    Sheet& sheet(const QString& name);
    const Sheet& sheet(const QString& name) const;
    // The sheet of that name, or nullptr.
    Sheet* findSheet(const QString& name);
    const Sheet* findSheet(const QString& name) const;
    // The sheet at 0-based position `index` (throws when out of range).
    Sheet& sheetAt(int index);
    const Sheet& sheetAt(int index) const;

    // Appends an empty sheet; references to earlier sheets stay valid.
    Sheet& addSheet(const QString& name);

    // Writes every sheet (values only: no formatting is kept) and replaces
    // `path` atomically. Throws common::Failure and leaves `path` as it was
    // on any failure.
    void save(const QString& path) const;

private:
    std::deque<Sheet> sheets_;
};

// A whole sheet as a table keeping each cell's stored kind. Every row has
// headings.size() cells; an empty heading cell gives an empty heading.
struct Table {
    QStringList headings;
    std::vector<std::vector<Cell>> rows;

    // The 0-based position of a heading, or -1.
    int column(const QString& heading) const { return headings.indexOf(heading); }
};

// A whole sheet as a table of texts (Cell::toText of every cell: an empty
// cell is a null QString). Every row has headings.size() entries.
struct TextTable {
    QStringList headings;
    QVector<QStringList> rows;

    int column(const QString& heading) const { return headings.indexOf(heading); }
};

// Tables of a sheet held in memory: row 1 gives the headings, rows 2 up to
// the last row holding a value give the rows (empty rows inside are kept),
// columns up to the widest row.
Table tableOf(const Sheet& sheet);
TextTable textTableOf(const Sheet& sheet);

// The first worksheet of the workbook at `path` as a table.
Table readTable(const QString& path);
TextTable readTextTable(const QString& path);

// Writes the table as the sheet "Sheet1" of `book` (where that sheet stands,
// in front when there is none) and saves the whole workbook over `path`
// atomically, so the user's other sheets keep their names, order and
// values; with no book given, "Sheet1" is the file's single sheet. The path
// must end in ".xlsx" (any case); another suffix fails with "No engine for
// filetype: '<suffix>'".
void writeTable(const QString& path, const Table& table, const Workbook& book = Workbook());
void writeTable(const QString& path, const TextTable& table, const Workbook& book = Workbook());

// The sheet holding a table: headings in row 1, rows from row 2.
Sheet sheetOf(const Table& table, const QString& name = QStringLiteral("Sheet1"));
Sheet sheetOf(const TextTable& table, const QString& name = QStringLiteral("Sheet1"));

// OOXML string escapes. decodeEscapes turns every "_xHHHH_" (four hex
// digits, either case) into the UTF-16 unit HHHH, left to right.
// escapeLiterals writes every unit XML 1.0 cannot carry (NUL and the other
// C0 controls but tab, LF and CR; U+FFFE, U+FFFF; a lone surrogate) as
// "_xHHHH_" and turns the "_" that would start a literal escape into
// "_x005F_", so decodeEscapes(escapeLiterals(t)) == t for every text and
// the stored form is always well-formed XML.
QString decodeEscapes(const QString& stored);
QString escapeLiterals(const QString& text);

// The longest text a cell can hold.
constexpr int kMaxCellText = 32767;

}  // namespace workbook
