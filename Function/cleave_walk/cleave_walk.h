#pragma once
// The table walk both volume splitters share: the control workbook is cut
// into blocks (the rows of one source PDF) and each block into volumes, with
// their page ranges, the separator pages to drop and one bookmark record per
// row; volumes are outlined by one nesting rule.
#include "cleave_cut.h"
#include "outline_kit.h"
#include "workbook.h"

#include <QString>

#include <functional>
#include <memory>
#include <optional>
#include <vector>

namespace cleave_walk {

// Where the two workbook layouts keep what the walk reads; the source name
// (1) and the page (3) are the same in both.
struct Layout {
    int title;   // recognised or matched text, made into the outline title
    int index;   // index text, which gives the level
    int volume;  // a non-empty value starts a volume; its file name less ".pdf"
};

// A cell that counts as empty: no value, the empty text, the number 0.
bool isBlank(const workbook::Cell& cell);

struct Record {
    QString title;
    int page = 0;   // 1-based page of the volume
    QString index;  // empty: the row has no index
};

struct Volume {
    int row = 0;         // the volume-start row
    QString source;      // the block's source name (column 1)
    QString name;        // the volume's name as the cell holds it (not yet checked)
    QString sourcePath;  // sourcePathOf(scr, source)
    QString target;      // dst joined with name + ".pdf"
    int start = 0;
    std::optional<int> end;  // empty: to the source's last page
    int endRow = 0;          // the next volume-start row, whose page ends this one; 0 with no end
    const std::vector<int>* droplist = nullptr;  // the block's, as it stands
    std::vector<Record> records;
    int level = 0;  // of the volume's name; 0 without index
};

// The source PDF of a block, read once when its first volume is cut.
class BlockSource {
public:
    explicit BlockSource(QString path) : path_(std::move(path)) {}
    const std::shared_ptr<outline_kit::PdfSource>& get();

private:
    QString path_;
    std::shared_ptr<outline_kit::PdfSource> doc_;
};

struct WalkHooks {
    std::function<void(const workbook::Cell& name)> nameRead;  // column 1 of every row walked (not the stop row)
    std::function<void(int first, int last)> blockDone;        // a block has been completed
    std::function<void(const Volume&, BlockSource&)> volume;   // a volume has been collected
    // A row with an empty source name that asks for a volume (page and name
    // filled), as merged "文件名" cells leave it; `previous` is the source
    // name of the block read before it (empty when none).
    std::function<void(int row, const QString& name, const QString& previous)> unnamedVolume;
};

// Walks the sheet from row 2 until more than 50 rows with an empty column 1
// have been read. Blocks with an empty source name, and rows in front of a
// block's first volume-start row, belong to no volume.
void walkSheet(const workbook::Sheet& sheet, const Layout& layout, const QString& scr, const QString& dst,
               bool keepSeparators, const WalkHooks& hooks);

// Why the volume's page range does not fit a source of pageCount pages,
// naming the row that gives the page; empty when it fits.
QString rangeFailure(const Volume& volume, int pageCount);

// The nesting rule: records at or above the volume's level give no entry
// (and clear their level); a deeper record goes under the latest entry of
// the nearest shallower level present; a record without index goes under
// the entry added last, or at the top. `add` receives the parent (null for
// the top level) and returns the new entry.
void applyOutlineRule(const std::vector<Record>& records, int level,
                      const std::function<outline_kit::OutlineEntry(const Record&, const outline_kit::OutlineEntry&)>& add);

// The outline step of a volume: the rule over add_one_bookmark.
std::function<void(outline_kit::MyPDFHandler&)> outlineStep(const Volume& volume);

// Appends the titles the rule selects to an empty volume's text file, after
// one heading line; writes nothing when it selects none.
void listTitles(const QString& path, const Volume& volume);

// Outlines an existing PDF from the leading index of each title ("3-2-1"):
// each entry nests under the entry stored last for the longest leading part
// of its index; saved over the same file.
void outlineFromLeadingIndexes(const QString& path, const std::vector<outline_kit::Bookmark>& bookmark_parent_list);

}  // namespace cleave_walk
