/*
 * Turns the rows of a control sheet into volumes and builds the bookmark tree for them. walkSheet
 * finds the runs of equal names in column 1, and BlockCutter splits each run into volumes and
 * passes them one by one to the volume hook, together with a BlockSource that opens the PDF on
 * first use. The hooks run during the walk, so a failure at a later row comes after earlier
 * volumes have been handed over. rangeFailure, outlineStep and listTitles then work on such a
 * Volume, the last two through applyOutlineRule. outlineFromLeadingIndexes stands apart: it nests
 * by index text, not by level.
 */
#include "cleave_walk.h"

#include "failure.h"
#include "ledger_forge.h"
#include "pathjoin.h"
#include "pytext.h"
#include "textfile.h"

#include <map>

namespace cleave_walk {

using outline_kit::OutlineEntry;
using workbook::Cell;

// The number 0 and the boolean false count as blank, but the text "0" is a value.
bool isBlank(const Cell& cell)
{
    return cell.isEmpty() || (cell.isNumber() && cell.numberValue() == 0) || (cell.isBoolean() && !cell.boolValue());
}

const std::shared_ptr<outline_kit::PdfSource>& BlockSource::get()
{
    // If the open throws, doc_ stays null and the next call tries again.
    if (!doc_)
        doc_ = outline_kit::PdfSource::open(path_);
    return doc_;
}

namespace {

// Marks a number cell in a failure message, so that the number 12 can be told from the text "12".
QString cellText(const Cell& cell)
{
    return cell.isNumber() ? cell.toText() + QStringLiteral(" (数字)") : cell.toText();
}

// Holds references to everything but keep_, so the walk's arguments must outlive it.
class BlockCutter {
public:
    BlockCutter(const workbook::Sheet& sheet, const Layout& layout, const QString& scr, const QString& dst,
                bool keep, const WalkHooks& hooks)
        : sheet_(sheet), layout_(layout), scr_(scr), dst_(dst), keep_(keep), hooks_(hooks)
    {
    }

    void cut(int first, int last) const
    {
        // Runs before the block's volumes are handed over, and for blank-named blocks too.
        if (hooks_.blockDone)
            hooks_.blockDone(first, last);
        if (isBlank(sheet_.cell(first, 1))) {
            if (hooks_.unnamedVolume)
                for (int row = first; row <= last; ++row)
                    if (startsVolume(row) && !isBlank(sheet_.cell(row, 3)))
                        hooks_.unnamedVolume(row, text(row, layout_.volume), previous_);
            return;
        }
        const QString source = text(first, 1);
        // cut is const, hence the mutable member; blank-named blocks leave it unchanged, so
        // several in a row report the same earlier source.
        previous_ = source;
        if (!isPlainName(source))
            FOLVANE_FAIL(QStringLiteral("第%1行的文件名不是单一的文件名: ").arg(first) + common::reprText(source));
        const QString sourcePath = sourcePathOf(scr_, source);
        BlockSource pdf(sourcePath);
        std::vector<int> droplist;
        int j = first;
        while (j <= last && !startsVolume(j))
            ++j;
        while (j <= last) {
            Volume v;
            v.row = j;
            v.source = source;
            v.name = text(j, layout_.volume);
            int dropped = 0;
            v.start = page(j);
            // The row's separator is counted before its record is made, because record() subtracts
            // dropped - 1.
            const auto take = [&](int row) {
                if (!keep_) {
                    droplist.push_back(page(row));
                    ++dropped;
                }
                v.records.push_back(record(row, v.start, dropped));
            };
            take(j);
            int k = j + 1;
            while (k <= last && !startsVolume(k))
                take(k++);
            if (k <= last) {
                // The next volume begins on its own separator page, so this one ends a page
                // earlier: starts on pages 5 and 12 give the range 5 to 11. The block's last
                // volume keeps an empty end.
                v.end = page(k) - 1;
                v.endRow = k;
            }
            j = k;
            v.sourcePath = sourcePath;
            v.target = common::joinPath(dst_, v.name + QStringLiteral(".pdf"));
            v.level = ledger_forge::find_index(v.name).n_layers.value_or(0);
            v.droplist = &droplist;
            // The droplist now holds the separators of this volume and of the earlier ones in the
            // block, not of later ones. It is a local of cut, so the pointer must not be used
            // after cut returns.
            hooks_.volume(v, pdf);
        }
    }

private:
    bool startsVolume(int row) const { return !isBlank(sheet_.cell(row, layout_.volume)); }

