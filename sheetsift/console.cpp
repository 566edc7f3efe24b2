/*
 * Writes one line to standard output in the local encoding and turns a refused write into a
 * Failure. On Windows it goes through stdio, elsewhere straight to the descriptor.
 */
#include "console.h"

#include "fsutil.h"

#include "failure.h"
#include "osfile.h"
#include "textfile.h"

#include <cerrno>
#include <cstdio>
#include <cstring>

#ifndef _WIN32
#include <unistd.h>
#endif

namespace sheetsift {

void printLine(const QString& text) {
#ifdef _WIN32
    // Standard output is switched to binary at start, so the line end is ours.
    const QByteArray bytes = common::encodeLocal(text + QStringLiteral("\r\n"));
    // Flushing here makes a failed write show up at this line instead of a later one.
    if (std::fwrite(bytes.constData(), 1, size_t(bytes.size()), stdout) != size_t(bytes.size()) ||
        std::fflush(stdout) != 0)
        FOLVANE_FAIL(QStringLiteral("无法写入标准输出：%1").arg(QString::fromLocal8Bit(std::strerror(errno))));
#else
    const QByteArray bytes = common::encodeLocal(text + QLatin1Char('\n'));
    // writeAll hands back the error number itself, so errno is not consulted.
    if (const int e = common::writeAll(STDOUT_FILENO, bytes.constData(), bytes.size()))
        FOLVANE_FAIL(QStringLiteral("无法写入标准输出：%1").arg(QString::fromLocal8Bit(std::strerror(e))));
#endif
}

}  // namespace sheetsift
