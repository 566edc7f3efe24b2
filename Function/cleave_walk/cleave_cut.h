#pragma once
// Cutting one volume out of a source PDF: what both volume splitters share.
// The splitters differ only in what an empty volume leaves behind and in
// whether a failed write is reported or raised; those come in as hooks.
#include "outline_kit.h"
#include "textfile.h"

#include <QString>

#include <functional>
#include <memory>
#include <optional>
#include <vector>

namespace cleave_walk {

using common::printLine;

// The folder part and the file name of a path, split at its last separator
// ('/', and '\\' on Windows); the folder is empty for a bare name.
std::pair<QString, QString> splitPath(const QString& path);

bool isFile(const QString& path);
bool isDir(const QString& path);
bool exists(const QString& path);
// Creates one folder level; throws common::Failure with the system's message.
void makeDir(const QString& path);

// True for a name that is one plain file-name component: not empty, not "."
// or "..", no "/", "\" or NUL and no drive prefix. Names from workbook cells are
// joined into paths only when this holds.
bool isPlainName(const QString& name);

// Where the source named `name` (column 1) lies: the first file named
// name + ".pdf" in the folder walk of `scr` (its own files first, then its
// sub-folders in listing order), as the separator finder, which searches the
// whole tree and keeps the first of two same-named PDFs, found it; scr joined
// with name + ".pdf" when there is none.
QString sourcePathOf(const QString& scr, const QString& name);

// `path` less ".pdf", with "_重复" before ".pdf" until no file has the name
// (a folder of that name does not count).
QString freePdfPath(QString path);
// `name` with "_重复" appended while `taken(name)` holds.
QString freeName(QString name, const std::function<bool(const QString&)>& taken);

// The 0-based source pages of the range first_A..first_B (to the last page
// when first_B is empty or 0) less the pages in droplist. A page of the
// range past the end that is not dropped fails; so does first_A below 1.
std::vector<int> selectPages(const QString& old, int pageCount, int first_A, std::optional<int> first_B,
                             const std::vector<int>& droplist);

struct CutHooks {
    // Adds the outline to a volume that has pages, before it is written.
    std::function<void(outline_kit::MyPDFHandler&)> outline;
    // Called with the path and the failure when writing fails; its result is
    // the cut's result. Without it the failure is raised.
    std::function<std::optional<QString>(const QString& path, const std::exception& failure)> writeFailed;
    // Leaves the placeholders of a volume without pages (given the target
    // path) and gives the cut's result.
    std::function<QString(const QString& path)> emptyVolume;
    // Told the free path a volume is about to be written at.
    std::function<void(const QString& path)> writing;
};

// Writes the pages of the range, less droplist, from source into a new file
// at `target` (made free with "_重复"), atomically, with page layout
// /SinglePage; a volume that gains outline entries also opens with its
// outline panel. Returns the path written, the emptyVolume result, or
// `target` unchanged (nothing written) when it does not end in ".pdf".
std::optional<QString> cutVolume(const std::shared_ptr<outline_kit::PdfSource>& source, const QString& old, const QString& target, int first_A,
                                 std::optional<int> first_B, const std::vector<int>& droplist,
                                 const CutHooks& hooks);

// The same, opening `old` anew (read whole into memory).
std::optional<QString> cutVolume(const QString& old, const QString& target, int first_A,
                                 std::optional<int> first_B, const std::vector<int>& droplist,
                                 const CutHooks& hooks);

}  // namespace cleave_walk