    // A text cell's text; the empty cell gives the empty text.
    QString text(int row, int column) const
    {
        const Cell& cell = sheet_.cell(row, column);
        if (!cell.isEmpty() && !cell.isText())
            FOLVANE_FAIL(QStringLiteral("第%1行第%2列应为文本: ").arg(row).arg(column) + cellText(cell));
        return cell.textValue();
    }

    int page(int row) const
    {
        const Cell& cell = sheet_.cell(row, 3);
        const auto value = cell.toInt();
        // A number cell is cut toward zero by toInt; 8.5 is no page, like the text "8.0".
        if (!value || (cell.isNumber() && cell.numberValue() != double(*value)))
            FOLVANE_FAIL(QStringLiteral("第%1行的页码不是整数: ").arg(row) + common::reprText(cell.toText()));
        // Both limits are tested before the cast to int, which could otherwise change the value.
        // Zero and small negative pages pass here; rangeFailure turns down a start below 1.
        if (*value > INT32_MAX)
            FOLVANE_FAIL(QStringLiteral("第%1行的页码过大: ").arg(row) + common::reprText(cell.toText()));
        if (*value < INT32_MIN)
            FOLVANE_FAIL(QStringLiteral("第%1行的页码必须不小于1: ").arg(row) + common::reprText(cell.toText()));
        return static_cast<int>(*value);
    }

    // Kept separators: the row's own page in the volume. Dropped ones: the
    // page after it, `dropped` counting this row's separator already.
    Record record(int row, int start, int dropped) const
    {
        Record r;
        r.title = ledger_forge::regularize_index_name(text(row, layout_.title));
        r.index = text(row, layout_.index);
        // With start 5 and separators on pages 5 and 8, dropping gives 1 and then 8 - 5 + 1 - 1 =
        // 3, which is source page 9 once 5 and 8 are gone. Keeping them gives 1 and 4.
        r.page = page(row) - start + 1 - (keep_ ? 0 : dropped - 1);
        return r;
    }

