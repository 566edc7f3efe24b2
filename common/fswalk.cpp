/*
 * Lists folders and walks a tree in an order that does not depend on the file system. walk shows
 * one sorted listing to the visitor and then recurses into its sub-folders. It carries each folder
 * twice, as text for the visitor and as fs::path for the system.
 */
#include "fswalk.h"

#include "pathjoin.h"
#include "pytext.h"

#include <algorithm>
#include <system_error>

namespace fs = std::filesystem;

namespace common {

fs::path fsPath(const QString& path) {
#ifdef _WIN32
    return fs::path(path.toStdWString());
#else
    return fs::path(path.toStdString());
#endif
}

QString fromFsPath(const fs::path& path) {
#ifdef _WIN32
    return QString::fromStdWString(path.wstring());
#else
    return QString::fromStdString(path.string());
#endif
}

bool listingLess(const QString& a, const QString& b) {
    const int upper = cpCompare(a.toUpper(), b.toUpper());
    if (upper != 0)
        return upper < 0;
    // Breaks ties between names that differ only in case, so "A" comes before "a" and the result
    // does not depend on the order in which the system returned them.
    return cpCompare(a, b) < 0;
}

static bool list(const fs::path& folder, FolderListing& out) {
    std::error_code ec;
    fs::directory_iterator it(folder, ec);
    if (ec)
        return false;
    for (; !ec && it != fs::directory_iterator(); it.increment(ec)) {
        const fs::directory_entry& entry = *it;
        std::error_code kind;
        const QString name = fromFsPath(entry.path().filename());
        if (entry.is_directory(kind)) {
            // is_directory follows links, so a link to a folder gets this far and is dropped here.
            // That also keeps link cycles out of the walk.
            if (!entry.is_symlink(kind))
                out.folders << name;
            continue;
        }
        out.files << name;
    }
    // An error partway through gives up the whole folder, so the visitor never gets a partial
    // listing.
    if (ec)
        return false;
    std::sort(out.folders.begin(), out.folders.end(), listingLess);
    std::sort(out.files.begin(), out.files.end(), listingLess);
    return true;
}

static bool walk(const QString& text, const fs::path& folder,
                 const std::function<bool(const FolderListing&)>& visit) {
    FolderListing listing;
    listing.folder = text;
    // True means "carry on": an unreadable folder does not stop its siblings. Only the visitor's
    // false travels up through the recursion.
    if (!list(folder, listing))
        return true;
    if (!visit(listing))
        return false;
    for (const QString& sub : listing.folders)
        if (!walk(joinPath(text, sub), folder / fsPath(sub), visit))
            return false;
    return true;
}

void walkTree(const QString& root, const std::function<bool(const FolderListing&)>& visit) {
    walk(root, fsPath(root), visit);
}

}  // namespace common
