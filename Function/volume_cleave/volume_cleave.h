#pragma once
// The volume splitter: cuts scanned PDFs into outlined volumes by the
// control workbook, leaves placeholders for empty volumes and marks the
// volumes that could not be written.
#include "textsink.h"

#include <QString>

#include <functional>

#include <optional>
#include <set>
#include <utility>
#include <vector>

namespace volume_cleave {

// Writes one volume: pages first_A..first_B (to the end when first_B is
// empty or 0) of `old`, less droplist, into `new_` (made free with "_重复").
// Returns the path written; for a volume without pages the path of its
// fourth placeholder (root/空txt样式4/name.txt, not created); `new_`
// unchanged when it does not end in ".pdf"; no value when the write failed,
// which is then logged to `logname` and reported on `signal`.
std::optional<QString> split_pdf(const QString& old, const QString& new_, int first_A,
                                 std::optional<int> first_B = std::nullopt, const std::vector<int>& droplist = {},
                                 const common::TextSink& signal = {}, const QString& logname = QString());

// Source names ("文件名" values); no value stands for the empty cell.
using SourceNames = std::set<std::optional<QString>>;

// What a caller of split_pdfs_in_tb may be told while it runs.
struct SplitNotes {
    // Each file or folder the split is about to create (a volume, an
    // empty volume's placeholder or its title list), with the source name of
    // its block; the path was free when told.
    std::function<void(const QString& source, const QString& path)> writing;
    // Once per volume that was not written (its row reads "异常").
    std::function<void()> failedVolume;
    // Whether a killed run before this one split the source whole and moved
    // it: its volumes stand, so its block is not split again nor returned.
    std::function<bool(const QString& source)> alreadyMoved;
};

// Carries out the control workbook at tb_path (sheet "Sheet1"): one
// outlined volume per volume-start row ("切分后文件名") into dst_pdfs, from
// the sources in scr_pdfs; separator pages stay when iscontaincover is true.
// Failed volumes are reported on `signal`, each on a line of its own, and in
// `logname`, and read "异常" in the column "是否成功" written back at the end.
// A volume whose page range lies outside its source fails so (no
// placeholder), and so does a row that asks for a volume under an empty
// "文件名" (merged cells), which also keeps the source above it in place.
// Returns the source name of every row walked before the walk stopped (the
// empty one included; not the row that stops it) less those with a failed
// volume.
SourceNames split_pdfs_in_tb(const QString& tb_path, const QString& scr_pdfs, const QString& dst_pdfs,
                             bool iscontaincover, const common::TextSink& signal, const QString& logname,
                             const SplitNotes& notes = {});

// Rewrites the PDF at `path` with an outline of (title, 1-based page)
// entries, each under the latest entry of the longest leading part of its
// leading index ("3-2-1", then "3-2", then "3"); fails for a title that does
// not begin with a digit, leaving the file as it was.
void add_bookmarks_layers_to_single_DividerHunt(const QString& path,
                                                 const std::vector<std::pair<QString, int>>& bookmark_parent_list);

}  // namespace volume_cleave
