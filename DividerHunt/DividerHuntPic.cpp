#include "DividerHuntPic.h"

#include "MainWinSignals.h"

#include <QLineEdit>
#include <QPlainTextEdit>

namespace DividerHunt {

DividerHuntPic::DividerHuntPic(QWidget* communication, const plinth::Token& token, QWidget* grandParent)
    : QWidget(communication), communication(communication), grandParent(grandParent), token(token) {
    setupUi(this);
    setWindowTitle(QString::fromUtf8("获取隔页功能"));
    OldPdfPathEdit->setClearButtonEnabled(true);
    savaOnePdfEdit->setClearButtonEnabled(true);
    plainTextEdit->setReadOnly(true);
    connect(this, &DividerHuntPic::child_token_signal, this, &DividerHuntPic::closeMain);
}

DividerHuntPic::~DividerHuntPic() = default;

void DividerHuntPic::closeMain() {
    if (auto* main = helmstead::mainWinOf(communication))
        emit main->Auto_token_signal();
}

}  // namespace DividerHunt
