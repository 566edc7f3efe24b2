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

// Carries out the control workbook at tb_path (sheet "Sheet1"): one
// outlined volume per volume-start row ("切分后文件名") into dst_pdfs, from
// the sources in scr_pdfs; separator pages stay when iscontaincover is true.
// Failed volumes are reported on `signal` and in `logname` and read "异常"
// in the column "是否成功" written back at the end. Returns the source name
// of every row walked before the walk stopped (the empty one included; not
// the row that stops it) less those with a failed volume.
// written, when given, is told the free path of each volume file just before
// it is written there (a run journal can then name what a killed run left).
SourceNames split_pdfs_in_tb(const QString& tb_path, const QString& scr_pdfs, const QString& dst_pdfs,
                             bool iscontaincover, const common::TextSink& signal, const QString& logname,
                             const std::function<void(const QString& path)>& written = {});

// Rewrites the PDF at `path` with an outline of (title, 1-based page)
// entries, each under the latest entry of the longest leading part of its
// leading index ("3-2-1", then "3-2", then "3"); fails for a title that does
// not begin with a digit, leaving the file as it was.
void add_bookmarks_layers_to_single_DividerHunt(const QString& path,
                                                 const std::vector<std::pair<QString, int>>& bookmark_parent_list);

}  // namespace volume_cleave
