#include "timetext.h"

namespace common {

QString fileStamp(const QDateTime& t) { return t.toString(QStringLiteral("yyyy_MM_dd_HH_mm_ss")); }
QString recordStamp(const QDateTime& t) { return t.toString(QStringLiteral("yyyy-MM-dd HH:mm:ss")); }
QString logStamp(const QDateTime& t) { return t.toString(QStringLiteral("yyyy-MM-dd  HH:mm:ss")); }

}  // namespace common
