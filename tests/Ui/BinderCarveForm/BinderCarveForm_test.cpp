/*
 * Checks the form that Ui_SplitPdf builds against a table of expected widgets, each row giving
 * parent, place, text and style. The shared layoutcheck helpers build a fresh form through Built
 * and compare it with the table after setup, under translation and after a second retranslation.
 * The remaining tests cover what the table does not state: the stacking order of siblings and the
 * object name that two buttons share.
 */
#include "BinderCarveForm.h"

#include <QCheckBox>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QSet>

#include "layoutcheck.h"

using namespace layoutcheck;
using BinderCarveForm::Ui_SplitPdf;

namespace {

using BinderCarveFormLayout = LayoutTest;

const QString S1 = "border-width: 2px;border-style: solid;border-color: rgb(0, 0,0);";
const QString S2 = "background-color: rgb(207, 207, 207);";
const QString S3 = "border-width: 1px;border-color: rgb(0, 0, 0);";
const QString S4 = "border-width: 0px;border-color: rgb(0, 0, 0);";
const QString S5 =
    "QProgressBar { border: 2px solid grey; border-radius: 5px; background-color: #FFFFFF; "
    "text-align: center;}QProgressBar::chunk {background:QLinearGradient(x1:0,y1:0,x2:2,y2:0,"
    "stop:0 #666699,stop:1  #DB7093); }";
const QString S6 = "border-width: 0px; color: rgb(255, 0, 0);";

const FormExpect kForm{"BinderCarveForm", QSize(860, 438)};

// Positions are relative to the widget named by in(), so rows of the panel and of the form use
// different origins. The panel sits at (100, 40), which puts pdfPathEdit at (300, 90) on the form,
// level with btn1 at (680, 90). Moving the panel therefore means moving the form's own buttons as
// well.
std::vector<Expect> table(QWidget* form, const Ui_SplitPdf& ui) {
  QWidget* p = ui.widget_5;
  return {
      W("startBtn", ui.startBtn, "QPushButton").in(form).geo(260, 200, 330, 31).txt("单步执行"),
      W("widget_5", ui.widget_5, "QWidget").in(form).geo(100, 40, 640, 371).css(S1),
      W("OcrPageTitle_2", ui.OcrPageTitle_2, "QLabel").in(p).geo(0, 0, 640, 33)
          .txt("   拆分文档、加书签").font("黑体", 12).css(S2).align(Qt::AlignCenter),
      W("pdfPathEdit", ui.pdfPathEdit, "QLineEdit").in(p).geo(200, 50, 360, 20).css(S3),
      W("savePdfPath", ui.savePdfPath, "QLabel").in(p).geo(30, 50, 131, 20)
          .txt("拆分后文件路径：").css(S4),
      W("movePdfPath", ui.movePdfPath, "QLabel").in(p).geo(30, 90, 151, 20)
          .txt("处理成功的源文件移动位置").tip("当文件拆分成功后会将Pdf移动到指定位置").css(S4),
      W("movePathBtn", ui.movePathBtn, "QPushButton").in(form).name("btn1")
          .geo(680, 130, 31, 20).txt(".  ...  .").css(S3),
      W("movePathEdit", ui.movePathEdit, "QLineEdit").in(p).geo(200, 90, 360, 20).css(S3),
      W("checkBox", ui.checkBox, "QCheckBox").in(p).geo(280, 135, 111, 16).txt("是否包含隔页")
          .css(S4).tick(false),
      W("getOneProBar_4", ui.getOneProBar_4, "QProgressBar").in(form).geo(170, 365, 530, 23)
          .css(S5).at(0).align(Qt::AlignCenter).hidden(),
      W("btn1", ui.btn1, "QPushButton").in(form).geo(680, 90, 31, 20).txt("...").css(S3),
      W("PdfPathtip", ui.PdfPathtip, "QLabel").in(form).geo(270, 112, 391, 16)
          .txt("文件夹信息提示框").css(S6).align(Qt::AlignCenter),
      W("MovePathTip", ui.MovePathTip, "QLabel").in(form).geo(270, 152, 391, 16)
          .txt("移动文件夹提示框").css(S6).align(Qt::AlignCenter),
      W("plainTextEdit", ui.plainTextEdit, "QPlainTextEdit").in(form).geo(170, 242, 530, 101),
  };
}

// The form is the root of the widget tree and frees the widgets made by setupUi, while ui only
// holds pointers to them. Those pointers are valid only as long as the Built object lives.
struct Built {
  QWidget form;
  Ui_SplitPdf ui;
  Built() { ui.setupUi(&form); }
};

TEST_F(BinderCarveFormLayout, EveryWidgetAfterSetup) {
  checkFresh<Built>(kForm, table);
}

TEST_F(BinderCarveFormLayout, TextsPassThroughTheFormContext) {
  checkTranslated<Built>("BinderCarveForm", kForm, table);
}

TEST_F(BinderCarveFormLayout, SecondRetranslateRestoresOnlyTextsAndTheToolTip) {
  checkRetranslated<Built>(kForm, table);
}

TEST_F(BinderCarveFormLayout, RaisesLeaveTheMoveButtonOnTop) {
  Built b;
  // The move folder's hint is not raised and stays below the panel.
  const std::vector<QWidget*> form = {b.ui.MovePathTip, b.ui.widget_5,       b.ui.startBtn,
                                      b.ui.getOneProBar_4, b.ui.btn1,        b.ui.PdfPathtip,
                                      b.ui.plainTextEdit,  b.ui.movePathBtn};
  // The list runs from the bottom of the stack to the top. Raising a widget moves it to the end of
  // its parent's children, so the order of the raise calls decides this result.
  EXPECT_EQ(stacking(&b.form), form);
  const std::vector<QWidget*> panel = {b.ui.OcrPageTitle_2, b.ui.pdfPathEdit, b.ui.savePdfPath,
                                       b.ui.movePdfPath,    b.ui.movePathEdit, b.ui.checkBox};
  EXPECT_EQ(stacking(b.ui.widget_5), panel);
}

TEST_F(BinderCarveFormLayout, BrowseButtonsShareAStyleNameAndDifferInText) {
  Built b;
  const auto named = b.form.findChildren<QPushButton*>("btn1");
  // Compared as sets because findChildren follows the child order, which raising changes. Only
  // membership matters here.
  EXPECT_EQ(QSet<QPushButton*>(named.begin(), named.end()),
            (QSet<QPushButton*>{b.ui.movePathBtn, b.ui.btn1}));
  EXPECT_TRUE(b.form.findChildren<QWidget*>("btn2").isEmpty());
  // Nine characters are one dot, two spaces, three dots, two spaces and one dot. Collapsing the
  // double spaces would give seven.
  EXPECT_EQ(b.ui.movePathBtn->text().size(), 9);
  EXPECT_NE(b.ui.movePathBtn->text(), b.ui.btn1->text());
}

}  // namespace
