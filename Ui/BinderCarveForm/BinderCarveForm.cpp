/*
 * Builds a fixed layout in absolute pixels and fills in its texts. Captions and fields sit in the
 * panel widget_5; the buttons, tips, text box and progress bar are children of the form itself, so
 * their coordinates include the panel's offset of (100, 40). setupUi() has to run before
 * retranslateUi(), which uses the pointers it sets, and it ends with the by-name connection, when
 * the named widgets exist.
 */
#include "BinderCarveForm.h"

#include <QCheckBox>
#include <QCoreApplication>
#include <QLabel>
#include <QLineEdit>
#include <QMetaObject>
#include <QPlainTextEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QWidget>

#include "formkit.h"

namespace BinderCarveForm {

namespace {

const char* const kHintSheet = "border-width: 0px; color: rgb(255, 0, 0);";

// The first argument is the translation context, which a catalogue must use too; when no
// translation is found, Qt returns the given text.
QString tr(const char* text) {
  return QCoreApplication::translate("BinderCarveForm", text);
}

}  // namespace

void Ui_SplitPdf::setupUi(QWidget* BinderCarveForm) {
  using namespace formkit;
  BinderCarveForm->setObjectName(QStringLiteral("BinderCarveForm"));
  BinderCarveForm->resize(860, 438);

  startBtn = placed<QPushButton>(BinderCarveForm, 260, 200, 330, 31, nullptr, "startBtn");
  widget_5 = placed<QWidget>(BinderCarveForm, 100, 40, 640, 371, panelSheetTight, "widget_5");

  OcrPageTitle_2 = placed<QLabel>(widget_5, 0, 0, 640, 33, nullptr, "OcrPageTitle_2");
  OcrPageTitle_2->setFont(titleFont());
  OcrPageTitle_2->setStyleSheet(bandSheet);
  OcrPageTitle_2->setScaledContents(false);
  OcrPageTitle_2->setAlignment(Qt::AlignCenter);
  OcrPageTitle_2->setWordWrap(false);

  pdfPathEdit = placed<QLineEdit>(widget_5, 200, 50, 360, 20, fieldSheet, "pdfPathEdit");
  savePdfPath = placed<QLabel>(widget_5, 30, 50, 131, 20, plainSheet, "savePdfPath");
  movePdfPath = placed<QLabel>(widget_5, 30, 90, 151, 20, plainSheet, "movePdfPath");
  // The object name is "btn1", the same as that of the other path button, so the two can be told
  // apart by pointer but not by name.
  movePathBtn = placed<QPushButton>(BinderCarveForm, 680, 130, 31, 20, fieldSheet, "btn1");
  movePathEdit = placed<QLineEdit>(widget_5, 200, 90, 360, 20, fieldSheet, "movePathEdit");
  checkBox = placed<QCheckBox>(widget_5, 280, 135, 111, 16, plainSheet, "checkBox");

  getOneProBar_4 =
      placed<QProgressBar>(BinderCarveForm, 170, 365, 530, 23, barSheet, "getOneProBar_4");
  getOneProBar_4->setProperty("value", 0);
  getOneProBar_4->setAlignment(Qt::AlignCenter);
  getOneProBar_4->hide();

  // pdfPathEdit starts at y 50 in the panel, which is 40 + 50 = 90 on the form, so this button
  // stands on its row.
  btn1 = placed<QPushButton>(BinderCarveForm, 680, 90, 31, 20, fieldSheet, "btn1");
  PdfPathtip = placed<QLabel>(BinderCarveForm, 270, 112, 391, 16, kHintSheet, "PdfPathtip");
  PdfPathtip->setAlignment(Qt::AlignCenter);
  MovePathTip = placed<QLabel>(BinderCarveForm, 270, 152, 391, 16, kHintSheet, "MovePathTip");
  MovePathTip->setAlignment(Qt::AlignCenter);
  plainTextEdit =
      placed<QPlainTextEdit>(BinderCarveForm, 170, 242, 530, 101, nullptr, "plainTextEdit");

  // Stacking works among siblings, with the last raised on top. startBtn was made before the panel
  // and would lie under it without its own raise.
  widget_5->raise();
  startBtn->raise();
  getOneProBar_4->raise();
  btn1->raise();
  PdfPathtip->raise();
  plainTextEdit->raise();
  movePathBtn->raise();

  retranslateUi(BinderCarveForm);
  QMetaObject::connectSlotsByName(BinderCarveForm);
}

void Ui_SplitPdf::retranslateUi(QWidget* BinderCarveForm) {
  BinderCarveForm->setWindowTitle(tr("Form"));
  startBtn->setText(tr("单步执行"));
  OcrPageTitle_2->setText(tr("   拆分文档、加书签"));
  savePdfPath->setText(tr("拆分后文件路径："));
  checkBox->setText(tr("是否包含隔页"));
  btn1->setText(tr("..."));
  movePathBtn->setText(tr(".  ...  ."));
  PdfPathtip->setText(tr("文件夹信息提示框"));
  movePdfPath->setText(tr("处理成功的源文件移动位置"));
  movePdfPath->setToolTip(tr("当文件拆分成功后会将Pdf移动到指定位置"));
  MovePathTip->setText(tr("移动文件夹提示框"));
}

}  // namespace BinderCarveForm
