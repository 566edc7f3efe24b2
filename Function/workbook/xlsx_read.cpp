// Reading .xlsx through liborcus with an import factory of our own: it keeps
// cell values only (texts, numbers, booleans, cached formula results).
#include "workbook.h"

#include "failure.h"
#include "pathjoin.h"
#include "textfile.h"

#include <QFile>
#include <QFileInfo>

#include <orcus/orcus_xlsx.hpp>
#include <orcus/sax_parser.hpp>
#include <orcus/spreadsheet/import_interface.hpp>
#include <orcus/zip_archive.hpp>
#include <orcus/zip_archive_stream.hpp>

#include <zlib.h>

#include <algorithm>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <stdexcept>
#include <string>
#include <vector>

namespace workbook {

namespace {

namespace oi = orcus::spreadsheet::iface;
using orcus::spreadsheet::col_t;
using orcus::spreadsheet::row_t;

// Converts encoding and nothing more. Cell texts go through decodeEscapes afterwards, while sheet
// names are used as they come out here.
QString fromUtf8(std::string_view s)
{
    return common::utf8Text(s.data(), qint64(s.size()));  // keeps a leading U+FEFF
}

// Filled in one of two ways: by preload, or string by string through append, add and
// commit_segments. SheetImport then looks texts up by the index a cell holds.
class SharedStrings : public oi::import_shared_strings {
public:
    const QString& at(size_t index) const
    {
        // An index past the end yields an empty text instead of an error. The static object gives
        // the returned reference something to refer to after the call.
        static const QString none;
        return index < strings_.size() ? strings_[index] : none;
    }

    size_t append(std::string_view s) override { return push(fromUtf8(s)); }
    size_t add(std::string_view s) override { return push(fromUtf8(s)); }
    void set_segment_font(size_t) override {}
    void set_segment_bold(bool) override {}
    void set_segment_italic(bool) override {}
    void set_segment_font_name(std::string_view) override {}
    void set_segment_font_size(double) override {}
    void set_segment_font_color(orcus::spreadsheet::color_elem_t, orcus::spreadsheet::color_elem_t,
                                orcus::spreadsheet::color_elem_t,
                                orcus::spreadsheet::color_elem_t) override
    {
    }
    // A text with mixed formatting arrives run by run. The runs are joined here and become one
    // entry at commit_segments, so "Hel" and "lo" end up as "Hello" under a single index.
    void append_segment(std::string_view s) override { segments_ += fromUtf8(s); }
    size_t commit_segments() override
    {
        const size_t index = push(segments_);
        segments_.clear();
        return index;
    }

    // The strings as read from the shared string part here; what liborcus
    // hands over is then only counted.
    void preload(std::vector<QString> strings)
    {
        // Replaces the whole list, so it has to run before the parser delivers its first string.
        // Afterwards push leaves strings_ alone and the indexes in the cells refer to this list.
        strings_ = std::move(strings);
        preloaded_ = true;
    }

private:
    // Every string gets its own index: the parser hands back the index we
    // return, so no look-up by content is needed.
    size_t push(const QString& raw)
    {
        // The numbers still run 0, 1, 2 and so on, just as they would if the strings were stored,
        // so the parser sees the usual sequence of indexes.
        if (preloaded_)
            return counted_++;
        strings_.push_back(decodeEscapes(raw));
        return strings_.size() - 1;
    }

    // Holds texts that decodeEscapes has already treated, either in push or in readSharedStrings.
    // Readers such as set_string must not apply it a second time.
    std::vector<QString> strings_;
    QString segments_;
    bool preloaded_ = false;
    size_t counted_ = 0;
};

// Keeps the cached result of a formula cell; the formula itself is dropped.
class FormulaResult : public oi::import_formula {
public:
    explicit FormulaResult(Sheet& sheet) : sheet_(sheet) {}

    void set_position(row_t row, col_t col) override
    {
        row_ = row;
        col_ = col;
        // One object serves all formula cells of a sheet. Without this reset, a formula that has
        // no cached result would commit the value of the formula before it.
        value_ = Cell();
    }
    void set_formula(orcus::spreadsheet::formula_grammar_t, std::string_view) override {}
    void set_shared_formula_index(size_t) override {}
    void set_result_string(std::string_view value) override
    {
        value_ = Cell::text(decodeEscapes(fromUtf8(value)));
    }
    void set_result_value(double value) override { value_ = Cell::number(value); }
    void set_result_bool(bool value) override { value_ = Cell::boolean(value); }
    void set_result_empty() override { value_ = Cell(); }
    // liborcus counts rows and columns from 0 and Sheet from 1, so row 0, column 0 is written to
    // cell (1, 1). A formula without a reported result writes an empty Cell.
    void commit() override { sheet_.setCell(int(row_) + 1, int(col_) + 1, value_); }

private:
    Sheet& sheet_;
    row_t row_ = 0;
    col_t col_ = 0;
    Cell value_;
};

// Unlike FormulaResult, each result comes with its own position and is written at once, which
// leaves commit with nothing to do.
class ArrayResult : public oi::import_array_formula {
public:
    explicit ArrayResult(Sheet& sheet) : sheet_(sheet) {}

