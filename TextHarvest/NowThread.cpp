#include "NowThread.h"

#include "OcrParameter.h"
#include "accountpost.h"
#include "cutjpg.h"
#include "endpoints.h"
#include "failure.h"
#include "fswalk.h"
#include "hostfailure.h"
#include "jsontext.h"
#include "modulepath.h"
#include "numtext.h"
#include "pathjoin.h"
#include "pytext.h"
#include "readout_client.h"
#include "resultdump.h"
#include "textfile.h"
#include "timetext.h"

#include <QDir>
#include <QFileInfo>
#include <QScopeGuard>

#include <nlohmann/json.hpp>

#include <atomic>
#include <chrono>
#include <filesystem>
#include <random>
#include <system_error>
#include <thread>

namespace TextHarvest {

using plinth::HostAnswer;

QString get_now() { return common::fileStamp(); }

// QDir::mkdir() also answers false for a folder that exists, hence the test ahead of it. The path
// is relative to the current folder.
void ensureLogFolder() {
    if (!QFileInfo(QStringLiteral("log")).isDir() && !QDir().mkdir(QStringLiteral("log")))
        FOLVANE_FAIL(QStringLiteral("无法创建日志文件夹: ./log"));
}

plinth::FunctionObject& hostOf(plinth::FunctionObject* entry) {
    if (!entry)
        throw pagekit::noEntryFailure();
    return *entry;
}

namespace {

// Throws for a missing file, where QFileInfo::size() would answer 0 and the file would look like
// an empty picture.
qint64 fileSizeOf(const QString& path) {
    return qint64(std::filesystem::file_size(common::fsPath(path)));
}


QString tokenHeader(const plinth::Token& token) {
    return token.isFailed() ? QStringLiteral("-1") : token.text();
}

// "('4', 0, '2', '0')": a margin text as text, an empty one as the number 0.
QString marginGroup(const QStringList& texts) {
    QStringList shown;
    for (const QString& t : texts)
        shown << (t.isEmpty() ? QStringLiteral("0") : common::reprText(t));
    return QLatin1Char('(') + shown.join(QStringLiteral(", ")) + QLatin1Char(')');
}

QString rowsText(const std::vector<sqlitedb::Row>& rows) {
    QStringList out;
    for (const auto& row : rows) {
        QStringList cells;
        for (const auto& v : row)
            cells << (v ? common::reprText(*v) : QStringLiteral("None"));
        out << QLatin1Char('(') + cells.join(QStringLiteral(", ")) + (row.size() == 1 ? "," : "") + QLatin1Char(')');
    }
    return QLatin1Char('[') + out.join(QStringLiteral(", ")) + QLatin1Char(']');
}

}  // namespace

NowThread::NowThread(const QString& user, const QString& root_path, OcrParameter* communication,
                     int max_thread_number, const plinth::Token& token, plinth::FunctionObject* grandParent)
    : user(user),
      max_thread_number(max_thread_number),
      token(token),
      root_path(root_path),
      communication(communication),
      start_time(get_now()),
      grandParent(grandParent) {}

NowThread::~NowThread() {
    requestStop();
    wait();
    // Qt orders the run's end before wait() returns by locks of its own,
    // which ThreadSanitizer cannot see; the run's last hold of lock_ orders
    // it in terms the tool sees too.
    std::lock_guard<std::mutex> handOver(lock_);
}

// Both flags change under one lock. code makes action() pass over the pictures left, while
// stopped_ ends the waits and keeps the token check in run() from setting code again. A request
// already sent runs to its end.
void NowThread::requestStop() {
    {
        std::lock_guard<std::mutex> hold(lock_);
        code = HostAnswer::fromNumber(0);
        stopped_ = true;
    }
    stopWake_.notify_all();
}

// Answers a copy made under lock_, as do the four getters after it, because pool threads change
// these members during a run.
HostAnswer NowThread::ocrNum() const {
    std::lock_guard<std::mutex> hold(lock_);
    return OCR_num;
}
HostAnswer NowThread::codeValue() const {
    std::lock_guard<std::mutex> hold(lock_);
    return code;
}
QStringList NowThread::finishList() const {
    std::lock_guard<std::mutex> hold(lock_);
    return FinishList;
}
QStringList NowThread::successList() const {
    std::lock_guard<std::mutex> hold(lock_);
    return success_list;
}
int NowThread::runFirstValue() const {
    std::lock_guard<std::mutex> hold(lock_);
    return runFirst;
}

// Expects the caller to hold lock_, which keeps the lines of different threads apart; taking it
// here would deadlock, as std::mutex is not recursive.
void NowThread::appendLog(const QString& text) { common::appendText(loggin_name, text); }

void NowThread::sleepMs(int ms) const {
    if (ms > 0)
        std::this_thread::sleep_for(std::chrono::milliseconds(ms));
}

// Returns after ms or as soon as stopped_ is set, at once if it was set before. wait_for()
// releases lock_ while it waits, so other threads can work on; the caller must not hold lock_
// itself.
void NowThread::pauseUnlessStopped(int ms) {
    if (ms <= 0)
        return;
    // A stopped run skips every picture still to be tested: no wait paces it.
    std::unique_lock<std::mutex> hold(lock_);
    stopWake_.wait_for(hold, std::chrono::milliseconds(ms), [this] { return stopped_; });
}

// Both ends are included. When high is not above low the answer is low, since the distribution
// needs an ordered range. Each thread has its own engine, so no lock is needed.
int NowThread::randomMs(int low, int high) const {
    thread_local std::mt19937 engine{std::random_device{}()};
    return high > low ? std::uniform_int_distribution<int>(low, high)(engine) : low;
}

void NowThread::AddOcrNum(int64_t num) {
    common::printLine(QStringLiteral("需要添加的OCR数字："));
    common::printLine(common::intText(num));
}

void NowThread::cut_jpg(const QString& pic_path) { TextHarvest::cut_jpg(pic_path, picSizeThreshold()); }

void NowThread::run() {
    // Taken last, whichever way the run ends (see the destructor).
    const auto handOver = qScopeGuard([this] { std::lock_guard<std::mutex> hold(lock_); });
    try {
        std::lock_guard<std::mutex> one(communication->runGate);
        {
            // Stopped while it waited for the previous run: nothing to do.
            std::lock_guard<std::mutex> hold(lock_);
            if (stopped_)
                return;
        }
        common::printLine(QStringLiteral("调用上传执行功能的接口"));
        HostAnswer answer;
        try {
            answer = hostOf(grandParent).CheckToken(token);
        } catch (const std::exception& e) {
            common::printTrace(e);
            {
                std::lock_guard<std::mutex> hold(lock_);
                code = HostAnswer::fromNumber(0);
            }
            emit communication->WidgetColorSignal(QStringLiteral("fail"));
            emit communication->signal1(pagekit::shownHostFailure(common::errorText(e)));
            return;
        }
        bool go;
        {
            std::lock_guard<std::mutex> hold(lock_);
            // A stop during the token check wins over its answer.
            if (!stopped_)
                code = answer;
            go = code.truthy();
            common::printLine(QStringLiteral("是否需要执行"));
            common::printLine(code.text());
        }
        if (communication->ocrToken().isEmpty()) {
            emit communication->signal1(QStringLiteral("获取OCRtoken失败！"));
        } else if (go) {
            try {
                trun_run();
            } catch (const std::exception& e) {
                common::printTrace(e);
                emit communication->WidgetColorSignal(QStringLiteral("fail"));
            }
        } else {
            emit communication->WidgetColorSignal(QStringLiteral("fail"));
            emit communication->signal1(QStringLiteral("请登录后使用！"));
        }
    } catch (...) {
        // Nothing leaves the thread.
    }
}

void NowThread::trun_run() {
    const QString logName = QStringLiteral("底稿OCR运行日志_") + start_time + QStringLiteral(".txt");
    ensureLogFolder();
    loggin_name = common::joinPath(QStringLiteral("."), QStringLiteral("log"), logName);
    QString here = QDir::currentPath().replace(QLatin1Char('\\'), QLatin1Char('/'));
    while (here.endsWith(QLatin1Char('/')))
        here.chop(1);
    emit communication->signal2(QStringLiteral("保存日志的文件夹为：") + here + QStringLiteral("/log。\n日志文件名为：") +
                                logName + QStringLiteral("\n"));
    {
        std::lock_guard<std::mutex> hold(lock_);
        appendLog(QStringLiteral("[开始处理]") + start_time + QStringLiteral("\n"));
    }
    emit communication->signal2(QStringLiteral("开始OCR图片\n"));
    if (root_path.isEmpty() || !QFileInfo::exists(root_path)) {
        emit communication->signal1(QStringLiteral("文件路径不存在!"));
        std::lock_guard<std::mutex> hold(lock_);
        appendLog(QStringLiteral("文件路径不存在!\n"));
        return;
    }
    const HostAnswer count = ocrNum();
    common::printLine(QStringLiteral("OCR数量：") + count.text());
    bool run_code = true;
    QStringList pictures;
    const double threshold = picSizeThreshold();
    common::walkTree(root_path, [&](const common::FolderListing& listing) {
        for (const QString& name : listing.files) {
            if (!name.contains(QStringLiteral(".jpg")))
                continue;
            if (QFileInfo(common::joinPath(listing.folder, common::dropLast(name, 4) + QStringLiteral(".json"))).isFile())
                continue;
            const QString path = common::joinPath(listing.folder, name);
            pictures << path;
            common::printLine(path);
            if (double(fileSizeOf(path)) > threshold)
                cut_jpg(path);
            try {
                if (fileSizeOf(path) == 0) {
                    emit communication->warning_signal(path + QStringLiteral("大小为0KB"));
                    emit communication->signal1(QString(path).replace(QLatin1Char('\\'), QLatin1Char('/')) +
                                                QStringLiteral("大小为0KB。请检查后继续。\n"));
                    emit communication->WidgetColorSignal(QStringLiteral("fail"));
                    run_code = false;
                }
            } catch (const std::exception& e) {
                common::printTrace(e);
            }
        }
        return true;
    });
    file_list = pictures;
    common::printLine(common::reprList(file_list));
    if (pictures.isEmpty()) {
        emit communication->warning_signal(QStringLiteral("无需要OCR的图片！"));
        emit communication->WidgetColorSignal(QStringLiteral("fail"));
        emit communication->signal1(QString());
        return;
    }
    const auto limit = count.number();
    int64_t cutOff = 0;
    if (communication->view().requestsChecked && limit && pictures.size() > *limit) {
        cutOff = pictures.size() - *limit;
        AddOcrNum(cutOff);
        pictures = pictures.mid(0, int(std::max<int64_t>(*limit, 0)));
    }
    if (!run_code || (limit && *limit == 0))
        return;

    communication->AllOCR.store(pictures.size());
    // Read-only from here on: the pool threads only ever call at().
    const QStringList handed = pictures;
    std::atomic<int> next{0};
    std::vector<std::thread> pool;
    try {
        for (int i = 0; i < 4; ++i)
            pool.emplace_back([this, &handed, &next] {
                for (int at = next++; at < handed.size(); at = next++) {
                    try {
                        action(handed.at(at));
                    } catch (const std::exception& e) {
                        common::printTrace(e);
                    } catch (...) {
                    }
                }
            });
        common::printLine(QStringLiteral("--------------"));
    } catch (const std::exception& e) {
        common::printTrace(e);
        // The threads that did start take the remaining pictures.
    }
    for (std::thread& t : pool)
        t.join();

    std::lock_guard<std::mutex> hold(lock_);
    // Pictures the count did not reach would otherwise go unmentioned.
    if (const int64_t left = cutOff + countShort_; left > 0)
        emit communication->signal2(QStringLiteral("OCR可用数量不足，") + common::intText(left) +
                                    QStringLiteral("张图片未识别\n"));
    if (code.truthy()) {
        emit communication->signal1(QStringLiteral("运行结束，请检查文件"));
        appendLog(QStringLiteral("运行结束，请检查文件\n"));
    } else {
        emit communication->signal1(QStringLiteral("\n发生错误"));
        emit communication->WidgetColorSignal(QStringLiteral("fail"));
        appendLog(QStringLiteral("发生错误\n"));
    }
}

void NowThread::action(const QString& jpgFilePath) {
    {
        std::lock_guard<std::mutex> hold(lock_);
        common::printLine(OCR_num.text());
        common::printLine(QStringLiteral("线程启动，self code为"));
        common::printLine(code.text());
    }
    pauseUnlessStopped(waits.pictureMs);
    HostAnswer count, flag;
    {
        std::lock_guard<std::mutex> hold(lock_);
        count = OCR_num;
        flag = code;
    }
    if (count.number() == int64_t(0))
        emit communication->signal2(QStringLiteral("OCR可用数量为0\n"));
    bool go = flag.truthy(), countOut = false;
    if (go) {
        const auto n = count.number();
        if (!n)
            FOLVANE_FAIL(QStringLiteral("剩余OCR数量不是数字: ") + count.text());
        go = *n > 0;
        countOut = !go;
    }
    if (!go) {
        std::lock_guard<std::mutex> hold(lock_);
        runFirst = 0;
        if (countOut)
            ++countShort_;
        return;
    }
    common::printLine(QStringLiteral("【即将进行图片裁剪】"));
    recognise(jpgFilePath, true, false);
}

NowThread::Outcome NowThread::recognise(const QString& jpgFilePath, bool wholeReply, bool quiet) {
    const int cut = std::max(jpgFilePath.lastIndexOf(QLatin1Char('/')), jpgFilePath.lastIndexOf(common::pathSeparator()));
    const QString folder = jpgFilePath.left(std::max(cut, 0));
    const QString name = jpgFilePath.mid(cut + 1);

    const PageView page = communication->view();
    const QStringList texts{page.top, page.bottom, page.left, page.right};
    common::printLine(QStringLiteral("【即将发送请求】"));
    common::printLine(marginGroup(texts));
    int margins[4];
    for (int i = 0; i < 4; ++i) {
        common::printLine(texts[i].isEmpty() ? QStringLiteral("<class 'int'>") : QStringLiteral("<class 'str'>"));
        const auto value = texts[i].isEmpty() ? std::optional<int64_t>(0) : common::parseInt(texts[i]);
        if (!value)
            FOLVANE_FAIL(QStringLiteral("边距不是整数: ") + common::reprText(texts[i]));
        margins[i] = int(*value);
    }
    const QString reply = readout_client::readout_client_baidu_nopos(jpgFilePath, OCRtoken, margins[0], margins[1],
                                                                      margins[2], margins[3]);
    if (reply.isEmpty()) {
        common::printLine(QStringLiteral("返回结果为空"));
        {
            std::lock_guard<std::mutex> hold(lock_);
            appendLog(jpgFilePath + QStringLiteral("识别结果为空 \n"));
        }
        emit communication->signal1(jpgFilePath + QStringLiteral("识别返回内容为空"));
        return Outcome::Empty;
    }
    if (reply.startsWith(QStringLiteral("[TencentCloud"))) {
        const QString marker = QStringLiteral(" code:");
        {
            std::lock_guard<std::mutex> hold(lock_);
            code = HostAnswer::fromNumber(0);
        }
        const int at = reply.indexOf(marker);
        if (at < 0)
            FOLVANE_FAIL(QStringLiteral("云端错误中没有错误码: ") + reply);
        QString piece = reply.mid(at + marker.size());
        const int nextCode = piece.indexOf(marker);
        if (nextCode >= 0)
            piece.truncate(nextCode);
        const int request = piece.indexOf(QStringLiteral("requestId"));
        const QString errorCode = request >= 0 ? piece.left(request) : piece;
        // The picture is named: a bad one among hundreds stops every rerun.
        const QString named = QStringLiteral("文件") + jpgFilePath + QStringLiteral(", 错误码:") + errorCode +
                              QStringLiteral("\n");
        if (piece.contains(QStringLiteral("FailedOperation.ImageNoText message:照片中未检测到文本")))
            emit communication->signal1(QStringLiteral("文件") + jpgFilePath + QStringLiteral(", 照片中未检测到文本\n"));
        else
            emit communication->signal1(named);
        {
            std::lock_guard<std::mutex> hold(lock_);
            appendLog(named);
        }
        emit communication->OCRSignal(QStringLiteral("完成"));
        return Outcome::CloudError;
    }

    const QByteArray replyBytes = reply.toUtf8();
    nlohmann::ordered_json parsed = nlohmann::ordered_json::parse(replyBytes.begin(), replyBytes.end());
    if (!wholeReply) {
        if (!parsed.is_object() || !parsed.contains("Response"))
            FOLVANE_FAIL(QStringLiteral("识别结果中没有Response"));
        parsed = nlohmann::ordered_json(parsed["Response"]);
    }
    const HostAnswer left = hostOf(grandParent).EachFunctionNum(QStringLiteral("OCR"), token);
    {
        std::lock_guard<std::mutex> hold(lock_);
        OCR_num = left;
    }
    emit communication->Ocr_signal(left.text());
    const QString myEnd = common::recordStamp();
    {
        std::lock_guard<std::mutex> hold(lock_);
        endTime = myEnd;
    }
    try {
        nlohmann::ordered_json params;
        params["img_path"] = jpgFilePath.toStdString();
        hostOf(grandParent).FunctionLog(316, communication->token.get(), common::asciiJson(params), 1, 1,
                                        communication->startTime(), myEnd, reply);
    } catch (const std::exception& e) {
        common::printLine(common::errorText(e));
    }
    resultdump::src_resultdump(common::dropLast(name, 4), folder, parsed);

    {
        std::lock_guard<std::mutex> hold(lock_);
        success_list << jpgFilePath;
        appendLog(jpgFilePath + QStringLiteral("  识别成功保存JSON文件\n"));
        common::printLine(QStringLiteral("当前进度为："));
        FinishList << jpgFilePath;
        const int progress = file_list.isEmpty() ? 0 : FinishList.size() / file_list.size();
        common::printLine(common::intText(progress));
        if (progress == 1) {
            if (!quiet)
                common::printLine(common::reprList(FinishList));
            emit communication->WidgetColorSignal(QStringLiteral("success"));
        }
        // Under the lock too, so the notices keep the order of the appends.
        emit communication->ProcessBar_signal(double(progress));
    }
    return Outcome::Result;
}

void NowThread::retry(const QString& jpgFilePath) {
    int attempts = 0;
    while (attempts < 5) {
        pauseUnlessStopped(randomMs(waits.retryMinMs, waits.retryMaxMs));
        // With code falsy nothing is sent and the round counts. A cloud error clears code, so the
        // rounds after it just count up to five.
        if (!codeValue().truthy()) {
            ++attempts;
            continue;
        }
        const Outcome outcome = recognise(jpgFilePath, false, true);
        if (outcome == Outcome::Empty)
            emit communication->OCRSignal(QStringLiteral("完成"));
        if (outcome == Outcome::Result)
            return;  // the picture has its result: sending it again would count it twice
    }
}

std::vector<sqlitedb::Row> NowThread::get_url(const QString& urlName) {
    if (urldb.isEmpty())
        FOLVANE_FAIL(QStringLiteral("未设置url.db路径"));
    return pagekit::get_url(urlName, urldb);
}

namespace {
QByteArray requestBody(const QString& comments) {
    nlohmann::ordered_json body;
    body["id"] = 4;
    body["comments"] = comments.toStdString();
    body["pid"] = 0;
    return common::asciiJson(body).toUtf8();
}

// The address the module's own library file lies in.
void moduleAnchor() {}
}  // namespace

// Up to three more posts, each after a random wait; the first 200 ends them. When the third fails
// too, the page is told and code is cleared, which stops the pictures not yet begun. The signal
// goes out before lock_ is taken.
void NowThread::accountRetries(const QString& url, const QByteArray& body) {
    for (int attempt = 0; attempt < 3; ++attempt) {
        sleepMs(randomMs(waits.accountMinMs, waits.accountMaxMs));
        const PostReply again = postAccount(url, tokenHeader(token), body);
        if (again.status == 200)
            return;
        if (attempt == 2) {
            emit communication->child_token_signal();
            std::lock_guard<std::mutex> hold(lock_);
            code = HostAnswer::fromNumber(0);
        }
    }
}

bool NowThread::checkToken() {
    try {
        urldb = pagekit::urldbPathFor(moduleFolder.isEmpty() ? common::moduleFolderOf(reinterpret_cast<const void*>(&moduleAnchor))
                                                               : moduleFolder);
        if (!QFileInfo::exists(urldb)) {
            emit communication->signal1(QStringLiteral("保存URl表不存在"));
            std::lock_guard<std::mutex> hold(lock_);
            code = HostAnswer::fromNumber(0);
            return false;
        }
        const auto rows = get_url(QStringLiteral("commit"));
        if (rows.empty() || rows[0].size() < 2)
            return true;
        const QString url = rows[0][1].value_or(QString());
        const QByteArray body = requestBody(QStringLiteral("【OCR执行返回】:") + response_json);
        const PostReply reply = postAccount(url, tokenHeader(token), body);
        if (!nlohmann::ordered_json::accept(reply.body.begin(), reply.body.end()))
            FOLVANE_FAIL(QStringLiteral("返回内容不是JSON: ") + QString::fromUtf8(reply.body.left(200)));
        if (reply.status == 200)
            common::printLine(QStringLiteral("更新成功"));
        else
            accountRetries(url, body);
    } catch (const std::exception& e) {
        common::printTrace(e);
    }
    return true;
}

bool NowThread::checkOcrNum() {
    try {
        urldb = pagekit::urldbPathFor(moduleFolder.isEmpty() ? common::moduleFolderOf(reinterpret_cast<const void*>(&moduleAnchor))
                                                               : moduleFolder);
        if (!QFileInfo::exists(urldb)) {
            emit communication->signal1(QStringLiteral("保存URl表不存在"));
            std::lock_guard<std::mutex> hold(lock_);
            code = HostAnswer::fromNumber(0);
            return false;
        }
        const auto rows = get_url(QStringLiteral("commitocr"));
        common::printLine(QStringLiteral("Url信息表内的提交接口的信号"));
        common::printLine(rowsText(rows));
        if (rows.empty() || rows[0].size() < 2)
            return true;
        const QString url = rows[0][1].value_or(QString());
        const QByteArray body = requestBody(QStringLiteral("获取OCr数量"));
        const PostReply reply = postAccount(url, tokenHeader(token), body);
        common::printLine(QStringLiteral("Ocr数量接口返回的内容"));
        common::printLine(common::intText(reply.status));
        const auto parsed = nlohmann::ordered_json::parse(reply.body.begin(), reply.body.end());
        const auto& n = parsed.at("data").at("n_ocr");
        int64_t count;
        if (n.is_number_integer())
            count = n.get<int64_t>();
        else if (n.is_number_float())
            count = int64_t(n.get<double>());
        else if (n.is_string()) {
            const auto read = common::parseInt(QString::fromStdString(n.get<std::string>()));
            if (!read)
                FOLVANE_FAIL(QStringLiteral("n_ocr不是整数"));
            count = *read;
        } else
            FOLVANE_FAIL(QStringLiteral("n_ocr不是整数"));
        {
            std::lock_guard<std::mutex> hold(lock_);
            OCR_num = HostAnswer::fromNumber(count);
        }
        emit communication->Ocr_signal(common::intText(count));
        if (reply.status == 200)
            common::printLine(QStringLiteral("修改OCr数量"));
        else
            accountRetries(url, body);
    } catch (const std::exception& e) {
        common::printTrace(e);
    }
    return true;
}

}  // namespace TextHarvest
