#pragma once
// The three local-time texts of the system, with ASCII digits under every
// system locale.
#include <QDateTime>
#include <QString>

namespace common {

// "%Y_%m_%d_%H_%M_%S": file names and the stamps of log lines.
QString fileStamp(const QDateTime& t = QDateTime::currentDateTime());
// "%Y-%m-%d %H:%M:%S": usage records, start and end lines.
QString recordStamp(const QDateTime& t = QDateTime::currentDateTime());
// "%Y-%m-%d  %H:%M:%S" (two blanks): the separator finder's log lines.
QString logStamp(const QDateTime& t = QDateTime::currentDateTime());

}  // namespace common
