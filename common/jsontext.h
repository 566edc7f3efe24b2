#pragma once
// JSON text in the compact ASCII form peers of the system read: members in
// order, ", " between items, ": " after keys, every character outside ASCII
// as a \uXXXX escape (lower-case hex, surrogate pairs above U+FFFF).
#include <QString>

#include <nlohmann/json.hpp>

namespace common {

QString asciiJson(const nlohmann::ordered_json& value);
// A text as a quoted JSON string in that form.
QString asciiJsonString(const QString& text);

// The indented form files are written in: each member and element on a line
// of its own, `indent` blanks a level, ": " after keys, non-ASCII characters
// as they are, "{}" / "[]" for empty ones, no final line break. Numbers as
// above ("97.0", "1e+16").
QString indentedJson(const nlohmann::ordered_json& value, int indent);

}  // namespace common
