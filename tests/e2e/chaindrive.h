#pragma once
// Drives the desktop program's chain as a user does: the plug-in loaded and
// shown with a local host in this process (as the desktop program starts
// it), each page's fields typed, its start pressed and the run waited for on
// the page's own signals, every box answered and kept. Shared by the
// end-to-end tests and the chain bench.
#include <QString>
#include <QStringList>

#include <functional>
#include <memory>

namespace helmstead {
class MainWin;
}
namespace plinth {
class LocalHost;
}
class QWidget;

namespace chaindrive {

class Chain {
public:
    // Prepares `workdir` as the program's working folder, makes it the
    // current folder and loads, sizes and shows the entry. Installation
    // settings must be in place before.
    explicit Chain(const QString& workdir);
    ~Chain();
    Chain(const Chain&) = delete;
    Chain& operator=(const Chain&) = delete;

    // Each stage returns the milliseconds from its start button to its end,
    // or -1 when the run did not end within its time.
    qint64 cutSeparators(const QString& src, const QString& pics, const QString& processes);
    // Margins as typed; paceWaits false drops the page's pauses between
    // pictures (the cloud service's pacing) for a bench.
    qint64 recognise(const QString& top, const QString& bottom, const QString& left, const QString& right,
                     bool paceWaits = true);
    qint64 loadResults();
    // The first button (the workbook), then the second (its passes).
    qint64 buildTable(const QString& folder, const QString& level);
    qint64 split(const QString& out, const QString& moved, bool keepSeparators = false);

    // The workbook the main window holds for the splitting page.
    QString workbook() const;
    // Every box shown since the last call ("title|text").
    QStringList takeBoxes();

    helmstead::MainWin* main = nullptr;
    QWidget* entry = nullptr;
    std::shared_ptr<plinth::LocalHost> host;

private:
    QStringList boxes_;
};

// Answers the boxes of the separator cutting and results pages, which sit
// behind process-wide seams: questions Yes, the rest OK, each handed to keep
// (title, text). release() puts Qt's own boxes back.
void answerPageBoxes(const std::function<void(const QString&, const QString&)>& keep);
void releasePageBoxes();

// Runs the event loop until done() holds; false after timeoutMs.
bool waitUntil(const std::function<bool()>& done, int timeoutMs = 120000);

}  // namespace chaindrive
