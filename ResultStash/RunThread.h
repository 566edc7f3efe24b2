#pragma once
// The worker of one results load. It walks the picture folder, pairs every
// picture with its result file, re-creates "./database/txt_OCR.db" and loads
// one TB_OCR row per result file, in walk order, each row committed on its
// own: a load that stops at a file keeps the rows before it. It reports only
// through the page's signals (queued to the GUI thread), appends to its run
// log "./log/底稿隔页识别结果的Json保存数据库运行日志_<stamp>.txt" and sends
// usage records 317 to the entry. Nothing it reads is changed: result files
// and pictures are only read. No exception leaves run().
#include "sqlitedb.h"

#include <QString>
#include <QStringList>
#include <QThread>

#include <set>
#include <vector>

class QWidget;

namespace plinth {
class FunctionObject;
}

namespace ResultStash {

class ResultStash;

// Pairing keys in code-point order (the order surplus files are listed in).
struct CodePointLess {
    bool operator()(const QString& a, const QString& b) const;
};
using KeySet = std::set<QString, CodePointLess>;

// What loading one result file gave: a row (or a reported failed insert),
// no text (nothing written), or a reported failure.
enum class LoadResult { True, Empty, False };

class RunThread : public QThread {
    Q_OBJECT
public:
    // Made on the GUI thread: the entry's host side is looked up here.
    explicit RunThread(ResultStash* communication, QWidget* grandParent = nullptr);
    // Waits for the thread to end.
    ~RunThread() override;

    ResultStash* communication;  // the page
    QWidget* grandParent;        // the entry
    int run_code = 1;
    int same_code = 1;
    QString root_path;      // the picture folder; set before start()
    QString loadStartTime;  // the page's startTime of this load; set before start()
    QString start_time;     // the load's stamp (file-name form)
    QString file_name;      // the run log
    QString endTime;        // the end time of the latest usage record
    QString file_name11;    // the result file being loaded
    QString urldb;          // endpoint table for get_url; nothing sets it

    std::vector<sqlitedb::Row> get_url(const QString& urlName) const;
    void true_run();
    // Re-creates the table; false once the failure has been reported and the
    // start button given back.
    bool create_tb();
    LoadResult Json_to_sqlit(const QString& file_path);
    // Lists the keys of either set that the other lacks; true when none.
    bool is_same_file(const KeySet& json_file_set, const KeySet& jpg_file_set);

protected:
    void run() override;

private:
    void sendRecord(int success, int count, const QString& note);
    void appendLog(const QString& text);  // a failure to write goes to standard error
    plinth::FunctionObject* host_;
    QString stopWhy_;  // why the last file that gave no row stopped the load
};

}  // namespace ResultStash
