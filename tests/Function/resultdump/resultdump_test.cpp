/*
 * Tests the function that writes a JSON value to "<name>.json" in a folder. The checks compare
 * exact bytes, then cover which folders are created or refused, writing from several threads at
 * once and, outside Windows, a write that is cut short. Results are read back from disk through
 * readAll, so the tests judge the finished file rather than a return value.
 */
#include "resultdump.h"

#include "failure.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <thread>
#include <vector>

#ifndef _WIN32
#include <csignal>
#include <sys/resource.h>
#endif

using resultdump::src_resultdump;
using json = nlohmann::ordered_json;

// The marker is not valid JSON, so a file that can't be opened fails the comparison instead of
// passing as empty.
static QByteArray readAll(const QString& path) {
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray("<missing>");
}

TEST(ResultWriter, ExactBytes) {
    QTemporaryDir dir;
    // The cases fix details that a change of serializer could alter. 1e15 is written out in full
    // while 1e16 takes an exponent; 97.0 keeps its decimal and the integer 99 gets none. The
    // control character 0x01 is escaped, but 0x7f and Chinese text are not. Keys keep their
    // insertion order, so "Zeta" stays before "Alpha", and empty lists and objects stay on one
    // line.
    const struct { json value; const char* bytes; } cases[] = {
        {json::object(), "{}"},
        {json{{"a", 1}}, "{\n  \"a\": 1\n}"},
        {json{{"n", {1e15, 1e16, 97.0, nullptr, true}}, {"ctl", "\x01\x7f"}},
         "{\n  \"n\": [\n    1000000000000000.0,\n    1e+16,\n    97.0,\n    null,\n    true\n  ],\n"
         "  \"ctl\": \"\\u0001\x7f\"\n}"},
        {json::parse(R"({"TextDetections":[{"DetectedText":"3-2 货币资金","Confidence":99},{"DetectedText":"x\"\n","Confidence":97.5}],"Zeta":[],"Alpha":{}, "RequestId":"r"})"),
         "{\n  \"TextDetections\": [\n    {\n      \"DetectedText\": \"3-2 货币资金\",\n      \"Confidence\": 99\n    },\n"
         "    {\n      \"DetectedText\": \"x\\\"\\n\",\n      \"Confidence\": 97.5\n    }\n  ],\n"
         "  \"Zeta\": [],\n  \"Alpha\": {},\n  \"RequestId\": \"r\"\n}"},
    };
    for (const auto& c : cases) {
        src_resultdump("0005", dir.path(), c.value);  // the second and third overwrite the first
        EXPECT_EQ(readAll(QDir(dir.path()).filePath("0005.json")), QByteArray(c.bytes));
    }
}

TEST(ResultWriter, FolderRules) {
    QTemporaryDir dir;
    const QString fresh = QDir(dir.path()).filePath(QString::fromUtf8("底稿一"));
    // One missing level is created, but the call below, whose parent folder is missing too, must
    // throw and create nothing.
    src_resultdump("0001", fresh, json{{"k", "v"}});
    EXPECT_TRUE(QFileInfo::exists(QDir(fresh).filePath("0001.json")));

    const QString deep = QDir(dir.path()).filePath("missing/child");
    EXPECT_THROW(src_resultdump("0001", deep, json::object()), common::Failure);
    EXPECT_FALSE(QFileInfo::exists(deep));

    QFile plain(QDir(dir.path()).filePath("plain"));
    ASSERT_TRUE(plain.open(QIODevice::WriteOnly));
    plain.close();
    // A plain file where the folder should be is refused as well.
    EXPECT_THROW(src_resultdump("0001", plain.fileName(), json::object()), common::Failure);
}

TEST(ResultWriter, FourThreadsAtOnce) {
    QTemporaryDir dir;
    std::vector<std::thread> threads;
    for (int t = 0; t < 4; ++t)
        threads.emplace_back([&, t] {
            for (int i = 0; i < 50; ++i) {
                // Thread t writes names from t * 100 to t * 100 + 49, for example 0200 to 0249 for
                // t = 2, so no two threads write the same file. t is captured by value because the
                // loop goes on changing it.
                const QString name = QString("%1").arg(t * 100 + i, 4, 10, QChar('0'));
                src_resultdump(name, dir.path(), json{{"DetectedText", name.toStdString()}});
            }
        });
    for (auto& th : threads)
        th.join();
    for (int t = 0; t < 4; ++t)
        for (int i = 0; i < 50; ++i) {
            const QString name = QString("%1").arg(t * 100 + i, 4, 10, QChar('0'));
            EXPECT_EQ(readAll(QDir(dir.path()).filePath(name + ".json")),
                      "{\n  \"DetectedText\": \"" + name.toUtf8() + "\"\n}");
        }
}

#ifndef _WIN32
// A write that stops half-way (here: the file size limit) leaves no partial
// result, so the picture is found again; the folder keeps nothing of it.
TEST(ResultWriter, AFailedWriteLeavesNoHalfResult) {
    QTemporaryDir dir;
    const QString file = QDir(dir.path()).filePath("0007.json");
    // By default this signal ends the process; once it is ignored, a write beyond the limit
    // returns an error that the code can handle.
    std::signal(SIGXFSZ, SIG_IGN);
    rlimit old{};
    ASSERT_EQ(getrlimit(RLIMIT_FSIZE, &old), 0);
    rlimit small = old;
    // Lowers just the soft limit, which a process may raise again up to the unchanged hard limit.
    // 16 bytes is far less than the text of 200 characters needs.
    small.rlim_cur = 16;
    ASSERT_EQ(setrlimit(RLIMIT_FSIZE, &small), 0);
    bool failed = false;
    // The outcome is kept in a flag and checked after the old limit is back, since the limit holds
    // for every file the process writes, including a test log.
    try {
        src_resultdump("0007", dir.path(), json{{"DetectedText", std::string(200, 'x')}});
    } catch (const common::Failure&) {
        failed = true;
    }
    ASSERT_EQ(setrlimit(RLIMIT_FSIZE, &old), 0);
    EXPECT_TRUE(failed);
    EXPECT_FALSE(QFileInfo::exists(file));
}
#endif
