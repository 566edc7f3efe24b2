#pragma once
// Writes one recognition reply as a JSON file beside its separator picture.
#include <QString>

#include <nlohmann/json.hpp>

namespace resultdump {

// Creates `root_path` (one level) when nothing is there, then writes
// `dictx` to root_path/filename.json: UTF-8, indent 2, members in order,
// non-ASCII characters as they are, no final line break. Raises
// common::Failure when the folder or the file cannot be made; a file that
// could not be written whole is removed.
// Safe to call from several threads at once for different files.
void src_resultdump(const QString& filename, const QString& root_path, const nlohmann::ordered_json& dictx);

}  // namespace resultdump