    void set_range(const orcus::spreadsheet::range_t&) override {}
    void set_formula(orcus::spreadsheet::formula_grammar_t, std::string_view) override {}
    void set_result_string(row_t row, col_t col, std::string_view value) override
    {
        put(row, col, Cell::text(decodeEscapes(fromUtf8(value))));
    }
    void set_result_value(row_t row, col_t col, double value) override
    {
        put(row, col, Cell::number(value));
    }
    void set_result_bool(row_t row, col_t col, bool value) override
    {
        put(row, col, Cell::boolean(value));
    }
    void set_result_empty(row_t row, col_t col) override { put(row, col, Cell()); }
    void commit() override {}

private:
    void put(row_t row, col_t col, const Cell& c) { sheet_.setCell(int(row) + 1, int(col) + 1, c); }
    Sheet& sheet_;
};

// Receives the cells of one sheet and writes them into its Sheet. It holds references to the Sheet
// and to the shared strings, so both must outlive it.
class SheetImport : public oi::import_sheet {
public:
    SheetImport(Sheet& sheet, const SharedStrings& strings)
        : sheet_(sheet), strings_(strings), formula_(sheet), array_(sheet)
    {
    }

    // The returned object stays owned by this SheetImport and is reused for further formulas.
    // Callers must not delete it.
    oi::import_formula* get_formula() override { return &formula_; }
    oi::import_array_formula* get_array_formula() override { return &array_; }

    void set_auto(row_t row, col_t col, std::string_view s) override
    {
        const QString text = fromUtf8(s);
        bool ok = false;
        // Text that converts completely becomes a number, anything else stays text: "1e3" gives
        // 1000, while "12 kg" and an empty string leave ok false.
        const double v = text.toDouble(&ok);
        put(row, col, ok ? Cell::number(v) : Cell::text(decodeEscapes(text)));
    }
    void set_string(row_t row, col_t col, orcus::spreadsheet::string_id_t sindex) override
    {
        // The text is copied into the cell now, so the shared strings must be filled before any
        // sheet is read. An index that is not in the list gives an empty text.
        put(row, col, Cell::text(strings_.at(sindex)));
    }
    void set_value(row_t row, col_t col, double value) override { put(row, col, Cell::number(value)); }
    void set_bool(row_t row, col_t col, bool value) override { put(row, col, Cell::boolean(value)); }
    void set_date_time(row_t row, col_t col, int year, int month, int day, int hour, int minute,
                       double second) override
    {
        // Dates are stored as text with fixed widths. 5 March 2024, 7:08 and 9.9 seconds becomes
        // "2024-03-05 07:08:09", the fraction of the second being cut off, not rounded.
        const QString text = QStringLiteral("%1-%2-%3 %4:%5:%6")
                                 .arg(year, 4, 10, QLatin1Char('0'))
                                 .arg(month, 2, 10, QLatin1Char('0'))
                                 .arg(day, 2, 10, QLatin1Char('0'))
                                 .arg(hour, 2, 10, QLatin1Char('0'))
                                 .arg(minute, 2, 10, QLatin1Char('0'))
                                 .arg(int(second), 2, 10, QLatin1Char('0'));
        put(row, col, Cell::text(text));
    }
    void set_format(row_t, col_t, size_t) override {}
    void set_format(row_t, col_t, row_t, col_t, size_t) override {}
    void fill_down_cells(row_t src_row, col_t src_col, row_t range_size) override
    {
        // Read once, before the loop writes to the same sheet. With src_row 4 and range_size 3 the
        // value goes to rows 5, 6 and 7 (0-based), and the source cell itself is not rewritten.
        const Cell value = sheet_.cell(int(src_row) + 1, int(src_col) + 1);
        for (row_t r = 1; r <= range_size; ++r)
            put(src_row + r, src_col, value);
    }
    // Rows first, then columns: the full grid of an .xlsx sheet, whose last cell is XFD1048576.
    orcus::spreadsheet::range_size_t get_sheet_size() const override { return {1048576, 16384}; }

private:
    void put(row_t row, col_t col, const Cell& c) { sheet_.setCell(int(row) + 1, int(col) + 1, c); }

