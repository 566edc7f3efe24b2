#pragma once
// The separator cutting page under test: a scratch working folder, scripted
// boxes and folder choosers, a scripted host behind a plain entry, the fake
// separator finder as the page's program, and a record of what the page's
// signals carried, in order.
#include "DividerHuntPic.h"
#include "functionobject.h"
#include "layoutcheck.h"
#include "pagedialogs.h"
#include "scriptedhost.h"

#include <QByteArray>
#include <QString>
#include <QStringList>
#include <QTemporaryDir>
#include <QWidget>

#include <gtest/gtest.h>

#include <deque>
#include <memory>
#include <ostream>

inline std::ostream& operator<<(std::ostream& os, const QString& s) { return os << s.toStdString(); }

QString u8(const char* utf8);

struct ScriptedDialogs : DividerHunt::PageDialogs {
    QStringList warnings;  // "title|text"
    QStringList questions;
    std::deque<bool> answers;     // question answers; No once they run out
    std::deque<QString> folders;  // chooser answers; cancelled once they run out
    void warning(QWidget*, const QString& title, const QString& text) override;
    bool question(QWidget*, const QString& title, const QString& text) override;
    QString chooseFolder(QWidget*, const QString& caption, const QString& start) override;
};

class Entry : public QWidget, public plinth::FunctionObject {};

class PageTest : public ::testing::Test {
public:  // table cases reach the fixture through a reference
    void SetUp() override;
    void TearDown() override;

    // A page with the entry (null: none) and the fake program; its signals
    // are recorded into `events`.
    std::unique_ptr<DividerHunt::DividerHuntPic> makePage(QWidget* grandParent = nullptr);
    DividerHunt::DividerHuntPic& page();
    // A new empty working folder, page, host and boxes (for table cases).
    void fresh();

    // A path in the scratch folder, and files in it.
    QString path(const QString& rel) const;
    void mkdir(const QString& rel) const;
    void touch(const QString& rel, const QByteArray& bytes = {}) const;
    // src/ with one PDF name and pics/, filled into the page's fields.
    void standardFolders();

    // Clicks start and waits until every worker has ended and its signals
    // have been handled.
    void start();
    void waitForWorkers(int timeoutMs = 30000);
    // Lets queued signals run.
    static void settle();

    // The frame's colour word: "green", "red", "black".
    QString frame() const;
    bool idle() const;
    // The log view's text.
    QString log() const;
    // The run record's rows, "" when there is no file.
    QString runRecord() const;
    bool programStarted() const;  // the fake was run (it wrote its arguments)

    int processors = 8;
    QTemporaryDir dir;
    QString base;  // the working folder: dir, or a folder of fresh()
    int freshCount = 0;
    QString oldCwd;
    std::shared_ptr<ScriptedDialogs> boxes;
    std::shared_ptr<plinth::ScriptedHost> host;
    std::unique_ptr<Entry> entry;
    std::unique_ptr<DividerHunt::DividerHuntPic> page_;
    QStringList events;
};

QString fakeProgram();
// A process that is still alive (zombies count as gone).
bool alive(long pid);
// The pid the fake wrote into a file of the working folder, 0 until then.
long pidIn(const QString& file);
