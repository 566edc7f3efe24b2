#pragma once
// Where the passes find things in the control workbook (1-based columns),
// and when a row-by-row walk gives up.

namespace ledger_forge::columns {

constexpr int kFile = 1;
constexpr int kPage = 3;
constexpr int kMatched = 16;
constexpr int kHasIndex = 17;
constexpr int kIndex = 18;
constexpr int kLevel = 19;
constexpr int kNewName = 22;

// A walk ends once more empty rows than this were met, in total.
constexpr int kEmptyRowLimit = 50;

}  // namespace ledger_forge::columns
