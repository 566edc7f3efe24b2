/*
 * Puts the main window into a scroll area for the host and passes the host's token and catalogue
 * on to it. The constructor gives its token straight to the window; a later one arrives through
 * set_Fun_token, which updates the pages first and then asks the host for the count. showEvent
 * takes the same path by itself when the entry's own token is empty, and then sees to the client
 * library.
 */
#include "Helmstead.h"

#include "MainWin.h"
#include "OcrParameter.h"
#include "cloudcopy.h"
#include "failure.h"
#include "modulepath.h"
#include "settings.h"
#include "signin.h"
#include "textfile.h"

#include <QDir>
#include <QLineEdit>

namespace helmstead {

namespace {

const char* const kFunctionName = "Folvane-4文件拆分与加书签";

}  // namespace

QString entryDescription() {
    const QString rule(49, QLatin1Char('='));
    // The empty first and last entries make the joined text begin and end with a line break.
    return QStringList{QString(),
                       rule,
                       QString::fromUtf8("功能介绍：这是Folvane-文件拆分与加书签功能"),
                       QString::fromUtf8("包名：Helmstead"),
                       QString::fromUtf8("版本号：0.3.19.13"),
                       QString::fromUtf8("作者：Folvane 开发组"),
                       QString::fromUtf8("教程地址：https://folvane.example/tutorial"),
                       rule,
                       QString()}
        .join(QLatin1Char('\n'));
}

Helmstead::Helmstead(QWidget* parent, const plinth::Token& token) : QScrollArea(parent) {
    this->token = token;
    // The member MainWin hides the class of the same name in here, so the type needs its full
    // qualification.
    MainWin = new ::helmstead::MainWin(this, this->token);
    setMinimumSize(860, 680);
    setWidget(MainWin);
    FunctionName = QString::fromUtf8(kFunctionName);
    description = entryDescription();
    setWindowTitle(QString::fromUtf8(kFunctionName));
}

Helmstead::~Helmstead() {
    // The pages wait for their workers as they go, and a worker's last usage
    // record goes through this entry's host side: the main window must go
    // while the entry is still whole.
    delete takeWidget();
    MainWin = nullptr;
}

void Helmstead::set_Fun_token(const plinth::Token& token) {
    MainWin->set_all_token(token);
    // An empty token has already replaced the pages' tokens at this point; no count is requested,
    // and the old number stays on display.
    if (token.isEmptyText())
        return;
    const plinth::HostAnswer answer = GetFunNum(QStringLiteral("OCR"), token);
    QLineEdit* count = MainWin->OcrPWidget->ocrEdit;
    if (answer.isBool()) {
        OCRNumber = answer;
        count->setText(QStringLiteral("0"));
    } else {
        OCRNumber = plinth::HostAnswer::fromText(answer.text());
        count->setText(OCRNumber->text());
    }
}

void Helmstead::draftTableFun(const plinth::Catalogue& draftTable) { MainWin->draftTableFun(draftTable); }

void Helmstead::showEvent(QShowEvent* event) {
    // An exception must not leave an event handler: it would end the host.
    try {
        if (token.isEmpty()) {
            common::printLine(QString::fromUtf8("重新登录"));
            // Stored before the hand-out: if the count request throws, a token that is not empty
            // stays, and the next show does not sign in again.
            token = LoginFun();
            set_Fun_token(token);
        }
        path = QDir::currentPath() + settings::hostLibraryFolder();
        // The address of a function compiled into this module tells which module is meant, as
        // opposed to the host program.
        const QString own = common::moduleFolderOf(reinterpret_cast<const void*>(&entryDescription));
        ensureCloudClient(own, path);
    } catch (const std::exception& e) {
        common::printErrorLine(QString::fromUtf8("界面显示时出错：") + common::errorText(e));
    } catch (...) {
        common::printErrorLine(QString::fromUtf8("界面显示时出错"));
    }
    QScrollArea::showEvent(event);
}

}  // namespace helmstead