    Sheet& sheet_;
    const SharedStrings& strings_;
    FormulaResult formula_;
    ArrayResult array_;
};

// Resolves "A1", "$B$7" or "Sheet1!A1:C3" references (0-based).
class Resolver : public oi::import_reference_resolver {
public:
    // Letters are read as a base 26 number with A as 1, so "AB12" gives column 1 * 26 + 2 = 28 and
    // row 12, returned as column 27 and row 11. The sheet name is dropped and the sheet index in
    // the result is 0 whatever the name was.
    orcus::spreadsheet::src_address_t resolve_address(std::string_view address) override
    {
        std::string_view a = address;
        // The last "!" ends the sheet name, because a quoted name may contain one itself:
        // "'a!b'!C2" leaves "C2".
        const size_t bang = a.rfind('!');
        if (bang != std::string_view::npos)
            a = a.substr(bang + 1);
        long col = 0;
        long row = 0;
        size_t i = 0;
        if (i < a.size() && a[i] == '$')
            ++i;
        const size_t colStart = i;
        for (; i < a.size() && std::isalpha(static_cast<unsigned char>(a[i])); ++i)
            col = col * 26 + (std::toupper(static_cast<unsigned char>(a[i])) - 'A' + 1);
        if (i == colStart)
            throw std::invalid_argument("invalid cell reference");
        if (i < a.size() && a[i] == '$')
            ++i;
        const size_t rowStart = i;
        for (; i < a.size() && std::isdigit(static_cast<unsigned char>(a[i])); ++i)
            row = row * 10 + (a[i] - '0');
        // Both checks are needed: "B" has no row digits, and "B7x" has characters left over after
        // them. Either one throws, so a half-read reference does not pass as a cell.
        if (i == rowStart || i != a.size())
            throw std::invalid_argument("invalid cell reference");
        return {0, row_t(row - 1), col_t(col - 1)};
    }

    orcus::spreadsheet::src_range_t resolve_range(std::string_view range) override
    {
        // A sheet name stays with the first half and is removed by resolve_address. "Sheet1!A1:C3"
        // gives rows 0 to 2 and columns 0 to 2, and a single address becomes a range that starts
        // and ends at the same cell.
        const size_t colon = range.find(':');
        if (colon == std::string_view::npos) {
            const auto a = resolve_address(range);
            return {a, a};
        }
        return {resolve_address(range.substr(0, colon)), resolve_address(range.substr(colon + 1))};
    }
};

// The entry point liborcus works against. It owns the shared strings, the resolver and one
// SheetImport per sheet, and hands them out as plain pointers, so it has to live until reading is
// done.
class Factory : public oi::import_factory {
public:
    explicit Factory(Workbook& book) : book_(book) {}

    oi::import_shared_strings* get_shared_strings() override { return &strings_; }
    SharedStrings& sharedStrings() { return strings_; }
    oi::import_reference_resolver* get_reference_resolver(
        orcus::spreadsheet::formula_ref_context_t) override
    {
        return &resolver_;
    }

    oi::import_sheet* append_sheet(orcus::spreadsheet::sheet_t, std::string_view name) override
    {
        // SheetImport keeps this reference, so the book must not move a Sheet in memory when
        // further sheets are added.
        Sheet& sheet = book_.addSheet(fromUtf8(name));
        imports_.push_back(std::make_unique<SheetImport>(sheet, strings_));
        return imports_.back().get();
    }
    oi::import_sheet* get_sheet(std::string_view name) override
    {
        // A position in the book is used as a position in imports_. That holds because the book is
        // empty when reading starts and append_sheet adds one entry to each.
        const QString wanted = fromUtf8(name);
        for (int i = 0; i < book_.sheetCount(); ++i)
            if (book_.sheetAt(i).name() == wanted)
                return imports_[size_t(i)].get();
        return nullptr;
    }
    oi::import_sheet* get_sheet(orcus::spreadsheet::sheet_t index) override
    {
        // The sign is tested before the cast, since a negative index would turn into a huge
        // size_t.
        return index >= 0 && size_t(index) < imports_.size() ? imports_[size_t(index)].get() : nullptr;
    }
    void finalize() override {}

private:
    Workbook& book_;
    SharedStrings strings_;
    Resolver resolver_;
    // Held through unique_ptr so that the pointers already given to liborcus stay valid when the
    // vector grows.
    std::vector<std::unique_ptr<SheetImport>> imports_;
};

// ------------------------------------------------ what liborcus misreads
//
// liborcus 0.17 skips cells of type "inlineStr" (other writers than Excel
// use them for every text) and the cached result of a formula whose result
// is a boolean; in the shared strings it repeats the previous string for an
// empty one and takes a phonetic reading (rPh) for the text. So the shared
// strings are read here before liborcus reads the sheets, and the skipped
// cells after it.

struct XmlAttribute {
    std::string name;  // local name, without its prefix
    std::string value;
};
using XmlAttributes = std::vector<XmlAttribute>;

// An absent attribute and an empty one both give an empty string. Since prefixes are gone, "r:id"
// is found as "id", and if two attributes share a local name the first one wins.
std::string attributeOf(const XmlAttributes& attributes, std::string_view name)
{
    for (const XmlAttribute& a : attributes)
        if (a.name == name)
            return a.value;
    return std::string();
}

// Hands each element's local name and attributes, its end and its text to
// the callbacks.
struct XmlEvents : orcus::sax_handler {
    // Each callback may be left unset. Events without one are dropped, so a reader sets just those
    // it needs.
    std::function<void(std::string_view, const XmlAttributes&)> onStart;
    std::function<void(std::string_view)> onEnd;
    std::function<void(std::string_view)> onText;
    XmlAttributes attributes;

