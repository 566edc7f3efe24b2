// One result file into one row: the table step on its own, on the test's
// thread, so the page's signals arrive at once.
#include "stashfixture.h"

#include <QSignalSpy>

using namespace stashtest;
using ResultStash::LoadResult;
using Op = plinth::ScriptedHost::Op;

namespace {

// Calls the worker's Json_to_sqlit and create_tb directly, without starting its thread, and checks
// every place where a result can show. These are the return value, the rows of TB_OCR, the text
// signalled to the page, the function records at the host, the run log and the boxes. SetUp fills
// in by hand the root, times and log name that the tests need, then creates an empty table. Tests
// of failures put an obstacle in place first, such as a missing table or a folder where a file
// belongs.
class Table : public PageFixture {
protected:
    void SetUp() override {
        // Must come first: it makes the page the worker is given and enters the working folder
        // that the relative log path below is resolved against.
        PageFixture::SetUp();
        worker = std::make_unique<ResultStash::RunThread>(page, &entry);
        worker->root_path = pics();
        worker->loadStartTime = "2026-12-26 10:00:00";
        worker->start_time = "2026_12_26_10_00_00";
        QDir().mkpath("log");
        worker->file_name = "log/run.txt";
        textvault::recreateTable();
    }
    std::unique_ptr<ResultStash::RunThread> worker;
};

}  // namespace

