#pragma once
// Where the passes find things in the control workbook (1-based columns),
// when a row-by-row walk gives up, and how they read a whole-number cell.
#include "failure.h"
#include "pytext.h"
#include "workbook.h"

#include <QString>

#include <cstdint>
#include <optional>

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

// The cell read as a whole number; a cell that holds none fails, naming
// its row and what it should hold ("页码", "索引层级").
inline int64_t wholeNumberAt(const workbook::Cell& cell, int row, const QString& what)
{
    const std::optional<int64_t> value = cell.toInt();
    if (!value)
        FOLVANE_FAIL(QStringLiteral("Excel表第%1行的%2不是整数：%3")
                         .arg(row)
                         .arg(what, cell.isEmpty() ? QStringLiteral("（空）") : common::reprText(cell.toText())));
    return *value;
}

}  // namespace ledger_forge::columns
