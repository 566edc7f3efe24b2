#include "settings.h"

#include <QFile>
#include <QLibraryInfo>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <cstdlib>

static QString u(const char* utf8) { return QString::fromUtf8(utf8); }

// The file is closed when f goes out of scope, so its bytes are written out before the caller
// makes it current or reloads it.
static void writeFile(const QString& path, const QByteArray& bytes) {
    QFile f(path);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write(bytes);
}

class SettingsTest : public ::testing::Test {
protected:
    void TearDown() override {
        // Removed before useFile gets the empty path, which would otherwise pick up the file that
        // the variable names.
        qunsetenv("FOLVANE_SETTINGS");
        settings::clearOverrides();
        settings::useFile(QString());
    }
    QTemporaryDir dir;
};

TEST_F(SettingsTest, MissingFileGivesEveryDefault) {
    settings::useFile(dir.filePath("absent.ini"));
    EXPECT_EQ(settings::OCR_PIC_SIZE_THRESHOLD(), 2097152.0);
    EXPECT_EQ(settings::qtPlatformPluginPath(),
              QLibraryInfo::location(QLibraryInfo::PluginsPath) + "/platforms");
    EXPECT_EQ(settings::hostLibraryFolder(), "/hostlib");
    EXPECT_EQ(settings::cloudClientFolder(), "tencentcloud");
    EXPECT_EQ(settings::cloudClientOldFolder(), "QcloudApi");
    EXPECT_EQ(settings::accountServiceHost(), "127.0.0.1:8000");
    EXPECT_EQ(settings::signInCookie(), "fyjqfpx-measrzcugpg-uockjd=-32479865");
    EXPECT_EQ(settings::accountDatabaseFolder(), "");
    EXPECT_EQ(settings::localOcrCount(), 1000);
    EXPECT_EQ(settings::localServiceToken(), "folvane-local-ocr");
    EXPECT_EQ(settings::localUsageLog(), "./log/local_host_usage.txt");
    EXPECT_EQ(settings::readoutClient(), "ppocr");
    EXPECT_EQ(settings::readoutScript(), "");
    EXPECT_EQ(settings::tessdataPath(), "");
    EXPECT_EQ(settings::ppocrModelFolder(), "");
    EXPECT_EQ(settings::ppocrDetectorSide(), 640);
    EXPECT_DOUBLE_EQ(settings::matchThreshold(), 0.6);
    EXPECT_EQ(settings::signInConnectTimeoutMs(), 10000);
    EXPECT_EQ(settings::signInRequestTimeoutMs(), 30000);
}

TEST_F(SettingsTest, FileValuesOverrideDefaults) {
    const QString path = dir.filePath("folvane.ini");
    // The cookie holds a second "=", so only the first one may separate key from value. The client
    // name comes back in lower case, the quotes round the folder are dropped, and the Chinese path
    // is read as UTF-8.
    writeFile(path, u("OCR_PIC_SIZE_THRESHOLD=1500000.5\n"
                      "SIGN_IN_COOKIE=abc-def=-123\n"
                      "ACCOUNT_SERVICE_HOST=10.0.0.7:9090\n"
                      "LOCAL_OCR_COUNT=57\n"
                      "LOCAL_USAGE_LOG=./日志/记录.txt\n"
                      "READOUT_CLIENT=Scripted\n"
                      "HOST_LIBRARY_FOLDER=\"/Lib/site-packages\"\n")
                        .toUtf8());
    settings::useFile(path);
    EXPECT_EQ(settings::settingsFile(), path);
    EXPECT_EQ(settings::OCR_PIC_SIZE_THRESHOLD(), 1500000.5);
    EXPECT_EQ(settings::signInCookie(), "abc-def=-123");
    EXPECT_EQ(settings::accountServiceHost(), "10.0.0.7:9090");
    EXPECT_EQ(settings::localOcrCount(), 57);
    EXPECT_EQ(settings::localUsageLog(), u("./日志/记录.txt"));
    EXPECT_EQ(settings::readoutClient(), "scripted");
    EXPECT_EQ(settings::hostLibraryFolder(), "/Lib/site-packages");
    // Keys left out keep their defaults.
    EXPECT_EQ(settings::cloudClientFolder(), "tencentcloud");
}

TEST_F(SettingsTest, UnusableNumbersFallBackToDefaults) {
    const QString path = dir.filePath("bad.ini");
    const char* cases[] = {"0", "-5", "abc", ""};
    for (const char* c : cases) {
        writeFile(path, QByteArray("OCR_PIC_SIZE_THRESHOLD=") + c + "\nLOCAL_OCR_COUNT=" + c + "\n");
        settings::useFile(path);
        EXPECT_EQ(settings::OCR_PIC_SIZE_THRESHOLD(), 2097152.0) << c;
        // Zero is unusable as the threshold, but for the count this test leaves it open.
        if (QByteArray(c) != "0") {
            EXPECT_EQ(settings::localOcrCount(), 1000) << c;
        }
    }
}

