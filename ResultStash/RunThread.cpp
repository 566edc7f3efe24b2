#include "RunThread.h"

#include "ResultStash.h"
#include "endpoints.h"
#include "entryplugin.h"
#include "failure.h"
#include "fswalk.h"
#include "functionobject.h"
#include "jsontext.h"
#include "numtext.h"
#include "osfile.h"
#include "pathjoin.h"
#include "pytext.h"
#include "textfile.h"
#include "textvault.h"

#include <QFileInfo>
#include <QMetaObject>

#include <nlohmann/json.hpp>

#include <cmath>
#include <cstdint>
#include <optional>

namespace ResultStash {

namespace {

QString u(const char* utf8) { return QString::fromUtf8(utf8); }

const int kUsageNumber = 317;

// The text without its last n code points.
QString cutCodePoints(const QString& text, size_t n) {
    // Counted in code points, not UTF-16 units; a text no longer than n comes out empty.
    // "p/1.json" without 5 gives the pairing key "p/1", and so does "p/1.jpg" without 4.
    std::vector<char32_t> cps = common::codePoints(text);
    cps.resize(cps.size() > n ? cps.size() - n : 0);
    return common::fromCodePoints(cps);
}

// A Confidence as the result file gives it: a whole number or a fraction.
struct Number {
    bool whole = true;
    int64_t i = 0;
    double d = 0;
    QString text() const { return whole ? common::intText(i) : common::floatText(d); }
};

Number numberOf(const nlohmann::json& v) {
    Number n;
    if (v.is_number_integer()) {
        // 9223372036854775808 is one past the largest int64_t and would not fit i, so it goes to
        // d, where such values may be rounded.
        if (v.is_number_unsigned() && v.get<uint64_t>() > uint64_t(INT64_MAX)) {
            n.whole = false;  // beyond 64 bits: kept as a fraction
            n.d = double(v.get<uint64_t>());
        } else {
            n.i = v.get<int64_t>();
        }
    } else {
        n.whole = false;
        n.d = v.get<double>();
    }
    return n;
}

// Exact order of a whole number and a fraction (no rounding of either).
int compareWholeFraction(int64_t i, double d) {
    // 2^63 and up lies above every int64_t, and values below -2^63 lie under every one. With these
    // gone the cast of t stays in range; outside it the cast would be undefined.
    if (d >= 9223372036854775808.0)
        return -1;
    if (d < -9223372036854775808.0)
        return 1;
    const double t = std::trunc(d);
    const auto ti = int64_t(t);
    if (i != ti)
        return i < ti ? -1 : 1;
    // The whole parts are equal here, so the rest decides: 3 against 3.5 leaves 0.5 and gives -1,
    // -3 against -3.5 leaves -0.5 and gives 1.
    const double rest = d - t;
    return rest > 0 ? -1 : rest < 0 ? 1 : 0;
}

bool lessThan(const Number& a, const Number& b) {
    if (a.whole && b.whole)
        return a.i < b.i;
    if (!a.whole && !b.whole)
        return a.d < b.d;
    if (a.whole)
        return compareWholeFraction(a.i, b.d) < 0;
    // The arguments are swapped, and so is the test: a is less when the whole number b lies above
    // it.
    return compareWholeFraction(b.i, a.d) > 0;
}

// Sum of Confidence × text length: exact while every product is whole, a
// double once a fraction (or a product beyond 64 bits) enters.
class ScoreSum {
public:
    void add(const Number& confidence, int length) {
        if (whole_ && confidence.whole) {
            // i_ changes only after both builtins report no overflow; otherwise control falls
            // through to the switch to double with the earlier sum intact.
            int64_t product, sum;
            if (!__builtin_mul_overflow(confidence.i, int64_t(length), &product) &&
                !__builtin_add_overflow(i_, product, &sum)) {
                i_ = sum;
                return;
            }
        }
        if (whole_) {
            whole_ = false;
            d_ = double(i_);
        }
        d_ += confidence.whole ? double(confidence.i) * length : confidence.d * length;
    }
    // Needs a denominator above zero; Json_to_sqlit() has returned before this when the text is
    // empty. Confidence 90 on 3 characters and 80 on 1 gives (270 + 80) / 4 = 87.5.
    double over(int denominator) const {
        if (!whole_)
            return d_ / denominator;
        // Up to 2^53 a double holds each whole number exactly. Beyond that the sum goes through
        // long double, which, where it is wider, keeps digits that double would round off before
        // the division.
        if (i_ > (int64_t(1) << 53) || i_ < -(int64_t(1) << 53))
            return double(static_cast<long double>(i_) / denominator);
        return double(i_) / denominator;
    }

private:
    bool whole_ = true;
    int64_t i_ = 0;
    double d_ = 0;
};

// The characters the stored text must not hold, in the order they are replaced.
QString storedText(QString text) {
    // Quotes, semicolon and brackets turn into typographic or full-width characters and both
    // slashes vanish: a(b)/c is stored as a（b）c. The folder and page names do not pass through
    // here.
    text.replace(QLatin1Char('"'), QChar(0x201C));
    text.replace(QLatin1Char('\''), QChar(0x2018));
    text.replace(QLatin1Char(';'), QChar(0xFF1B));
    text.replace(QLatin1Char('('), QChar(0xFF08));
    text.replace(QLatin1Char(')'), QChar(0xFF09));
    text.remove(QLatin1Char('\\'));
    text.remove(QLatin1Char('/'));
    return text;
}

bool isSeparator(QChar c) {
#ifdef _WIN32
    return c == QLatin1Char('/') || c == QLatin1Char('\\');
#else
    return c == QLatin1Char('/');
#endif
}

// Searches to the left of index before, which itself is left out, so passing one hit finds the
// next one up the path; -1 when there is none.
int lastSeparator(const QString& path, int before) {
    for (int k = before - 1; k >= 0; --k)
        if (isSeparator(path[k]))
            return k;
    return -1;
}

QString jsonText(const std::string& s) { return common::utf8Text(s.data(), qint64(s.size())); }

// The result file is no JSON document (a leading byte-order mark included).
struct NotJson {};

}  // namespace

// The built-in QString order compares UTF-16 units and would put characters from U+10000 up,
// stored as surrogates, ahead of U+E000 to U+FFFF.
bool CodePointLess::operator()(const QString& a, const QString& b) const { return common::cpCompare(a, b) < 0; }

RunThread::RunThread(ResultStash* communication, QWidget* grandParent)
    : QThread(nullptr), communication(communication), grandParent(grandParent),
      host_(plinth::functionObjectOf(grandParent)) {
    run_code = 1;
    same_code = 1;
}

RunThread::~RunThread() { wait(); }

// An exception leaving run() would end the program, so what true_run() lets through is printed
// here. A run_code of 0 ends the thread without a load and without a signal.
void RunThread::run() {
    try {
        common::printLine(u("线程执行主函数"));
        common::printLine(root_path);
        if (run_code)
            true_run();
    } catch (const std::exception& e) {
        common::printTrace(e);
    } catch (...) {
        common::printTrace(std::runtime_error("unknown failure in the results load"));
    }
}

std::vector<sqlitedb::Row> RunThread::get_url(const QString& urlName) const {
    return pagekit::get_url(urlName, urldb);
}

// The handler in true_run() calls this before it gives the start button back, so a failed write
// must not throw past that step.
void RunThread::appendLog(const QString& text) {
    try {
        common::appendText(file_name, text);
    } catch (const std::exception& e) {
        common::printTrace(e);
    }
}

// Sends loadStartTime and endTime as they stand, so callers set endTime first. A record that
// cannot be sent is printed and does not change the outcome of the load.
void RunThread::sendRecord(int success, int count, const QString& note) {
    try {
        if (!host_)
            FOLVANE_FAIL(u("页面没有宿主入口，无法发送使用记录"));
        nlohmann::ordered_json params;
        params["FilePath"] = root_path.toStdString();
        host_->FunctionLog(kUsageNumber, communication->token.get(), common::asciiJson(params), success, count,
                           loadStartTime, endTime, note);
    } catch (const std::exception& e) {
        common::printTrace(e);
    } catch (...) {
        common::printTrace(std::runtime_error("unknown failure of the usage record"));
    }
}

void RunThread::true_run() {
    ResultStash* page = communication;
    try {
        start_time = get_now();
        // By name, not with a lambda: the queued call's record is then Qt's
        // own, like a queued signal's (Qt is outside ThreadSanitizer's view).
        QMetaObject::invokeMethod(page, "loadStarted");
        common::makeFolders(QStringLiteral("./log"));
        file_name = common::joinPath(QStringLiteral("./log"),
                                     u("底稿隔页识别结果的Json保存数据库运行日志_") + start_time + QStringLiteral(".txt"));
        common::appendText(file_name, u("[开始处理]") + start_time + QLatin1Char('\n'));
    } catch (const std::exception& e) {
        // Without its run log the load cannot report; it ends here.
        common::printTrace(e);
        emit page->Warn_Signal(u("警告"), u("参数不对，程序报错，请重新输入"));
        emit page->ReloadbtnSignal();
        return;
    }

    try {
        if (!QFileInfo::exists(root_path)) {
            emit page->ReloadbtnSignal();
            emit page->QEditSignal(u("文件路径不存在!") + QLatin1Char('\n'));
            return;
        }

        QStringList json_file_list;
        KeySet json_file_set, jpg_file_set;
        const QString json = QStringLiteral(".json"), jpg = QStringLiteral(".jpg");
        common::walkTree(root_path, [&](const common::FolderListing& folder) {
            for (const QString& name : folder.files) {
                const QString path = common::joinPath(folder.folder, name);
                if (name.contains(json)) {
                    json_file_list << path;
                    json_file_set.insert(cutCodePoints(path, 5));
                } else if (name.contains(jpg)) {
                    jpg_file_set.insert(cutCodePoints(path, 4));
                }
            }
            return true;
        });

        if (same_code && !is_same_file(json_file_set, jpg_file_set)) {
            emit page->ReloadbtnSignal();
            return;
        }
        if (json_file_list.isEmpty()) {
            emit page->QEditSignal(u("隔页保存位置中没有隔页！") + QLatin1Char('\n'));
            emit page->ReloadbtnSignal();
            return;
        }
        emit page->QEditSignal(u("数量相同开始下一步") + QLatin1Char('\n'));
        emit page->QEditSignal(u("正在插入数据库") + QLatin1Char('\n'));

        common::printLine(u("开始创建数据表\n"));
        if (!create_tb())
            return;
        common::printLine(u("将json写入到sqlit中\n"));

        const int n = json_file_list.size();
        for (int k = 0; k < n; ++k) {
            emit page->ProcessBar_signal(double(k) / double(n));
            if (Json_to_sqlit(json_file_list[k]) != LoadResult::True) {
                // Named with why: one bad file among hundreds must be found.
                const QString stop = u("文件") + json_file_list[k] + u("：") + stopWhy_ + u("，已停止插入数据库！") +
                                     QLatin1Char('\n');
                emit page->QEditSignal(stop);
                appendLog(stop);
                emit page->ReloadbtnSignal();
                emit page->WidgetColorSignal(u("fail"));
                return;
            }
        }
        emit page->ProcessBar_signal(1.1);
        emit page->QEditSignal(u("插入数据库执行完成"));
        endTime = common::recordStamp();
        emit page->ReloadbtnSignal();
        sendRecord(1, n, u("OCR是否完成"));
    } catch (const std::exception& e) {
        emit page->Warn_Signal(u("警告"), u("参数不对，程序报错，请重新输入"));
        emit page->QEditSignal(common::errorText(e));
        appendLog(common::traceText(e) + QLatin1Char('\n'));
        emit page->ReloadbtnSignal();
    }
}

bool RunThread::is_same_file(const KeySet& json_file_set, const KeySet& jpg_file_set) {
    bool same = true;
    // Run once in each direction: keys of have that other lacks are listed with their ending put
    // back, and a single one turns the answer to false. The loop goes on after a miss, so the user
    // sees the whole list.
    const auto surplus = [&](const KeySet& have, const KeySet& other, const QString& lead, const QString& ending) {
        for (const QString& key : have) {
            if (other.count(key))
                continue;
            same = false;
            const QString line = lead + key + ending;
            common::printLine(line);
            emit communication->QEditSignal(line + QLatin1Char('\n'));
        }
    };
    surplus(json_file_set, jpg_file_set, u("JSON文件多余，其文件名为:"), QStringLiteral(".json"));
    surplus(jpg_file_set, json_file_set, u("JPG文件多余，其文件名为:"), QStringLiteral(".jpg"));
    return same;
}

bool RunThread::create_tb() {
    try {
        textvault::recreateTable();
        return true;
    } catch (const std::exception& e) {
        emit communication->ReloadbtnSignal();
        const QString entry = common::errorEntry(get_now(), common::errorText(e),
                                                 common::errorFile(e, common::sourceBaseName(__FILE__)),
                                                 common::errorLine(e, __LINE__));
        emit communication->QEditSignal(entry);
        emit communication->QEditSignal(u("如已打开目标文件，请关闭后重新尝试！"));
        appendLog(entry);
        return false;
    }
}

LoadResult RunThread::Json_to_sqlit(const QString& file_path) {
    file_name11 = file_path;
    std::optional<sqlitedb::Connection> db;
    try {
        common::makeFolders(QStringLiteral("./database"));
        db.emplace(textvault::workingDbPath(), sqlitedb::Connection::Mode::OpenOrCreate);

        const QByteArray bytes = common::readFileBytes(file_path);
        // The text is decoded before it is parsed: bad UTF-8 fails the file
        // even behind a byte-order mark, which the parser would skip.
        const qint64 bad = common::invalidUtf8At(bytes.constData(), bytes.size());
        if (bad >= 0)
            FOLVANE_FAIL(u("'utf-8' codec can't decode byte 0x%1 in position %2: invalid utf-8")
                             .arg(uchar(bytes[int(bad)]), 2, 16, QLatin1Char('0'))
                             .arg(bad));
        if (bytes.startsWith("\xEF\xBB\xBF"))
            throw NotJson();
        nlohmann::json doc;
        try {
            doc = nlohmann::json::parse(bytes.constData(), bytes.constData() + bytes.size());
        } catch (const nlohmann::json::parse_error&) {
            throw NotJson();
        }

        if (!doc.is_object())
            FOLVANE_FAIL(u("结果文件的顶层不是JSON对象"));
        const auto list = doc.find("TextDetections");
        if (list == doc.end())
            FOLVANE_FAIL(u("结果文件缺少TextDetections"));
        if (!list->is_array())
            FOLVANE_FAIL(u("TextDetections不是数组"));

        // A detection's member, checked for its kind.
        const auto member = [](const nlohmann::json& detection, size_t index, const char* key) {
            if (!detection.is_object())
                FOLVANE_FAIL(u("第%1个识别结果不是JSON对象").arg(index + 1));
            const auto it = detection.find(key);
            if (it == detection.end())
                FOLVANE_FAIL(u("第%1个识别结果缺少%2").arg(index + 1).arg(QLatin1String(key)));
            const bool string = std::string(key) == "DetectedText";
            if (string ? !it->is_string() : !(it->is_number_integer() || it->is_number_float()))
                FOLVANE_FAIL(u("第%1个识别结果的%2类型不对").arg(index + 1).arg(QLatin1String(key)));
            return it;
        };

        std::vector<QString> texts;
        QString joined;
        for (size_t k = 0; k < list->size(); ++k) {
            texts.push_back(jsonText(member((*list)[k], k, "DetectedText")->get_ref<const std::string&>()));
            joined += texts.back();
        }
        common::printLine(joined);
        if (joined.isEmpty()) {
            db.reset();
            stopWhy_ = u("识别结果中没有文字");
            return LoadResult::Empty;
        }

        ScoreSum sum;
        std::optional<Number> lowest;
        for (size_t k = 0; k < list->size(); ++k) {
            const Number confidence = numberOf(*member((*list)[k], k, "Confidence"));
            sum.add(confidence, common::cpLength(texts[k]));
            if (!lowest || lessThan(confidence, *lowest))
                lowest = confidence;
        }
        const QString avg_score = common::floatText(sum.over(common::cpLength(joined)));
        const QString min_score = lowest->text();

        const int last = lastSeparator(file_path, file_path.size());
        if (last < 0)
            FOLVANE_FAIL(u("结果文件的路径中没有文件夹：") + file_path);
        const QString n_page = file_path.mid(last + 1).remove(QStringLiteral(".json"));
        const int before = lastSeparator(file_path, last);
        const QString filename = file_path.mid(before + 1, last - before - 1);
        common::printLine(filename);
        common::printLine(file_path);

        try {
            textvault::insertRow(*db, filename, storedText(joined), n_page, min_score, avg_score);
            common::appendText(file_name, file_name11 + QStringLiteral("___") + start_time + u("___写入数据库成功\n"));
        } catch (const std::exception& e) {
            db->rollback();
            endTime = common::recordStamp();
            sendRecord(0, 0, u("OCR是否完成"));
            const QString line = file_name11 + QLatin1Char(' ') + common::errorText(e) + QLatin1Char('\n');
            emit communication->QEditSignal(line);
            emit communication->Warn_Signal(u("警告"), line);
            appendLog(common::errorEntry(get_now(), common::errorText(e),
                                         common::errorFile(e, common::sourceBaseName(__FILE__)),
                                         common::errorLine(e, __LINE__)));
        }
        db.reset();
        return LoadResult::True;
    } catch (const NotJson&) {
        db.reset();
        stopWhy_ = u("不是有效的JSON");
        emit communication->QEditSignal(u("文件") + file_path + u("获取json异常！请确认是否存在异常！") +
                                        QLatin1Char('\n'));
        return LoadResult::False;
    } catch (const std::exception& e) {
        db.reset();
        const QString text = common::errorText(e);
        stopWhy_ = text;
        endTime = common::recordStamp();
        sendRecord(0, 0, text);
        const QString entry = common::errorEntry(get_now(), text,
                                                 common::errorFile(e, common::sourceBaseName(__FILE__)),
                                                 common::errorLine(e, __LINE__));
        emit communication->QEditSignal(entry);
        appendLog(entry);
        return LoadResult::False;
    }
}

}  // namespace ResultStash
