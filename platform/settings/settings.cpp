#include "settings.h"

#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>
#include <QHash>
#include <QLibraryInfo>
#include <QSettings>
#include <QStringList>

#include <algorithm>
#include <mutex>

#ifdef _WIN32
#include <windows.h>
#endif

namespace settings {

namespace {

// The lock guards every other field. Loading replaces file and values but leaves chosenFile and
// overrides alone, which is how overrides outlive a reload.
struct Store {
    std::mutex lock;
    bool loaded = false;
    QString chosenFile;  // set by useFile(); empty = default location
    QString file;
    QHash<QString, QVariant> values;
    QHash<QString, QVariant> overrides;
};

// The store is built at the first call, under the language's thread-safe static initialisation, so
// code running before main() can use it too.
Store& store() {
    static Store s;
    return s;
}

}  // namespace

QString programFolder() {
    // Qt knows the program's folder only once an application object exists; before that the
    // operating system is asked, and the working folder is the last resort.
    if (QCoreApplication::instance())
        return QCoreApplication::applicationDirPath();
#ifdef _WIN32
    wchar_t buf[32768];
    const DWORD n = GetModuleFileNameW(nullptr, buf, DWORD(sizeof buf / sizeof buf[0]));
    if (n > 0)
        return QFileInfo(QString::fromWCharArray(buf, int(n))).absolutePath();
#else
    // This is a symbolic link to the running executable, so it has to be resolved before its
    // folder is taken.
    const QFileInfo self(QStringLiteral("/proc/self/exe"));
    if (self.exists())
        return QFileInfo(self.canonicalFilePath()).absolutePath();
#endif
    return QDir::currentPath();
}

namespace {

QString defaultFile() {
    const QString env = qEnvironmentVariable("FOLVANE_SETTINGS");
    if (!env.isEmpty())
        return env;
    return QDir(programFolder()).filePath(QStringLiteral("folvane.ini"));
}

// Caller holds the lock.
void load(Store& s) {
    s.file = s.chosenFile.isEmpty() ? defaultFile() : s.chosenFile;
    // Clearing first makes keys that were deleted from the file fall back to their defaults after
    // a reload.
    s.values.clear();
    if (QFileInfo(s.file).isFile()) {
        QSettings ini(s.file, QSettings::IniFormat);
        // Must come before the values are read: without a codec, Qt 5 takes INI text as Latin-1
        // and garbles Chinese paths.
        ini.setIniCodec("UTF-8");
        for (const QString& key : ini.allKeys())
            s.values.insert(key, ini.value(key));
    }
    // Set even when there is no file, so a missing file is not looked for again until reload() or
    // useFile().
    s.loaded = true;
}

// Zero, negative numbers and text that does not parse all give the fallback.
double positiveNumber(const char* key, double fallback) {
    bool ok = false;
    const double v = text(QString::fromLatin1(key)).trimmed().toDouble(&ok);
    return ok && v > 0 ? v : fallback;
}

}  // namespace

QString settingsFile() {
    Store& s = store();
    std::lock_guard<std::mutex> g(s.lock);
    if (!s.loaded)
        load(s);
    return s.file;
}

void reload() {
    Store& s = store();
    std::lock_guard<std::mutex> g(s.lock);
    load(s);
}

void useFile(const QString& path) {
    Store& s = store();
    std::lock_guard<std::mutex> g(s.lock);
    s.chosenFile = path;
    load(s);
}

void setOverride(const QString& key, const QVariant& value) {
    Store& s = store();
    std::lock_guard<std::mutex> g(s.lock);
    if (value.isValid())
        s.overrides.insert(key, value);
    else
        s.overrides.remove(key);
}

void clearOverrides() {
    Store& s = store();
    std::lock_guard<std::mutex> g(s.lock);
    s.overrides.clear();
}

QVariant value(const QString& key, const QVariant& fallback) {
    Store& s = store();
    std::lock_guard<std::mutex> g(s.lock);
    if (!s.loaded)
        load(s);
    const auto over = s.overrides.constFind(key);
    if (over != s.overrides.constEnd())
        return over.value();
    const auto it = s.values.constFind(key);
    return it == s.values.constEnd() ? fallback : it.value();
}

QString text(const QString& key, const QString& fallback) {
    // Asked without a fallback so that an absent key shows as an invalid QVariant. A key that is
    // present but empty is valid and yields the empty text, not the fallback.
    const QVariant v = value(key);
    if (!v.isValid())
        return fallback;
    // QSettings splits an unquoted value at commas into a list.
    if (v.type() == QVariant::StringList)
        return v.toStringList().join(QLatin1Char(','));
    return v.toString();
}

double OCR_PIC_SIZE_THRESHOLD() { return positiveNumber(kOcrPicSizeThreshold, 2097152.0); }

QString qtPlatformPluginPath() {
    return text(QString::fromLatin1(kQtPlatformPluginPath),
                QLibraryInfo::location(QLibraryInfo::PluginsPath) + QStringLiteral("/platforms"));
}

QString hostLibraryFolder() { return text(QString::fromLatin1(kHostLibraryFolder), QStringLiteral("/hostlib")); }
QString cloudClientFolder() {
    return text(QString::fromLatin1(kCloudClientFolder), QStringLiteral("tencentcloud"));
}
QString cloudClientOldFolder() {
    return text(QString::fromLatin1(kCloudClientOldFolder), QStringLiteral("QcloudApi"));
}

QString accountServiceHost() {
    return text(QString::fromLatin1(kAccountServiceHost), QStringLiteral("127.0.0.1:8000"));
}
QString signInCookie() {
    return text(QString::fromLatin1(kSignInCookie), QStringLiteral("fyjqfpx-measrzcugpg-uockjd=-32479865"));
}

QString accountDatabaseFolder() { return text(QString::fromLatin1(kAccountDatabaseFolder)); }

// The file's seconds may have a fraction: 2.5 becomes 2500 ms.
int signInConnectTimeoutMs() { return int(positiveNumber(kSignInConnectTimeout, 10.0) * 1000.0); }
int signInRequestTimeoutMs() { return int(positiveNumber(kSignInRequestTimeout, 30.0) * 1000.0); }

int64_t localOcrCount() {
    bool ok = false;
    const qlonglong v = text(QString::fromLatin1(kLocalOcrCount)).trimmed().toLongLong(&ok);
    // Unlike positiveNumber(), zero is accepted here, so a count of 0 stays 0 while -1 gives 1000.
    return ok && v >= 0 ? int64_t(v) : 1000;
}
QString localServiceToken() {
    return text(QString::fromLatin1(kLocalServiceToken), QStringLiteral("folvane-local-ocr"));
}
QString localUsageLog() {
    return text(QString::fromLatin1(kLocalUsageLog), QStringLiteral("./log/local_host_usage.txt"));
}

QString readoutClient() {
    return text(QString::fromLatin1(kReadoutClient), QStringLiteral("ppocr")).trimmed().toLower();
}
QString readoutScript() { return text(QString::fromLatin1(kReadoutScript)); }
QString tessdataPath() { return text(QString::fromLatin1(kTessdataPath)); }
QString ppocrModelFolder() { return text(QString::fromLatin1(kPpocrModelFolder)); }
int ppocrDetectorSide() {
    bool ok = false;
    const int v = text(QString::fromLatin1(kPpocrDetectorSide)).trimmed().toInt(&ok);
    return ok ? std::clamp(v / 32 * 32, 32, 4096) : 640;
}

double matchThreshold() { return positiveNumber(kMatchThreshold, 0.6); }

}  // namespace settings
