#include "MainWin.h"

#include "SplitPdf.h"
#include "DividerHuntPic.h"
#include "OcrTable.h"
#include "ResultStash.h"
#include "OcrParameter.h"
#include "textfile.h"

#include <QLineEdit>
#include <QPixmap>

namespace helmstead {

// The header's extern declaration gives this constant external linkage; without it a const at
// namespace scope would be private to this source.
const char style[] = R"(
    QPushButton#btn1 {
    height: 50px;
    background-color: qlineargradient(x1:1, y1:0, x2:1, y2:1, stop:0 #8a9195, stop: 1 black);
    color: white;
    border-radius: 5px;
    font-size: 20px;
    font-weight:bold;
}

QPushButton#btn1:hover {
    background-color: qlineargradient(x1:1, y1:0, x2:1, y2:1, stop:0 #7d8488, stop: 1 black);
}

QPushButton#btn1:pressed {
    background-color: qlineargradient(x1:1, y1:0, x2:1, y2:1, stop:0 #6a7073, stop: 1 black);
}

QPushButton#btn2 {
    height: 50px;
    background-color: qlineargradient(x1:0, y1:0.5, x2:1, y2:0.5, stop:0 #47a7ed, stop: 1 #a967b2);
    color: white;
    border-radius: 25px;
    font-size: 20px;
    font-weight:bold;

}

QPushButton#btn2:hover {
    background-color: qlineargradient(x1:0, y1:0.5, x2:1, y2:0.5, stop:0 #459ee0, stop: 1 #995da1);
}

QPushButton#btn2:pressed {
    background-color: qlineargradient(x1:0, y1:0.5, x2:1, y2:0.5, stop:0 #4093d1, stop: 1 #87538e);
}
)";

namespace {

void say(const char* utf8) { common::printLine(QString::fromUtf8(utf8)); }

const QString tokenBanner = QString(68, QLatin1Char('=')) + QLatin1Char('\n') +
                            QString::fromUtf8("这是初始化自动化功能界面的token");

// Returns the page with its own type, so that a page can be created, styled and placed in one
// expression and still be assigned to its typed member. A style sheet set on a page also applies
// to the widgets inside it, which is how the btn1 and btn2 rules reach the buttons.
template <typename Page>
Page* placed(Page* page, int baseY, int offsetY) {
    page->setStyleSheet(QString::fromUtf8(style));
    page->move(0, baseY + offsetY);
    return page;
}

}  // namespace

MainWin::MainWin(QWidget* communication, const plinth::Token& token) : pagekit::MainWinSignals(communication) {
    this->token = token;
    this->communication = communication;
    say("这是自动化参数界面中各个界面返回token值");
    setMinimumSize(840, 2500);

    uploadLabel = new QLabel(this);
    uploadLabel->setText(QString::fromUtf8("未读取到底稿目录"));
    uploadLabel->move(600, 25);
    uploadLabel->setStyleSheet(QStringLiteral("color:red;"));

    DividerHuntPicWidget = placed(new DividerHunt::DividerHuntPic(this, token, communication), 50, offsetY);
    downImage(400, 510);
    OcrPWidget = placed(new TextHarvest::OcrParameter(this, token, communication), 600, offsetY);
    downImage(400, 1020);
    ResultStashWidget = placed(new ResultStash::ResultStash(this, token, communication), 1110, offsetY);
    downImage(400, 1380);
    OcrTableWidget = placed(new IndexSheet::OcrTable(this, token), 1460, offsetY);
    downImage(400, 1890);
    SplitPdfWidget = placed(new BinderCarve::SplitPdf(this, token), 1950, offsetY);

    connect(this, &MainWin::DividerHuntSignal, this, &MainWin::DividerHuntParams);
    connect(this, &MainWin::OcrParamSignal, this, &MainWin::GetOcrParams);
    connect(this, &MainWin::ResultStashSignal, this, &MainWin::GetResultStash);
    connect(this, &MainWin::OcrTablePathSignal, this, &MainWin::SetTablePath);
    TablePath = QString();
    connect(this, &MainWin::Auto_token_signal, this, &MainWin::AutoTokenFun);
    // The two texts are not used.
    connect(this, &MainWin::all_token_signal, this, &MainWin::delete_all_token);
    setWindowTitle(QString::fromUtf8("Folvane-文件拆分与加书签"));
    connect(this, &MainWin::OCRSignal, this, &MainWin::OCRingFunction);
}

