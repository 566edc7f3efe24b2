#include "pagekit.h"

#include "textfile.h"
#include "textvault.h"

#include <QAbstractButton>
#include <QFile>

namespace pagekit {

// QApplication keeps references to argc and argv, so they are static like the application itself.
// The application is made once per process and not deleted.
void ensureApp() {
    static int argc = 1;
    static char arg0[] = "indexsheet_test";
    static char* argv[] = {arg0, nullptr};
    static QApplication* app = new QApplication(argc, argv);
    (void)app;
}

// Tests call this a second time with no rows to get an empty table. The file is opened with
// OpenOnly, so creat_tb has to come first.
void makeOcrTable(const std::vector<OcrRow>& rows) {
    QDir().mkpath(QStringLiteral("database"));
    ASSERT_FALSE(textvault::creat_tb().has_value());
    sqlitedb::Connection db(QStringLiteral("database/txt_OCR.db"), sqlitedb::Connection::Mode::OpenOnly);
    db.begin();
    for (const OcrRow& r : rows)
        db.run(QStringLiteral("insert into TB_OCR values (?, ?, ?, ?, ?)"), r);
    db.commit();
}

// Each call adds a row and replaces none, which lets a test store two rows of the same name.
// Values beyond the eighth are dropped and missing ones stay null.
void storeOption(const QStringList& values) {
    QDir().mkpath(QStringLiteral("database"));
    sqlitedb::Connection db(QStringLiteral("database/userOption.db"), sqlitedb::Connection::Mode::OpenOrCreate);
    db.run(QStringLiteral("create table if not exists Useroption(name, value1, value2, value3, value4, value5, "
                          "value6, value7)"));
    std::vector<sqlitedb::Value> row(8);
    for (int i = 0; i < values.size() && i < 8; ++i)
        row[size_t(i)] = values[i];
    db.run(QStringLiteral("insert into Useroption values (?, ?, ?, ?, ?, ?, ?, ?)"), row);
}

QStringList Events::texts() const {
    QStringList out;
    for (const QString& e : all)
        if (e.startsWith(QStringLiteral("text:")))
            out << e.mid(5);
    return out;
}

void PageTest::SetUp() {
    ensureApp();
    dir_ = std::make_unique<QTemporaryDir>();
    ASSERT_TRUE(dir_->isValid());
    if (old_.isEmpty())
        old_ = QDir::currentPath();
    QDir::setCurrent(dir_->path());
    events_ = {};
    relayed_.clear();
    IndexSheet::resetSeams();
    IndexSheet::seams().warning = [](QWidget*, const QString& title, const QString& text) {
        ADD_FAILURE() << "unexpected box " << title.toStdString() << ": " << text.toStdString();
    };
    host_ = std::make_shared<plinth::ScriptedHost>();
    entry_ = std::make_unique<Entry>();
    entry_->setHostServices(host_);
    main_ = new pagekit::MainWinSignals(entry_.get());
    QObject::connect(main_, &pagekit::MainWinSignals::OcrTablePathSignal,
                     [this](const QString& p) { relayed_ << p; });
}

void PageTest::TearDown() {
    finishRuns();
    // The page first: it waits for its workers, which still reach the entry.
    delete page_;
    page_ = nullptr;
    entry_.reset();
    IndexSheet::resetSeams();
    // The process has to leave the temporary folder before the folder is removed.
    QDir::setCurrent(old_);
    dir_.reset();
}

void PageTest::fresh() {
    TearDown();
    SetUp();
}

IndexSheet::OcrTable& PageTest::page() {
    if (!page_) {
        page_ = new IndexSheet::OcrTable(main_, QStringLiteral("tok-1"));
        using IndexSheet::OcrTable;
        // The page is the context object, so signals from the worker thread are queued to the GUI
        // thread and events_ is touched there only.
        QObject::connect(page_, &OcrTable::AllBtnDisSignal, page_, [this] { events_.all << "dis"; });
        QObject::connect(page_, &OcrTable::AllBtnEnbSignal, page_, [this] { events_.all << "enb"; });
        QObject::connect(page_, &OcrTable::TablePathSignal, page_, [this](const QString& p) { events_.all << "path:" + p; });
        QObject::connect(page_, &OcrTable::PtextEditSignal, page_, [this](const QString& t) { events_.all << "text:" + t; });
    }
    return *page_;
}

std::unique_ptr<IndexSheet::OcrTable> PageTest::standalonePage() {
    return std::make_unique<IndexSheet::OcrTable>();
}

void PageTest::flush() {
    // Handling one event can post another, so a single round might not deliver everything.
    for (int i = 0; i < 3; ++i) {
        QCoreApplication::sendPostedEvents();
        QCoreApplication::processEvents();
    }
}

void PageTest::finishRuns() {
    // wait() blocks the GUI thread, so the worker's queued signals are delivered only by the flush
    // that follows.
    if (page_ && page_->thread1)
        page_->thread1->wait();
    flush();
}

void PageTest::click(QAbstractButton* button) {
    button->click();
    finishRuns();
}

std::vector<plinth::UsageRecord> PageTest::records() const {
    std::vector<plinth::UsageRecord> out;
    for (const auto& c : host_->calls(plinth::ScriptedHost::Op::FunctionLog))
        out.push_back(c.record);
    return out;
}

QString PageTest::logText() const {
    if (!page_ || !page_->thread1)
        return QString();
    QFile f(page_->thread1->file_name);
    if (!f.open(QIODevice::ReadOnly))
        return QString();
    return common::decodeLocal(f.readAll()).replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
}

void PageTest::dropLogs() { QDir(QStringLiteral("log")).removeRecursively(); }

QString PageTest::folder(const QString& name) const {
    const QString path = name.isEmpty() ? dir_->path() : dir_->filePath(name);
    QDir().mkpath(path);
    return path;
}

}  // namespace pagekit