    // The XML declaration reports version and encoding as attributes too. Without this they would
    // be handed to the root element.
    void end_declaration(std::string_view) { attributes.clear(); }
    void attribute(const orcus::sax::parser_attribute& a)
    {
        // Copied into strings because the parser's views need not stay valid until start_element
        // is called.
        attributes.push_back({std::string(a.name), std::string(a.value)});
    }
    void start_element(const orcus::sax::parser_element& e)
    {
        // The parser reports the attributes of an element before the element itself. They are
        // collected until here and then cleared, otherwise the next element would receive them as
        // well.
        if (onStart)
            onStart(e.name, attributes);
        attributes.clear();
    }
    void end_element(const orcus::sax::parser_element& e)
    {
        if (onEnd)
            onEnd(e.name);
    }
    void characters(std::string_view text, bool)
    {
        // The text of one element may arrive in several pieces, so callbacks have to append
        // instead of assign.
        if (onText)
            onText(text);
    }
};

// Runs the callbacks synchronously and returns at the end of the content. Malformed XML throws,
// which Workbook::load reports as an unreadable workbook.
void parseXml(const std::vector<unsigned char>& xml, XmlEvents& events)
{
    orcus::sax_parser<XmlEvents> parser(reinterpret_cast<const char*>(xml.data()), xml.size(), events);
    parser.parse();
}

// Splits a part name at its "/".
std::vector<std::string> stepsOf(const std::string& path)
{
    // The result has at least one step: "" gives one empty step, and "xl/" gives "xl" and an empty
    // one. relativePart relies on this when it removes the last step.
    std::vector<std::string> steps;
    size_t from = 0;
    for (;;) {
        const size_t slash = path.find('/', from);
        steps.push_back(path.substr(from, slash == std::string::npos ? std::string::npos : slash - from));
        if (slash == std::string::npos)
            return steps;
        from = slash + 1;
    }
}

// The part a relationship target names, seen from the folder of the part
// that holds the relationship ("xl/"): an absolute target ("/xl/…") starts at
// the package root; "." and ".." steps are resolved.
std::string resolvePart(const std::string& folder, const std::string& target)
{
    // With folder "xl/", the target "../docProps/app.xml" becomes "docProps/app.xml", and
    // "/xl/workbook.xml" becomes "xl/workbook.xml" because the folder is left out.
    const bool absolute = !target.empty() && target[0] == '/';
    std::vector<std::string> kept;
    for (const std::string& step : stepsOf(absolute ? target : folder + target)) {
        if (step.empty() || step == ".")
            continue;
        if (step == "..") {
            // A ".." above the package root is ignored, so the result cannot point outside the
            // package.
            if (!kept.empty())
                kept.pop_back();
            continue;
        }
        kept.push_back(step);
    }
    std::string part;
    // Joined without a leading "/", which is how zip entries are named, so the result can be
    // passed straight to read_file_entry.
    for (const std::string& step : kept)
        part += (part.empty() ? "" : "/") + step;
    return part;
}

// `part` named relative to `folder` without "." steps, the one form
// liborcus 0.17 follows (it finds no part behind a leading "/" or a "./").
std::string relativePart(const std::string& folder, const std::string& part)
{
    // From "xl/worksheets/" to "xl/drawings/drawing1.xml" one step is shared. The remaining
    // "worksheets" costs one "../", which gives "../drawings/drawing1.xml".
    std::vector<std::string> from = stepsOf(folder);
    // For the root folder "" this leaves no steps at all, so the part name comes back unchanged.
    from.pop_back();  // the empty step after the folder's last "/"
    const std::vector<std::string> to = stepsOf(part);
    size_t common = 0;
    // The last step of the part is its file name and is kept out of the comparison. So "xl/a" seen
    // from "xl/a/" gives "../a" and not an empty target.
    while (common < from.size() && common + 1 < to.size() && from[common] == to[common])
        ++common;
    std::string relative;
    for (size_t i = common; i < from.size(); ++i)
        relative += "../";
    for (size_t i = common; i < to.size(); ++i)
        relative += to[i] + (i + 1 < to.size() ? "/" : "");
    return relative;
}

// One <Relationship> of a relationship part, as written.
struct RelationshipEntry {
    std::string id;
    std::string type;
    std::string target;
    std::string mode;  // TargetMode: "External" targets are no parts
};

// The folder of the part a relationship part belongs to:
// "xl/_rels/workbook.xml.rels" -> "xl/", "_rels/.rels" -> "".
std::string sourceFolderOf(const std::string& relsPart)
{
    const size_t at = relsPart.rfind("_rels/");
    return at == std::string::npos ? std::string() : relsPart.substr(0, at);
}

std::vector<RelationshipEntry> relationshipEntries(const std::vector<unsigned char>& xml)
{
    std::vector<RelationshipEntry> entries;
    XmlEvents events;
    events.onStart = [&](std::string_view element, const XmlAttributes& a) {
        // Entries keep the order of the document, and a missing attribute becomes an empty string.
        // An empty mode therefore means that no TargetMode was given.
        if (element == "Relationship")
            entries.push_back({attributeOf(a, "Id"), attributeOf(a, "Type"), attributeOf(a, "Target"),
                               attributeOf(a, "TargetMode")});
    };
    parseXml(xml, events);
    return entries;
}

// The relationships of an OPC part: id -> target part name and type.
struct Relationship {
    // Already resolved by resolvePart: counted from the package root, without a leading "/".
    std::string target;
    std::string type;

