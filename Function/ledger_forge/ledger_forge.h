#pragma once
// The index table builder: the index text of a recognised separator text,
// and the passes that complete the control workbook.
//
// Every function is a plain function without shared mutable state; worker
// threads of different pages may call them at once.
#include "textsink.h"

#include <QString>
#include <QStringList>

#include <cstdint>
#include <optional>

namespace ledger_forge {

// ------------------------------------------------------------ index text
//
// An index is recognised only at the very start of a text:
//  * dash-joined runs of decimal digits of any script ("3", "3-2-1",
//    "２０２３-01-05"), joined by the ASCII hyphen-minus only; its level is
//    the number of runs. A single run counts only below 99;
//  * a chapter heading: 第, one to four of 一二三四五六七八九十, ASCII digits
//    and ASCII blanks, then 章 ("第 3 章" gives "第3章"); level 1.

// The index triple of find_index.
struct IndexList {
    // True when the text starts with digits the numeric pattern matches
    // (whatever their value, so "2023年" too) or with a chapter heading.
    bool isindex = false;
    // The index text as written (leading zeros and full-width digits kept);
    // empty when there is none.
    QString ocr_index;
    // The level (1 or more); no value when there is no index.
    std::optional<int> n_layers;
};

IndexList find_index(const QString& ocrtxt);

// The normalised title: the index, two ASCII blanks and the name (the rest
// of the text up to its first line feed), the whole stripped as Python's
// str.strip does. A text without an index (or with a single run of 99 or
// more) is only stripped. The empty (or null) text gives the empty text.
// "3-2-1货币资金" -> "3-2-1  货币资金"; "99 附注" -> "99 附注".
QString regularize_index_name(const QString& ocrtxt);

// A whole number from 0 to 999,999,999 in Chinese numerals: 10 -> "十",
// 101 -> "一百零一", 100000 -> "一十万", 0 -> "". Throws common::Failure for
// a negative number or one of ten or more digits.
QString change_num_ArabToChinese(int64_t i);
// The same for a text that spells a whole number as int() reads it
// ("12", " 0012 ", "１２"); any other text throws common::Failure.
QString change_num_ArabToChinese(const QString& i);

// The characters of `txt` that a Windows file name may not hold, each once,
// in this order: \ / : * ? " < > |, then "回车" for a line feed and "tab"
// for a tab. A carriage return is not reported.
QStringList find_ilegal_character(const QString& txt);

// ------------------------------------------------------------ the passes
//
// The control workbook: sheet "Sheet1", headings in row 1, one row per
// separator page from row 2, 22 columns (see kHeadings). The index table
// page runs the three passes in this order on the same file; each loads the
// workbook, changes it in memory and saves it once at its end, so a failure
// (thrown as common::Failure) leaves the file as it was.

// The 22 headings, "文件名" to "切分后文件名".
extern const QStringList kHeadings;

// Default split level and the accepted, unused flag of
// compute_new_filename_new_loc.
constexpr int LAYRER_FILE = 6;
constexpr bool AUTO_LAYER = false;

// Writes the 22 headings, inserts a page-1 row in front of each PDF whose
// first row is not on page 1 (file name and "1" only), and fills columns 17
// to 19 (是否有索引结构, 索引内容, 索引层级) from column 16 with find_index.
// Stops after 51 rows with an empty file name in total.
void fill_tb_index(const QString& tb_path);

// Reads sheet "Sheet1" with every cell as text, fills 上一级别索引 (the
// parent index) and 命名合法性检测 (the naming check) of every row that has
// a file name, and writes the whole table back as the single sheet
// "Sheet1". A parent found only at or after the row's own page is reported
// ("Excel表中的第…行，索引为…位置异常！\n") on `communication` and appended
// to the run log `log_name` (system code page, CR LF).
void find_parent_index(const common::TextSink& communication, const QString& tb_path,
                       const QString& log_name);

// Writes column 22 (切分后文件名) at each row where a volume begins at split
// level `layer_file`: the volume name or a warning text. Clears no cell.
void compute_new_filename_new_loc(const QString& tb_path, int layer_file = LAYRER_FILE,
                                  bool auto_layer = AUTO_LAYER);

// Writes the whole recognition text table (the one beside the textvault
// module, or in `textFolder`) to "ori_tb_OCR.xlsx" in the working folder:
// sheet "Sheet1", headings in row 1, no row-number column.
void gen_ori_ocr_excel(const QString& textFolder = QString());

}  // namespace ledger_forge
