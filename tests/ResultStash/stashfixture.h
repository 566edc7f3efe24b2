#pragma once
// What the results page's tests share: an application, a working folder of
// their own, an entry with a scripted host, a fake main window that hands the
// picture folder over, answered boxes, trees of result files, and a load run
// to its end.
#include "MainWinSignals.h"
#include "ResultStash.h"
#include "RunThread.h"
#include "functionobject.h"
#include "pageboxes.h"
#include "scriptedhost.h"
#include "sqlitedb.h"
#include "textvault.h"

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QLabel>
#include <QPlainTextEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <deque>
#include <memory>
#include <vector>

// Readable failures.
inline void PrintTo(const QString& s, std::ostream* os) { *os << '"' << s.toStdString() << '"'; }
inline void PrintTo(const QStringList& s, std::ostream* os) { *os << s.join(" | ").toStdString(); }

namespace stashtest {

inline QString u(const char* utf8) { return QString::fromUtf8(utf8); }

inline void ensureApp() {
    static int argc = 1;
    static char name[] = "resultstash_test";
    static char* argv[] = {name, nullptr};
    if (!QApplication::instance())
        new QApplication(argc, argv);
}

class Entry : public QWidget, public plinth::FunctionObject {};

// Boxes answered in order from a queue (Yes for a question once it is
// empty), every request kept.
struct Boxes {
    std::vector<ResultStash::BoxRequest> shown;
    std::deque<QMessageBox::StandardButton> answers;
    Boxes() {
        ResultStash::setBoxHook([this](const ResultStash::BoxRequest& r) {
            shown.push_back(r);
            if (!answers.empty()) {
                const auto a = answers.front();
                answers.pop_front();
                return a;
            }
            return r.kind == ResultStash::BoxRequest::Kind::Question ? QMessageBox::Yes : QMessageBox::Ok;
        });
    }
    ~Boxes() { ResultStash::setBoxHook(nullptr); }
    int count(ResultStash::BoxRequest::Kind kind) const {
        int n = 0;
        for (const auto& r : shown)
            n += r.kind == kind;
        return n;
    }
};

inline void writeBytes(const QString& path, const QByteArray& bytes) {
    QDir().mkpath(QFileInfo(path).path());
    QFile f(path);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly)) << path.toStdString();
    f.write(bytes);
}

// A result file with one detection per (text, confidence) pair; the
// confidence is written as given ("97", "97.0", "1e-05").
inline QByteArray resultJson(const std::vector<std::pair<const char*, const char*>>& detections) {
    QByteArray out = "{\"TextDetections\": [";
    for (size_t k = 0; k < detections.size(); ++k) {
        if (k)
            out += ", ";
        out += QByteArray("{\"DetectedText\": \"") + detections[k].first + "\", \"Confidence\": " +
               detections[k].second + ", \"Polygon\": []}";
    }
    return out + "], \"RequestId\": \"x\"}";
}

// Runs in a working folder of its own (the page writes ./log and ./database
// relative to it) with the page inside a fake main window and an entry.
class PageFixture : public ::testing::Test {
protected:
    void SetUp() override {
        old_ = QDir::currentPath();
        QDir::setCurrent(work_.path());
        entry.setHostServices(host);
        page = new ResultStash::ResultStash(&main, plinth::Token(u("tok-1")), &entry);
        QObject::connect(&main, &pagekit::MainWinSignals::ResultStashSignal, [this] {
            ++relays;
            page->OcrPath = pictureFolder;
        });
    }
    void TearDown() override {
        delete page;
        QDir::setCurrent(old_);
    }

    QString pics(const QString& rel = QString()) const {
        return rel.isEmpty() ? work_.filePath("pics") : work_.filePath("pics/" + rel);
    }
    // A picture and its result file in the picture folder.
    void addPair(const QString& stem, const QByteArray& json) {
        writeBytes(pics(stem + ".jpg"), "jpg");
        writeBytes(pics(stem + ".json"), json);
    }

    // Clicks start and waits until the load has ended and its reports are shown.
    void load() {
        page->btn2->click();
        finish();
    }
    void finish() {
        if (page->thread1)
            page->thread1->wait();
        QCoreApplication::sendPostedEvents();
        QCoreApplication::processEvents();
    }

    std::vector<QStringList> rows() const {
        sqlitedb::Connection db(textvault::workingDbPath(), sqlitedb::Connection::Mode::ReadOnly);
        std::vector<QStringList> out;
        for (const auto& r : db.run("select * from TB_OCR").rows) {
            QStringList row;
            for (const auto& v : r)
                row << v.value_or("<null>");
            out.push_back(row);
        }
        return out;
    }
    QString logBox() const { return page->QtextEdit->toPlainText(); }
    QString frame() const { return page->widget_3->styleSheet(); }
    QString runLog() const {
        const QStringList logs = QDir("log").entryList(QDir::Files);
        if (logs.isEmpty())
            return QString();
        if (logs.size() != 1)
            return QString("<%1 run logs>").arg(logs.size());
        QFile f("log/" + logs[0]);
        f.open(QIODevice::ReadOnly);
        return QString::fromUtf8(f.readAll());
    }

    struct AppFirst {
        AppFirst() { ensureApp(); }
    } app_;  // before the widgets below
    QTemporaryDir work_;
    QString old_;
    std::shared_ptr<plinth::ScriptedHost> host = std::make_shared<plinth::ScriptedHost>();
    Entry entry;
    pagekit::MainWinSignals main{&entry};
    ResultStash::ResultStash* page = nullptr;
    QString pictureFolder = work_.filePath("pics");
    int relays = 0;
    Boxes boxes;
};

inline const QString kRed = "border-width: 2px;border-style: solid;border-color: rgb(255,0,0);";
inline const QString kGreen = "border-width: 2px;border-style: solid;border-color: rgb(32,205,32);";
inline const QString kBlack = "border-width: 2px;border-style: solid;border-color: rgb(0,0,0);";

}  // namespace stashtest