    bool isA(std::string_view kind) const
    {
        // Compares the last step of the type URI, so the part in front, which differs between the
        // transitional and strict forms of the format, plays no role. The size test comes first
        // because it keeps both subtractions from wrapping below 0.
        return type.size() > kind.size() && type.compare(type.size() - kind.size(), kind.size(), kind) == 0
            && type[type.size() - kind.size() - 1] == '/';
    }
};

std::map<std::string, Relationship> relationships(const orcus::zip_archive& zip, const std::string& part)
{
    const size_t slash = part.rfind('/');
    const std::string folder = slash == std::string::npos ? std::string() : part.substr(0, slash + 1);
    // "xl/workbook.xml" leads to "xl/_rels/workbook.xml.rels". An empty part name leads to
    // "_rels/.rels", the relationships of the package itself.
    const std::string name = slash == std::string::npos ? part : part.substr(slash + 1);
    std::vector<unsigned char> xml;
    std::map<std::string, Relationship> found;
    // A part without relationships is normal and gives an empty map.
    if (!zip.read_file_entry(folder + "_rels/" + name + ".rels", xml))
        return found;
    // If an id occurs twice, the later entry replaces the earlier one.
    for (const RelationshipEntry& e : relationshipEntries(xml))
        found[e.id] = {resolvePart(folder, e.target), e.type};
    return found;
}

// Makes a value fit for an attribute in double quotes, which is why the apostrophe needs no case
// of its own. Going character by character means that an ampersand added here is not escaped
// again.
std::string xmlAttributeText(const std::string& value)
{
    std::string out;
    for (const char ch : value) {
        switch (ch) {
        case '&': out += "&amp;"; break;
        case '<': out += "&lt;"; break;
        case '>': out += "&gt;"; break;
        case '"': out += "&quot;"; break;
        default: out += ch;
        }
    }
    return out;
}

// The relationship part again with every part target in relativePart's
// form; no value when it is in that form already.
std::optional<std::string> normalizedRelationships(const std::string& relsPart,
                                                   const std::vector<unsigned char>& xml)
{
    const std::string folder = sourceFolderOf(relsPart);
    std::vector<RelationshipEntry> entries = relationshipEntries(xml);
    bool changed = false;
    for (RelationshipEntry& e : entries) {
        // External targets stay as written and do not count as a change, but they are still
        // written out below with the rest.
        if (e.mode == "External")
            continue;
        // Resolving first and shortening afterwards brings all spellings to one form: in
        // "xl/_rels/workbook.xml.rels" both "/xl/styles.xml" and "./styles.xml" end up as
        // "styles.xml".
        const std::string relative = relativePart(folder, resolvePart(folder, e.target));
        changed = changed || relative != e.target;
        e.target = relative;
    }
    if (!changed)
        return std::nullopt;
    std::string out = "<?xml version=\"1.0\" encoding=\"UTF-8\" standalone=\"yes\"?>\n"
                      "<Relationships xmlns=\"http://schemas.openxmlformats.org/package/2006/relationships\">";
    // One changed target means the whole part is written anew, so the unchanged entries must be
    // included too.
    for (const RelationshipEntry& e : entries) {
        out += "<Relationship Id=\"" + xmlAttributeText(e.id) + "\" Type=\"" + xmlAttributeText(e.type)
            + "\" Target=\"" + xmlAttributeText(e.target) + "\"";
        if (!e.mode.empty())
            out += " TargetMode=\"" + xmlAttributeText(e.mode) + "\"";
        out += "/>";
    }
    return out + "</Relationships>";
}

// A zip archive of stored (uncompressed) entries, enough for liborcus.
class StoredZip {
public:
    void add(const std::string& name, const char* data, size_t size)
    {
        // Taken over the plain content, which is also what gets stored. An empty part gives 0 even
        // if its data pointer is null, and 0 is the right checksum for no bytes.
        const uint32_t crc = uint32_t(crc32(crc32(0, nullptr, 0), reinterpret_cast<const Bytef*>(data), uInt(size)));
        // Must be read before the local header is appended, since the directory record has to
        // point at the start of that header. Offsets and sizes are 32 bits wide, so the archive
        // has to stay below 4 GiB.
        const uint32_t offset = uint32_t(out_.size());
        put32(out_, 0x04034b50);
        header(out_, crc, size, name);
        out_.append(name);
        out_.append(data, size);

        put32(central_, 0x02014b50);
        put16(central_, 20);  // made by
        // Both headers get the same checksum, size and name, because readers may take these from
        // either place.
        header(central_, crc, size, name);
        put16(central_, 0);   // comment length
        put16(central_, 0);   // disk number
        put16(central_, 0);   // internal attributes
        put32(central_, 0);   // external attributes
        put32(central_, offset);
        central_.append(name);
        ++count_;
    }