MainWin::~MainWin() {
    // The pages wait for their workers as they close, and those may still
    // reach the entry through this window: they go while it is whole.
    delete DividerHuntPicWidget;
    // Deleting a QObject detaches it from its parent, so the base destructor that runs afterwards
    // does not delete a page a second time.
    delete OcrPWidget;
    delete ResultStashWidget;
    delete OcrTableWidget;
    delete SplitPdfWidget;
}

// The path is relative to the working directory; if the picture cannot be loaded, the pixmap is
// null and the label shows nothing. Each call overwrites imageQLabel, but the earlier labels stay
// alive as children of this window. The picture is scaled to the label's size, not the other way
// round.
void MainWin::downImage(int x, int y) {
    const QPixmap pix(QStringLiteral("./Resource/downImage.png"));
    imageQLabel = new QLabel(this);
    imageQLabel->setPixmap(pix);
    imageQLabel->setMinimumSize(70, 80);
    imageQLabel->setScaledContents(true);
    imageQLabel->move(x, y);
}

// Copies the text as it stands at the moment of the signal; later edits do not follow until the
// signal is emitted again. GetResultStash works the same way.
void MainWin::GetOcrParams() { OcrPWidget->setFilePath(DividerHuntPicWidget->savaOnePdfEdit->text()); }

void MainWin::GetResultStash() { ResultStashWidget->OcrPath = DividerHuntPicWidget->savaOnePdfEdit->text(); }

// Gathers three values for the split page: the old path from the first page, the save path from
// the split page's own edit field, and the table path remembered by SetTablePath, which is empty
// until that slot has run.
void MainWin::DividerHuntParams() {
    say("这是从切分PDf界面中获取参数");
    const QString oldPath = DividerHuntPicWidget->OldPdfPathEdit->text();
    const QString savePath = SplitPdfWidget->pdfPathEdit->text();
    const QString tablePath = TablePath;
    say("返回切分PDF界面中各个参数的值");
    common::printLine(oldPath);
    common::printLine(savePath);
    common::printLine(tablePath);
    SplitPdfWidget->DividerHuntOldPath = oldPath;
    SplitPdfWidget->DividerHuntSavaPath = savePath;
    SplitPdfWidget->TablePath = tablePath;
}

void MainWin::SetTablePath(const QString& tablePath) {
    say("Ocr表格的保存路径");
    common::printLine(tablePath);
    TablePath = tablePath;
}

// Re-emits the word as the result page's own signal, so whatever is connected there reacts without
// knowing this window.
void MainWin::OCRingFunction(const QString& word) { emit ResultStashWidget->OCRSignal(word); }

// Prints a line and leaves all tokens as they are.
void MainWin::AutoTokenFun() { say("设置参数界面的token过期信号"); }

void MainWin::draftTableFun(const plinth::Catalogue& draftTable) {
    OcrTableWidget->setDraftTable(draftTable);
    uploadLabel->setText(QString::fromUtf8("已读取到底稿目录"));
}

void MainWin::set_all_token(const plinth::Token& token) {
    common::printLine(tokenBanner);
    DividerHuntPicWidget->token.set(token);
    OcrPWidget->token.set(token);
    ResultStashWidget->token.set(token);
    OcrTableWidget->token.set(token);
    SplitPdfWidget->token.set(token);
}

// Empties the pages' tokens directly, without going through the entry, so the host is not asked
// for a count.
void MainWin::delete_all_token() {
    set_all_token(QString());
    common::printLine(QString());
}

}  // namespace helmstead
