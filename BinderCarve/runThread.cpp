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

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSet>

#include <nlohmann/json.hpp>

namespace BinderCarve {

namespace {

const QString kFailed = QStringLiteral("处理文件失败");

// nlohmann::json expects its strings in UTF-8.
std::string utf8(const QString& text) { return text.toUtf8().toStdString(); }

// The set as the console shows it: {'a', 'b', None}.
QString setText(const volume_cleave::SourceNames& names) {
    QStringList items;
    for (const auto& n : names)
        items << (n ? common::reprText(*n) : QStringLiteral("None"));
    return QLatin1Char('{') + items.join(QStringLiteral(", ")) + QLatin1Char('}');
}

}  // namespace

// Scans character by character, so order and repeats survive: "a/b?c/" gives "/", "?", "/".
// Backslash and colon are not among the characters looked for.
QStringList specialCharacters(const QString& text) {
    static const QString looked = QStringLiteral("/*?\"<>|'");
    QStringList found;
    for (const QChar c : text)
        if (looked.contains(c))
            found << QString(c);
    return found;
}

// For "Invalid argument: 'a?b'" the characters found are ', ? and ', because the quotes around the
// path count too. The result is then three texts: the failure with a line break, the list "'、?、'",
// and the general failure text. A text without the marker gives two, the general one first.
QStringList failureTexts(const QString& failureText) {
    if (!failureText.contains(QStringLiteral("Invalid argument:")))
        return {kFailed, failureText};
    const QStringList found = specialCharacters(failureText);
    if (found.isEmpty())
        return {failureText, kFailed};
    return {failureText + QLatin1Char('\n'),
            QStringLiteral("包含特殊符号:") + found.join(QStringLiteral("、")) + QLatin1Char('\n'), kFailed};
}

// The thread gets no Qt parent, so the page's child clean-up does not delete it; the page deletes
// it itself once it has ended.
runThread::runThread(SplitPdf* communication)
    : QThread(nullptr), communication(communication), split_pdfs_in_tb(volume_cleave::split_pdfs_in_tb) {}

// The wait has to happen here and not in a base class: the members that run uses are destroyed as
// soon as this body ends.
runThread::~runThread() { waitEnded(); }

void runThread::waitEnded() {
    // Returns at once when the thread was never started or has already finished. The acquire load
    // below pairs with the release store that run makes as it leaves.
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

// Ends a run whose checks failed. The signals are queued to the page in this order, so the text is
// shown before the controls come back.
void runThread::refuse(const QString& message) {
    emit communication->textSignal(message);
    emit communication->endSignal();
    emit communication->btnEnSignal();
    emit communication->WidgetColorSignal(QStringLiteral("fail"));
}

// Both records of a run carry the page's start time, while the end time is taken anew at each
// call. The token is read from the page at the time of the call, not from the copy that run
// checks. params_ is empty when building the parameters failed.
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
        dropCopyLeftovers();
        const QString journal = journalPath();
        volume_cleave::SplitNotes notes;
        notes.writing = [this](const QString& source, const QString& path) {
            written_ << path;
            noteInJournal({QStringLiteral("写出"), source, path});
        };
        notes.failedVolume = [this] { ++failedVolumes_; };
        notes.alreadyMoved = [this](const QString& source) { return movedByKilledRun_.contains(source); };
        try {
            volume_cleave::SourceNames NeedMoveSet =
                split_pdfs_in_tb(filePath, oldPath, savePath, num == 1, sink, log_file_name, notes);
            common::printLine(QStringLiteral("需要移动集合"));
            common::printLine(setText(NeedMoveSet));
            // The splitter returns the empty value for the empty rows it read.
            NeedMoveSet.erase(std::nullopt);
            NeedMoveSet.erase(QString());
            moveSources(NeedMoveSet);
        } catch (...) {
            QFile::remove(journal);  // the run ended: what it wrote stays, as after any failure
            throw;
        }
        // Only now: a run killed while it moves must not have its volumes written twice.
        QFile::remove(journal);
        if (failedVolumes_ == 0) {
            emit page->WidgetColorSignal(QStringLiteral("success"));
            emit page->textSignal(QStringLiteral("处理文件成功"));
        } else {
            emit page->WidgetColorSignal(QStringLiteral("fail"));
            emit page->textSignal((openLine_ ? QStringLiteral("\n") : QString()) +
                                  QStringLiteral("处理文件失败：%1个分册未写出").arg(failedVolumes_));
        }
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

void runThread::noteInJournal(const QStringList& entry) const {
    nlohmann::json line = nlohmann::json::array();
    for (const QString& item : entry)
        line.push_back(utf8(item));
    QFile f(journalPath());
    if (f.open(QIODevice::WriteOnly | QIODevice::Append))
        f.write(QByteArray::fromStdString(line.dump()) + '\n');
}

void runThread::dropKilledRunVolumes() {
    QFile journal(journalPath());
    if (!journal.open(QIODevice::ReadOnly))
        return;
    const QList<QByteArray> lines = journal.readAll().split('\n');
    journal.close();
    // What was written, with its source (empty: a journal of plain paths);
    // the sources that were moved keep theirs.
    std::vector<std::pair<QString, QString>> written;
    QSet<QString> moved;
    for (const QByteArray& line : lines) {
        if (line.isEmpty())
            continue;
        const nlohmann::json entry = nlohmann::json::parse(line.toStdString(), nullptr, false);
        if (!entry.is_array()) {
            written.emplace_back(QString(), QString::fromUtf8(line));
            continue;
        }
        QStringList items;
        for (const auto& item : entry)
            items << (item.is_string() ? QString::fromStdString(item.get<std::string>()) : QString());
        if (items.value(0) == QStringLiteral("写出") && items.size() == 3)
            written.emplace_back(items[1], items[2]);
        else if (items.value(0) == QStringLiteral("移动") && items.size() == 2)
            moved.insert(items[1]);
    }
    const QString folder = QFileInfo(savePath).absoluteFilePath();
    const auto in = [&](const char* sub) { return QFileInfo(common::joinPath(savePath, QString::fromUtf8(sub))).absoluteFilePath(); };
    const QStringList textFolders{in("空txt样式1"), in("空txt样式2"), in("空txt样式3"), in("空txt样式4")};
    for (auto it = written.rbegin(); it != written.rend(); ++it) {
        const auto& [source, path] = *it;
        if (!source.isEmpty() && moved.contains(source))
            continue;
        // Only what a run of this page writes, where it writes it.
        const QFileInfo item(path);
        const QString parent = item.absolutePath();
        bool removed = false;
        if (parent == folder && path.endsWith(QLatin1String(".pdf")) && item.isFile())
            removed = QFile::remove(path);
        else if (parent == in("空文件夹") && item.isDir())
            removed = QDir().rmdir(path);  // an empty-volume folder holds nothing
        else if (textFolders.contains(parent) && path.endsWith(QLatin1String(".txt")) && item.isFile())
            removed = QFile::remove(path);
        if (removed)
            common::appendText(log_file_name, QStringLiteral("[删除中断运行的分册]") + path + QLatin1Char('\n'));
    }
    QFile::remove(journalPath());
    // Carried into this run's journal, in case it is killed too.
    movedByKilledRun_ = moved;
    for (const QString& source : moved)
        noteInJournal({QStringLiteral("移动"), source});
}

void runThread::dropCopyLeftovers() {
    const QDir folder(MovePath);
    for (const QString& name : folder.entryList({QStringLiteral(".*.part")}, QDir::Files | QDir::Hidden)) {
        if (!isCopyLeftover(name))
            continue;
        const QString path = folder.filePath(name);
        if (QFile::remove(path))
            common::appendText(log_file_name, QStringLiteral("[删除中断移动的临时文件]") + path + QLatin1Char('\n'));
    }
}

void runThread::moveSources(const volume_cleave::SourceNames& NeedMoveSet) {
    QStringList names;
    for (const auto& n : NeedMoveSet)
        names << *n;
    common::appendText(log_file_name, QStringLiteral("[要移动的集合]") + names.join(QLatin1Char(',')) + QLatin1Char('\n'));
    // A source never replaces a file this run wrote (move folder = output folder).
    QSet<QString> ours;
    for (const QString& path : written_) {
        const QString file = QFileInfo(path).canonicalFilePath();
        if (!file.isEmpty())
            ours.insert(file);
    }
    for (const QString& name : names) {
        const bool plain = cleave_walk::isPlainName(name);
        // Where the splitter found it: a source may lie in a sub-folder.
        const QString source = plain ? cleave_walk::sourcePathOf(oldPath, name)
                                     : common::joinPath(oldPath, name + QStringLiteral(".pdf"));
        const QString target = common::joinPath(MovePath, name + QStringLiteral(".pdf"));
        QString failure;
        bool moved = false;
        bool clash = false;
        try {
            // A name from a workbook cell never leads outside the two folders.
            if (!plain)
                FOLVANE_FAIL(QStringLiteral("文件名不是单一的文件名: ") + common::reprText(name));
            const QString targetFile = QFileInfo(target).canonicalFilePath();
            if (!targetFile.isEmpty() && ours.contains(targetFile)) {
                clash = true;
                FOLVANE_FAIL(QStringLiteral("目标是本次写出的分册，不能被源文件替换: ") + common::reprText(target));
            }
            moveFile(source, target, fileOps);
            moved = true;
        } catch (const std::exception& e) {
            common::printTrace(e);
            failure = common::errorText(e);
        }
        if (moved) {
            noteInJournal({QStringLiteral("移动"), name});
            common::appendText(log_file_name, source + QStringLiteral(" 文件移动到 ") + target + QStringLiteral(" 成功！ \n"));
            continue;
        }
        common::appendText(log_file_name, source + QStringLiteral(" 文件移动到 ") + target +
                                              QStringLiteral(" 失败！失败原因为") + failure + QStringLiteral(" \n"));
        QString shown;
        if (clash)
            shown = failure + QLatin1Char('\n');
        else if (plain && common::cpLength(target) >= 250)
            shown = target + QStringLiteral("文件路径太长移动失败！请您将处理成功的源文件移动位置路径变短后再进行重试！\n");
        else
            shown = failure;
        openLine_ = !shown.endsWith(QLatin1Char('\n'));
        emit communication->textSignal(shown);
    }
}

// Logs, records and shows a failure of the main part, then unlocks the page. The log write has its
// own catch because the log itself may be what failed.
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
