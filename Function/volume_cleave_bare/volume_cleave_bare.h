#pragma once
// The older volume splitter, for the older workbook layout: no run log, no
// report to a page; every failure reaches the caller.
#include <QString>

#include <optional>
#include <vector>

namespace volume_cleave_bare {

// Writes one volume like volume_cleave::split_pdf, but a failed write is
// raised, and a volume without pages leaves a folder and a text file named
// after it beside the volumes; the text file's path is returned.
QString split_pdf(const QString& old, const QString& new_, int first_A, std::optional<int> first_B = std::nullopt,
                  const std::vector<int>& droplist = {});

}  // namespace volume_cleave_bare