    std::string finish()
    {
        // The directory begins where the last entry ends, so this position has to be taken before
        // central_ is appended.
        const uint32_t at = uint32_t(out_.size());
        out_ += central_;
        put32(out_, 0x06054b50);
        put16(out_, 0);
        put16(out_, 0);
        // Written twice: the entries on this disk and the entries in total, which are equal for an
        // archive in one piece. The field has 16 bits, which limits the number of entries.
        put16(out_, uint16_t(count_));
        put16(out_, uint16_t(count_));
        put32(out_, uint32_t(central_.size()));
        put32(out_, at);
        put16(out_, 0);
        // Moves the buffer out, so finish ends the life of this object as a writer: call it once,
        // after the last add.
        return std::move(out_);
    }

private:
    static void put16(std::string& s, uint16_t v)
    {
        // Low byte first, as zip requires: 0x0800 is written as 00 08. put32 builds on this by
        // writing its low half first.
        s += char(v & 0xff);
        s += char(v >> 8);
    }
    static void put32(std::string& s, uint32_t v)
    {
        put16(s, uint16_t(v & 0xffff));
        put16(s, uint16_t(v >> 16));
    }
    // The fields the local and the central header share.
    static void header(std::string& s, uint32_t crc, size_t size, const std::string& name)
    {
        put16(s, 20);      // version needed
        put16(s, 0x0800);  // UTF-8 names
        put16(s, 0);       // stored
        put16(s, 0);       // time
        put16(s, 0x21);    // date: 1980-01-01
        put32(s, crc);
        // The compressed and the uncompressed size, which are the same for stored entries.
        put32(s, uint32_t(size));
        put32(s, uint32_t(size));
        put16(s, uint16_t(name.size()));
        put16(s, 0);  // extra field length
    }

