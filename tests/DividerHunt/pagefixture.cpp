/*
 * Builds a scratch world around one page and drives it as a user would: canned answers replace
 * message boxes and folder choosers, a fake program takes the real one's place, and the page's
 * signals go into one ordered list. The working directory, dialog object, processor count and
 * FAKESIFT are process-wide, so tear-down has to put them back. A test fills fields on the lazily
 * made page, starts a run, pumps events until the worker has finished, then reads the outcome from
 * the widgets, the database file and the files the fake leaves behind.
 */
#include "pagefixture.h"

#include "runThread.h"
#include "sqlitedb.h"

#include <QApplication>
#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QThread>

#include <unistd.h>

// The parentheses at a call, as in u8("last"), make it this function and not the u8 literal
// prefix.
QString u8(const char* utf8) { return QString::fromUtf8(utf8); }

void ScriptedDialogs::warning(QWidget*, const QString& title, const QString& text) {
    warnings << title + "|" + text;
}

bool ScriptedDialogs::question(QWidget*, const QString& title, const QString& text) {
    questions << title + "|" + text;
    if (answers.empty())
        return false;
    const bool yes = answers.front();
    answers.pop_front();
    return yes;
}

QString ScriptedDialogs::chooseFolder(QWidget*, const QString&, const QString&) {
    if (folders.empty())
        return QString();
    const QString chosen = folders.front();
    folders.pop_front();
    return chosen;
}

QString fakeProgram() { return QStringLiteral(FOLVANE_BIN_DIR "/fakesift"); }

bool alive(long pid) {
    QFile stat(QStringLiteral("/proc/%1/stat").arg(pid));
    if (!stat.open(QIODevice::ReadOnly))
        return false;
    const QByteArray text = stat.readAll();
    // The process name sits in parentheses and may itself hold spaces or ')', so the search runs
    // from the end. In "42 (a) b) Z 1" the last ')' is at 8 and the state letter at 10 is Z, which
    // gives false.
    const int close = text.lastIndexOf(')');
    return close > 0 && text.mid(close + 2, 1) != "Z";
}

long pidIn(const QString& file) {
    QFile f(file);
    if (!f.open(QIODevice::ReadOnly))
        return 0;
    // An empty file splits into one empty string, which converts to 0, the same answer as for a
    // missing file.
    return QString::fromLatin1(f.readAll()).split(' ').value(0).toLong();
}

void PageTest::SetUp() {
    layoutcheck::app();  // the application, offscreen
    ASSERT_TRUE(dir.isValid());
    oldCwd = QDir::currentPath();
    base = dir.path();
    ASSERT_TRUE(QDir::setCurrent(base));
    boxes = std::make_shared<ScriptedDialogs>();
    DividerHunt::setDialogs(boxes);
    host = std::make_shared<plinth::ScriptedHost>();
    entry = std::make_unique<Entry>();
    entry->setHostServices(host);
    // Reads the member at each call, so a test may change processors after set-up. It captures the
    // fixture, which is why TearDown has to replace it.
    DividerHunt::DividerHuntPic::defaultProcessorCount = [this] { return processors; };
    qunsetenv("FAKESIFT");
}

void PageTest::TearDown() {
    // The page goes first, while the entry it was given as grandparent and the dialogs still
    // exist.
    page_.reset();
    DividerHunt::DividerHuntPic::defaultProcessorCount = DividerHuntForm::systemProcessorCount;
    DividerHunt::setDialogs(nullptr);
    qunsetenv("FAKESIFT");
    QDir::setCurrent(oldCwd);
}

std::unique_ptr<DividerHunt::DividerHuntPic> PageTest::makePage(QWidget* grandParent) {
    auto made = std::make_unique<DividerHunt::DividerHuntPic>(nullptr, plinth::Token(QStringLiteral("tok")),
                                                               grandParent);
    made->sheetsiftPath = fakeProgram();
    using P = DividerHunt::DividerHuntPic;
    P* p = made.get();
    // The page is also the context object, so a signal raised on another thread runs its lambda on
    // the page's thread, and events needs no lock.
    QObject::connect(p, &P::signal1, p, [this](const QString& t) { events << "text:" + t; });
    QObject::connect(p, &P::signal_warn, p, [this](const QString& a, const QString& b) { events << "warn:" + a + "|" + b; });
    QObject::connect(p, &P::reload_signal, p, [this] { events << "reload"; });
    QObject::connect(p, &P::thread1_signal, p, [this] { events << "quit"; });
    QObject::connect(p, &P::WidgetColorSignal, p, [this](const QString& w) { events << "color:" + w; });
    return made;
}

