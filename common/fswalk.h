#pragma once
// Folder walks. Every walk of the system (PDFs to search, pictures to
// recognise, result files to load, the preview's first picture) goes through
// walkTree, so which of two same-named files comes first is the same on every
// system: names in the order Windows lists them.
#include <QString>
#include <QStringList>

#include <filesystem>
#include <functional>

namespace common {

// Path texts to and from std::filesystem (UTF-8 bytes off Windows, wide
// characters on it).
std::filesystem::path fsPath(const QString& path);
QString fromFsPath(const std::filesystem::path& path);

// Windows' listing order: names compared by their upper-cased code points,
// then by their code points.
bool listingLess(const QString& a, const QString& b);

// One folder of a walk: its path text (the root as given, then joined with
// the platform's separator), its sub-folders and its files, by name, each in
// listing order. Links to folders are in neither list and never entered;
// every other non-folder entry (a link to a file too) is a file.
struct FolderListing {
    QString folder;
    QStringList folders;
    QStringList files;
};

// Top-down: a folder's listing, then each sub-folder's subtree in listing
// order. A folder that cannot be listed is skipped with its subtree (the root
// too). The visitor answers false to end the walk.
void walkTree(const QString& root, const std::function<bool(const FolderListing&)>& visit);

}  // namespace common