TEST_F(Table, EachResultFileGivesItsRowOrItsReport) {
    // Row stores one row and logs it; Empty leaves no trace at all; NotJson only tells the page;
    // General also sends a function record and writes an error entry to the run log.
    enum Road { Row, Empty, NotJson, General };
    struct Case {
        const char* name;
        const char* rel;  // under the picture folder
        QByteArray bytes;
        Road road;
        // Columns are folder, joined text, file stem, lowest confidence and the average weighted
        // by text length. "abc" at 99 and "de" at 95 give the lowest 95 and (3*99 + 2*95) / 5 =
        // 97.4. The lowest keeps its written kind, 97 or 97.0, and the first of equal values wins;
        // the average is a fraction even when whole, as in 90.0.
        QStringList row;           // the stored row of Row and Insert-after-commit
        // Positions in the note count from the start of the file, byte-order mark included: 3
        // bytes of mark, 20 up to the list's bracket, 18 up to the text's opening quote and 1 for
        // the "a" put 0xC0 at 42. That case also shows that bad UTF-8 is reported ahead of the
        // mark.
        const char* note;          // general road: a piece of the record's note
    } cases[] = {
        {"weighted average", "pdf1/0001.json", resultJson({{"abc", "99"}, {"de", "95"}}), Row,
         {"pdf1", "abcde", "0001", "95", "97.4"}, nullptr},
        {"whole confidence, fraction average", "pdf1/0002.json", resultJson({{"ab", "90"}}), Row,
         {"pdf1", "ab", "0002", "90", "90.0"}, nullptr},
        // Length 3 at 90 and 1 at 50: 80.0 only when the dropped characters count.
        {"replacements", "pdf1/0003.json", resultJson({{"(\\\\/", "90"}, {"x", "50"}}), Row,
         {"pdf1", u("（x"), "0003", "50", "80.0"}, nullptr},
        {"quotes and semicolon", "pdf1/0004.json", resultJson({{"\\\"a'b;c)", "70"}}), Row,
         {"pdf1", u("“a‘b；c）"), "0004", "70", "70.0"}, nullptr},
        {"apostrophe folder", "O'Neil底稿/0001.json", resultJson({{"t", "88"}}), Row,
         {u("O'Neil底稿"), "t", "0001", "88", "88.0"}, nullptr},
        // U+20000 and "a" at 90, "b" at 60: 80.0 by code points (82.5 by UTF-16 units).
        {"non-BMP character", "pdf1/0005.json", resultJson({{"\xF0\xA0\x80\x80" "a", "90"}, {"b", "60"}}), Row,
         {"pdf1", u("\xF0\xA0\x80\x80" "ab"), "0005", "60", "80.0"}, nullptr},
        {"tiny", "pdf1/0006.json", resultJson({{"a", "1e-05"}}), Row, {"pdf1", "a", "0006", "1e-05", "1e-05"}, nullptr},
        {"huge", "pdf1/0007.json", resultJson({{"a", "1e16"}}), Row, {"pdf1", "a", "0007", "1e+16", "1e+16"}, nullptr},
        {"first lowest keeps its kind", "pdf1/0008.json", resultJson({{"a", "97"}, {"b", "97.0"}, {"c", "98"}}), Row,
         {"pdf1", "abc", "0008", "97", "97.33333333333333"}, nullptr},
        {"first lowest keeps its kind, fraction first", "pdf1/0009.json", resultJson({{"a", "97.0"}, {"b", "97"}}),
         Row, {"pdf1", "ab", "0009", "97.0", "97.0"}, nullptr},
        {"every .json removed from the page", "pdf1/0010.json.json", resultJson({{"a", "1"}}), Row,
         {"pdf1", "a", "0010", "1", "1.0"}, nullptr},
        {"empty texts", "pdf1/0011.json", resultJson({{"", "90"}, {"", "80"}}), Empty, {}, nullptr},
        {"no detections", "pdf1/0012.json", resultJson({}), Empty, {}, nullptr},
        {"empty texts need no confidence", "pdf1/0013.json", "{\"TextDetections\": [{\"DetectedText\": \"\"}]}", Empty,
         {}, nullptr},
        {"byte-order mark", "pdf1/0014.json", "\xEF\xBB\xBF" + resultJson({{"a", "1"}}), NotJson, {}, nullptr},
        {"no JSON", "pdf1/0015.json", "{\"TextDetections\": [", NotJson, {}, nullptr},
        {"bad UTF-8", "pdf1/0016.json", resultJson({{"a\xFF", "1"}}), General, {}, "utf-8"},
        {"bad UTF-8 behind a byte-order mark", "pdf1/0016.json", "\xEF\xBB\xBF" + resultJson({{"a\xC0\xAF", "1"}}),
         General, {}, "byte 0xc0 in position 42"},
        {"missing Confidence", "pdf1/0017.json", "{\"TextDetections\": [{\"DetectedText\": \"a\"}]}", General, {},
         "Confidence"},
        {"null Confidence", "pdf1/0018.json", resultJson({{"a", "null"}}), General, {}, "Confidence"},
        {"text a number", "pdf1/0019.json", "{\"TextDetections\": [{\"DetectedText\": 5, \"Confidence\": 1}]}",
         General, {}, "DetectedText"},
        {"no TextDetections", "pdf1/0020.json", "{\"Other\": []}", General, {}, "TextDetections"},
        {"missing file", "pdf1/0021.json", QByteArray(), General, {}, "Errno 2"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const QString path = pics(u(c.rel));
        // A null array means no file is written, which is how the missing-file case gets its
        // error; an empty but non-null one would create an empty file.
        if (!c.bytes.isNull())
            writeBytes(path, c.bytes);
        // Each case starts with an empty table, while the host's records and the run log go on
        // growing; those two are therefore compared with their state before the call.
        textvault::recreateTable();
        QSignalSpy texts(page, &ResultStash::ResultStash::QEditSignal);
        const int records = host->callCount(Op::FunctionLog);
        const QString logBefore = runLog();

        const LoadResult got = worker->Json_to_sqlit(path);
        EXPECT_EQ(worker->file_name11, path);

        // rows opens a connection of its own, so a row seen here has been committed.
        const auto stored = rows();
        const int newRecords = host->callCount(Op::FunctionLog) - records;
        switch (c.road) {
        case Row:
            EXPECT_EQ(got, LoadResult::True);
            ASSERT_EQ(stored.size(), 1u);
            EXPECT_EQ(stored[0], c.row);
            EXPECT_EQ(texts.size(), 0);
            EXPECT_EQ(newRecords, 0);
            // The success line uses the underscore form of the start time and ends in CR LF,
            // unlike the page's texts, which end in LF.
            EXPECT_EQ(runLog(), logBefore + path + "___2026_12_26_10_00_00" + u("___写入数据库成功\r\n"));
            break;
        case Empty:
            EXPECT_EQ(got, LoadResult::Empty);
            EXPECT_TRUE(stored.empty());
            EXPECT_EQ(texts.size(), 0);
            EXPECT_EQ(newRecords, 0);
            EXPECT_EQ(runLog(), logBefore);
            break;
        case NotJson:
            EXPECT_EQ(got, LoadResult::False);
            EXPECT_TRUE(stored.empty());
            ASSERT_EQ(texts.size(), 1);
            EXPECT_EQ(texts[0][0].toString(), u("文件") + path + u("获取json异常！请确认是否存在异常！\n"));
            EXPECT_EQ(newRecords, 0);
            EXPECT_EQ(runLog(), logBefore);
            break;
        case General: {
            EXPECT_EQ(got, LoadResult::False);
            EXPECT_TRUE(stored.empty());
            // An ASSERT, because back() below needs at least one record.
            ASSERT_EQ(newRecords, 1);
            const auto record = host->calls(Op::FunctionLog).back().record;
            EXPECT_EQ(record.functionNumber, 317);
            EXPECT_EQ(record.success, 0);
            EXPECT_EQ(record.count, 0);
            EXPECT_EQ(record.token, plinth::Token(u("tok-1")));
            EXPECT_EQ(record.startTime, "2026-12-26 10:00:00");
            // The end time depends on the clock, so only its length is checked: "2026-12-26
            // 10:00:00" has 19 characters.
            EXPECT_EQ(record.endTime.size(), 19);
            EXPECT_TRUE(record.note.contains(u(c.note))) << record.note.toStdString();
            ASSERT_EQ(texts.size(), 1);
            const QString entry = texts[0][0].toString();
            const QStringList lines = entry.split('\n');
            // Four lines, each closed by a newline, split into five parts.
            ASSERT_EQ(lines.size(), 5) << entry.toStdString();
            EXPECT_TRUE(lines[0].startsWith("[Error]"));
            EXPECT_EQ(lines[1], u("[报错内容]") + record.note);
            EXPECT_TRUE(lines[2].startsWith(u("[报错源文件位置]")) && lines[2].endsWith(".cpp"));
            EXPECT_TRUE(lines[3].startsWith(u("[报错源码行数]")));
            // The log holds the same entry as the page with CR LF line ends. The replacement works
            // on a copy because replace changes the string in place.
            EXPECT_EQ(runLog(), logBefore + QString(entry).replace("\n", "\r\n"));
            break;
        }
        }
        // The boxes gather over all cases, so this holds only while no road so far has opened one.
        EXPECT_EQ(boxes.shown.size(), 0u);
    }
}

TEST_F(Table, WithoutTheTableTheInsertIsReportedAndTheLoadGoesOn) {
    QFile::remove(textvault::workingDbPath());  // a new empty database, no TB_OCR
    const QString path = pics("pdf1/0001.json");
    writeBytes(path, resultJson({{"a", "1"}}));
    QSignalSpy texts(page, &ResultStash::ResultStash::QEditSignal);
    // Unlike the failures of the general road, a failed insert still returns True although no row
    // was stored.
    EXPECT_EQ(worker->Json_to_sqlit(path), LoadResult::True);
    ASSERT_EQ(texts.size(), 1);
    const QString line = texts[0][0].toString();
    EXPECT_TRUE(line.startsWith(path + " ") && line.endsWith("TB_OCR\n")) << line.toStdString();
    ASSERT_EQ(boxes.shown.size(), 1u);
    EXPECT_EQ(boxes.shown[0].title, u("警告"));
    // The box repeats the page's line word for word.
    EXPECT_EQ(boxes.shown[0].text, line);
    ASSERT_EQ(host->callCount(Op::FunctionLog), 1);
    // The record carries a fixed note here; the error itself is found in the page's line, the box
    // and the run log.
    EXPECT_EQ(host->calls(Op::FunctionLog)[0].record.note, u("OCR是否完成"));
    EXPECT_EQ(host->calls(Op::FunctionLog)[0].record.success, 0);
    EXPECT_TRUE(runLog().startsWith("[Error]"));
    EXPECT_TRUE(runLog().contains("TB_OCR"));
}

TEST_F(Table, ARunLogThatCannotTakeTheLineKeepsTheCommittedRow) {
    // A folder at the log's path makes opening it for writing fail with errno 21, "Is a
    // directory".
    worker->file_name = "log/a-folder";
    QDir().mkpath(worker->file_name);
    const QString path = pics("pdf1/0001.json");
    writeBytes(path, resultJson({{"a", "1"}}));
    QSignalSpy texts(page, &ResultStash::ResultStash::QEditSignal);
    EXPECT_EQ(worker->Json_to_sqlit(path), LoadResult::True);
    // The row survives because the log line is written only after the commit; a failed log must
    // not undo it or turn the result into False.
    EXPECT_EQ(rows().size(), 1u);
    ASSERT_EQ(texts.size(), 1);
    EXPECT_TRUE(texts[0][0].toString().contains("Errno 21")) << texts[0][0].toString().toStdString();
    EXPECT_EQ(host->callCount(Op::FunctionLog), 1);
    EXPECT_EQ(boxes.shown.size(), 1u);
}

TEST_F(Table, APathWithoutAFolderFailsTheFile) {
    QDir::setCurrent(pics());
    QDir().mkpath(".");
    writeBytes("0001.json", resultJson({{"a", "1"}}));
    QSignalSpy texts(page, &ResultStash::ResultStash::QEditSignal);
    // The row's first column is the name of the file's folder, and a bare file name has no such
    // part, so the file takes the general road.
    EXPECT_EQ(worker->Json_to_sqlit("0001.json"), LoadResult::False);
    ASSERT_EQ(host->callCount(Op::FunctionLog), 1);
    EXPECT_TRUE(texts[0][0].toString().startsWith("[Error]"));
}

TEST_F(Table, FailedTableCreationIsReportedAndGivesTheButtonBack) {
    QFile::remove(textvault::workingDbPath());
    // A folder stands where the database file belongs, so it cannot be opened as one; the inner
    // folder keeps it from being empty.
    QDir().mkpath("database/txt_OCR.db/inner");
    // Disabled first, so that finding it enabled afterwards proves create_tb did it.
    page->btn2->setEnabled(false);
    QSignalSpy texts(page, &ResultStash::ResultStash::QEditSignal);
    EXPECT_FALSE(worker->create_tb());
    EXPECT_TRUE(page->btn2->isEnabled());
    ASSERT_EQ(texts.size(), 2);
    EXPECT_TRUE(texts[0][0].toString().startsWith("[Error]"));
    EXPECT_EQ(texts[0][0].toString().count('\n'), 4);
    EXPECT_EQ(texts[1][0].toString(), u("如已打开目标文件，请关闭后重新尝试！"));
    // Only the error entry goes to the run log; the hint to close the open file is for the page
    // alone.
    EXPECT_EQ(runLog(), QString(texts[0][0].toString()).replace("\n", "\r\n"));
    // A failure at this step sends no function record, unlike one in a result file.
    EXPECT_EQ(host->callCount(Op::FunctionLog), 0);
    // The failed creation must leave what stood in the database's place untouched.
    EXPECT_TRUE(QFileInfo("database/txt_OCR.db/inner").isDir());
}
