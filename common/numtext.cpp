/*
 * Writes numbers as text without regard to the locale. floatText gets the digits and the exponent
 * from std::to_chars, then places the decimal point itself, because the rule for switching to
 * exponent form differs from the library's.
 */
#include "numtext.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstdlib>
#include <string>

namespace common {

QString floatText(double value) {
    if (std::isnan(value))
        return QStringLiteral("nan");
    if (std::isinf(value))
        return value < 0 ? QStringLiteral("-inf") : QStringLiteral("inf");

    // Shortest round-trip digits, read off the scientific form "d.ddde±x".
    char buf[64];
    // With no precision given, to_chars writes the fewest digits that read back as the same
    // double. 97 gives "9.7e+01", hence digits "97" and exponent 1.
    const auto res = std::to_chars(buf, buf + sizeof buf, value, std::chars_format::scientific);
    std::string sci(buf, res.ptr);
    std::string sign;
    if (!sci.empty() && sci[0] == '-') {
        sign = "-";
        sci.erase(0, 1);
    }
    const size_t e = sci.find('e');
    std::string digits = sci.substr(0, e);
    const int exponent = std::atoi(sci.c_str() + e + 1);
    digits.erase(std::remove(digits.begin(), digits.end(), '.'), digits.end());
    // One digit has to stay, so zero keeps its "0" and comes out as "0.0".
    while (digits.size() > 1 && digits.back() == '0')
        digits.pop_back();

    std::string out;
    if (exponent >= -4 && exponent < 16) {
        const int point = exponent + 1;  // digits before the decimal point
        // The three cases by example: 0.00012 has point -3 and becomes "0." + "000" + "12"; 97 has
        // point 2 and gets ".0" added; 1.5 has point 1 and is split into "1" and "5".
        if (point <= 0) {
            out = "0." + std::string(size_t(-point), '0') + digits;
        } else if (size_t(point) >= digits.size()) {
            out = digits + std::string(size_t(point) - digits.size(), '0') + ".0";
        } else {
            out = digits.substr(0, size_t(point)) + "." + digits.substr(size_t(point));
        }
    } else {
        out = digits.substr(0, 1);
        if (digits.size() > 1)
            out += "." + digits.substr(1);
        const int mag = std::abs(exponent);
        out += exponent < 0 ? "e-" : "e+";
        // The exponent has at least two digits, so 1.5e-7 reads "1.5e-07".
        if (mag < 10)
            out += "0";
        out += std::to_string(mag);
    }
    return QString::fromStdString(sign + out);
}

QString intText(int64_t value) { return QString::number(qlonglong(value)); }

}  // namespace common
