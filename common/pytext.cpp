/*
 * Reimplements some of Python's text rules on QString, whose units are UTF-16 rather than code
 * points. Functions that count, cut, quote or read numbers first expand the text with
 * codePoints(), work on that list and, where a text is returned, build it again. Stripping and
 * comparing stay on the UTF-16 units and decode surrogates only where they could change the
 * result. The functions share no state, and unreadable numbers come back as an empty optional
 * instead of an exception.
 */
#include "pytext.h"

#include <QChar>

namespace common {

bool isSpace(char32_t c) {
    switch (c) {
    case 0x09: case 0x0A: case 0x0B: case 0x0C: case 0x0D:
    case 0x1C: case 0x1D: case 0x1E: case 0x1F: case 0x20:
    case 0x85: case 0xA0: case 0x1680:
    case 0x2028: case 0x2029: case 0x202F: case 0x205F: case 0x3000:
        return true;
    default:
        // U+2000 to U+200A is an unbroken run of spaces; U+200B, the zero-width space, lies just
        // past it and is not white space here.
        return c >= 0x2000 && c <= 0x200A;
    }
}

std::vector<char32_t> codePoints(const QString& text) {
    std::vector<char32_t> out;
    out.reserve(size_t(text.size()));
    const int n = text.size();
    for (int i = 0; i < n; ++i) {
        const QChar c = text.at(i);
        // The bound is tested before the next unit is read, so a high surrogate at the end of the
        // text falls to the other branch and is kept as a single value.
        if (c.isHighSurrogate() && i + 1 < n && text.at(i + 1).isLowSurrogate()) {
            out.push_back(QChar::surrogateToUcs4(c, text.at(i + 1)));
            ++i;
        } else {
            out.push_back(c.unicode());
        }
    }
    return out;
}

QString fromCodePoints(const std::vector<char32_t>& cps) {
    QString out;
    out.reserve(int(cps.size()));
    for (char32_t c : cps) {
        // A lone surrogate is below U+10000 and goes out as one unit, so text passed through
        // codePoints() and back is unchanged.
        if (QChar::requiresSurrogates(c)) {
            out.append(QChar(QChar::highSurrogate(c)));
            out.append(QChar(QChar::lowSurrogate(c)));
        } else {
            out.append(QChar(char16_t(c)));
        }
    }
    return out;
}

// Index of the first code unit after leading white space / of the end of the
// text before trailing white space. Every space is in the BMP.
static int leadingSpaceEnd(const QString& t) {
    int i = 0;
    while (i < t.size() && isSpace(t.at(i).unicode()))
        ++i;
    return i;
}

// The lower bound stops the scan from crossing the leading blanks. For three blanks strip() passes
// 3, the loop ends at once and the length is 3 - 3 = 0.
static int trailingSpaceStart(const QString& t, int from) {
    int j = t.size();
    while (j > from && isSpace(t.at(j - 1).unicode()))
        --j;
    return j;
}

QString strip(const QString& text) {
    const int i = leadingSpaceEnd(text);
    return text.mid(i, trailingSpaceStart(text, i) - i);
}

QString lstrip(const QString& text) { return text.mid(leadingSpaceEnd(text)); }

QString rstrip(const QString& text) { return text.left(trailingSpaceStart(text, 0)); }

int cpLength(const QString& text) { return int(codePoints(text).size()); }

QString dropLast(const QString& text, int n) {
    auto cps = codePoints(text);
    // The sizes are compared before subtracting because the subtraction is unsigned and would
    // wrap. With five code points, n = 2 leaves three and n = 7 leaves none.
    cps.resize(int(cps.size()) > n ? cps.size() - size_t(n) : 0);
    return fromCodePoints(cps);
}

// The code point at i as codePoints() reads it; i moves past it.
static char32_t codePointAt(const QString& text, int& i) {
    const QChar c = text.at(i++);
    if (c.isHighSurrogate() && i < text.size() && text.at(i).isLowSurrogate())
        return QChar::surrogateToUcs4(c, text.at(i++));
    return c.unicode();
}

// Sorts compare often, so no code-point list is built: code-point order is
// UTF-16 order unless the first difference involves a surrogate.
int cpCompare(const QString& a, const QString& b) {
    const QChar* x = a.constData();
    const QChar* y = b.constData();
    const int n = std::min(a.size(), b.size());
    int k = 0;
    while (k < n && x[k] == y[k])
        ++k;
    if (k == n)
        return a.size() == b.size() ? 0 : (a.size() < b.size() ? -1 : 1);
    // Units outside the surrogate range are code points themselves. Surrogates need decoding:
    // U+1F600 starts with unit D83D, which is below FF5E, although U+1F600 is above U+FF5E.
    if (!x[k].isSurrogate() && !y[k].isSurrogate())
        return x[k].unicode() < y[k].unicode() ? -1 : 1;
    // Decode from the code point that holds the difference.
    int i = k > 0 && x[k - 1].isHighSurrogate() ? k - 1 : k;
    // The texts are equal before k, so one start index serves both. It is one unit back when the
    // difference may lie in the second half of a pair.
    int j = i;
    // If neither unit after a shared high surrogate completes a pair, the first round decodes two
    // equal lone halves and the second round reaches the difference.
    while (i < a.size() && j < b.size()) {
        const char32_t p = codePointAt(a, i), q = codePointAt(b, j);
        if (p != q)
            return p < q ? -1 : 1;
    }
    return i < a.size() ? 1 : (j < b.size() ? -1 : 0);
}

int decimalValue(char32_t c) {
    if (c < 0x80)
        return (c >= '0' && c <= '9') ? int(c - '0') : -1;
    // The category is tested first so that digit-like signs such as superscript two, which are not
    // decimal digits, give -1.
    if (QChar::category(uint(c)) != QChar::Number_DecimalDigit)
        return -1;
    return QChar::digitValue(uint(c));
}

// int() strips Unicode white space, but of ASCII only \t \n \v \f \r and the
// blank: U+001C..U+001F, white space to str.strip(), stay and spoil the number.
static bool isIntSpace(char32_t c) { return isSpace(c) && (c < 0x1C || c > 0x1F); }

std::optional<int64_t> parseInt(const QString& text) {
    const auto cps = codePoints(text);
    size_t i = 0, end = cps.size();
    while (i < end && isIntSpace(cps[i]))
        ++i;
    while (end > i && isIntSpace(cps[end - 1]))
        --end;
    bool negative = false;
    if (i < end && (cps[i] == '+' || cps[i] == '-')) {
        negative = cps[i] == '-';
        ++i;
    }
    // The negative range reaches one further than the positive one, so the sign must be known
    // before the digits are read.
    const uint64_t limit = negative ? uint64_t(INT64_MAX) + 1 : uint64_t(INT64_MAX);
    uint64_t magnitude = 0;
    bool afterDigit = false;  // a single "_" may stand between two digits
    for (; i < end; ++i) {
        if (cps[i] == '_') {
            if (!afterDigit)
                return std::nullopt;
            afterDigit = false;
            continue;
        }
        const int d = decimalValue(cps[i]);
        // Tests for overflow before multiplying. For a positive number, magnitude
        // 922337203685477580 accepts the digit 7, giving INT64_MAX, while 8 lowers the quotient to
        // 922337203685477579 and is refused.
        if (d < 0 || magnitude > (limit - uint64_t(d)) / 10)
            return std::nullopt;
        magnitude = magnitude * 10 + uint64_t(d);
        afterDigit = true;
    }
    // Still false for an empty text, a sign alone, or a number ending in "_", such as "1_".
    if (!afterDigit)
        return std::nullopt;
    // The magnitude of INT64_MIN does not fit in int64_t, so it cannot be converted and then
    // negated like the others.
    if (negative)
        return magnitude == uint64_t(INT64_MAX) + 1 ? INT64_MIN : -int64_t(magnitude);
    return int64_t(magnitude);
}

static bool isPrintable(char32_t c) {
    // The blank has category Separator_Space and would be refused below with the other spaces.
    if (c == ' ')
        return true;
    switch (QChar::category(uint(c))) {
    case QChar::Other_Control:
    case QChar::Other_Format:
    case QChar::Other_Surrogate:
    case QChar::Other_PrivateUse:
    case QChar::Other_NotAssigned:
    case QChar::Separator_Line:
    case QChar::Separator_Paragraph:
    case QChar::Separator_Space:
        return false;
    default:
        return true;
    }
}

static QString hex(char32_t c, int width) {
    return QStringLiteral("%1").arg(uint(c), width, 16, QLatin1Char('0'));
}

QString reprText(const QString& text) {
    const auto cps = codePoints(text);
    bool single = false, dbl = false;
    for (char32_t c : cps) {
        single = single || c == '\'';
        dbl = dbl || c == '"';
    }
    // it's is written in double quotes without an escape; a text with both kinds of quote gets
    // single quotes, and its single quotes are escaped.
    const char32_t quote = (single && !dbl) ? '"' : '\'';
    QString out = QChar(char16_t(quote));
    for (char32_t c : cps) {
        if (c == quote || c == '\\') {
            out += QLatin1Char('\\');
            out += QChar(char16_t(c));
        } else if (c == '\t') {
            out += QLatin1String("\\t");
        } else if (c == '\n') {
            out += QLatin1String("\\n");
        } else if (c == '\r') {
            out += QLatin1String("\\r");
        } else if (c < ' ' || c == 0x7F) {
            out += QLatin1String("\\x") + hex(c, 2);
        } else if (c < 0x7F) {
            out += QChar(char16_t(c));
        } else if (isPrintable(c)) {
            out += fromCodePoints({c});
        } else if (c <= 0xFF) {
            out += QLatin1String("\\x") + hex(c, 2);
        } else if (c <= 0xFFFF) {
            out += QLatin1String("\\u") + hex(c, 4);
        } else {
            out += QLatin1String("\\U") + hex(c, 8);
        }
    }
    out += QChar(char16_t(quote));
    return out;
}

QString reprList(const QStringList& texts) {
    QStringList parts;
    parts.reserve(texts.size());
    for (const QString& t : texts)
        parts << reprText(t);
    return QLatin1Char('[') + parts.join(QLatin1String(", ")) + QLatin1Char(']');
}

}  // namespace common
