#pragma once
// File-system steps of the program, on std::filesystem with the path texts
// of the system (UTF-8 bytes off Windows, wide characters on it).
#include "fswalk.h"

#include <QByteArray>
#include <QString>
#include <QStringList>

#include <filesystem>

namespace sheetsift {

using common::fromFsPath;
using common::fsPath;

// Follows links, like a plain "is it a folder" test.
bool isFolder(const QString& path);
// Creates one folder level; throws common::Failure with the reason.
void makeFolder(const QString& path);
// Every entry name of a folder (hidden ones included, no "." or "..").
QStringList entryNames(const QString& folder);
// Replaces (or creates) the file with these bytes in one write.
void writeWholeFile(const QString& path, const QByteArray& bytes);

// Empties folder `name` directly below `parent` of what the chain puts
// there: numbered pictures (".jpg") and their results (".json"), files or
// links (a link is removed, never followed). Refused, with nothing removed:
// a `name` that is no plain child name, a folder that is itself a link, or
// that is, holds or lies inside `sourceTree`, or that holds anything else.
void resetChildFolder(const QString& parent, const QString& name, const QString& sourceTree);

// A name that stays one direct child of its folder: not empty, not "." or
// "..", and without a path separator.
bool isChildName(const QString& name);

}  // namespace sheetsift
