#pragma once
// The catalogue matcher. It stands in for an outside module: ours matches
// each recognised separator text against the flattened working-paper
// catalogue by a normalised similarity (twice the longest common
// subsequence over the two lengths, the InDel ratio), and writes no file.
#include <QString>
#include <QStringList>

#include <vector>

namespace matchvault {

// A table of named columns, written as a workbook's sheet.
struct Table {
    QStringList columns;
    std::vector<QStringList> rows;  // each as long as columns
};

// The 16 headings of the control workbook's first columns.
QStringList headings();

// One row per input row, in input order: columns 1-5 the inputs; columns
// 6-15 the five best catalogue matches, best first, each as the similarity
// (text, 4 decimals) and the catalogue text (empty cells when the catalogue
// has fewer texts); column 16 the best catalogue text when its similarity
// reaches the setting MATCH_THRESHOLD, else the recognised text. Equal
// similarities keep catalogue order; repeated catalogue texts count once.
// chunkSize and resultName are the outside matcher's batch size and output
// file; ours matches in one pass and writes nothing, so they are not used.
// Throws common::Failure when the five columns differ in length.
Table loadDictiloc(const QStringList& filename, const QStringList& OCRtxt, const QStringList& n_page,
                   const QStringList& min_score, const QStringList& avg_score, const QStringList& draftTable,
                   int chunkSize, const QString& resultName);

// A text as it is compared: compatibility forms folded (full-width to
// half-width), white space removed, lower case.
QString normalised(const QString& text);
// 2 x common subsequence / (length a + length b) over the normalised texts'
// code points, 0..1; 0 when either is empty. A recognised "3-2货币资金"
// against the catalogue's "3-2货币资金(银行存款)" gives 0.7.
double similarity(const QString& a, const QString& b);
// Length of the longest common subsequence of two code-point sequences.
int commonLength(const std::vector<char32_t>& a, const std::vector<char32_t>& b);

}  // namespace matchvault
