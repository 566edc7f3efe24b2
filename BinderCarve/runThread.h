#pragma once
// One splitting run of the volume splitting page, on its own thread: the
// token check, the checks of the four paths, the volume splitter over the
// control workbook, the moves of the sources it processed and the two usage
// records. It reads only what the page handed it before the start, reports
// only through the page's signals, and writes the run log
// "./log/切分PDF功能运行日志_<stamp>.txt" once its main part has begun (a
// refused run leaves no log file). A source is moved only when the splitter
// returned its name and the name is a single plain file name.
#include "sourcemove.h"

#include "functionobject.h"
#include "hostvalue.h"
#include "sqlitedb.h"
#include "textsink.h"
#include "volume_cleave.h"

#include <QSet>
#include <QString>
#include <QStringList>
#include <QThread>

#include <atomic>
#include <functional>
#include <vector>

namespace BinderCarve {

class SplitPdf;

// The volume splitter's call form (volume_cleave::split_pdfs_in_tb).
using Splitter = std::function<volume_cleave::SourceNames(
    const QString& tb_path, const QString& scr_pdfs, const QString& dst_pdfs, bool iscontaincover,
    const common::TextSink& signal, const QString& logname, const volume_cleave::SplitNotes& notes)>;

// The texts shown for a failure of the main part, in order: with
// "Invalid argument:" the text (+ "\n" and the list of special characters
// found, when there are any) then "处理文件失败"; without it "处理文件失败"
// then the text.
QStringList failureTexts(const QString& failureText);
// The characters of / * ? " < > | ' in the text, in order, repeats kept.
QStringList specialCharacters(const QString& text);

class runThread : public QThread {
    Q_OBJECT
public:
    explicit runThread(SplitPdf* communication);
    // Waits for the thread: a worker is never destroyed while it runs.
    ~runThread() override;

    // QThread::wait, and what the run did is then visible to the caller's
    // thread (also to ThreadSanitizer, which cannot see Qt's own locks).
    void waitEnded();

    SplitPdf* communication;                 // the page; reports go out on its signals
    plinth::FunctionObject* entry = nullptr;  // the host, as the page found it at the start
    plinth::Token token;                      // for the token check
    plinth::HostAnswer run_code = plinth::HostAnswer::fromNumber(1);

    // Handed over by the page before the start.
    QString oldPath;    // source PDFs
    QString savePath;   // volumes
    QString filePath;   // control workbook
    QString MovePath;   // processed sources
    int num = 0;        // 1: the separator pages stay in the volumes
    QString startTime;  // "%Y-%m-%d %H:%M:%S", both usage records
    Splitter split_pdfs_in_tb;
    FileOps fileOps;

    QString start_time;     // get_now() at the start of run
    QString log_file_name;  // the run log
    QString endTime;        // taken before each usage record
    QString urldb;          // endpoint table; nothing sets it

    // Every urldb row whose url_name is urlName (bound).
    std::vector<sqlitedb::Row> get_url(const QString& urlName) const;

    void true_run();

protected:
    void run() override;

private:
    void refuse(const QString& message);
    void sendRecord(int success, const QString& note);
    void moveSources(const volume_cleave::SourceNames& NeedMoveSet);
    // The run journal in the output folder: the volumes and empty-volume
    // placeholders a run writes, each noted with its source while its path
    // was still free, then each source moved; removed when the last move has
    // ended. One that is still there names what a killed run left: what it
    // wrote for the sources it did not move is removed before the next run
    // writes them again, so none is doubled; the sources it moved are not
    // split again (they are no longer in the source folder) and stay noted.
    QString journalPath() const;
    void noteInJournal(const QStringList& entry) const;
    void dropKilledRunVolumes();
    // The temporary copies a killed move left in the move folder.
    void dropCopyLeftovers();
    void mainPartFailed(const QString& text);
    QString params_;
    QStringList written_;   // what the splitter wrote in this run
    QSet<QString> movedByKilledRun_;  // sources a killed run split whole and moved
    int failedVolumes_ = 0;  // volumes of this run that were not written
    bool openLine_ = false;  // the last text shown ended without a line break
    std::atomic<bool> ended_{false};
};

}  // namespace BinderCarve
