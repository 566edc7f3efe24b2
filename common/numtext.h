#pragma once
// Number texts as stored files and peers expect them.
#include <QString>

#include <cstdint>

namespace common {

// A fraction's shortest round-trip text in Python's repr form: "97.0",
// "0.0001", "1e-05", "1e+16", "1000000000000000.0", "inf", "nan".
QString floatText(double value);
// A whole number's digits.
QString intText(int64_t value);

}  // namespace common