DividerHunt::DividerHuntPic& PageTest::page() {
    if (!page_)
        page_ = makePage(entry.get());
    return *page_;
}

void PageTest::fresh() {
    // Same order as in TearDown. The processor count lambda stays installed, so setting the member
    // back to 8 is enough.
    page_.reset();
    base = dir.filePath(QStringLiteral("case%1").arg(++freshCount));
    QDir().mkpath(base);
    QDir::setCurrent(base);
    boxes = std::make_shared<ScriptedDialogs>();
    DividerHunt::setDialogs(boxes);
    host = std::make_shared<plinth::ScriptedHost>();
    entry = std::make_unique<Entry>();
    entry->setHostServices(host);
    processors = 8;
    events.clear();
    qunsetenv("FAKESIFT");
}

QString PageTest::path(const QString& rel) const { return base + "/" + rel; }

void PageTest::mkdir(const QString& rel) const { QDir().mkpath(path(rel)); }

void PageTest::touch(const QString& rel, const QByteArray& bytes) const {
    QDir().mkpath(QFileInfo(path(rel)).path());
    QFile f(path(rel));
    // A failure here returns from this helper only; the calling test goes on.
    ASSERT_TRUE(f.open(QIODevice::WriteOnly)) << rel;
    f.write(bytes);
}

void PageTest::standardFolders() {
    touch("src/a.pdf");
    mkdir("pics");
    page().OldPdfPathEdit->setText(path("src"));
    page().savaOnePdfEdit->setText(path("pics"));
}

void PageTest::settle() {
    // A handler may queue further signals, so a single pass could leave some waiting.
    for (int i = 0; i < 5; ++i)
        QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
}

void PageTest::waitForWorkers(int timeoutMs) {
    QElapsedTimer clock;
    clock.start();
    while (clock.elapsed() < timeoutMs) {
        settle();
        if (!page_ || !page_->thread1 || page_->thread1->isFinished())
            break;
        QThread::msleep(5);
    }
    // Signals queued just before the worker finished may still be pending when the loop breaks;
    // without this pass the last log lines or colours could be missed.
    settle();
    ASSERT_TRUE(!page_ || !page_->thread1 || page_->thread1->isFinished()) << "the worker did not end";
}

void PageTest::start() {
    page().StartDividerHuntBtn->click();
    waitForWorkers();
}

QString PageTest::frame() const {
    // Matched as exact text without spaces, so a differently written style sheet would read as
    // "black".
    const QString sheet = page_->widget->styleSheet();
    if (sheet.contains("rgb(32,205,32)"))
        return "green";
    if (sheet.contains("rgb(255,0,0)"))
        return "red";
    return "black";
}

bool PageTest::idle() const {
    return page_->StartDividerHuntBtn->isEnabled() && !page_->endBtn->isEnabled() &&
           !page_->OldPdfPathEdit->isReadOnly() && !page_->savaOnePdfEdit->isReadOnly();
}

QString PageTest::log() const { return page_->plainTextEdit->toPlainText(); }

QString PageTest::runRecord() const {
    const QString file = path("database/cut_Pdf_Db.db");
    if (!QFileInfo::exists(file))
        return QString();
    sqlitedb::Connection db(file, sqlitedb::Connection::Mode::ReadOnly);
    QStringList rows;
    for (const sqlitedb::Row& row : db.run("SELECT * FROM Old_New").rows) {
        QStringList cells;
        for (const sqlitedb::Value& v : row)
            cells << v.value_or("NULL");
        rows << cells.join("|");
    }
    return rows.join("\n");
}

bool PageTest::programStarted() const { return QFileInfo::exists(path("fake.ran")); }

#if defined(__SANITIZE_THREAD__)
// Qt's own libraries are not built with ThreadSanitizer, so the ordering that
// their locks, event queue and QThread::wait give is invisible to it; reports
// that pass through them are not about this page.
extern "C" const char* __tsan_default_suppressions() {
    return "called_from_lib:libQt5Core.so.5\n";
}
#endif
