// The third pass: where each volume begins and what it is called
// (column 22), by the split level.
#include "ledger_forge.h"
#include "ledger_columns.h"

#include "failure.h"
#include "pytext.h"
#include "workbook.h"

#include <cstdio>

namespace ledger_forge {

namespace {

// Works on one block, a run of adjacent rows with the same file name. name() moves a cursor down
// the rows and settles those whose level equals or exceeds the split level; upperWalk() follows a
// chain of higher headings and returns the row where the cursor resumes.
class BlockNamer {
public:
    BlockNamer(workbook::Sheet& ws, int layer) : ws_(ws), layer_(layer) {}

    void name(int first, int last)
    {
        int i = first;
        while (i <= last) {
            const workbook::Cell& index = ws_.cell(i, columns::kIndex);
            // The page is read before the index is tested, so a row visited here needs a whole
            // page number even when it has no index.
            const int64_t page = pageOf(i);
            const QString file = ws_.cell(i, columns::kFile).toText();
            if (page == 1 && index.isEmpty()) {
                write(i, QStringLiteral("[WARNING]") + file + QStringLiteral("自") + QString::number(page)
                          + QStringLiteral("页起始的无索引文件"));
                ++i;
                continue;
            }
            if (index.isEmpty()) {
                ++i;
                continue;
            }
            const int64_t level = levelOf(i);
            if (level > layer_) {
                // A heading deeper than the split level begins no volume and is passed over,
                // except on page 1, where no earlier page could have begun one. At split level 2,
                // "3-2-1" is reported on page 1 and skipped on page 8.
                if (page == 1)
                    write(i, QStringLiteral("[WARNING]") + file + QStringLiteral("自") + QString::number(page)
                              + QStringLiteral("页起始的过深级别索引文件，过深级别索引为") + index.toText());
                ++i;
            } else if (level == layer_) {
                write(i, volumeName(i));
                ++i;
            } else {
                i = upperWalk(i, last);
            }
        }
    }

private:
    // Names the volume that begins at the upper row i; returns the row
    // where the cursor goes on.
    int upperWalk(int i, int last)
    {
        // k is the deepest heading reached so far, while the result is written at i, where the
        // volume begins. At split level 3, rows 5 to 7 with levels 1, 2, 3 on pages 1, 2, 3 put
        // row 7's title in row 5 and return 8.
        int k = i;
        for (;;) {
            int j = k + 1;
            while (j <= last && ws_.cell(j, columns::kLevel).isEmpty())
                ++j;
            if (j > last) {
                write(i, volumeName(k));
                return last + 1;
            }
            const int64_t pageK = pageOf(k);
            const int64_t pageJ = pageOf(j);
            const int64_t levelK = levelOf(k);
            const int64_t levelJ = levelOf(j);
            const bool contiguous = pageJ - pageK == j - k;
            // A heading of the same or a higher rank closes the chain. This is tested before the
            // page gap, so such a neighbour gives no gap warning, and j is returned unconsumed to
            // be judged afresh.
            if (levelJ <= levelK) {
                write(i, volumeName(k));
                return j;
            }
            if (!contiguous) {
                write(i, QStringLiteral("[WARNING层级隔页之间文件]") + volumeName(k));
                return j;
            }
            if (levelJ == layer_) {
                write(i, volumeName(j));
                return j + 1;
            }
            if (levelJ > layer_) {
                write(i, QStringLiteral("[WARNING索引跨级缺失]") + volumeName(j));
                return j + 1;
            }
            k = j;  // a deeper heading still above the split level
        }
    }

    int64_t pageOf(int row) const
    {
        return columns::wholeNumberAt(ws_.cell(row, columns::kPage), row, QStringLiteral("页码"));
    }

    int64_t levelOf(int row) const
    {
        return columns::wholeNumberAt(ws_.cell(row, columns::kLevel), row, QStringLiteral("索引层级"));
    }

    // N(r): the normalised title made of the row's matched text.
    QString volumeName(int row) const
    {
        const workbook::Cell& matched = ws_.cell(row, columns::kMatched);
        if (!matched.isEmpty() && !matched.isText())
            FOLVANE_FAIL(QStringLiteral("Excel表第%1行的匹配到的内容不是文本：%2").arg(row).arg(matched.toText()));
        return regularize_index_name(matched.textValue());
    }

    void write(int row, const QString& text) { ws_.setText(row, columns::kNewName, text); }

    workbook::Sheet& ws_;
    const int64_t layer_;
};

void printBlock(int first, int last)
{
    std::printf("--------------------------\n%d\n%d\n", first, last);
}

}  // namespace

void compute_new_filename_new_loc(const QString& tb_path, int layer_file, bool auto_layer)
{
    (void)auto_layer;  // accepted for callers that pass it; it changes nothing
    workbook::Workbook wb = workbook::Workbook::load(tb_path);
    workbook::Sheet& ws = wb.sheet(QStringLiteral("Sheet1"));
    BlockNamer namer(ws, layer_file);

    int row = 2;
    workbook::Cell previous = ws.cell(row, columns::kFile);
    int first = row;
    int num_null = 0;
    for (;;) {
        const workbook::Cell file = ws.cell(row, columns::kFile);
        // A change of name closes the block without advancing the row, so the next turn counts
        // this same row in the new block. The empty rows at the end are never closed and so never
        // named, which spares them the page number check.
        if (file != previous) {
            printBlock(first, row - 1);
            namer.name(first, row - 1);
            previous = file;
            first = row;
            continue;
        }
        if (num_null > columns::kEmptyRowLimit)
            break;
        if (file.isEmpty())
            ++num_null;
        ++row;
    }
    std::fflush(stdout);
    wb.save(tb_path);
}

}  // namespace ledger_forge
