#pragma once
// The cloud recognition client library in the host's library folder. The
// plug-in ships the library as two folders beside its own library file
// (the main one and the older API client's); the host's library folder
// needs them before a recognition runs. The main folder decides: when it
// stands in the library folder, nothing is copied or loaded. Otherwise
// both folders are copied whole, a target folder that exists already is
// left as it is (nothing is overwritten), and the client library is loaded
// into the process through the probe library in the main folder, so a
// client that cannot load fails here and not at the first recognition.
#include <QString>

namespace helmstead {

// The probe library's base name in the main folder (QLibrary adds the
// platform's prefix and suffix).
inline constexpr const char* kCloudProbeName = "cloudprobe";

// Makes sure the client library stands in libraryFolder, copying from
// sourceFolder. Each copy names its target on standard error. Throws
// common::Failure when a copy or the load fails.
void ensureCloudClient(const QString& sourceFolder, const QString& libraryFolder);

// Copies the folder `from` to `to` with everything in it; `to` and its
// missing parents are created. Throws common::Failure when `to` exists or a
// file cannot be copied.
void copyFolder(const QString& from, const QString& to);

}  // namespace helmstead
