#include "SplitPdf.h"

#include <QLabel>

namespace BinderCarve {

SplitPdf::SplitPdf(QWidget* communication, const plinth::Token& token)
    : QWidget(communication), communication(communication), token(token) {
    setupUi(this);
    PdfPathtip->hide();
    MovePathTip->hide();
    setWindowTitle(QString::fromUtf8("拆分文档功能"));
}

SplitPdf::~SplitPdf() = default;

}  // namespace BinderCarve
