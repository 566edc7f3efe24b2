#pragma once
// The older volume splitter, for the older workbook layout: no run log, no
// report to a page; every failure reaches the caller.
#include <QString>

#include <optional>
#include <utility>
#include <vector>

namespace volume_cleave_bare {

// Writes one volume like volume_cleave::split_pdf, but a failed write is
// raised, and a volume without pages leaves a folder and a text file named
// after it beside the volumes; the text file's path is returned.
QString split_pdf(const QString& old, const QString& new_, int first_A, std::optional<int> first_B = std::nullopt,
                  const std::vector<int>& droplist = {});

// Cuts every source PDF named in the older-layout workbook at tb_path
// (sheet "Sheet1": source name in column 1, text in 2, page in 3, index in
// 7, volume name in 11) into outlined volumes in dst_pdfs. Separator pages
// stay when iscontaincover is true. The workbook is only read; a trace goes
// to standard output; any failure ends the walk and reaches the caller.
void split_pdfs_in_tb(const QString& tb_path, const QString& scr_pdfs, const QString& dst_pdfs, bool iscontaincover);

// As volume_cleave::add_bookmarks_layers_to_single_DividerHunt.
void add_bookmarks_layers_to_single_DividerHunt(const QString& path,
                                                 const std::vector<std::pair<QString, int>>& bookmark_parent_list);

}  // namespace volume_cleave_bare
