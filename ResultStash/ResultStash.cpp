#include "ResultStash.h"

namespace ResultStash {

ResultStash::ResultStash(QWidget* communication, const plinth::Token& token, QWidget* grandParent)
    : QWidget(communication), communication(communication), grandParent(grandParent), token(token) {
    setupUi(this);
    connect(this, &ResultStash::OCRSignal, this, &ResultStash::OCRingFunction);
    setWindowTitle(QString::fromUtf8("OCR结束功能界面"));
}

ResultStash::~ResultStash() = default;

void ResultStash::OCRingFunction(const QString& word) { OCRStatus = word == QString::fromUtf8("开始") ? 1 : 0; }

}  // namespace ResultStash