    const workbook::Sheet& sheet_;
    const Layout& layout_;
    const QString& scr_;
    const QString& dst_;
    bool keep_;
    const WalkHooks& hooks_;
    mutable QString previous_;  // the source of the last named block cut
};

}  // namespace

void walkSheet(const workbook::Sheet& sheet, const Layout& layout, const QString& scr, const QString& dst,
               bool keepSeparators, const WalkHooks& hooks)
{
    const BlockCutter cutter(sheet, layout, scr, dst, keepSeparators, hooks);
    int i = 2;
    int numNull = 0;
    int first = 2;
    Cell previous = sheet.cell(2, 1);
    for (;; ++i) {
        const Cell& now = sheet.cell(i, 1);
        if (now != previous) {
            cutter.cut(first, i - 1);
            previous = now;
            first = i;
        }
        // Tested after the cut above, so the 51st blank row ends the walk one row later. That
        // blank row has already closed any named block before it, so no named block is left uncut.
        if (numNull > 50)
            return;  // the name on this row is never cut, so it is not reported
        if (hooks.nameRead)
            hooks.nameRead(now);
        if (isBlank(now))
            ++numNull;
    }
}

QString rangeFailure(const Volume& volume, int pageCount)
{
    if (volume.start < 1)
        return QStringLiteral("第%1行的页码必须不小于1: %2").arg(volume.row).arg(volume.start);
    const auto outside = [pageCount](int row, int page) {
        return QStringLiteral("第%1行的页码超出范围: 第%2页, 文件共%3页").arg(row).arg(page).arg(pageCount);
    };
    if (volume.start > pageCount)
        return outside(volume.row, volume.start);
    // The end is one less than the page in endRow, so the message adds 1 back: with 10 pages and a
    // next start on 12, end is 11 and page 12 is reported.
    if (volume.end && *volume.end > pageCount)
        return outside(volume.endRow, *volume.end + 1);
    return QString();
}

void applyOutlineRule(const std::vector<Record>& records, int level,
                      const std::function<OutlineEntry(const Record&, const OutlineEntry&)>& add)
{
    std::map<int, OutlineEntry> latest{{0, OutlineEntry()}};
    OutlineEntry lastAdded;
    for (const Record& r : records) {
        if (r.index.isEmpty()) {
            // The new entry is not remembered, so several rows without index in succession become
            // siblings under the same parent.
            add(r, lastAdded);
            continue;
        }
        const int n = static_cast<int>(r.index.count(QLatin1Char('-'))) + 1;
        if (n <= level) {
            // A null entry is stored rather than the key erased, so deeper records stop here and
            // go to the top level. In a level 1 volume, "3" gives no entry, "3-1" lands at the top
            // and "3-1-2" under "3-1".
            latest[n] = OutlineEntry();
            continue;
        }
        int p = n - 1;
        // Ends at 0 at the latest, since that key is there from the start and is never removed.
        while (!latest.count(p))
            --p;
        const OutlineEntry entry = add(r, latest[p]);
        latest[n] = entry;
        lastAdded = entry;
    }
}

std::function<void(outline_kit::MyPDFHandler&)> outlineStep(const Volume& volume)
{
    // Records and level are copied, so the returned function may outlive the volume.
    return [records = volume.records, level = volume.level](outline_kit::MyPDFHandler& pdf) {
        applyOutlineRule(records, level, [&](const Record& r, const OutlineEntry& parent) {
            return pdf.add_one_bookmark(r.title, r.page, parent);
        });
    };
}

void listTitles(const QString& path, const Volume& volume)
{
    bool headed = false;
    // Which records are selected depends on index and level alone, so returning null entries does
    // not change the list.
    applyOutlineRule(volume.records, volume.level, [&](const Record& r, const OutlineEntry&) {
        if (!headed) {
            common::appendText(path, QStringLiteral("文件页数为0，无法添加pdf书签，具体文件未处理书签内容情况如下：\n"));
            headed = true;
        }
        common::appendText(path, r.title + QStringLiteral("\n"));
        return OutlineEntry();
    });
}

namespace {

// The index at the very start of a title: digit runs (any script) joined by
// single ASCII hyphens; empty when the title does not begin with a digit.
QString leadingIndex(const QString& title)
{
    // Works on code points because some scripts have their digits outside the range of a single
    // QChar.
    const auto cps = common::codePoints(title);
    const auto digitsFrom = [&](size_t at) {
        while (at < cps.size() && common::decimalValue(cps[at]) >= 0)
            ++at;
        return at;
    };
    size_t end = digitsFrom(0);
    if (end == 0)
        return QString();
    while (end < cps.size() && cps[end] == U'-') {
        const size_t next = digitsFrom(end + 1);
        // A hyphen with no digit after it is left out: "3-2-货币" gives "3-2", and "3--1" gives "3".
        if (next == end + 1)
            break;
        end = next;
    }
    return common::fromCodePoints(std::vector<char32_t>(cps.begin(), cps.begin() + static_cast<long>(end)));
}

}  // namespace

void outlineFromLeadingIndexes(const QString& path, const std::vector<outline_kit::Bookmark>& bookmark_parent_list)
{
    outline_kit::MyPDFHandler pdf(path, outline_kit::PDFHandleMode::NEWLY);
    std::map<QString, OutlineEntry> byIndex;
    QStringList shown;
    for (const auto& [title, page] : bookmark_parent_list)
        shown << QStringLiteral("(%1, %2)").arg(common::reprText(title)).arg(page);
    printLine(QLatin1Char('[') + shown.join(QStringLiteral(", ")) + QLatin1Char(']'));
    for (const auto& [title, page] : bookmark_parent_list) {
        const QString index = leadingIndex(title);
        if (index.isEmpty())
            FOLVANE_FAIL(QStringLiteral("书签标题不以索引开头: ") + common::reprText(title));
        // The search starts with the full index, so a repeated index nests under its earlier entry
        // and then replaces it. "3-2-1" next tries "3-2" and "3"; with none stored it goes to the
        // top. Parts are compared as text, so "03" and "3" differ.
        QString key = index;
        while (!byIndex.count(key) && key.contains(QLatin1Char('-')))
            key.truncate(key.lastIndexOf(QLatin1Char('-')));
        const auto parent = byIndex.find(key);
        byIndex[index] = pdf.add_one_bookmark(title, page, parent == byIndex.end() ? OutlineEntry() : parent->second);
    }
    // Saved only after every title has been placed, so a title without an index fails before this
    // save.
    pdf.save2file(path);
}

}  // namespace cleave_walk