    // Grows with each add by a local header, the name and the content. The matching directory
    // records wait in central_ until finish.
    std::string out_;
    std::string central_;
    size_t count_ = 0;
};

// Each <si> of a shared string part: its <t> texts, plain or in runs, less
// the phonetic readings.
std::vector<QString> readSharedStrings(const std::vector<unsigned char>& xml)
{
    std::vector<QString> strings;
    int inPhonetic = 0;
    int inText = 0;
    std::string text;
    XmlEvents events;
    events.onStart = [&](std::string_view element, const XmlAttributes&) {
        // Cleared per string and not per text element, so that the runs of one string are joined.
        if (element == "si")
            text.clear();
        else if (element == "rPh")
            ++inPhonetic;
        else if (element == "t")
            ++inText;
    };
    events.onEnd = [&](std::string_view element) {
        // Pushed even when the text is empty. Cells refer to strings by position, and leaving one
        // out would shift all that follow.
        if (element == "si")
            strings.push_back(decodeEscapes(fromUtf8(text)));
        else if (element == "rPh")
            --inPhonetic;
        else if (element == "t")
            --inText;
    };
    events.onText = [&](std::string_view s) {
        // A phonetic reading has text elements of its own, so being inside one is not enough. For
        // a string "東京" with the reading "トウキョウ", just "東京" is kept.
        if (inText > 0 && inPhonetic == 0)
            text.append(s.data(), s.size());
    };
    parseXml(xml, events);
    return strings;
}

// Puts the inline strings and boolean formula results of one sheet part
// into `sheet`.
void readSkippedCellsOfSheet(const std::vector<unsigned char>& xml, Sheet& sheet)
{
    Resolver resolver;
    // Row and column count from 1 as in Sheet. 0 means that none has been seen yet, so the first
    // row or cell without a reference becomes number 1.
    int row = 0;
    int column = 0;
    std::string type;
    bool formula = false;
    int inString = 0;    // inside <is>
    int inPhonetic = 0;  // inside <rPh>, a reading aid that is no part of the text
    int inText = 0;      // inside <t>
    int inValue = 0;     // inside <v>
    std::string text;
    std::string value;
    XmlEvents events;
    events.onStart = [&](std::string_view element, const XmlAttributes& a) {
        if (element == "row") {
            const std::string r = attributeOf(a, "r");
            // A row without a number follows the one before it: after row 5 comes 6. A number that
            // cannot be read makes stoi throw, and the whole load fails.
            row = r.empty() ? row + 1 : std::stoi(r);
            column = 0;
        } else if (element == "c") {
            const std::string r = attributeOf(a, "r");
            // Just the column of the reference is used: "C5" gives 3, and the row comes from the
            // row element. A cell without a reference sits next to its predecessor, which is why
            // each row starts again at 0.
            column = r.empty() ? column + 1 : int(resolver.resolve_address(r).column) + 1;
            type = attributeOf(a, "t");
            formula = false;
            text.clear();
            value.clear();
        } else if (element == "f") {
            formula = true;
        } else if (element == "v") {
            ++inValue;
        } else if (element == "is") {
            ++inString;
        } else if (element == "rPh") {
            ++inPhonetic;
        } else if (element == "t") {
            ++inText;
        }
    };
    events.onEnd = [&](std::string_view element) {
        if (element == "c") {
            // Written at the end of the cell, when type, formula and text are all known. It
            // replaces what the liborcus pass left there, so this pass has to come second.
            if (type == "inlineStr")
                sheet.setCell(row, column, Cell::text(decodeEscapes(fromUtf8(text))));
            else if (type == "b" && formula && !value.empty())
                sheet.setCell(row, column, Cell::boolean(value != "0"));
            // Keeps text between cells from being taken for part of an inline string.
            type.clear();
        } else if (element == "v") {
            --inValue;
        } else if (element == "is") {
            --inString;
        } else if (element == "rPh") {
            --inPhonetic;
        } else if (element == "t") {
            --inText;
        }
    };
    events.onText = [&](std::string_view s) {
        if (type == "inlineStr" && inString > 0 && inText > 0 && inPhonetic == 0)
            text.append(s.data(), s.size());
        else if (inValue > 0)
            value.append(s.data(), s.size());
    };
    parseXml(xml, events);
}

// The parts of an .xlsx package that are read here.
class Package {
public:
    explicit Package(const QByteArray& bytes)
        : stream_(reinterpret_cast<const uint8_t*>(bytes.constData()), size_t(bytes.size())), zip_(&stream_)
    {
        // Reads the zip directory and throws if the bytes are no zip archive. It has to come
        // before any entry is read.
        zip_.load();
        // The package names its main part itself, which need not be "xl/workbook.xml". That
        // default remains if no relationship of this type exists.
        for (const auto& r : relationships(zip_, std::string()))
            if (r.second.isA("officeDocument"))
                workbookPart_ = r.second.target;
        // Depends on workbookPart_ being settled by the loop above, because the targets are
        // resolved against its folder.
        workbookParts_ = relationships(zip_, workbookPart_);
    }

    // The package again with every relationship target in the form liborcus
    // follows; no value when every target is in that form already.
    std::optional<std::string> forOrcus() const
    {
        std::vector<std::pair<std::string, std::string>> rewritten;  // part, new content
        const size_t count = zip_.get_file_entry_count();
        std::vector<unsigned char> xml;
        for (size_t i = 0; i < count; ++i) {
            const std::string name(zip_.get_file_entry_name(i));
            // The length test comes first so that the subtraction cannot wrap. "_rels/.rels"
            // matches as well, so the package's own relationships are normalized too.
            if (name.size() < 5 || name.compare(name.size() - 5, 5, ".rels") != 0
                || !zip_.read_file_entry(name, xml))
                continue;
            if (std::optional<std::string> again = normalizedRelationships(name, xml))
                rewritten.emplace_back(name, std::move(*again));
        }
        // The usual case for files whose targets are already plain: no copy is built and the
        // caller reads the original bytes.
        if (rewritten.empty())
            return std::nullopt;
        StoredZip copy;
        for (size_t i = 0; i < count; ++i) {
            const std::string name(zip_.get_file_entry_name(i));
            const auto replaced = std::find_if(rewritten.begin(), rewritten.end(),
                                               [&](const auto& r) { return r.first == name; });
            // Replaced parts get their new content, all others are copied unpacked under their old
            // names and in their old order.
            if (replaced != rewritten.end())
                copy.add(name, replaced->second.data(), replaced->second.size());
            else if (zip_.read_file_entry(name, xml))
                copy.add(name, reinterpret_cast<const char*>(xml.data()), xml.size());
        }
        return copy.finish();
    }

    // An .ods or another zip package names no workbook part that is there.
    bool holdsWorkbook() const
    {
        std::vector<unsigned char> xml;
        return zip_.read_file_entry(workbookPart_, xml);
    }

    // No value when the package has no shared string part.
    std::optional<std::vector<QString>> sharedStrings() const
    {
        std::vector<unsigned char> xml;
        // If the part is named but cannot be read, there is no value either. SharedStrings then
        // stores what liborcus delivers.
        for (const auto& r : workbookParts_)
            if (r.second.isA("sharedStrings") && zip_.read_file_entry(r.second.target, xml))
                return readSharedStrings(xml);
        return std::nullopt;
    }

