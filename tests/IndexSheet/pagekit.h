#pragma once
// What the index table page's tests share: a fresh working folder, a
// scripted host behind a bare main window, a recognition text table, and a
// way to run a click to its end with every queued text delivered.
#include "OcrTable.h"
#include "runThread.h"
#include "seams.h"

#include "MainWinSignals.h"
#include "scriptedhost.h"
#include "sqlitedb.h"

#include <QAbstractButton>
#include <QApplication>
#include <QDir>
#include <QStringList>
#include <QTemporaryDir>
#include <QWidget>

#include <gtest/gtest.h>

#include <memory>
#include <ostream>
#include <optional>
#include <vector>

// Texts in failure messages as texts.
inline void PrintTo(const QString& text, std::ostream* os) { *os << '"' << text.toStdString() << '"'; }

namespace pagekit {

void ensureApp();

// The entry as the main window holds it: a widget with the host's side.
class Entry : public QWidget, public plinth::FunctionObject {};

using Value = std::optional<QString>;
// filename, OCRtxt, n_page, min_score, avg_score
using OcrRow = std::vector<Value>;

// Creates "./database/txt_OCR.db" with TB_OCR holding the rows.
void makeOcrTable(const std::vector<OcrRow>& rows);
// Creates "./database" and puts the option row "SqlExcel" there.
void storeOption(const QStringList& values);

// The texts a click produced, in the order the page received them.
struct Events {
    QStringList all;  // "dis", "enb", "path:<p>", "text:<t>"
    QStringList texts() const;
};

// A page in a fresh working folder, behind a bare main window whose entry
// answers from a scripted host.
class PageTest : public ::testing::Test {
public:
    void SetUp() override;
    void TearDown() override;
    // Everything again from nothing: a new working folder, host and page.
    void fresh();

    // The page, built now (the option row is read in its constructor).
    IndexSheet::OcrTable& page();
    // A page built without main window.
    std::unique_ptr<IndexSheet::OcrTable> standalonePage();

    // Clicks the button and waits for the run to end, queued texts delivered.
    void click(QAbstractButton* button);
    void finishRuns();
    void flush();
    // The usage records sent so far.
    std::vector<plinth::UsageRecord> records() const;
    QString logText() const;  // the last run's log
    // Runs within one second share a log; a test that reads one run's log
    // removes the earlier ones first.
    void dropLogs();
    QString folder(const QString& name = QString()) const;  // under the working folder, created

    std::unique_ptr<QTemporaryDir> dir_;
    QString old_;
    std::shared_ptr<plinth::ScriptedHost> host_;
    std::unique_ptr<Entry> entry_;
    pagekit::MainWinSignals* main_ = nullptr;
    IndexSheet::OcrTable* page_ = nullptr;
    Events events_;
    QStringList relayed_;  // paths the main window was given
};

}  // namespace pagekit
