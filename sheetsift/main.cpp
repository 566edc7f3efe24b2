// sheetsift: finds the coloured separator pages of every PDF below a folder.
#include "mainroutine.h"

#include <QStringList>

#ifdef _WIN32
#include <windows.h>
// after windows.h
#include <fcntl.h>
#include <io.h>
#include <shellapi.h>
#else
#include <signal.h>
#endif
#ifdef __GLIBC__
#include <malloc.h>
#endif

int main(int argc, char** argv) {
    QStringList args;
#ifdef _WIN32
    (void)argc;
    (void)argv;
    // The arguments as Unicode, whatever the code page.
    int n = 0;
    if (LPWSTR* wide = CommandLineToArgvW(GetCommandLineW(), &n)) {
        for (int i = 1; i < n; ++i)
            args << QString::fromWCharArray(wide[i]);
        LocalFree(wide);
    }
    _setmode(_fileno(stdout), _O_BINARY);
#else
    for (int i = 1; i < argc; ++i)
        args << QString::fromUtf8(argv[i]);
    // A closed output pipe is a write failure to report, not a silent death.
    signal(SIGPIPE, SIG_IGN);
#endif
#ifdef __GLIBC__
    // Every page allocates and frees the same few large decode buffers; kept
    // in the heap they are reused instead of mapped and faulted in anew.
    mallopt(M_MMAP_THRESHOLD, 64 << 20);
    mallopt(M_TRIM_THRESHOLD, 128 << 20);
#endif
    return sheetsift::runProgram(args);
}
