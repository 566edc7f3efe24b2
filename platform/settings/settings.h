#pragma once
// Installation settings: one INI file read through QSettings, every key with
// a default, so a missing file or key means the defaults.
//
// Where the file is: the path in the environment variable FOLVANE_SETTINGS
// when it is set and not empty, else "folvane.ini" beside the running
// program. useFile() switches to another file (tests).
//
// Values are read once into memory and served from there under a lock, so
// any thread may ask; reload() reads the file again.
#include <QString>
#include <QVariant>

#include <cstdint>

namespace settings {

// Key names in the INI file (section [General], i.e. no section).
inline constexpr const char* kOcrPicSizeThreshold = "OCR_PIC_SIZE_THRESHOLD";
inline constexpr const char* kQtPlatformPluginPath = "QT_QPA_PLATFORM_PLUGIN_PATH";
inline constexpr const char* kHostLibraryFolder = "HOST_LIBRARY_FOLDER";
inline constexpr const char* kCloudClientFolder = "CLOUD_CLIENT_FOLDER";
inline constexpr const char* kCloudClientOldFolder = "CLOUD_CLIENT_OLD_FOLDER";
inline constexpr const char* kAccountServiceHost = "ACCOUNT_SERVICE_HOST";
inline constexpr const char* kSignInCookie = "SIGN_IN_COOKIE";
inline constexpr const char* kAccountDatabaseFolder = "ACCOUNT_DATABASE_FOLDER";
inline constexpr const char* kSignInConnectTimeout = "SIGN_IN_CONNECT_TIMEOUT";
inline constexpr const char* kSignInRequestTimeout = "SIGN_IN_REQUEST_TIMEOUT";
inline constexpr const char* kLocalOcrCount = "LOCAL_OCR_COUNT";
inline constexpr const char* kLocalServiceToken = "LOCAL_SERVICE_TOKEN";
inline constexpr const char* kLocalUsageLog = "LOCAL_USAGE_LOG";
inline constexpr const char* kReadoutClient = "READOUT_CLIENT";
inline constexpr const char* kReadoutScript = "READOUT_SCRIPT";
inline constexpr const char* kTessdataPath = "TESSDATA_PATH";
inline constexpr const char* kPpocrModelFolder = "PPOCR_MODEL_FOLDER";
inline constexpr const char* kPpocrDetectorSide = "PPOCR_DETECTOR_SIDE";
inline constexpr const char* kMatchThreshold = "MATCH_THRESHOLD";

// The folder of the running program (the host's, for a plug-in).
QString programFolder();

// The INI file in use (it need not exist).
QString settingsFile();
// Reads the file in use again.
void reload();
// Uses this file from now on and reads it; the empty text goes back to the
// default location.
void useFile(const QString& path);

// Sets a value for this process only, over what the file says; it stays
// through reload() and useFile(). A program that makes its own
// installation (the desktop program's demo account) uses it. An invalid
// QVariant removes the override.
void setOverride(const QString& key, const QVariant& value);
void clearOverrides();

// A raw value; the fallback when the key is absent.
QVariant value(const QString& key, const QVariant& fallback = QVariant());
// A text value; the fallback when absent.
QString text(const QString& key, const QString& fallback = QString());

// Pictures larger than this many bytes are shrunk before recognition.
// Default 2 MiB: a zoom-1.5 A4 separator picture (893 x 1263) is far below
// it, and 2 MiB stays under the cloud service's 7 MB limit on the
// Base64-encoded picture (about 2.8 MB once encoded). A value that is not a
// positive number gives the default.
double OCR_PIC_SIZE_THRESHOLD();

// Qt's platform plug-in folder that the layouts set for the process.
// Default: QLibraryInfo's plug-in folder + "/platforms".
QString qtPlatformPluginPath();

// The host's library folder, relative to the working folder; it is appended
// to the working folder without a separator, so it starts with one.
// Default "/hostlib".
QString hostLibraryFolder();
// The two folders of the cloud recognition client library.
// Defaults "tencentcloud" and "QcloudApi".
QString cloudClientFolder();
QString cloudClientOldFolder();

// Host and port of the account service, as the sign-in's Referer names it.
// Default "127.0.0.1:8000".
QString accountServiceHost();
// The Cookie header value of the sign-in's function-list request.
QString signInCookie();
// The folder that holds "url.db" and "login.db". Default empty: the sign-in
// derives it from the plug-in module's own path.
QString accountDatabaseFolder();
// Time limits of each sign-in request, in milliseconds: for the connection
// (default 10 s) and for the whole request (default 30 s). The file gives
// seconds; a value that is not a positive number gives the default. A
// request that runs out of time counts as not sent.
int signInConnectTimeoutMs();
int signInRequestTimeoutMs();

// The local host's starting recognition count (default 1000), its
// recognition service token (default "folvane-local-ocr") and the file of
// its usage records (default "./log/local_host_usage.txt").
int64_t localOcrCount();
QString localServiceToken();
QString localUsageLog();

// Which recognition client runs: "ppocr" (default), "tesseract" or
// "scripted"; lower-cased.
QString readoutClient();
// The script file of the scripted recognition client (default empty: none).
QString readoutScript();
// Tesseract's language data folder; empty (default) means Tesseract's own.
QString tessdataPath();
// The folder of the PP-OCRv4 models and their key list. Default empty: the
// recogniser looks in "models" beside the program, then beside its own
// library (where the build puts them).
QString ppocrModelFolder();
// The longest side, in pixels, the text detector sees a picture at: a
// multiple of 32 from 32 to 4096 (other numbers are rounded down to one and
// held to that range; a value that is not a number gives the default 640).
int ppocrDetectorSide();

// Similarity from which the catalogue matcher takes a catalogue text as the
// match (default 0.6).
double matchThreshold();

}  // namespace settings
