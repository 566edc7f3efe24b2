/*
 * Holds sheets as rows of typed cells, turns them into tables and back, and escapes cell texts for
 * XML. Storage grows only as far as values are set, and reads beyond it give a shared empty cell.
 * Reading a table goes from Workbook::load through the first sheet to tableOf or textTableOf;
 * writing goes through sheetOf into a fresh Workbook, which is then saved. Table keeps the kinds
 * of its data cells on that trip, while TextTable reduces them to text.
 */
#include "workbook.h"

#include "failure.h"
#include "numtext.h"
#include "pathjoin.h"
#include "pytext.h"

#include <QFileInfo>

#include <cmath>

namespace workbook {

// ---------------------------------------------------------------- Cell

Cell Cell::text(const QString& value)
{
    Cell c;
    // An empty text stays Kind::Empty, so it equals a cell that was never set.
    if (!value.isEmpty()) {
        c.kind_ = Kind::Text;
        c.text_ = value;
    }
    return c;
}

Cell Cell::number(double value)
{
    Cell c;
    c.kind_ = Kind::Number;
    c.number_ = value;
    return c;
}

Cell Cell::boolean(bool value)
{
    Cell c;
    c.kind_ = Kind::Boolean;
    // Booleans share number_ with numbers; kind_ alone tells true from 1.
    c.number_ = value ? 1 : 0;
    return c;
}

QString Cell::toText() const
{
    switch (kind_) {
    case Kind::Empty:
        return QString();
    case Kind::Text:
        return text_;
    case Kind::Boolean:
        return number_ != 0 ? QStringLiteral("True") : QStringLiteral("False");
    case Kind::Number:
        // Integral values within 64 bits read as their digits, as a table
        // library turns 2.0 into the whole number 2.
        if (std::isfinite(number_) && number_ == std::trunc(number_)
            && std::fabs(number_) < 9.2e18)
            return common::intText(int64_t(number_));
        // Reached by NaN, infinities, fractions and magnitudes from 9.2e18 up. That bound lies
        // just below 2^63 (about 9.223e18), beyond which the cast to int64_t would be undefined.
        return common::floatText(number_);
    }
    return QString();
}

std::optional<int64_t> Cell::toInt() const
{
    switch (kind_) {
    case Kind::Empty:
        return std::nullopt;
    case Kind::Text:
        return common::parseInt(text_);
    case Kind::Boolean:
        return number_ != 0 ? 1 : 0;
    case Kind::Number:
        if (!std::isfinite(number_) || std::fabs(number_) >= 9.2e18)
            return std::nullopt;
        return int64_t(std::trunc(number_));
    }
    return std::nullopt;
}

bool Cell::operator==(const Cell& other) const
{
    // Text "2" differs from number 2, and true from number 1.
    if (kind_ != other.kind_)
        return false;
    switch (kind_) {
    case Kind::Empty:
        return true;
    case Kind::Text:
        return text_ == other.text_;
    default:
        return number_ == other.number_;
    }
}

// ---------------------------------------------------------------- Sheet

namespace {

const Cell& emptyCell()
{
    // One shared constant, so cell() can return a reference for positions that are not stored.
    static const Cell empty;
    return empty;
}

void checkPosition(int row, int column)
{
    // Positions are used as row - 1 and column - 1, so a 0 would index before the start; the check
    // has to come before rows_ is touched.
    if (row < 1 || column < 1)
        FOLVANE_FAIL(QStringLiteral("单元格位置无效：第%1行第%2列").arg(row).arg(column));
}

}  // namespace

Sheet::Sheet(const QString& name) : name_(name) {}

int Sheet::maxRow() const
{
    // Scans up from the end because clearCell can leave stored rows without values, so
    // rows_.size() may be too large.
    for (int r = int(rows_.size()); r > 0; --r)
        for (const Cell& c : rows_[r - 1])
            if (!c.isEmpty())
                return r;
    return 0;
}

int Sheet::maxColumn() const
{
    int most = 0;
    // Each row is scanned back only to the widest column found so far: after a row reaching 3, a
    // longer row is read down to column 4 at most.
    for (const auto& row : rows_)
        for (int c = int(row.size()); c > most; --c)
            if (!row[c - 1].isEmpty()) {
                most = c;
                break;
            }
    return most;
}

// Rows have lengths of their own, so both bounds are tested. The reference may dangle once setCell
// or insertRows moves the storage.
const Cell& Sheet::cell(int row, int column) const
{
    checkPosition(row, column);
    if (row > int(rows_.size()))
        return emptyCell();
    const auto& cells = rows_[row - 1];
    if (column > int(cells.size()))
        return emptyCell();
    return cells[column - 1];
}

void Sheet::setCell(int row, int column, const Cell& value)
{
    checkPosition(row, column);
    // An empty value goes to clearCell, so it never makes the sheet grow.
    if (value.isEmpty()) {
        clearCell(row, column);
        return;
    }
    if (row > int(rows_.size()))
        rows_.resize(row);
    auto& cells = rows_[row - 1];
    // Only this row is widened: setting row 5, column 3 on an empty sheet stores five rows, four
    // without cells and one with three.
    if (column > int(cells.size()))
        cells.resize(column);
    cells[column - 1] = value;
}

void Sheet::setText(int row, int column, const QString& value)
{
    setCell(row, column, Cell::text(value));
}

void Sheet::setNumber(int row, int column, double value)
{
    setCell(row, column, Cell::number(value));
}

void Sheet::clearCell(int row, int column)
{
    checkPosition(row, column);
    if (row <= int(rows_.size()) && column <= int(rows_[row - 1].size()))
        rows_[row - 1][column - 1] = Cell();
}

void Sheet::insertRows(int row, int count)
{
    checkPosition(row, 1);
    if (count <= 0 || row > int(rows_.size()))
        return;  // nothing below moves
    // With rows 1 to 3 stored, insertRows(2, 2) leaves rows 2 and 3 empty and moves the old row 2
    // to 4.
    rows_.insert(rows_.begin() + (row - 1), size_t(count), std::vector<Cell>());
}

// ---------------------------------------------------------------- Workbook

QStringList Workbook::sheetNames() const
{
    QStringList names;
    for (const Sheet& s : sheets_)
        names << s.name();
    return names;
}

Sheet* Workbook::findSheet(const QString& name)
{
    // Exact, case-sensitive match; addSheet accepts a name twice, and then the first one is found.
    for (Sheet& s : sheets_)
        if (s.name() == name)
            return &s;
    return nullptr;
}

const Sheet* Workbook::findSheet(const QString& name) const
{
    return const_cast<Workbook*>(this)->findSheet(name);
}

Sheet& Workbook::sheet(const QString& name)
{
    if (Sheet* s = findSheet(name))
        return *s;
    FOLVANE_FAIL(QStringLiteral("工作表%1不存在（Worksheet %1 does not exist.）").arg(name));
}

const Sheet& Workbook::sheet(const QString& name) const
{
    return const_cast<Workbook*>(this)->sheet(name);
}

Sheet& Workbook::sheetAt(int index)
{
    if (index < 0 || index >= int(sheets_.size()))
        FOLVANE_FAIL(QStringLiteral("工作簿没有第%1个工作表").arg(index + 1));
    return sheets_[size_t(index)];
}

const Sheet& Workbook::sheetAt(int index) const
{
    return const_cast<Workbook*>(this)->sheetAt(index);
}

Sheet& Workbook::addSheet(const QString& name)
{
    // A deque does not move its elements when one is added at the end; a vector could, and would
    // break references handed out before.
    sheets_.emplace_back(name);
    return sheets_.back();
}

// ---------------------------------------------------------------- tables

Table tableOf(const Sheet& sheet)
{
    Table t;
    // The width comes from the whole sheet, so a column with values under a blank heading is kept.
    // A sheet without values gives no headings and no rows.
    const int width = sheet.maxColumn();
    const int height = sheet.maxRow();
    for (int c = 1; c <= width; ++c)
        t.headings << sheet.cell(1, c).toText();
    for (int r = 2; r <= height; ++r) {
        std::vector<Cell> row;
        row.reserve(size_t(width));
        for (int c = 1; c <= width; ++c)
            row.push_back(sheet.cell(r, c));
        t.rows.push_back(std::move(row));
    }
    return t;
}

TextTable textTableOf(const Sheet& sheet)
{
    TextTable t;
    const int width = sheet.maxColumn();
    const int height = sheet.maxRow();
    for (int c = 1; c <= width; ++c)
        t.headings << sheet.cell(1, c).toText();
    t.rows.reserve(height > 1 ? height - 1 : 0);
    for (int r = 2; r <= height; ++r) {
        QStringList row;
        row.reserve(width);
        for (int c = 1; c <= width; ++c)
            row << sheet.cell(r, c).toText();
        t.rows.push_back(std::move(row));
    }
    return t;
}

Sheet sheetOf(const Table& table, const QString& name)
{
    Sheet s(name);
    for (int c = 0; c < table.headings.size(); ++c)
        s.setText(1, c + 1, table.headings[c]);
    // Row index 0 goes to sheet row 2, below the headings. Empty cells are not stored, so empty
    // rows at the end of a table are missing when the sheet is read back.
    for (size_t r = 0; r < table.rows.size(); ++r)
        for (size_t c = 0; c < table.rows[r].size(); ++c)
            s.setCell(int(r) + 2, int(c) + 1, table.rows[r][c]);
    return s;
}

Sheet sheetOf(const TextTable& table, const QString& name)
{
    Sheet s(name);
    for (int c = 0; c < table.headings.size(); ++c)
        s.setText(1, c + 1, table.headings[c]);
    // Every value goes in as text, so a number read into a TextTable comes back as a text cell.
    for (int r = 0; r < table.rows.size(); ++r)
        for (int c = 0; c < table.rows[r].size(); ++c)
            s.setText(r + 2, c + 1, table.rows[r][c]);
    return s;
}

namespace {

const Sheet& firstSheet(const Workbook& book, const QString& path)
{
    if (book.sheetCount() == 0)
        FOLVANE_FAIL(QStringLiteral("工作簿中没有工作表：%1").arg(common::shownPath(path)));
    return book.sheetAt(0);
}

void checkTableSuffix(const QString& path)
{
    const QString suffix = QFileInfo(path).suffix();
    if (suffix.compare(QLatin1String("xlsx"), Qt::CaseInsensitive) != 0)
        FOLVANE_FAIL(QStringLiteral("No engine for filetype: '%1'").arg(suffix));
}

// The table as the sheet "Sheet1" of `book`, where it stands (in front when
// there is none), beside the other sheets of `book`.
template <typename T>
void writeTableInto(const QString& path, const T& table, const Workbook& book)
{
    checkTableSuffix(path);
    const QString name = QStringLiteral("Sheet1");
    Workbook out;
    if (!book.findSheet(name))
        out.addSheet(name) = sheetOf(table);
    // Sheets A, Sheet1, B keep that order with Sheet1 replaced; A, B come out as Sheet1, A, B. An
    // empty `book` skips this loop.
    for (int i = 0; i < book.sheetCount(); ++i) {
        const Sheet& sheet = book.sheetAt(i);
        out.addSheet(sheet.name()) = sheet.name() == name ? sheetOf(table) : sheet;
    }
    out.save(path);
}

}  // namespace

Table readTable(const QString& path)
{
    const Workbook book = Workbook::load(path);
    return tableOf(firstSheet(book, path));
}

TextTable readTextTable(const QString& path)
{
    const Workbook book = Workbook::load(path);
    return textTableOf(firstSheet(book, path));
}

void writeTable(const QString& path, const Table& table, const Workbook& book)
{
    writeTableInto(path, table, book);
}
void writeTable(const QString& path, const TextTable& table, const Workbook& book)
{
    writeTableInto(path, table, book);
}

// ---------------------------------------------------------------- escapes

namespace {

int hexValue(QChar ch)
{
    const ushort u = ch.unicode();
    if (u >= '0' && u <= '9')
        return u - '0';
    if (u >= 'a' && u <= 'f')
        return u - 'a' + 10;
    if (u >= 'A' && u <= 'F')
        return u - 'A' + 10;
    return -1;
}

// The value of an escape "_xHHHH_" starting at `at`, else -1.
int escapeAt(const QString& text, int at)
{
    // The length test comes first, as it keeps the indexing of all seven units within the text.
    if (at + 7 > text.size() || text[at] != QLatin1Char('_') || text[at + 1] != QLatin1Char('x')
        || text[at + 6] != QLatin1Char('_'))
        return -1;
    int value = 0;
    for (int k = 2; k < 6; ++k) {
        const int h = hexValue(text[at + k]);
        if (h < 0)
            return -1;
        value = value * 16 + h;
    }
    return value;
}

}  // namespace

QString decodeEscapes(const QString& stored)
{
    if (!stored.contains(QLatin1String("_x")))
        return stored;
    QString out;
    out.reserve(stored.size());
    for (int i = 0; i < stored.size();) {
        const int v = escapeAt(stored, i);
        if (v >= 0) {
            out += QChar(ushort(v));
            // Goes past the whole escape, so what it decodes to is not scanned again:
            // "_x005F_x000D_" gives "_" and then the plain "x000D_", that is the text "_x000D_".
            i += 7;
        } else {
            out += stored[i];
            ++i;
        }
    }
    return out;
}

namespace {

// A UTF-16 unit XML 1.0 cannot carry at `at`: NUL and the other C0 controls
// but tab, line feed and carriage return; U+FFFE, U+FFFF; a surrogate
// that is not half of a pair.
bool xmlCannotCarry(const QString& text, int at)
{
    const ushort u = text[at].unicode();
    if (u < 0x20)
        return u != '\t' && u != '\n' && u != '\r';
    if (u == 0xFFFE || u == 0xFFFF)
        return true;
    // A high surrogate looks ahead and a low one back, so both halves of a pair pass and a lone
    // half at either end of the text is caught.
    if (QChar::isHighSurrogate(u))
        return at + 1 >= text.size() || !text[at + 1].isLowSurrogate();
    if (QChar::isLowSurrogate(u))
        return at == 0 || !text[at - 1].isHighSurrogate();
    return false;
}

}  // namespace

QString escapeLiterals(const QString& text)
{
    bool plain = !text.contains(QLatin1String("_x"));
    for (int i = 0; plain && i < text.size(); ++i)
        plain = !xmlCannotCarry(text, i);
    if (plain)
        return text;
    QString out;
    out.reserve(text.size() + 8);
    for (int i = 0; i < text.size(); ++i) {
        if (xmlCannotCarry(text, i)) {
            // Padded to four digits because escapeAt reads exactly four: unit 1 becomes "_x0001_".
            out += QLatin1String("_x")
                + QString::number(text[i].unicode(), 16).toUpper().rightJustified(4, QLatin1Char('0'))
                + QLatin1Char('_');
            continue;
        }
        // "_xHHHH" reads as an escape when a "_" follows, or a character
        // written as an escape (which starts with "_").
        if (text[i] == QLatin1Char('_') && i + 6 < text.size() && text[i + 1] == QLatin1Char('x')) {
            bool hex = true;
            for (int k = i + 2; hex && k < i + 6; ++k)
                hex = hexValue(text[k]) >= 0;
            // Only "_x005F" is added, because the "_" appended below closes it: "_x000D_" becomes
            // "_x005F_x000D_". The second test covers "_x0041" before a NUL, whose escape would
            // supply the closing "_" and make the decoder read "A".
            if (hex && (text[i + 6] == QLatin1Char('_') || xmlCannotCarry(text, i + 6)))
                out += QLatin1String("_x005F");
        }
        out += text[i];
    }
    return out;
}

}  // namespace workbook
