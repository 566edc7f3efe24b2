#pragma once
// Shared by the picture recognition page's tests: an application, a working
// folder of its own per test, the scripted host and recognition client, a
// page with recorded boxes and signals, and pictures on disk.
#include "MainWinSignals.h"
#include "NowThread.h"
#include "OcrParameter.h"
#include "functionobject.h"
#include "scriptedhost.h"

#include <QImage>
#include <QObject>
#include <QString>
#include <QStringList>
#include <QTemporaryDir>
#include <QWidget>

#include <gtest/gtest.h>

#include <memory>
#include <ostream>
#include <utility>
#include <vector>

inline void PrintTo(const QString& s, std::ostream* os) { *os << '"' << s.toStdString() << '"'; }

namespace harvestkit {

void ensureApp();
// Processes queued events until none arrive for a short while.
void drainEvents();

class Entry : public QWidget, public plinth::FunctionObject {};

// Every page signal in the order the GUI thread received it, as
// "name|value", and the boxes the page showed, as "title|text".
struct Recorder : QObject {
    explicit Recorder(TextHarvest::OcrParameter* page);
    QStringList events;
    QStringList boxes;
    QStringList opened;
    QStringList named(const QString& name) const;  // the values of one signal
};

class HarvestTest : public ::testing::Test {
protected:
    void SetUp() override;
    void TearDown() override;

    // A page without main window, with the scripted host on its entry.
    void makePage(bool withMainWindow = false);
    // A worker over `root` for the page, as true_run would make it.
    std::unique_ptr<TextHarvest::NowThread> makeWorker(const QString& root, int64_t count,
                                                       const QString& serviceToken = QStringLiteral("svc"));
    // Starts the worker and processes events until it has ended.
    void runToEnd(TextHarvest::NowThread& worker);

    QString path(const QString& relative) const;  // inside the working folder
    QString picture(const QString& relative, const QSize& size = QSize(60, 40), QColor colour = Qt::white);
    void file(const QString& relative, const QByteArray& bytes);
    QByteArray bytes(const QString& relative) const;

    QTemporaryDir dir;
    QString oldCwd;
    std::shared_ptr<plinth::ScriptedHost> host;
    std::unique_ptr<Entry> entry;
    std::unique_ptr<pagekit::MainWinSignals> main;
    TextHarvest::OcrParameter* page = nullptr;
    std::unique_ptr<TextHarvest::OcrParameter> ownedPage;
    std::unique_ptr<Recorder> rec;
};

}  // namespace harvestkit
