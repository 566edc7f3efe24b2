#include "runThread.h"

#include "SplitPdf.h"

#include "cleave_cut.h"
#include "endpoints.h"
#include "failure.h"
#include "hostfailure.h"
#include "jsontext.h"
#include "pathjoin.h"
#include "pytext.h"
#include "textfile.h"
#include "timetext.h"

#include <QFile>
#include <QFileInfo>

#include <nlohmann/json.hpp>

namespace BinderCarve {

namespace {

const QString kFailed = QStringLiteral("处理文件失败");

std::string utf8(const QString& text) { return text.toUtf8().toStdString(); }

// The set as the console shows it: {'a', 'b', None}.
QString setText(const volume_cleave::SourceNames& names) {
    QStringList items;
    for (const auto& n : names)
        items << (n ? common::reprText(*n) : QStringLiteral("None"));
    return QLatin1Char('{') + items.join(QStringLiteral(", ")) + QLatin1Char('}');
}

}  // namespace

QStringList specialCharacters(const QString& text) {
    static const QString looked = QStringLiteral("/*?\"<>|'");
    QStringList found;
    for (const QChar c : text)
        if (looked.contains(c))
            found << QString(c);
    return found;
}

QStringList failureTexts(const QString& failureText) {
    if (!failureText.contains(QStringLiteral("Invalid argument:")))
        return {kFailed, failureText};
    const QStringList found = specialCharacters(failureText);
    if (found.isEmpty())
        return {failureText, kFailed};
    return {failureText + QLatin1Char('\n'),
            QStringLiteral("包含特殊符号:") + found.join(QStringLiteral("、")) + QLatin1Char('\n'), kFailed};
}

runThread::runThread(SplitPdf* communication)
    : QThread(nullptr), communication(communication), split_pdfs_in_tb(volume_cleave::split_pdfs_in_tb) {}

runThread::~runThread() { waitEnded(); }

void runThread::waitEnded() {
    wait();
    (void)ended_.load(std::memory_order_acquire);
}

std::vector<sqlitedb::Row> runThread::get_url(const QString& urlName) const {
    return pagekit::get_url(urlName, urldb);
}

void runThread::run() {
    SplitPdf* page = communication;
    // Set last, after every report: waitEnded pairs with it.
    struct Ended {
        std::atomic<bool>& flag;
        ~Ended() { flag.store(true, std::memory_order_release); }
    } ended{ended_};
    try {
        start_time = get_now();
        const QString logFolder = QStringLiteral("./log");
        if (!cleave_walk::exists(logFolder)) {
            try {
                cleave_walk::makeDir(logFolder);
            } catch (const std::exception& e) {
                common::printTrace(e);  // the run log's first write fails the main part then
            }
        }
        log_file_name = QStringLiteral("./log/切分PDF功能运行日志_") + start_time + QStringLiteral(".txt");
        try {
            if (!entry)
                throw pagekit::noEntryFailure();
            run_code = entry->CheckToken(token);
        } catch (const std::exception& e) {
            common::printTrace(e);
            emit page->textSignal(pagekit::shownHostFailure(common::errorText(e)) + QLatin1Char('\n'));
            emit page->btnEnSignal();
            emit page->WidgetColorSignal(QStringLiteral("fail"));
            return;
        }
        if (run_code.truthy()) {
            true_run();
        } else {
            emit page->textSignal(QStringLiteral("请登录后使用!\n"));
            emit page->btnEnSignal();
            emit page->WidgetColorSignal(QStringLiteral("fail"));
        }
    } catch (const std::exception& e) {
        // Nothing above is expected to throw; the page still gets its controls back.
        common::printTrace(e);
        emit page->btnEnSignal();
        emit page->WidgetColorSignal(QStringLiteral("fail"));
    } catch (...) {
        emit page->btnEnSignal();
        emit page->WidgetColorSignal(QStringLiteral("fail"));
    }
}

void runThread::refuse(const QString& message) {
    emit communication->textSignal(message);
    emit communication->endSignal();
    emit communication->btnEnSignal();
    emit communication->WidgetColorSignal(QStringLiteral("fail"));
}

void runThread::sendRecord(int success, const QString& note) {
    try {
        endTime = common::recordStamp();
        if (entry)
            entry->FunctionLog(319, communication->token.get(), params_, success, success, startTime, endTime, note);
    } catch (...) {
        // A usage record is never retried or reported.
    }
}

void runThread::true_run() {
    SplitPdf* page = communication;
    const QString quote = QStringLiteral("\"");
    const struct {
        const QString& path;
        const char* message;
    } quoted[] = {{oldPath, "原PDF文件位置不能有英文双引号\n"},
                  {savePath, "保存PDF隔页的路径不能有英文双引号\n"},
                  {filePath, "表的文件路径不能有英文双引号\n"},
                  {MovePath, "移动PDF隔页的路径不能有英文双引号\n"}};
    for (const auto& q : quoted)
        if (q.path.contains(quote)) {
            refuse(QString::fromUtf8(q.message));
            return;
        }

    QString refusal;
    if (oldPath.isEmpty() || !cleave_walk::exists(oldPath))
        refusal = QStringLiteral("原Pdf文件位置不存在\n");
    else if (savePath.isEmpty() || !cleave_walk::exists(savePath))
        refusal = QStringLiteral("保存Pdf隔页的目标文件不存在\n");
    else if (!cleave_walk::isFile(filePath))
        refusal = QStringLiteral("表的位置不存在");
    else if (!filePath.endsWith(QLatin1String(".xlsx")))
        refusal = QStringLiteral("文件扩展名错误。应为.xlsx");
    if (!refusal.isEmpty()) {
        refuse(refusal);
        emit page->btnEnSignal();
        return;
    }

    common::printLine(QStringLiteral("切分PDF文件，并保存为单个文件"));
    common::printLine(QStringLiteral("\"%1\" \"%2\" \"%3\" \"%4\"").arg(oldPath, savePath, filePath).arg(num));

    try {
        nlohmann::ordered_json params;
        params["FilePath"] = utf8(filePath);
        params["oldPath"] = utf8(oldPath);
        params["savePath"] = utf8(savePath);
        params["num1"] = num;
        params_ = common::asciiJson(params);
    } catch (...) {
        params_.clear();
    }
    sendRecord(1, QStringLiteral("开始获取隔页PDF"));

    try {
        for (const char* folder : {"空文件夹", "空txt样式1", "空txt样式2", "空txt样式3", "空txt样式4"}) {
            const QString path = common::joinPath(savePath, QString::fromUtf8(folder));
            if (!cleave_walk::exists(path))
                cleave_walk::makeDir(path);
        }
        common::appendText(log_file_name, QStringLiteral("[开始执行切分功能]") + start_time + QLatin1Char('\n'));
        const common::TextSink sink = [page](const QString& text) { emit page->textSignal(text); };
        dropKilledRunVolumes();
        const QString journal = journalPath();
        const Written noted = [&journal](const QString& path) {
            QFile f(journal);
            if (f.open(QIODevice::WriteOnly | QIODevice::Append))
                f.write(path.toUtf8() + '\n');
        };
        volume_cleave::SourceNames NeedMoveSet;
        try {
            NeedMoveSet = split_pdfs_in_tb(filePath, oldPath, savePath, num == 1, sink, log_file_name, noted);
        } catch (...) {
            QFile::remove(journal);  // the run ended: what it wrote stays, as after any failure
            throw;
        }
        QFile::remove(journal);
        common::printLine(QStringLiteral("需要移动集合"));
        common::printLine(setText(NeedMoveSet));
        // The splitter returns the empty value for the empty rows it read.
        NeedMoveSet.erase(std::nullopt);
        NeedMoveSet.erase(QString());
        moveSources(NeedMoveSet);
        emit page->WidgetColorSignal(QStringLiteral("success"));
        emit page->textSignal(QStringLiteral("处理文件成功"));
        sendRecord(1, QStringLiteral("获取成功隔页PDF"));
    } catch (const std::exception& e) {
        common::printTrace(e);
        mainPartFailed(common::errorText(e));
    } catch (...) {
        mainPartFailed(QStringLiteral("未知错误"));
    }
    emit page->btnEnSignal();
}

QString runThread::journalPath() const {
    return common::joinPath(savePath, QStringLiteral(".切分进行中.txt"));
}

void runThread::dropKilledRunVolumes() {
    QFile journal(journalPath());
    if (!journal.open(QIODevice::ReadOnly))
        return;
    const QStringList paths = QString::fromUtf8(journal.readAll()).split(QLatin1Char('\n'), Qt::SkipEmptyParts);
    journal.close();
    const QString folder = QFileInfo(savePath).absoluteFilePath();
    for (const QString& path : paths) {
        // Only a volume of this folder that the journal's run wrote.
        const QFileInfo volume(path);
        if (volume.absolutePath() == folder && path.endsWith(QLatin1String(".pdf")) && volume.isFile()) {
            QFile::remove(path);
            common::appendText(log_file_name, QStringLiteral("[删除中断运行的分册]") + path + QLatin1Char('\n'));
        }
    }
    QFile::remove(journalPath());
}

void runThread::moveSources(const volume_cleave::SourceNames& NeedMoveSet) {
    QStringList names;
    for (const auto& n : NeedMoveSet)
        names << *n;
    common::appendText(log_file_name, QStringLiteral("[要移动的集合]") + names.join(QLatin1Char(',')) + QLatin1Char('\n'));
    for (const QString& name : names) {
        const bool plain = cleave_walk::isPlainName(name);
        // Where the splitter found it: a source may lie in a sub-folder.
        const QString source = plain ? cleave_walk::sourcePathOf(oldPath, name)
                                     : common::joinPath(oldPath, name + QStringLiteral(".pdf"));
        const QString target = common::joinPath(MovePath, name + QStringLiteral(".pdf"));
        QString failure;
        bool moved = false;
        try {
            // A name from a workbook cell never leads outside the two folders.
            if (!plain)
                FOLVANE_FAIL(QStringLiteral("文件名不是单一的文件名: ") + common::reprText(name));
            moveFile(source, target, fileOps);
            moved = true;
        } catch (const std::exception& e) {
            common::printTrace(e);
            failure = common::errorText(e);
        }
        if (moved) {
            common::appendText(log_file_name, source + QStringLiteral(" 文件移动到 ") + target + QStringLiteral(" 成功！ \n"));
            continue;
        }
        common::appendText(log_file_name, source + QStringLiteral(" 文件移动到 ") + target +
                                              QStringLiteral(" 失败！失败原因为") + failure + QStringLiteral(" \n"));
        if (plain && common::cpLength(target) >= 250)
            emit communication->textSignal(
                target + QStringLiteral("文件路径太长移动失败！请您将处理成功的源文件移动位置路径变短后再进行重试！\n"));
        else
            emit communication->textSignal(failure);
    }
}

void runThread::mainPartFailed(const QString& text) {
    try {
        common::appendText(log_file_name, text + QStringLiteral(" \n"));
    } catch (const std::exception& e) {
        common::printTrace(e);  // the user still sees the failure
    }
    sendRecord(0, QStringLiteral("获取失败隔页PDF"));
    if (text.contains(QStringLiteral("Invalid argument:")))
        common::printLine(common::reprList(specialCharacters(text)));
    for (const QString& shown : failureTexts(text))
        emit communication->textSignal(shown);
    emit communication->btnEnSignal();
    emit communication->WidgetColorSignal(QStringLiteral("fail"));
}

}  // namespace BinderCarve
