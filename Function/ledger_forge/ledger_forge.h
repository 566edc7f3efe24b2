#pragma once
// The index table builder: the index text of a recognised separator text,
// and the passes that complete the control workbook.
//
// Every function is a plain function without shared mutable state; worker
// threads of different pages may call them at once.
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

}  // namespace ledger_forge
