#pragma once
// The volume splitter: cuts scanned PDFs into outlined volumes by the
// control workbook, leaves placeholders for empty volumes and marks the
// volumes that could not be written.
#include "textsink.h"

#include <QString>

#include <optional>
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

}  // namespace volume_cleave