    void readSkippedCells(Workbook& book) const
    {
        std::vector<unsigned char> xml;
        if (!zip_.read_file_entry(workbookPart_, xml))
            return;
        std::vector<std::pair<QString, std::string>> sheets;  // name, part
        XmlEvents events;
        events.onStart = [&](std::string_view element, const XmlAttributes& a) {
            if (element != "sheet")
                return;
            // This is the "r:id" attribute, which refers to a relationship of the workbook part.
            // Sheets whose id is unknown there are passed over.
            const auto part = workbookParts_.find(attributeOf(a, "id"));
            if (part != workbookParts_.end())
                sheets.emplace_back(fromUtf8(attributeOf(a, "name")), part->second.target);
        };
        parseXml(xml, events);

        for (const auto& [name, part] : sheets) {
            // The two passes meet by sheet name. A sheet that liborcus did not add to the book has
            // nothing to complete and is skipped.
            Sheet* sheet = book.findSheet(name);
            if (!sheet || !zip_.read_file_entry(part, xml))
                continue;
            // A plain search is cheaper than parsing a large sheet a second time. A chance hit,
            // say in a cell's text, costs just the extra pass, as readSkippedCellsOfSheet tests
            // each cell itself.
            const std::string_view content(reinterpret_cast<const char*>(xml.data()), xml.size());
            if (content.find("inlineStr") != std::string_view::npos
                || content.find("t=\"b\"") != std::string_view::npos
                || content.find("t='b'") != std::string_view::npos)
                readSkippedCellsOfSheet(xml, *sheet);
        }
    }

private:
    // zip_ keeps a pointer to this member, so it must be declared before zip_ and a Package must
    // stay where it was built. The bytes given to the constructor are not copied and have to
    // outlive it.
    orcus::zip_archive_stream_blob stream_;
    orcus::zip_archive zip_;
    std::string workbookPart_ = "xl/workbook.xml";
    std::map<std::string, Relationship> workbookParts_;
};

// The reason in brackets only when there is one: liborcus gives none for a
// file that is no zip archive.
QString notAWorkbook(const QString& shown, const QString& reason)
{
    QString text = QStringLiteral("无法读取Excel文件（不是有效的.xlsx工作簿）：") + shown;
    if (!reason.isEmpty())
        text += QStringLiteral("（") + reason + QStringLiteral("）");
    return text;
}

}  // namespace

// Goes over the package twice, first with liborcus and then for the cells it skips, with the
// shared strings put in place beforehand. The book is returned after both passes succeed; on
// failure the caller gets an exception and no partly filled book.
Workbook Workbook::load(const QString& path)
{
    const QString shown = common::shownPath(path);
    QFile file(path);
    // A folder is turned down here too, with the same message as a missing file.
    if (!QFileInfo(path).isFile())
        FOLVANE_FAIL(QStringLiteral("文件不存在：%1").arg(shown));
    if (!file.open(QIODevice::ReadOnly))
        FOLVANE_FAIL(QStringLiteral("无法打开文件：%1（%2）").arg(shown, file.errorString()));
    // Package and the reader both work directly on this buffer, so it has to stay unchanged until
    // the reading below is done.
    const QByteArray bytes = file.readAll();
    file.close();

    Workbook book;
    try {
        // liborcus 0.17 crashes when two threads read workbooks at once, so
        // reads take turns; everything else runs in parallel.
        static std::mutex orcusTurn;
        // Covers Package as well, since that uses the zip and XML code of liborcus. It is taken
        // after the file has been read, so waiting for the disk does not hold up other threads.
        const std::lock_guard<std::mutex> turn(orcusTurn);
        const Package package(bytes);
        if (!package.holdsWorkbook())
            FOLVANE_FAIL(notAWorkbook(shown, QString()));
        Factory factory(book);
        // Has to happen before read_stream, because cells fetch their texts as soon as they are
        // read.
        if (std::optional<std::vector<QString>> strings = package.sharedStrings())
            factory.sharedStrings().preload(std::move(*strings));
        orcus::orcus_xlsx reader(&factory);
        if (const std::optional<std::string> copy = package.forOrcus())
            reader.read_stream(*copy);
        else
            reader.read_stream(std::string_view(bytes.constData(), size_t(bytes.size())));
        package.readSkippedCells(book);
    } catch (const common::Failure&) {
        // A Failure already carries its final message. Without this clause the next one could wrap
        // it in a second one.
        throw;
    } catch (const std::exception& e) {
        // Collects the errors of zip and XML reading as well as those thrown by Resolver and stoi,
        // so callers see one kind of failure with the file's path in it.
        FOLVANE_FAIL(notAWorkbook(shown, QString::fromUtf8(e.what())));
    }
    return book;
}

}  // namespace workbook
