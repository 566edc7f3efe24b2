/*
 * Places the page's widgets at fixed pixels and gives them their texts. The panel widget_4 holds
 * captions and fields, while the buttons, bar and text box belong to the form, where the panel
 * starts at (100, 15). setupUi() makes all the widgets, a hidden row included, before it calls
 * retranslateUi(), which needs their pointers and also sets style sheets and hides the tip. The
 * by-name connection comes last.
 */
#include "IndexSheetForm.h"

#include <QCoreApplication>
#include <QLabel>
#include <QLineEdit>
#include <QMetaObject>
#include <QPlainTextEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QRegExp>
#include <QRegExpValidator>
#include <QWidget>

#include "formkit.h"

namespace IndexSheetForm {

namespace {

const char* const kTipSheet = "border-width: 0px;border-color: rgb(0, 0, 0);color:rgb(255, 0, 0)";
const char* const kSimilarityLabelSheet = "border-width: 0px;border-color: rgb(0, 0, 0)";
const char* const kSimilarityEditSheet = "border-width: 1px;border-color: rgb(0, 0, 0)";

QString tr(const char* text) {
  return QCoreApplication::translate("OcrTable", text);
}

}  // namespace

void Ui_OcrTable::setupUi(QWidget* OcrTable) {
  using namespace formkit;
  OcrTable->setObjectName(QStringLiteral("OcrTable"));
  OcrTable->resize(890, 472);

  widget_4 = placed<QWidget>(OcrTable, 100, 15, 640, 401, panelSheet, "widget_4");

  ResultStashlabel_2 =
      placed<QLabel>(widget_4, 0, 0, 640, 33, bandSheet, "ResultStashlabel_2");
  ResultStashlabel_2->setFont(titleFont());
  ResultStashlabel_2->setScaledContents(false);
  ResultStashlabel_2->setAlignment(Qt::AlignCenter);
  ResultStashlabel_2->setWordWrap(false);

  TableSavePath = placed<QLabel>(widget_4, 50, 50, 121, 21, plainSheet, "TableSavePath");
  tablePathEdit = placed<QLineEdit>(widget_4, 180, 50, 371, 23, fieldSheet, "tablePathEdit");
  FileDeepEdit = placed<QLineEdit>(widget_4, 390, 105, 211, 20, fieldSheet, "FileDeepEdit");
  // Up to 16 digits pass, more than a 32-bit int can hold, so code that converts the text has to
  // allow for that.
  FileDeepEdit->setValidator(
      new QRegExpValidator(QRegExp(QStringLiteral("[0-9]{1,16}")), OcrTable));
  FileDeeps = placed<QLabel>(widget_4, 50, 105, 91, 20, plainSheet, "FileDeeps");
  // The object name is "label", so a search for "TablePathTip" finds nothing.
  TablePathTip = placed<QLabel>(widget_4, 230, 76, 211, 21, plainSheet, "label");
  TablePathTip->setAlignment(Qt::AlignCenter);
  FileDeeps_2 = placed<QLabel>(widget_4, 50, 190, 191, 25, plainSheet, "FileDeeps_2");
  FileDeeps_3 = placed<QLabel>(widget_4, 50, 235, 191, 25, plainSheet, "FileDeeps_3");

  getOneProBar_2 =
      placed<QProgressBar>(OcrTable, 150, 370, 550, 23, barSheet, "getOneProBar_2");
  getOneProBar_2->setMinimum(0);
  getOneProBar_2->setProperty("value", 0);
  getOneProBar_2->setAlignment(Qt::AlignCenter);
  getOneProBar_2->hide();

  TablePathBtn = placed<QPushButton>(OcrTable, 680, 65, 31, 23, fieldSheet, "btn1");
  PtextEdit = placed<QPlainTextEdit>(OcrTable, 150, 300, 550, 101, nullptr, "PtextEdit");
  // The two buttons line up with captions in the panel: this one with FileDeeps_3 at 15 + 235 =
  // 250, SaveBtn with FileDeeps_2 at 15 + 190 = 205.
  improveBtn = placed<QPushButton>(OcrTable, 460, 250, 241, 25, nullptr, "btn2");
  SaveBtn = placed<QPushButton>(OcrTable, 460, 205, 241, 25, nullptr, "btn2");

  // Stacking counts among siblings, so the panel's children move with it; raised first, it ends up
  // below the form's other widgets.
  widget_4->raise();
  getOneProBar_2->raise();
  TablePathBtn->raise();
  PtextEdit->raise();
  improveBtn->raise();
  SaveBtn->raise();

  // The hidden similarity row carries no object name.
  similarityLabel = placed<QLabel>(widget_4, 50, 140, 140, 25, nullptr, nullptr);
  similarityLabel->hide();
  similarityEdit = placed<QLineEdit>(widget_4, 180, 140, 50, 25, nullptr, nullptr);
  similarityEdit->hide();

  retranslateUi(OcrTable);
  QMetaObject::connectSlotsByName(OcrTable);
}

void Ui_OcrTable::retranslateUi(QWidget* OcrTable) {
  OcrTable->setWindowTitle(tr("Form"));
  ResultStashlabel_2->setText(tr("编辑文档处理控制表"));
  TableSavePath->setText(tr("输出路径-文档处理表"));
  FileDeepEdit->setPlaceholderText(tr("默认切分的层级为3。"));
  FileDeeps->setText(tr("文件切分层级："));
  // Takes the place of the plainSheet from setupUi() and turns the text red.
  TablePathTip->setStyleSheet(kTipSheet);
  TablePathTip->setText(tr("用于显示源文件位置信息"));
  FileDeeps_2->setText(tr("OCR结果预览及修正。"));
  FileDeeps_3->setText(tr("完善Excel内容，添加新的判断列。"));
  TablePathBtn->setText(tr("..."));
  improveBtn->setText(tr("文件处理结果预览"));
  SaveBtn->setText(tr("预览及修正"));
  // Not passed through tr(), so this hint reads the same in any language.
  PtextEdit->setPlaceholderText(
      QStringLiteral("生成的Excel文件名字为： 文档处理控制表【基于OCR识别结果校验】"));
  similarityLabel->setText(tr("最低置信度:"));
  similarityLabel->setStyleSheet(kSimilarityLabelSheet);
  similarityEdit->setStyleSheet(kSimilarityEditSheet);
  // Runs on each call, so a later retranslateUi() hides a tip that is on show.
  TablePathTip->hide();
}

}  // namespace IndexSheetForm
