#include "OcrTable.h"

#include "runThread.h"
#include "seams.h"

#include "MainWinSignals.h"
#include "endpoints.h"
#include "formkit.h"
#include "hostfailure.h"
#include "prefstore.h"

#include "failure.h"
#include "pytext.h"
#include "textfile.h"
#include "timetext.h"

#include <QAbstractButton>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTextCursor>

#include <algorithm>

namespace IndexSheet {

namespace {

// UiInit reads the stored row under this key and startRun writes it, so saved fields come back
// only while both use the same one.
const char* const kOptionName = "SqlExcel";
// What the token check meets when the page has no way to the host.

}  // namespace

// Joins a row's cells into one text without spaces. Cells without a value are skipped and not
// counted, so the parentheses go to the third cell that has a value, whatever its column: "A1", no
// value, "Title", "x y" gives "A1Title(xy)". An empty third cell adds no parentheses but still
// counts, which leaves a fourth one plain.
QString flattenRow(const plinth::CatalogueRow& row) {
    QString joined;
    int count = 0;
    for (const std::optional<QString>& cell : row) {
        if (!cell)
            continue;
        if (count == 2) {
            if (!cell->isEmpty())
                joined += QLatin1Char('(') + *cell + QLatin1Char(')');
        } else {
            joined += *cell;
        }
        ++count;
    }
    joined.remove(QLatin1Char(' '));
    return joined;
}

// Texts that are flat already come back unchanged. startRun relies on this: it stores the flat
// list back into the draft table, so a second run starts from that list. An unset table gives an
// empty list.
QStringList flattenedTexts(const DraftTable& table) {
    if (const auto* rows = std::get_if<plinth::Catalogue>(&table)) {
        QStringList texts;
        texts.reserve(int(rows->size()));
        for (const plinth::CatalogueRow& row : *rows)
            texts << flattenRow(row);
        return texts;
    }
    if (const auto* texts = std::get_if<QStringList>(&table))
        return *texts;
    return {};
}

// Builds the printed form in the style of a nested Python list, with None for a cell without a
// value; an unset table gives an empty string.
QString draftTableText(const DraftTable& table) {
    if (const auto* rows = std::get_if<plinth::Catalogue>(&table)) {
        QStringList shown;
        for (const plinth::CatalogueRow& row : *rows) {
            QStringList cells;
            for (const std::optional<QString>& cell : row)
                cells << (cell ? common::reprText(*cell) : QStringLiteral("None"));
            shown << QLatin1Char('[') + cells.join(QStringLiteral(", ")) + QLatin1Char(']');
        }
        return QLatin1Char('[') + shown.join(QStringLiteral(", ")) + QLatin1Char(']');
    }
    if (const auto* texts = std::get_if<QStringList>(&table))
        return common::reprList(*texts);
    return QString();
}

// Text that is no integer and the value 0 both fall back to 3: "5" gives 5, "0" gives 3. A parsed
// negative number is passed on as it is.
int64_t splitLevelOf(const QString& fieldText) {
    const std::optional<int64_t> level = common::parseInt(fieldText);
    return level && *level != 0 ? *level : 3;
}

QString get_now() { return common::fileStamp(); }

OcrTable::OcrTable(QWidget* communication, const plinth::Token& token)
    : QWidget(communication), communication(communication), token(token) {
    setupUi(this);
    connect(SaveBtn, &QPushButton::clicked, this, &OcrTable::startwork);
    connect(improveBtn, &QPushButton::clicked, this, &OcrTable::startwork);
    connect(TablePathBtn, &QPushButton::clicked, this, &OcrTable::setFilePath);
    // Runs read the fields from this copy, never from the widgets.
    connect(tablePathEdit, &QLineEdit::textChanged, this, [this](const QString& text) {
        std::lock_guard<std::mutex> lock(lock_);
        tablePathText_ = text;
    });
    connect(FileDeepEdit, &QLineEdit::textChanged, this, [this](const QString& text) {
        std::lock_guard<std::mutex> lock(lock_);
        fileDeepText_ = text;
    });
    // Must follow the textChanged connections, so that the stored texts it sets also reach
    // tablePathText_ and fileDeepText_.
    UiInit();
    // When one of these signals is emitted on another thread, the slot call is queued to the
    // page's thread, where widgets may be touched.
    connect(this, &OcrTable::AllBtnEnbSignal, this, &OcrTable::all_btn_enb);
    connect(this, &OcrTable::AllBtnDisSignal, this, &OcrTable::all_btn_dis);
    connect(this, &OcrTable::TablePathSignal, this, &OcrTable::TablePath);
    connect(this, &OcrTable::token_signal, this, &OcrTable::tokenSignalFun);
    setWindowTitle(QString::fromUtf8("判断OCR完成的信号"));
    connect(this, &OcrTable::PtextEditSignal, this, &OcrTable::setPtextEdit);
    tablePathEdit->setClearButtonEnabled(true);
    PtextEdit->setReadOnly(true);
}

OcrTable::~OcrTable() {
    // A worker that is still running reads this page; it ends on its own.
    for (RunThread* worker : replaced_) {
        // wait() returns at once for a thread that has ended. Workers that workerFinished has
        // handled are no longer in replaced_, so none is deleted twice.
        worker->wait();
        delete worker;
    }
    if (thread1) {
        thread1->wait();
        delete thread1;
    }
}

void OcrTable::setDraftTable(const DraftTable& table) {
    std::lock_guard<std::mutex> lock(lock_);
    draftTable_ = table;
}

// Returns a copy taken under lock_, so the caller can read it while another table is being set.
DraftTable OcrTable::draftTable() const {
    std::lock_guard<std::mutex> lock(lock_);
    return draftTable_;
}

QString OcrTable::name() const {
    std::lock_guard<std::mutex> lock(lock_);
    return name_;
}

void OcrTable::setName(const QString& path) {
    std::lock_guard<std::mutex> lock(lock_);
    name_ = path;
}

int OcrTable::toExcel() const {
    std::lock_guard<std::mutex> lock(lock_);
    return toExcel_;
}

void OcrTable::setToExcel(int value) {
    std::lock_guard<std::mutex> lock(lock_);
    toExcel_ = value;
}

QString OcrTable::startTime() const {
    std::lock_guard<std::mutex> lock(lock_);
    return startTime_;
}

QString OcrTable::tablePathText() const {
    std::lock_guard<std::mutex> lock(lock_);
    return tablePathText_;
}

QString OcrTable::fileDeepText() const {
    std::lock_guard<std::mutex> lock(lock_);
    return fileDeepText_;
}

std::vector<sqlitedb::Row> OcrTable::get_url(const QString& urlName) const {
    return pagekit::get_url(urlName, urldb);
}

void OcrTable::setPtextEdit(const QString& text) { formkit::insertShown(PtextEdit, text); }

void OcrTable::tokenSignalFun() { common::printLine(QString::fromUtf8("这是token过期触发的信号")); }

void OcrTable::TablePath(const QString& word) {
    if (auto* main = pagekit::mainWinOf(communication))
        emit main->OcrTablePathSignal(word);
}

void OcrTable::UiInit() {
    try {
        const prefstore::OptionAnswer answer = prefstore::getOption(QString::fromUtf8(kOptionName));
        common::printLine(prefstore::answerText(answer));
        if (const auto* rows = std::get_if<std::vector<prefstore::OptionRow>>(&answer)) {
            // With no stored row, or more than one, the fields stay as they are.
            if (rows->size() != 1)
                return;
            const prefstore::OptionRow& row = rows->front();
            tablePathEdit->setText(row.values[0].value_or(QString()));
            const QString level = row.values[1].value_or(QString());
            if (common::parseInt(level))
                FileDeepEdit->setText(level);
            else
                common::printLine(QString::fromUtf8("不用设置默认的层级"));
        } else if (const auto* failure = std::get_if<prefstore::StoreFailure>(&answer)) {
            setPtextEdit(failure->text() + QLatin1Char('\n'));
        }
    } catch (const std::exception& e) {
        // A store that cannot even be opened: the page is built all the same.
        common::printTrace(e);
        setPtextEdit(common::errorText(e) + QLatin1Char('\n'));
    }
}

void OcrTable::setFilePath() {
    try {
        const QString folder = seams().chooseFolder(this, QString::fromUtf8("浏览"), QStringLiteral("./"));
        if (folder.isEmpty())
            return;
        tablePathEdit->clear();
        tablePathEdit->setText(folder);
    } catch (const std::exception& e) {
        common::printTrace(e);
    }
}

void OcrTable::all_btn_dis() {
    formkit::disableInPlace(SaveBtn);
    formkit::disableInPlace(improveBtn);
}

void OcrTable::all_btn_enb() {
    SaveBtn->setEnabled(true);
    improveBtn->setEnabled(true);
}

void OcrTable::startwork() {
    try {
        // sender() is set only while a signal is being delivered; a direct call gives null and so
        // an empty caption.
        const auto* button = qobject_cast<const QAbstractButton*>(sender());
        startRun(button ? button->text() : QString());
    } catch (const std::exception& e) {
        common::printTrace(e);
    } catch (...) {
        common::printLine(QStringLiteral("startwork: unknown failure"));
    }
}

void OcrTable::startRun(const QString& caption) {
    try {
        prefstore::InsertDb({QString::fromUtf8(kOptionName), tablePathEdit->text(), FileDeepEdit->text(),
                             QString(), QString()});
    } catch (const std::exception& e) {
        // The row only saves typing next time; the run goes ahead.
        common::printTrace(e);
    }

    bool handedOver = false;
    {
        // Under one lock, so a catalogue the host hands over meanwhile is not
        // overwritten by the older one's texts.
        std::lock_guard<std::mutex> lock(lock_);
        common::printLine(draftTableText(draftTable_));
        handedOver = !std::holds_alternative<std::monostate>(draftTable_);
        if (handedOver) {
            newdraftTable = flattenedTexts(draftTable_);
            draftTable_ = *newdraftTable;
        }
    }
    if (!handedOver)
        setPtextEdit(QString::fromUtf8("未上传底稿目录"));

    plinth::HostAnswer answer;
    try {
        plinth::FunctionObject* entry = pagekit::entryOf(communication);
        if (!entry)
            throw pagekit::noEntryFailure();
        answer = entry->CheckToken(token.get());
    } catch (const std::exception& e) {
        const QString text = common::errorText(e);
        seams().warning(this, QString::fromUtf8("警告"),
                        pagekit::shownHostFailure(text));
        return;
    }
    run_code = answer.truthy();
    {
        std::lock_guard<std::mutex> lock(lock_);
        startTime_ = common::recordStamp();
    }
    if (!run_code) {
        PtextEdit->clear();
        PtextEdit->setPlainText(QString::fromUtf8("请登录后使用"));
        return;
    }

    // Both run buttons stay off until this run ends, so the second click of
    // a double click starts nothing.
    all_btn_dis();
    auto* worker = new RunThread(this, caption);
    worker->name = name();
    if (thread1) {
        if (thread1Done_)
            thread1->deleteLater();
        else
            replaced_.push_back(thread1);  // deleted once its thread ends
    }
    thread1 = worker;
    thread1Done_ = false;
    connect(worker, &QThread::finished, this, [this, worker] { workerFinished(worker); });
    worker->start();
}

// The current worker is kept for the next startRun or the destructor to delete, and its end turns
// the buttons back on. A replaced worker is taken off the list and deleted without touching the
// buttons, as a newer run may still need them off.
void OcrTable::workerFinished(RunThread* worker) {
    if (worker == thread1) {
        thread1Done_ = true;
        all_btn_enb();
        return;
    }
    replaced_.erase(std::remove(replaced_.begin(), replaced_.end(), worker), replaced_.end());
    worker->deleteLater();
}

}  // namespace IndexSheet
