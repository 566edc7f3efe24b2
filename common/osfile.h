#pragma once
// Files opened through the operating system, so a failure can name the OS
// error the way users and callers read it: "[Errno N] <message>: '<path>'".
#include <QByteArray>
#include <QString>

namespace common {

// "[Errno N] <message>: '<path>'" (the path quoted as reprText quotes it).
QString osErrorText(int err, const QString& path);

// open(2) with a Unicode path (binary mode, close-on-exec); -1 and errno on failure.
int openFile(const QString& path, int flags, int perms = 0666);
// Writes every byte, retrying short writes; 0 on success, else the errno.
int writeAll(int fd, const char* data, qint64 size);
// Removes a file; false with errno set on failure.
bool removeFile(const QString& path);
// Renames source over target; false with errno set on failure.
bool replaceFile(const QString& source, const QString& target);

// Creates a folder with any missing parents; an existing folder is fine.
// Throws common::Failure with osErrorText when it cannot be made.
void makeFolders(const QString& path);

// The whole file; throws common::Failure with osErrorText on failure.
QByteArray readFileBytes(const QString& path);

}  // namespace common
