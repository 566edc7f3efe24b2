#pragma once
// The index table page: writes the control workbook from the recognition
// text table, runs the index passes on it and hands its path to the main
// window, which gives it to the volume splitting page.
//
// The page keeps the output folder and split level in its option row
// ("SqlExcel"), restores them when it is built, and starts one RunThread per
// click. What a run reads of the page while the user goes on typing (the two
// field texts, the catalogue, the token, the last workbook's path) it reads
// under the page's lock; the widgets themselves are touched on the GUI
// thread only.
#include "functionobject.h"
#include "PageToken.h"
#include "hostvalue.h"
#include "sqlitedb.h"

#include "IndexSheetForm.h"

#include <QString>
#include <QStringList>
#include <QWidget>

#include <cstdint>
#include <mutex>
#include <optional>
#include <variant>
#include <vector>

namespace IndexSheet {

class RunThread;

// The working-paper catalogue as the page holds it: nothing handed over
// yet, the catalogue as the host handed it, or its flattened texts.
using DraftTable = std::variant<std::monostate, plinth::Catalogue, QStringList>;

// One catalogue row as one text: the cells that hold a value joined, the
// third of them in parentheses unless it is the empty text, every U+0020
// removed (other white space kept).
QString flattenRow(const plinth::CatalogueRow& row);
// The texts the catalogue matcher is given: none for "nothing handed over",
// each row flattened, flattened texts as they are.
QStringList flattenedTexts(const DraftTable& table);
// The catalogue as a diagnostic line shows it ("", "[['P', None]]", "['PQ']").
QString draftTableText(const DraftTable& table);

// The split level a run uses: the field's whole number, or 3 when the text
// spells none or spells 0.
int64_t splitLevelOf(const QString& fieldText);

// The start stamp of a run, "%Y_%m_%d_%H_%M_%S".
QString get_now();

class OcrTable : public QWidget, public IndexSheetForm::Ui_OcrTable {
    Q_OBJECT
public:
    explicit OcrTable(QWidget* communication = nullptr, const plinth::Token& token = QString());
    // Waits for every worker still running.
    ~OcrTable() override;

    // Replaced whole; an empty catalogue is a catalogue, not "nothing".
    void setDraftTable(const DraftTable& table);
    DraftTable draftTable() const;

    // The last build's workbook path; "" before the first build.
    QString name() const;
    void setName(const QString& path);
    // 1 once a build has written (or tried to write) its workbook.
    int toExcel() const;
    void setToExcel(int value);
    // "%Y-%m-%d %H:%M:%S" of the last start that reached the token check's
    // answer; "" before.
    QString startTime() const;

    // The field texts as the user left them, for a run on another thread.
    QString tablePathText() const;
    QString fileDeepText() const;

    // The endpoint table rows named urlName, from the file named by `urldb`
    // (which nothing sets: the lookup then fails).
    std::vector<sqlitedb::Row> get_url(const QString& urlName) const;

    QWidget* communication = nullptr;  // the main window
    pagekit::PageToken token;        // checked at a start, sent with records
    std::optional<QStringList> newdraftTable;  // the last start's flattened catalogue
    bool run_code = true;              // the last token check's answer
    RunThread* thread1 = nullptr;      // the last start's worker
    QString urldb;

signals:
    void AllBtnEnbSignal();
    void AllBtnDisSignal();
    void TablePathSignal(const QString& path);
    void token_signal();
    void PtextEditSignal(const QString& text);

public slots:
    void setPtextEdit(const QString& text);
    void tokenSignalFun();
    // Hands a written workbook's path to the main window.
    void TablePath(const QString& word);
    void UiInit();
    void setFilePath();
    void all_btn_dis();
    void all_btn_enb();
    void startwork();

private:
    void startRun(const QString& caption);
    void workerFinished(RunThread* worker);

    mutable std::mutex lock_;  // seen by ThreadSanitizer, unlike Qt's
    DraftTable draftTable_;
    QString name_;
    int toExcel_ = 0;
    QString startTime_;
    QString tablePathText_;
    QString fileDeepText_;

    bool thread1Done_ = false;
    std::vector<RunThread*> replaced_;  // earlier workers still running
};

}  // namespace IndexSheet
