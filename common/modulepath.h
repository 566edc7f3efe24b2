#pragma once
// Where a module's own library file lies. Modules find files installed
// beside them (the separator finder program, the text store, the endpoint
// table) from it.
#include <QString>

namespace common {

// The absolute path of the shared library (or program) that holds `address`,
// an address of code or data in it. Throws common::Failure when the system
// cannot tell.
QString modulePathOf(const void* address);
// Its folder.
QString moduleFolderOf(const void* address);

// The installation root a module file lies in: its absolute, normalised path
// (native separators) up to the first occurrence of "temporary"
// (case-sensitive, anywhere, also inside a folder name), a separator in
// front of it kept; the whole path when it holds no "temporary". The
// installation's "database" folder lies under this root.
QString installationRoot(const QString& modulePath);

}  // namespace common
