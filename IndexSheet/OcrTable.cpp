#include "OcrTable.h"

#include "MainWinSignals.h"

namespace IndexSheet {

OcrTable::OcrTable(QWidget* communication, const plinth::Token& token)
    : QWidget(communication), communication(communication), token(token) {
    setupUi(this);
    connect(this, &OcrTable::TablePathSignal, this, &OcrTable::TablePath);
    setWindowTitle(QString::fromUtf8("判断OCR完成的信号"));
}

OcrTable::~OcrTable() = default;

void OcrTable::setDraftTable(const DraftTable& table) {
    QMutexLocker lock(&lock_);
    draftTable_ = table;
}

DraftTable OcrTable::draftTable() const {
    QMutexLocker lock(&lock_);
    return draftTable_;
}

void OcrTable::TablePath(const QString& word) {
    if (auto* main = helmstead::mainWinOf(communication))
        emit main->OcrTablePathSignal(word);
}

}  // namespace IndexSheet