TEST_F(SettingsTest, DetectorSideIsAMultipleOf32) {
    const QString path = dir.filePath("side.ini");
    // Whole numbers are rounded down to a multiple of 32 and held to 32..4096: 500 gives 15 * 32 =
    // 480, and 31 would give 0, so it becomes 32. Blanks round the number do not matter. Text that
    // is no whole number, "64.5" included, gives the default 640.
    const struct { const char* value; int side; } cases[] = {
        {"960", 960}, {" 480 ", 480}, {"500", 480}, {"31", 32}, {"0", 32}, {"-64", 32},
        {"100000", 4096}, {"abc", 640}, {"", 640}, {"64.5", 640},
    };
    for (const auto& c : cases) {
        writeFile(path, QByteArray("PPOCR_DETECTOR_SIDE=") + c.value + "\nPPOCR_MODEL_FOLDER=/opt/模型\n");
        settings::useFile(path);
        EXPECT_EQ(settings::ppocrDetectorSide(), c.side) << c.value;
        EXPECT_EQ(settings::ppocrModelFolder(), u("/opt/模型"));
    }
}

TEST_F(SettingsTest, EnvironmentVariableNamesTheFile) {
    const QString path = dir.filePath("env.ini");
    writeFile(path, "LOCAL_SERVICE_TOKEN=from-env\n");
    qputenv("FOLVANE_SETTINGS", path.toLocal8Bit());
    // With no file named by the program, the variable decides. It is set first, so that this call
    // already sees it.
    settings::useFile(QString());
    EXPECT_EQ(settings::settingsFile(), path);
    EXPECT_EQ(settings::localServiceToken(), "from-env");

    // A change of the file is seen after reload().
    writeFile(path, "LOCAL_SERVICE_TOKEN=changed\n");
    // Values are kept once read: the file already says "changed", but the old value stays until
    // reload().
    EXPECT_EQ(settings::localServiceToken(), "from-env");
    settings::reload();
    EXPECT_EQ(settings::localServiceToken(), "changed");
}

TEST_F(SettingsTest, DefaultFileLiesBesideTheProgram) {
    // The shell that runs the tests may have set the variable, and it would take precedence over
    // the default place.
    qunsetenv("FOLVANE_SETTINGS");
    settings::useFile(QString());
    EXPECT_EQ(settings::settingsFile(), QString(FOLVANE_BIN_DIR) + "/folvane.ini");
}

TEST_F(SettingsTest, TimeLimitsAreSecondsInTheFile) {
    const QString path = dir.filePath("t.ini");
    writeFile(path, "SIGN_IN_CONNECT_TIMEOUT=0.5\nSIGN_IN_REQUEST_TIMEOUT=-1\n");
    settings::useFile(path);
    // 0.5 seconds become 500 ms. The negative limit is unusable and gives the default of 30000 ms.
    EXPECT_EQ(settings::signInConnectTimeoutMs(), 500);
    EXPECT_EQ(settings::signInRequestTimeoutMs(), 30000);
}

TEST_F(SettingsTest, OverridesWinOverTheFileAndSurviveReload) {
    const QString path = dir.filePath("o.ini");
    writeFile(path, "ACCOUNT_SERVICE_HOST=10.0.0.7:9090\n");
    settings::useFile(path);
    settings::setOverride(settings::kAccountServiceHost, "127.0.0.1:4321");
    settings::setOverride(settings::kAccountDatabaseFolder, u("/tmp/库"));
    EXPECT_EQ(settings::accountServiceHost(), "127.0.0.1:4321");
    settings::reload();
    // The current file changes as well, so the overrides must outlast both a reload and a switch
    // to another file.
    settings::useFile(dir.filePath("absent.ini"));
    EXPECT_EQ(settings::accountServiceHost(), "127.0.0.1:4321");
    EXPECT_EQ(settings::accountDatabaseFolder(), u("/tmp/库"));
    // An invalid QVariant removes a single override. The absent file is current by now, so the
    // default port 8000 comes back and not the 9090 of the first file.
    settings::setOverride(settings::kAccountServiceHost, QVariant());
    EXPECT_EQ(settings::accountServiceHost(), "127.0.0.1:8000");
    // Removes the overrides that are left, here the database folder, whose default is empty.
    settings::clearOverrides();
    EXPECT_EQ(settings::accountDatabaseFolder(), "");
}
