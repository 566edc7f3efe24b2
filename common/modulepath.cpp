/*
 * Finds the file of the loaded module that holds an address and derives folders from it.
 * modulePathOf asks the system, and moduleFolderOf strips the file name from its answer.
 * installationRoot works on the path text and needs no loaded module.
 */
#include "modulepath.h"

#include "failure.h"

#include <QDir>
#include <QFileInfo>

#include <iterator>

#ifdef Q_OS_WIN
#include <windows.h>
#else
#include <dlfcn.h>
#endif

namespace common {

QString modulePathOf(const void* address) {
#ifdef Q_OS_WIN
    HMODULE module = nullptr;
    // The flags make the call read its second argument as an address, not a name, and leave the
    // module's reference count alone, so there is no handle to release.
    if (!GetModuleHandleExW(GET_MODULE_HANDLE_EX_FLAG_FROM_ADDRESS | GET_MODULE_HANDLE_EX_FLAG_UNCHANGED_REFCOUNT,
                            reinterpret_cast<LPCWSTR>(address), &module))
        FOLVANE_FAIL(QStringLiteral("cannot tell which module holds an address"));
    wchar_t path[32768];
    const DWORD n = GetModuleFileNameW(module, path, DWORD(std::size(path)));
    return QFileInfo(QString::fromWCharArray(path, int(n))).absoluteFilePath();
#else
    Dl_info info{};
    // Unlike most C calls, dladdr returns 0 on failure.
    if (dladdr(address, &info) == 0 || !info.dli_fname)
        FOLVANE_FAIL(QStringLiteral("cannot tell which module holds an address"));
    return QFileInfo(QString::fromUtf8(info.dli_fname)).absoluteFilePath();
#endif
}

QString moduleFolderOf(const void* address) { return QFileInfo(modulePathOf(address)).absolutePath(); }

QString installationRoot(const QString& modulePath) {
    const QString full = QDir::toNativeSeparators(QDir::cleanPath(QFileInfo(modulePath).absoluteFilePath()));
    const int at = full.indexOf(QLatin1String("temporary"));
    // "/opt/temporary_x/a.so" gives "/opt/".
    return at < 0 ? full : full.left(at);
}

}  // namespace common
