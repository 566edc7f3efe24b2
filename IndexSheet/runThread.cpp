/*
 * Carries one button click of the page from the worker's start to its usage record. run opens the
 * log, then lets commonSteps read and sort the table, pass the checks and branch on the caption
 * into build or completion. Progress goes out through page signals and the log file, and an
 * exception that leaves the steps ends in fail, which gives the buttons back and records the
 * failure. The steps share name, file_name, start_time and FileNum, so startLog has to come before
 * checks, and checks before either branch.
 */
#include "runThread.h"

#include "OcrTable.h"
#include "seams.h"

#include "MainWinSignals.h"
#include "ledger_forge.h"
#include "matchvault.h"
#include "workbook.h"

#include "failure.h"
#include "jsontext.h"
#include "pathjoin.h"
#include "pytext.h"
#include "textfile.h"
#include "timetext.h"

#include <QDir>
#include <QFileInfo>
#include <QMetaObject>
#include <QPlainTextEdit>

#include <algorithm>
#include <limits>
#include <numeric>

namespace IndexSheet {

namespace {

// The two captions are compared exactly with sender_text, so a changed button text must be changed
// here too, or the run ends in the unknown-button branch.
const char* const kBuildCaption = "预览及修正";
const char* const kCompleteCaption = "文件处理结果预览";
const char* const kNoHostText = "页面未连接主程序，无法发送使用记录";
constexpr int kUsageRecord = 318;
// The test is "at least": a path of 249 code points passes and one of 250 is refused.
constexpr int kLongestPath = 250;  // code points; a path this long is refused

QString u(const char* text) { return QString::fromUtf8(text); }

// Exact, case-sensitive lookup, so callers do not depend on the order "select *" returns the
// columns in.
int columnOf(const sqlitedb::Result& table, const char* name) {
    const auto it = std::find(table.columns.begin(), table.columns.end(), QString::fromUtf8(name));
    if (it == table.columns.end())
        FOLVANE_FAIL(QStringLiteral("TB_OCR中没有列：%1").arg(QString::fromUtf8(name)));
    return int(it - table.columns.begin());
}

// Empty values after every value.
int compareValues(const sqlitedb::Value& a, const sqlitedb::Value& b) {
    // Two empty values give 0, only a empty gives 1, and only b empty gives -1, which places empty
    // values last and keeps the ordering consistent for the sort.
    if (!a || !b)
        return int(!a) - int(!b);
    // Values compare as text, not as numbers: page "10" sorts before page "9".
    return common::cpCompare(*a, *b);
}

// The five columns the workbook is built from, empty values as "".
struct OcrColumns {
    QStringList filename, OCRtxt, n_page, min_score, avg_score;
};

// The five lists run in parallel: index i in each belongs to row i. An empty value still adds an
// entry, since skipping it would shift the later rows of that list.
OcrColumns columnsOf(const sqlitedb::Result& table) {
    const int f = columnOf(table, "filename"), t = columnOf(table, "OCRtxt"), p = columnOf(table, "n_page"),
              mn = columnOf(table, "min_score"), av = columnOf(table, "avg_score");
    OcrColumns c;
    for (const sqlitedb::Row& row : table.rows) {
        c.filename << row[size_t(f)].value_or(QString());
        c.OCRtxt << row[size_t(t)].value_or(QString());
        c.n_page << row[size_t(p)].value_or(QString());
        c.min_score << row[size_t(mn)].value_or(QString());
        c.avg_score << row[size_t(av)].value_or(QString());
    }
    return c;
}

// The 16 columns of a build without a catalogue, straight from the rows.
workbook::TextTable directTable(const sqlitedb::Result& table) {
    const size_t f = size_t(columnOf(table, "filename")), t = size_t(columnOf(table, "OCRtxt")),
                 p = size_t(columnOf(table, "n_page")), mn = size_t(columnOf(table, "min_score")),
                 av = size_t(columnOf(table, "avg_score"));
    workbook::TextTable out;
    out.headings = matchvault::headings();
    out.rows.reserve(int(table.rows.size()));
    for (const sqlitedb::Row& row : table.rows) {
        const QString text = row[t].value_or(QString());
        QStringList cells;
        cells.reserve(16);
        cells << row[f].value_or(QString()) << text << row[p].value_or(QString()) << row[mn].value_or(QString())
              << row[av].value_or(QString());
        // Five cells from the row, ten blanks and the text once more make the 16 columns; the
        // recognised text therefore stands at index 1 and at index 15.
        for (int k = 0; k < 10; ++k)
            cells << QString();
        cells << text;
        out.rows.push_back(std::move(cells));
    }
    return out;
}

// A plain cast could change the sign of a level outside the int range; here 3000000000 becomes
// 2147483647.
int clampedLevel(int64_t level) {
    return int(std::clamp<int64_t>(level, std::numeric_limits<int>::min(), std::numeric_limits<int>::max()));
}

}  // namespace

// The initialisers run on the creating thread and use the page at once, so communication must not
// be null and has to outlive the run.
RunThread::RunThread(OcrTable* communication, const QString& sender_text)
    : communication(communication),
      sender_text(sender_text),
      catalogue_(flattenedTexts(communication->draftTable())),
      startTime_(communication->startTime()) {}

// Blocks until run has returned, so no member is destroyed while the worker still uses it.
RunThread::~RunThread() { wait(); }

sqlitedb::Result RunThread::sql_excel() {
    sqlitedb::Connection db(common::joinPath(QStringLiteral("./database"), QStringLiteral("txt_OCR.db")),
                            sqlitedb::Connection::Mode::OpenOrCreate);
    sqlitedb::Result table = db.run(QStringLiteral("select * from TB_OCR;"));
    const size_t f = size_t(columnOf(table, "filename"));
    const size_t p = size_t(columnOf(table, "n_page"));
    // Row numbers are sorted instead of rows, so that one order can be applied to both rows and
    // kinds.
    std::vector<size_t> order(table.rows.size());
    std::iota(order.begin(), order.end(), size_t(0));
    std::stable_sort(order.begin(), order.end(), [&](size_t a, size_t b) {
        const int byFile = compareValues(table.rows[a][f], table.rows[b][f]);
        return byFile != 0 ? byFile < 0 : compareValues(table.rows[a][p], table.rows[b][p]) < 0;
    });
    sqlitedb::Result sorted;
    sorted.columns = table.columns;
    for (size_t i : order) {
        // Moving is fine here because the sort is finished and each row number occurs once in
        // order.
        sorted.rows.push_back(std::move(table.rows[i]));
        if (i < table.kinds.size())
            sorted.kinds.push_back(std::move(table.kinds[i]));
    }
    return sorted;
}

QStringList RunThread::find_ilegal_character(const QString& txt) { return ledger_forge::find_ilegal_character(txt); }

// The stamp's 19 characters shrink to 14 digits in the workbook name, while the log's name keeps
// the underscores.
QString RunThread::workbookPath(const QString& folder, const QString& start_time) {
    QString stamp = start_time;
    stamp.remove(QLatin1Char('_'));
    QString path = common::joinPath(folder, u("文档处理控制表【基于OCR识别结果校验】_") + stamp + QStringLiteral(".xlsx"));
#ifdef Q_OS_WIN
    path.replace(QLatin1Char('\\'), QLatin1Char('/'));
#endif
    return path;
}

void RunThread::run() {
    try {
        startLog();
    } catch (const std::exception& e) {
        common::printTrace(e);
    } catch (...) {
    }
    // A separate block: a log that could not be started does not keep the run from doing its work.
    try {
        commonSteps();
    } catch (const std::exception& e) {
        fail(e);
    } catch (...) {
        // Something thrown that is not a std::exception is wrapped, so fail has an exception to
        // take its text from.
        fail(std::runtime_error("unknown failure"));
    }
}

void RunThread::startLog() {
    // Set before anything else, because both the log's name and the workbook's name are built from
    // it.
    start_time = get_now();
    if (!QFileInfo::exists(QStringLiteral("./log")) && !QDir().mkdir(QStringLiteral("./log")))
        common::printLine(QStringLiteral("cannot create ./log"));
    try {
        // Queued ahead of the first text; clearing later would wipe the lines already shown.
        clearView();
        file_name = u("./log/底稿识别OCR数据库内容保存到Excel运行日志_") + start_time + QStringLiteral(".txt");
        QString full = common::joinPath(QDir::currentPath(), file_name.mid(2));
        full.replace(QLatin1Char('\\'), QLatin1Char('/'));
        // Cuts the full path around the log folder: "/work/log/x.txt" gives "/work/" and "x.txt".
        // value() yields an empty text when a piece is missing.
        const QStringList parts = full.split(QStringLiteral("log/"));
        say(u("保存运行日志的文件夹为：") + parts.value(0) + u("log。\n运行日志文件名为：") + parts.value(1) +
            QLatin1Char('\n'));
    } catch (const std::exception& e) {
        common::printTrace(e);
    }
    log(u("[开始处理]") + start_time + QLatin1Char('\n'));
}

void RunThread::commonSteps() {
    common::printLine(sender_text);
    // Read before any check, so a database failure goes to fail before the page's workbook path or
    // the split level has been touched.
    sqlitedb::Result table = sql_excel();
    log(u("读取数据库内容成功。\n"));
    if (checks(table) == Ending::Stopped)
        return;
    if (sender_text == u(kBuildCaption)) {
        build(std::move(table));
    } else if (sender_text == u(kCompleteCaption)) {
        completion();
    } else {
        common::printLine(u("未知按钮被触发"));
        say(u("未知按钮被触发"));
    }
}

// The order is folder, workbook path (builds only), rows, split level. A stopped run has told the
// user why, has not disabled the buttons and sends no usage record.
RunThread::Ending RunThread::checks(const sqlitedb::Result& table) {
    const QString folder = communication->tablePathText();
    if (folder.isEmpty() || !QFileInfo::exists(folder)) {
        sayAndLog(u("文件路径不存在。\n"));
        return Ending::Stopped;
    }
    if (sender_text == u(kBuildCaption)) {
        const QString outputFolder = communication->tablePathText();  // read anew: the field stays editable
        common::printLine(u("表格保存位置为："));
        common::printLine(outputFolder);
        const QString path = workbookPath(outputFolder, start_time);
        common::printLine(QStringLiteral("========================"));
        common::printLine(path);
        name = path;
        // The page learns the path before anything is written, so a stored path does not prove
        // that a file exists; completion tests for the file itself.
        communication->setName(path);
        if (common::cpLength(path) >= kLongestPath) {
            say(u("输出路径-文档控制表路径太长！请精简后再试\n"));
            return Ending::Stopped;
        }
        log(u("[文件路径为]") + path + QLatin1Char('\n'));
    }
    if (table.rows.empty()) {
        sayAndLog(u("数据库为内容为空，建议检查后继续。\n"));
        return Ending::Stopped;
    }
    const QString level = communication->fileDeepText();
    FileNum = splitLevelOf(level);
    fileNumSet_ = true;
    // Only prints that the default applies; FileNum already holds 3 for a field such as "abc" or
    // "0".
    if (const auto given = common::parseInt(level); !given || *given == 0) {
        common::printLine(u("默认切分的层级数字："));
        common::printLine(QStringLiteral("3"));
    }
    return Ending::Done;
}

// The buttons go off first and come back on just before the hand-over; if a step throws in
// between, fail turns them on again.
void RunThread::build(sqlitedb::Result table) {
    buttons(false);
    workbook::TextTable out;
    QString written, saved;
    // No catalogue and a catalogue without rows both flatten to an empty list, so both take the
    // direct way.
    if (catalogue_.isEmpty()) {
        out = directTable(table);
        common::printLine(u("【这是保存到数据库之前的步骤】"));
        written = u("将数据库df保存到excel成功\n");
        saved = u("将数据库内容保存到Excel成功！\n");
    } else {
        log(u("OCR结果与底稿目录匹配成功！\n"));
        common::printLine(QStringLiteral("-------------------"));
        const OcrColumns columns = columnsOf(table);
        const matchvault::Table matched =
            matchvault::loadDictiloc(columns.filename, columns.OCRtxt, columns.n_page, columns.min_score,
                                     columns.avg_score, catalogue_, 500, QStringLiteral("result.xlsx"));
        log(u("OCR结果与底稿目录匹配成功！\n"));
        log(u("开始将数据库df保存到excel！\n"));
        out.headings = matched.columns;
        out.rows = QVector<QStringList>(matched.rows.begin(), matched.rows.end());
        written = u("将数据库df保存到excel成功！\n");
        saved = u("将数据库内容保存到Excel成功\n");
    }
    try {
        workbook::writeTable(name, out);
    } catch (const std::exception& e) {
        // A workbook that was not written ends the run as a failure, so the
        // splitting page is never handed a path with no file behind it.
        common::printTrace(e);
        log(u("将数据库df保存到excel失败,失败原因为") + common::errorText(e) + QLatin1Char('\n'));
        throw;
    }
    log(written);
    log(saved);
    // Reached only when writeTable returned without throwing. completion refuses to work until
    // this value is 1.
    communication->setToExcel(1);
    say(u("从SQlite到excel完成"));
    log(u("从SQlite到excel完成\n"));
    buttons(true);
    handOn(name);
    // Comes last and handles its own exceptions, so a record that cannot be sent does not turn a
    // finished build into a failed one.
    sendRecord(1, 1, u("将OCR结果保存到Excel中,从从SQlite到excel完成"));
}

void RunThread::completion() {
    // Tested before the buttons are disabled, so returning here leaves nothing to undo.
    if (communication->toExcel() != 1) {
        say(u("请等待预览及修正执行完成后，再执行次功能！"));
        return;
    }
    buttons(false);
    common::printLine(QStringLiteral("========================"));
    common::printLine(name);
    const Seams& passes = seams();
    if (QFileInfo(name).isFile()) {
        common::printLine(u("完善Excel功能按钮"));
        log(u("开始执行fill_tb_index！\n"));
        bool filled = true;
        // Only this pass may fail with the run going on. A failure in either of the next two
        // passes leaves completion and ends the run through fail.
        try {
            passes.fill_tb_index(name);
        } catch (const std::exception& e) {
            filled = false;
            common::printTrace(e);
            log(u("执行fill_tb_index失败,失败原因为") + common::errorText(e) + QLatin1Char('\n'));
        }
        if (filled)
            log(u("执行fill_tb_index成功！\n"));
        const common::TextSink sink = [this](const QString& text) { say(text); };
        passes.find_parent_index(sink, name, file_name);
        passes.compute_new_filename_new_loc(name, clampedLevel(FileNum));
        log(u("compute_new_filename_new_loc执行完成\n"));
        buttons(true);
        sayAndLog(u("完善excel完成\n"));
        sendRecord(1, 1, u("将OCR结果保存到Excel中,完善完成"));
    } else {
        // A missing workbook is an expected outcome, not an exception: it is recorded with success
        // 0 and count 1, whereas fail records 0 and 0.
        clearView();
        say(u("请从SQlite中导出Excel，如已导出请关闭相关Excel!"));
        buttons(true);
        sendRecord(0, 1, u("将OCR结果保存到Excel中"));
    }
}

void RunThread::fail(const std::exception& e) {
    const QString text = common::errorText(e);
    try {
        // First in the block, so the page becomes usable again even if composing the report below
        // throws.
        buttons(true);
        say(u("[Error]") + get_now() + QLatin1Char('\n'));
        say(u("[报错内容]") + text + QLatin1Char('\n'));
        if (text.contains(QStringLiteral("No engine for filetype")))
            say(u("后缀名不正确"));
        say(u("[报错源文件位置]") + common::errorFile(e, common::sourceBaseName(__FILE__)) + QLatin1Char('\n'));
        say(u("[报错源码行数]") + QString::number(common::errorLine(e, __LINE__)) + QLatin1Char('\n'));
    } catch (const std::exception& inner) {
        common::printTrace(inner);
    }
    common::printTrace(e);
    // A block of its own, because the log file may be the very thing that failed; the record is
    // still sent afterwards.
    try {
        log(common::traceText(e) + QLatin1Char('\n'));
    } catch (const std::exception& inner) {
        common::printTrace(inner);
    }
    // If the run broke before checks reached the split level, for example on an unreadable
    // database, the level is taken from the field now, so that the record does not carry the
    // initial 3 regardless.
    if (!fileNumSet_)
        FileNum = splitLevelOf(communication->fileDeepText());
    sendRecord(0, 0, u("将OCR结果保存到Excel中，错误内容为:") + text);
}

// Lets no exception out, which fail and the ends of both branches rely on. The folder is read at
// sending time, so it can differ from the one the workbook went to if the user has edited the
// field.
void RunThread::sendRecord(int success, int count, const QString& note) {
    try {
        const nlohmann::ordered_json params = {{"FilePath", communication->tablePathText().toStdString()},
                                               {"切分层级", FileNum}};
        const QString paramsText = common::asciiJson(params);
        endTime = common::recordStamp();
        plinth::FunctionObject* entry = pagekit::entryOf(communication->communication);
        // Without a host entry the exception goes no further than the handler below, so the user
        // sees nothing in the page's view.
        if (!entry)
            throw plinth::HostError(u(kNoHostText));
        // startTime_ is the page's start time copied at construction, not the start_time stamp
        // that names the files.
        entry->FunctionLog(kUsageRecord, communication->token.get(), paramsText, success, count, startTime_, endTime,
                           note);
    } catch (const std::exception& e) {
        common::printTrace(e);
    } catch (...) {
        common::printLine(QStringLiteral("FunctionLog: unknown failure"));
    }
}

// Emitted on the worker thread; with Qt's automatic connections, a receiver living on the GUI
// thread gets it through its event queue, in the order of emission.
void RunThread::say(const QString& text) {
    emit communication->PtextEditSignal(text);
}

void RunThread::buttons(bool enabled) {
    if (enabled)
        emit communication->AllBtnEnbSignal();
    else
        emit communication->AllBtnDisSignal();
}

void RunThread::handOn(const QString& path) {
    emit communication->TablePathSignal(path);
}

// Needs file_name, which startLog sets. An exception from the append is passed on, so within a
// build or completion it ends the run as a failure.
void RunThread::log(const QString& text) { common::appendText(file_name, text); }

// The view comes first, so the user still gets the message when the log cannot be written.
void RunThread::sayAndLog(const QString& text) {
    say(text);
    log(text);
}

void RunThread::clearView() {
    // Queued like the signals, so it keeps its place among the run's texts.
    QMetaObject::invokeMethod(communication->PtextEdit, "clear", Qt::QueuedConnection);
}

}  // namespace IndexSheet
