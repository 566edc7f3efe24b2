#include "timetext.h"

#include <QLocale>

namespace common {

namespace {

// The C locale: QDateTime::toString(format) follows the system locale in
// Qt 5, which gives native digits under an Arabic or Persian one; these
// texts are read by other programs and always have ASCII digits.
QString stamp(const QDateTime& t, const QString& format) { return QLocale::c().toString(t, format); }

}  // namespace

QString fileStamp(const QDateTime& t) { return stamp(t, QStringLiteral("yyyy_MM_dd_HH_mm_ss")); }
QString recordStamp(const QDateTime& t) { return stamp(t, QStringLiteral("yyyy-MM-dd HH:mm:ss")); }
QString logStamp(const QDateTime& t) { return stamp(t, QStringLiteral("yyyy-MM-dd  HH:mm:ss")); }

}  // namespace common
