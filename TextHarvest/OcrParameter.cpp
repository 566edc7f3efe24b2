#include "OcrParameter.h"

#include "MainWinSignals.h"

#include <QLineEdit>
#include <QPlainTextEdit>

namespace TextHarvest {

OcrParameter::OcrParameter(QWidget* communication, const plinth::Token& token, QWidget* grandParent)
    : QWidget(communication), communication(communication), grandParent(grandParent), token(token) {
    setupUi(this);
    FilePath = QStringLiteral("D:/");
    ocrEdit->setReadOnly(true);
    QtextEdit->setReadOnly(true);
    connect(this, &OcrParameter::OCRSignal, this, &OcrParameter::OCRingFunction);
    setWindowTitle(QString::fromUtf8("OCR图片功能"));
}

OcrParameter::~OcrParameter() = default;

void OcrParameter::setFilePath(const QString& path) {
    QMutexLocker lock(&lock_);
    FilePath = path;
}

QString OcrParameter::filePath() const {
    QMutexLocker lock(&lock_);
    return FilePath;
}

void OcrParameter::OCRingFunction(const QString& word) {
    // Without a main window there is nobody to tell.
    if (auto* main = helmstead::mainWinOf(communication))
        emit main->OCRSignal(word);
}

}  // namespace TextHarvest
