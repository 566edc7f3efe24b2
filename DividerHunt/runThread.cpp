#include "runThread.h"

#include "DividerHuntPic.h"
#include "runregistry.h"
#include "endpoints.h"
#include "entryplugin.h"
#include "failure.h"
#include "fswalk.h"
#include "jsontext.h"
#include "modulepath.h"
#include "osfile.h"
#include "pathjoin.h"
#include "pytext.h"
#include "textfile.h"
#include "timetext.h"

#include <QDir>
#include <QFileInfo>
#include <QLineEdit>

#include <algorithm>
#include <filesystem>

namespace DividerHunt {

namespace {

// An address inside this library, to find its file.
const int kHere = 0;

QString u8(const char* text) { return QString::fromUtf8(text); }

const char* const kWarn = "警告";

QString libraryFolder() { return common::moduleFolderOf(&kHere); }

}  // namespace

// The path is only put together here; true_run() tests that the program exists just before it is
// needed.
QString defaultSheetsiftPath() {
#ifdef _WIN32
    return common::joinPath(libraryFolder(), QStringLiteral("Function\\sheetsift.exe"));
#else
    return common::joinPath(libraryFolder(), QStringLiteral("Function"), QStringLiteral("sheetsift"));
#endif
}

runThread::runThread(DividerHuntPic* communication) : communication(communication) {
    const QString folder = libraryFolder();
    common::printLine(folder);
    urldb = pagekit::urldbPathFor(folder);
}

runThread::~runThread() = default;

std::vector<sqlitedb::Row> runThread::get_url(const QString& urlName) const {
    return pagekit::get_url(urlName, urldb);
}

// Only colours the page. It neither ends the run nor changes run_code, so a caller that wants to
// stop must also return or set run_code to 0.
void runThread::fail() { emit communication->WidgetColorSignal(QStringLiteral("fail")); }

// The flag is stored before the signal goes out, so a slot that handles thread1_signal already
// reads it as true. Callers return straight after this.
void runThread::giveUp() {
    gaveUp = true;
    emit communication->thread1_signal();
}

void runThread::run() {
    try {
        checkSpace();
        if (run_code == 0) {
            fail();
            emit communication->reload_signal();
            return;
        }
        true_run();
    } catch (const std::exception& e) {
        common::printTrace(e);
        fail();
        emit communication->reload_signal();
    } catch (...) {
        common::printTrace(std::runtime_error("unknown failure"));
        fail();
        emit communication->reload_signal();
    }
    // Once the entry is gone, a later killAll() no longer visits this run.
    if (runs)
        runs->leave(runId);
    // Pairs with the acquire load in reap(): whoever sees true there also sees what the run wrote
    // before this store.
    ended_.store(true, std::memory_order_release);
}

void runThread::reap() {
    wait();
    // QThread::wait orders the run before what follows; this load states the
    // same in a form ThreadSanitizer sees through Qt's uninstrumented code.
    (void)ended_.load(std::memory_order_acquire);
}

// Looks for the exact text " .pdf", so "a .pdf" is refused while "a b.pdf" passes. The walk goes
// on after a match, so each such name is listed, but the warning box comes once, at the end.
void runThread::checkSpace() {
    bool found = false;
    common::walkTree(communication->inputs.get().oldPath, [&](const common::FolderListing& folder) {
        for (const QString& name : folder.files) {
            if (name.contains(QLatin1String(" .pdf"))) {
                emit communication->signal1(u8("pdf文件：") + name + u8(" 包含空格\n"));
                run_code = 0;
                found = true;
            }
        }
        return true;
    });
    if (found)
        emit communication->signal_warn(u8(kWarn), u8("存在PDF文件包含空格，请修改后再次输入"));
}

void runThread::true_run() {
    const PageInputs::Texts fields = communication->inputs.get();
    process_count1 = fields.processNumber;
    OldFilePath = fields.oldPath;
    NewFilePath = fields.newPath;
    LightNum = fields.threshold;
    common::printLine(OldFilePath);
    common::printLine(NewFilePath);
    int len_number = 0;

    const auto missing = [this](const char* text) {
        run_code = 0;
        emit communication->signal1(u8(text));
        fail();
        emit communication->reload_signal();
        giveUp();
    };
    if (!QFileInfo::exists(OldFilePath))
        return missing("原路径不存在，请重新输入\n");
    if (!QFileInfo::exists(NewFilePath))
        return missing("保存文件不存在，请重新输入\n");

    // Lengths in characters as the user counts them: code points.
    const int oldLen = common::cpLength(OldFilePath);
    const int newLen = common::cpLength(NewFilePath);
    bool tooLongAhead = false;
    common::walkTree(OldFilePath, [&](const common::FolderListing& folder) {
        for (const QString& name : folder.files) {
            const QString path = common::joinPath(folder.folder, name);
            const int pathLen = common::cpLength(path);
            const int NewPathLen = pathLen - oldLen + newLen;
            if (pathLen >= 250) {
                emit communication->signal1(path + u8(" \n路径过长!建议精简\n"));
                fail();
                len_number = 1;
            }
            if (NewPathLen >= 250) {
                emit communication->signal1(u8("隔页保存位置过长!建议精简!\n"));
                fail();
                tooLongAhead = true;
                return false;
            }
        }
        return true;
    });
    if (tooLongAhead || len_number == 1)
        return giveUp();

    if (LightNum.isEmpty())
        LightNum = QStringLiteral("19");
    const int processors = std::max(1, processorCount());
    if (process_count1.isEmpty())
        process_count1 = QString::number(processors - 1);
    const std::optional<int64_t> count = common::parseInt(process_count1);
    if (!count || *count > processors || *count < 1) {
        const QString text = u8("请输入1-{}的整数").replace(QLatin1String("{}"), QString::number(processors));
        // Queued behind the signals already sent; the field is the GUI thread's.
        QMetaObject::invokeMethod(communication->processNumberEdit, "clear", Qt::QueuedConnection);
        emit communication->signal1(text);
        emit communication->reload_signal();
        emit communication->signal_warn(u8(kWarn), text);
        fail();
        return giveUp();
    }
    const int processCount = int(*count);

    // The run record: made anew, one row.
    const QString database = common::joinPath(QStringLiteral("."), QStringLiteral("database"));
    std::filesystem::create_directories(common::fsPath(database));
    const QString record = common::joinPath(database, QStringLiteral("cut_Pdf_Db.db"));
    if (QFileInfo(record).isFile() && !common::removeFile(record)) {
        emit communication->signal_warn(u8(kWarn), u8("切分PDF文件表目前已被打开。请关闭后使用！\n"));
        fail();
        run_code = 0;
    }
    int64_t lightNumber = 0;
    try {
        const std::optional<int64_t> light = common::parseInt(LightNum);
        if (!light)
            FOLVANE_FAIL(QStringLiteral("invalid literal for int() with base 10: ") + common::reprText(LightNum));
        lightNumber = *light;
        sqlitedb::Connection db(record, sqlitedb::Connection::Mode::OpenOrCreate);
        db.run(QStringLiteral("CREATE TABLE IF NOT EXISTS  Old_New(OldFilePath varchar(255) , NewFilePath "
                              "varchar(720), ProcessCount INT, LightNum  INT)"));
        db.begin();
        db.run(QStringLiteral("INSERT INTO Old_New VALUES (?, ?, ?, ?)"),
               {OldFilePath, NewFilePath, QString::number(processCount), QString::number(lightNumber)});
        db.commit();
    } catch (const std::exception& e) {
        common::printTrace(e);
        emit communication->signal_warn(u8(kWarn), u8("获取隔页信息插入失败！\n"));
        fail();
        run_code = 0;
    }
    if (run_code == 0) {
        emit communication->reload_signal();
        return;
    }

    common::printLine(ExePath);
    if (!QFileInfo::exists(ExePath)) {
        emit communication->signal1(u8("切分隔页的exe不存在\n"));
        emit communication->reload_signal();
        emit communication->signal_warn(u8(kWarn), u8("切分隔页的exe不存在"));
        return giveUp();
    }
    emit communication->signal1(u8("执行隔页exe\n"));
    const QStringList args = {OldFilePath, NewFilePath, QString::number(processCount), QString::number(lightNumber)};
    common::printLine(u8("启动隔页exe的参数：") + args.join(QLatin1Char(' ')));
    if (!runs)
        FOLVANE_FAIL(QStringLiteral("the run has no registry to be stopped through"));
    const ProgramOutcome outcome = runs->runToEnd(runId, ExePath, args);
    if (outcome.failed) {
        programFailure(outcome.error, __LINE__);
    } else if (!QFileInfo(NewFilePath).isDir()) {
        fail();
        emit communication->reload_signal();
        emit communication->signal1(u8("隔页保存位置不存在！"));
        return;
    } else {
        for (const QString& line : outputLines(outcome.output))
            emit communication->signal1(line);
        if (outcome.pdfsFailed) {
            // The program printed a line for each PDF it could not do.
            emit communication->signal1(u8("有PDF处理失败，详见上方日志\n"));
            fail();
        } else {
            emit communication->WidgetColorSignal(QStringLiteral("success"));
        }
    }
    sendUsageRecord();
}

// Tells the user where the log will be before writing it, so the message is out even if the
// writing throws. The line is the caller's and goes into the log entry.
void runThread::programFailure(const QString& text, int line) {
    const QString stamp = get_now();
    const QString name = u8("底稿切分隔页UI报错日志_") + stamp + QStringLiteral(".txt");
    // Tidied for the message alone: "C:\work\" becomes "C:/work". A root folder "/" becomes empty,
    // and the message then shows "/log".
    QString folder = QDir::currentPath().replace(QLatin1Char('\\'), QLatin1Char('/'));
    while (folder.endsWith(QLatin1Char('/')))
        folder.chop(1);
    emit communication->signal1(u8("保存运行日志的文件夹为：") + folder + QStringLiteral("/") +
                                u8("log。运行日志文件名为：") + name + QStringLiteral("\n"));
    const QString log = common::joinPath(QStringLiteral("."), QStringLiteral("log"));
    std::filesystem::create_directories(common::fsPath(log));
    common::appendText(common::joinPath(log, name),
                       common::errorEntry(get_now(), text, common::modulePathOf(&kHere), line));
}

// Also closes the run for the user: the final message and reload_signal follow even when the
// record could not be sent, since that failure is only traced.
void runThread::sendUsageRecord() {
    common::printLine(u8("【这里即将上传获取隔页日志】"));
    int pdfCount = 0;
    common::walkTree(OldFilePath, [&](const common::FolderListing& folder) {
        // The comparison adds 1 or 0. It is case-sensitive, so "A.PDF" is not counted.
        for (const QString& name : folder.files)
            pdfCount += name.endsWith(QLatin1String(".pdf"), Qt::CaseSensitive);
        return true;
    });
    // Read afresh, so the record carries the field texts themselves: an empty threshold goes out
    // empty, not as the default put into LightNum.
    const PageInputs::Texts fields = communication->inputs.get();
    nlohmann::ordered_json params;
    params["FilePath"] = fields.oldPath.toStdString();
    params["SavePath"] = fields.newPath.toStdString();
    params["processNumber"] = fields.processNumber.toStdString();
    params["threshold"] = fields.threshold.toStdString();
    endTime = common::recordStamp();
    try {
        plinth::FunctionObject* host = plinth::functionObjectOf(communication->grandParent);
        // Thrown inside the try block, so a missing host takes the same path as a failed call.
        if (!host)
            throw plinth::HostError(QStringLiteral("no entry to send the usage record to"));
        host->FunctionLog(315, communication->token.get(), common::asciiJson(params), 1, pdfCount, fields.startTime,
                          endTime, u8("切分PDF功能"));
    } catch (const std::exception& e) {
        common::printTrace(e);
    }
    common::printLine(u8("【这里即将触发执行完成的信号量】"));
    emit communication->signal1(u8("执行完成"));
    emit communication->reload_signal();
}

}  // namespace DividerHunt
