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

}  // namespace common
