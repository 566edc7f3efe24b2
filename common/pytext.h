#pragma once
// Text rules that stored files and printed lines depend on: white space,
// code points, whole-number reading and the quoted form of texts.
#include <QString>
#include <QStringList>

#include <cstdint>
#include <optional>
#include <vector>

namespace common {

// White space as Python's str.isspace sees it (U+001C..U+001F, U+0085,
// U+00A0, U+3000 and the other Unicode spaces included).
bool isSpace(char32_t c);

// str.strip(): white space removed at both ends.
QString strip(const QString& text);
QString lstrip(const QString& text);
QString rstrip(const QString& text);

// The text as code points (surrogate pairs joined; a lone one kept as is).
std::vector<char32_t> codePoints(const QString& text);
QString fromCodePoints(const std::vector<char32_t>& cps);
// Length in code points.
int cpLength(const QString& text);
// The text without its last n code points, as text[:-n] cuts it (all of it
// gone when it has n or fewer).
QString dropLast(const QString& text, int n);
// Order by code point: negative, zero or positive.
int cpCompare(const QString& a, const QString& b);

// A decimal digit of any script (full-width included): its value, else -1.
int decimalValue(char32_t c);

// Reads a whole number as int() does: surrounding white space (not
// U+001C..U+001F), an optional sign, decimal digits of any script with single
// "_" between digits ("1_000"). Anything else, or a value beyond 64 bits,
// gives no value.
std::optional<int64_t> parseInt(const QString& text);

// The quoted form of a text as Python's repr writes it: single quotes unless
// the text holds a single quote and no double one; escapes for the quote,
// backslash, \t \n \r; unprintable characters as \xhh, \uhhhh, \Uhhhhhhhh.
QString reprText(const QString& text);
// "['a', 'b']"
QString reprList(const QStringList& texts);

}  // namespace common
