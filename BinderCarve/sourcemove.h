#pragma once
// Moving a processed source PDF into the move folder. A rename is tried
// first; when it fails (the move folder lies on another file system, for
// one), the file is copied into a temporary file beside the target, with its
// times and permission bits, renamed over the target and then removed from
// the source folder. A file of the target's name is replaced either way.
// A failure before the copy replaces the target leaves source and target as
// they were and no temporary file behind.
#include "osfile.h"

#include <QString>

#include <functional>

namespace BinderCarve {

// The file operations a move uses; tests make them fail. Each answers false
// with errno set on failure.
struct FileOps {
    std::function<bool(const QString& from, const QString& to)> rename = common::replaceFile;
    std::function<bool(const QString& path)> remove = common::removeFile;
};

// True for the name of the temporary copy a move makes (".<hex>.part"), as
// a killed move leaves it in the move folder.
bool isCopyLeftover(const QString& fileName);

// Moves source to target. Throws common::Failure with the OS error text
// ("[Errno 2] No such file or directory: '<source>'"); when only the removal
// of the source failed, the target already holds the copy.
void moveFile(const QString& source, const QString& target, const FileOps& ops = FileOps());

}  // namespace BinderCarve
