/*
 * Checks a page layout against a table of expected widgets, in the states fresh, translated and
 * scrambled then retranslated. Here retranslateUi sets more than texts: three style sheets and the
 * hidden state of one label belong to it, and the table marks them so. Separate tests cover the
 * digit field, the stacking order and the object names by which widgets are looked up.
 */
#include "IndexSheetForm.h"

#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QRegExpValidator>

#include "layoutcheck.h"

using namespace layoutcheck;
using IndexSheetForm::Ui_OcrTable;

namespace {

using IndexSheetFormLayout = LayoutTest;

const QString S1 = "border-width: 2px;border-style: solid;border-color: rgb(0, 0, 0);";
const QString S2 = "background-color: rgb(207, 207, 207);";
const QString S3 = "border-width: 0px;border-color: rgb(0, 0, 0);";
const QString S4 = "border-width: 1px;border-color: rgb(0, 0, 0);";
const QString S5 =
    "QProgressBar { border: 2px solid grey; border-radius: 5px; background-color: #FFFFFF; "
    "text-align: center;}QProgressBar::chunk {background:QLinearGradient(x1:0,y1:0,x2:2,y2:0,"
    "stop:0 #666699,stop:1  #DB7093); }";
// S7 and S8 differ from S3 and S4 just by the missing last semicolon. The comparison is by string,
// so the pairs cannot be merged.
const QString S6 = "border-width: 0px;border-color: rgb(0, 0, 0);color:rgb(255, 0, 0)";
const QString S7 = "border-width: 0px;border-color: rgb(0, 0, 0)";
const QString S8 = "border-width: 1px;border-color: rgb(0, 0, 0)";

const FormExpect kForm{"OcrTable", QSize(890, 472)};

// Rows name who sets a value, not just the value. TablePathTip is hidden by retranslateUi and so
// must be hidden again after the scramble has shown it, whereas similarityLabel is hidden by
// setupUi and must then stay visible. Coordinates are relative to the parent given in the row,
// either the form or widget_4.
std::vector<Expect> table(QWidget* form, const Ui_OcrTable& ui) {
  const By R = By::Retranslate;
  QWidget* p = ui.widget_4;
  return {
      W("widget_4", ui.widget_4, "QWidget").in(form).geo(100, 15, 640, 401).css(S1),
      W("ResultStashlabel_2", ui.ResultStashlabel_2, "QLabel").in(p).geo(0, 0, 640, 33)
          .txt("编辑文档处理控制表").font("黑体", 12).css(S2).align(Qt::AlignCenter),
      W("TableSavePath", ui.TableSavePath, "QLabel").in(p).geo(50, 50, 121, 21)
          .txt("输出路径-文档处理表").css(S3),
      W("tablePathEdit", ui.tablePathEdit, "QLineEdit").in(p).geo(180, 50, 371, 23).css(S4),
      W("FileDeepEdit", ui.FileDeepEdit, "QLineEdit").in(p).geo(390, 105, 211, 20)
          .hint("默认切分的层级为3。").css(S4),
      W("FileDeeps", ui.FileDeeps, "QLabel").in(p).geo(50, 105, 91, 20).txt("文件切分层级：")
          .css(S3),
      W("TablePathTip", ui.TablePathTip, "QLabel").in(p).name("label").geo(230, 76, 211, 21)
          .txt("用于显示源文件位置信息").css(S6, R).align(Qt::AlignCenter).hidden(R),
      W("FileDeeps_2", ui.FileDeeps_2, "QLabel").in(p).geo(50, 190, 191, 25)
          .txt("OCR结果预览及修正。").css(S3),
      W("FileDeeps_3", ui.FileDeeps_3, "QLabel").in(p).geo(50, 235, 191, 25)
          .txt("完善Excel内容，添加新的判断列。").css(S3),
      W("getOneProBar_2", ui.getOneProBar_2, "QProgressBar").in(form).geo(150, 370, 550, 23)
          .css(S5).at(0).align(Qt::AlignCenter).hidden(),
      W("TablePathBtn", ui.TablePathBtn, "QPushButton").in(form).name("btn1")
          .geo(680, 65, 31, 23).txt("...").css(S4),
      W("PtextEdit", ui.PtextEdit, "QPlainTextEdit").in(form).geo(150, 300, 550, 101)
          .hint("生成的Excel文件名字为： 文档处理控制表【基于OCR识别结果校验】", R),
      W("improveBtn", ui.improveBtn, "QPushButton").in(form).name("btn2")
          .geo(460, 250, 241, 25).txt("文件处理结果预览"),
      W("SaveBtn", ui.SaveBtn, "QPushButton").in(form).name("btn2").geo(460, 205, 241, 25)
          .txt("预览及修正"),
      W("similarityLabel", ui.similarityLabel, "QLabel").in(p).name("").geo(50, 140, 140, 25)
          .txt("最低置信度:").css(S7, R).hidden(),
      W("similarityEdit", ui.similarityEdit, "QLineEdit").in(p).name("").geo(180, 140, 50, 25)
          .css(S8, R).hidden(),
  };
}

struct Built {
  QWidget form;
  Ui_OcrTable ui;
  Built() { ui.setupUi(&form); }
};

TEST_F(IndexSheetFormLayout, EveryWidgetAfterSetup) {
  checkFresh<Built>(kForm, table);
}

TEST_F(IndexSheetFormLayout, TextsPassThroughTheFormContext) {
  // All but the message view's placeholder.
  checkTranslated<Built>("OcrTable", kForm, table);
}

// The table is built before the scramble, so it still holds the original values. The sheets tagged
// R must return, while all others are expected to stay at the scrambled one.
TEST_F(IndexSheetFormLayout, SecondRetranslateRestoresTextsSheetsAndTheHiddenTip) {
  checkRetranslated<Built>(kForm, table);
}

TEST_F(IndexSheetFormLayout, SplitLevelTakesUpToSixteenDigits) {
  Built b;
  // A refused character is skipped and typing goes on, so 2.5 ends as 25 and -2 as 2. Of seventeen
  // digits the last is dropped. Leading zeros stay, as 007 shows, because the field holds text and
  // not a number.
  checkTyping(b.ui.FileDeepEdit, {{"3", "3"},
                                  {"0", "0"},
                                  {"007", "007"},
                                  {"1234567890123456", "1234567890123456"},
                                  {"12345678901234567", "1234567890123456"},
                                  {"a", ""},
                                  {" ", ""},
                                  {"-2", "2"},
                                  {"+2", "2"},
                                  {"2.5", "25"},
                                  {"３", ""}});
  QString empty;
  int pos = 0;
  EXPECT_EQ(b.ui.FileDeepEdit->validator()->validate(empty, pos), QValidator::Intermediate);
  // This validator belongs to the form and not to its field, so counting the field's own children
  // would miss it. The count over the form also shows that similarityEdit has none.
  EXPECT_EQ(b.ui.FileDeepEdit->validator()->parent(), &b.form);
  EXPECT_EQ(b.form.findChildren<QValidator*>().size(), 1);
}

TEST_F(IndexSheetFormLayout, FormWidgetsStackAboveThePanel) {
  Built b;
  // The five widgets after widget_4 are its siblings, not its children, yet they lie inside its
  // rectangle. If the panel were not at the bottom, it would cover them and take their clicks.
  const std::vector<QWidget*> form = {b.ui.widget_4,  b.ui.getOneProBar_2, b.ui.TablePathBtn,
                                      b.ui.PtextEdit, b.ui.improveBtn,     b.ui.SaveBtn};
  EXPECT_EQ(stacking(&b.form), form);
  const std::vector<QWidget*> panel = {
      b.ui.ResultStashlabel_2, b.ui.TableSavePath, b.ui.tablePathEdit, b.ui.FileDeepEdit,
      b.ui.FileDeeps,          b.ui.TablePathTip,  b.ui.FileDeeps_2,   b.ui.FileDeeps_3,
      b.ui.similarityLabel,    b.ui.similarityEdit};
  EXPECT_EQ(stacking(b.ui.widget_4), panel);
}

TEST_F(IndexSheetFormLayout, ButtonsFoundByStyleNames) {
  Built b;
  // Two buttons share one object name, so a lookup by it yields both, in child order. findChild
  // would return just the first.
  EXPECT_EQ(b.form.findChildren<QPushButton*>("btn2"),
            (QList<QPushButton*>{b.ui.improveBtn, b.ui.SaveBtn}));
  EXPECT_EQ(b.form.findChildren<QPushButton*>("btn1"), QList<QPushButton*>{b.ui.TablePathBtn});
  // The object name differs from the member name here, so code that searches by name has to ask
  // for label.
  EXPECT_EQ(b.form.findChild<QLabel*>("label"), b.ui.TablePathTip);
}

}  // namespace
