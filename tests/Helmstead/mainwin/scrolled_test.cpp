// The main window in its scrolled entry, shown: a page that disables the
// button just pressed leaves the window and the other pages' fields alone.
#include "MainWin.h"

#include "OcrTable.h"
#include "SplitPdf.h"
#include "functionobject.h"
#include "qtapp.h"
#include "scriptedhost.h"

#include <QDeadlineTimer>
#include <QDir>
#include <QLineEdit>
#include <QPushButton>
#include <QScrollArea>
#include <QScrollBar>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <memory>

namespace {

// The entry as the host holds it: the scroll area around the main window,
// with the host's side answering from a script.
class ScrolledEntry : public QScrollArea, public plinth::FunctionObject {};

// Lets queued signals run until the button is on again (the run's end).
bool waitEnabled(const QWidget& button) {
    const QDeadlineTimer deadline(30000);
    while (!button.isEnabled() && !deadline.hasExpired())
        QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
    QCoreApplication::processEvents();
    return button.isEnabled();
}

}  // namespace

TEST(ScrolledMainWindow, PreviewOnTheIndexTablePageMovesNeitherTheWindowNorTheSplitPath) {
    qtApp();
    struct Case {
        const char* what;
        bool splitStartOff;  // the next field in the focus chain is then the split path
    } cases[] = {{"split page idle", false}, {"split page's start button off", true}};
    for (const Case& c : cases) {
        QTemporaryDir dir;
        const QString old = QDir::currentPath();
        QDir::setCurrent(dir.path());
        {
            ScrolledEntry entry;
            entry.setHostServices(std::make_shared<plinth::ScriptedHost>());
            auto* main = new helmstead::MainWin(&entry, QString("tok"));
            entry.setMinimumSize(860, 680);
            entry.setWidget(main);
            QLineEdit* splitPath = main->SplitPdfWidget->pdfPathEdit;
            splitPath->setText("/out");
            main->SplitPdfWidget->startBtn->setEnabled(!c.splitStartOff);
            entry.show();
            QApplication::setActiveWindow(&entry);

            QPushButton* preview = main->OcrTableWidget->SaveBtn;
            ASSERT_EQ(preview->text(), QString::fromUtf8("预览及修正"));
            entry.ensureWidgetVisible(preview);
            preview->setFocus(Qt::MouseFocusReason);  // as the click gives it
            ASSERT_TRUE(preview->hasFocus()) << c.what;
            const int scrolled = entry.verticalScrollBar()->value();
            ASSERT_GT(scrolled, 0) << c.what;
            const QString shots = qEnvironmentVariable("FOLVANE_SHOT_DIR");
            if (!shots.isEmpty())
                entry.grab().save(QDir(shots).filePath(QString("preview-before-%1.png").arg(int(c.splitStartOff))));

            preview->click();
            EXPECT_TRUE(waitEnabled(*preview)) << c.what;  // the run has ended
            if (!shots.isEmpty())
                entry.grab().save(QDir(shots).filePath(QString("preview-after-%1.png").arg(int(c.splitStartOff))));
            EXPECT_EQ(entry.verticalScrollBar()->value(), scrolled) << c.what;
            EXPECT_FALSE(splitPath->hasSelectedText()) << c.what << ": " << splitPath->selectedText().toStdString();
            EXPECT_FALSE(splitPath->hasFocus()) << c.what;
        }
        QDir::setCurrent(old);
    }
}
