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

}  // namespace common
