/*
 * Holds a page layout to a table with one row for each of its widgets and runs that table through
 * the shared checks three times: fresh, under a marking translator, and after a scramble followed
 * by a second retranslateUi. The other tests cover what a row cannot express: typing limits,
 * validator ownership, stacking, tab order, lookup by object name, and the viewer class and
 * program. Tests that need the layout build their own form, so they can run in any order.
 */
#include "HarvestSetupForm.h"

#include <QCheckBox>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QRegExpValidator>

#include "layoutcheck.h"
#include "settings.h"

using namespace layoutcheck;
using HarvestSetupForm::Ui_OcrParameter;

namespace {

using HarvestSetupFormLayout = LayoutTest;

// Sheets are compared as plain strings, so even the missing space in rgb(0, 0,0) has to match what
// the layout sets.
const QString S1 = "border-width: 2px;border-style: solid;border-color: rgb(0, 0,0);";
const QString S2 = "border-width: 0px;border-color: rgb(0, 0, 0);";
const QString S3 = "border-width: 1px;border-color: rgb(0, 0, 0);";
const QString S4 = "background-color: rgb(207, 207, 207);";
const QString S5 =
    "QProgressBar { border: 2px solid grey; border-radius: 5px; background-color: #FFFFFF; "
    "text-align: center;}QProgressBar::chunk {background:QLinearGradient(x1:0,y1:0,x2:2,y2:0,"
    "stop:0 #666699,stop:1  #DB7093); }";

const FormExpect kForm{"OcrParameter", QSize(860, 439)};

// The By value of an attribute decides what the later checks expect. A text left at the default,
// such as 预览图片, must read ⟦预览图片⟧ under the marker, while a placeholder tagged R must still read
// 默认：0 there; a second retranslateUi must restore both. Attributes tagged Setup are expected to
// keep their scrambled value.
std::vector<Expect> table(QWidget* form, const Ui_OcrParameter& ui) {
  const By R = By::Retranslate;
  QWidget* p = ui.widget_2;
  return {
      W("widget_2", ui.widget_2, "QWidget").in(form).geo(100, 5, 640, 401).css(S1),
      W("OcrPageTitle", ui.OcrPageTitle, "QLabel").in(p).geo(0, 0, 640, 33).txt("OCR彩色隔页")
          .font("黑体", 12).css(S4).align(Qt::AlignCenter),
      W("ImageGridLabel", ui.ImageGridLabel, "QLabel").in(p).geo(210, 35, 222, 21)
          .txt("边缘裁剪参数(每个边缘的参数值为0-4)").css(S2),
      W("ImagetopLabel", ui.ImagetopLabel, "QLabel").in(p).geo(40, 65, 40, 21).txt("上边缘：")
          .css(S2),
      W("ImagetopEdit", ui.ImagetopEdit, "QLineEdit").in(p).geo(100, 65, 51, 20)
          .hint("默认：0", R).css(S3),
      W("ImageBottomLabel", ui.ImageBottomLabel, "QLabel").in(p).geo(200, 65, 40, 21)
          .txt("下边缘：").css(S2),
      W("ImageBottomEdit", ui.ImageBottomEdit, "QLineEdit").in(p).geo(260, 65, 51, 20)
          .hint("默认：0", R).css(S3),
      W("ImageLeftLabel", ui.ImageLeftLabel, "QLabel").in(p).geo(330, 65, 40, 21)
          .txt("左边缘：").css(S2),
      W("ImageLeftEdit", ui.ImageLeftEdit, "QLineEdit").in(p).geo(400, 65, 51, 20)
          .hint("默认：0", R).css(S3),
      W("ImageRightLabel", ui.ImageRightLabel, "QLabel").in(p).geo(500, 65, 40, 21)
          .txt("右边缘：").css(S2),
      W("ImageRightEdit", ui.ImageRightEdit, "QLineEdit").in(p).geo(560, 65, 51, 20)
          .hint("默认：0", R).css(S3),
      W("browsebtn", ui.browsebtn, "QPushButton").in(form).name("btn2").geo(260, 100, 330, 25)
          .txt("预览图片"),
      W("OcrRequestsCheckBox", ui.OcrRequestsCheckBox, "QCheckBox").in(p).geo(560, 128, 21, 21)
          .txt("", By::Setup).css(S2).tick(true).hidden(),
      W("OcrNumLabel", ui.OcrNumLabel, "QLabel").in(p).geo(190, 128, 111, 21)
          .txt("剩余OCR可用数量：").css(S2),
      W("OcrRequests", ui.OcrRequests, "QLabel").in(p).geo(330, 128, 221, 21)
          .txt("OCR额度不够时自动发送添加额度的请求：").font("黑体", 0).css(S2).hidden(),
      W("ocrEdit", ui.ocrEdit, "QLineEdit").in(p).name("OcrNumEdit").geo(350, 128, 71, 20)
          .css(S3),
      W("pushButton", ui.pushButton, "QPushButton").in(form).name("btn2").geo(260, 164, 330, 31)
          .txt("单步执行"),
      W("OcrPBar", ui.OcrPBar, "QProgressBar").in(form).geo(170, 210, 530, 23).css(S5).at(0)
          .align(Qt::AlignCenter),
      W("QtextEdit", ui.QtextEdit, "QPlainTextEdit").in(form).geo(230, 250, 400, 140),
      W("Finishlabel", ui.Finishlabel, "QLabel").in(form).name("").geo(400, 210, 100, 23)
          .txt("执行完成", By::Setup).translucentBackground().hidden(),
  };
}

struct Built {
  QWidget form;
  Ui_OcrParameter ui;
  Built() { ui.setupUi(&form); }
  std::vector<QLineEdit*> margins() const {
    return {ui.ImagetopEdit, ui.ImageBottomEdit, ui.ImageLeftEdit, ui.ImageRightEdit};
  }
};

// Characters are typed one by one, and a refused one leaves the field as it was. So -1 ends as 1,
// because just the minus is dropped, and 12 ends as 1, because the field is full after one digit.
// The full-width ３ guards against a pattern with \d, which in QRegExp matches any Unicode digit.
const std::vector<Typing> kMarginTyping = {
    {"0", "0"}, {"4", "4"}, {"2", "2"}, {"5", ""}, {"9", ""},  {"-", ""}, {"-1", "1"},
    {"a", ""},  {"12", "1"}, {"44", "4"}, {" ", ""}, {"３", ""}, {".", ""},
};

TEST_F(HarvestSetupFormLayout, EveryWidgetAfterSetup) {
  checkFresh<Built>(kForm, table);
}

TEST_F(HarvestSetupFormLayout, TextsPassThroughTheFormContext) {
  checkTranslated<Built>("OcrParameter", kForm, table);
}

TEST_F(HarvestSetupFormLayout, SecondRetranslateRestoresTextsAndPlaceholdersOnly) {
  // Field contents, the tick, visibility, the bar and the completion text stay.
  checkRetranslated<Built>(kForm, table);
}

TEST_F(HarvestSetupFormLayout, MarginFieldsTakeOneDigitFromZeroToFour) {
  Built b;
  for (QLineEdit* field : b.margins()) {
    checkTyping(field, kMarginTyping);
    // validate takes both arguments by non-const reference, so they have to be named variables.
    // Intermediate, not Invalid, is what lets a user empty the field.
    QString empty;
    int pos = 0;
    EXPECT_EQ(field->validator()->validate(empty, pos), QValidator::Intermediate);
    EXPECT_EQ(field->validator()->parent(), field);
  }
}

TEST_F(HarvestSetupFormLayout, RetranslateLeavesOneFreshValidatorPerField) {
  Built b;
  // If retranslateUi added a validator without removing the previous one, these extra rounds would
  // make them pile up under the field.
  for (int round = 0; round < 3; ++round) b.ui.retranslateUi(&b.form);
  for (QLineEdit* field : b.margins()) {
    SCOPED_TRACE(field->objectName().toStdString());
    EXPECT_EQ(childrenOf<QValidator>(field), 1);
    checkTyping(field, kMarginTyping);
  }
  // The search covers the whole form, so it also shows that no field besides the four margins,
  // such as ocrEdit, has a validator.
  EXPECT_EQ(b.form.findChildren<QValidator*>().size(), 4);
}

TEST_F(HarvestSetupFormLayout, CompletionLabelLiesOverTheBar) {
  Built b;
  const std::vector<QWidget*> form = {b.ui.widget_2, b.ui.browsebtn, b.ui.pushButton,
                                      b.ui.QtextEdit, b.ui.OcrPBar,   b.ui.Finishlabel};
  // Later siblings are painted over earlier ones. widget_2 has to come first because the others
  // lie within its area and would be covered by it.
  EXPECT_EQ(stacking(&b.form), form);
  // Both rectangles are in form coordinates: the label's x range 400 to 499 lies inside the bar's
  // 170 to 699.
  EXPECT_TRUE(b.ui.OcrPBar->geometry().contains(b.ui.Finishlabel->geometry()));
  const std::vector<QWidget*> panel = {
      b.ui.OcrPageTitle,    b.ui.ImageGridLabel,      b.ui.ImagetopLabel, b.ui.ImagetopEdit,
      b.ui.ImageBottomLabel, b.ui.ImageBottomEdit,    b.ui.ImageLeftLabel, b.ui.ImageLeftEdit,
      b.ui.ImageRightLabel, b.ui.ImageRightEdit,      b.ui.OcrRequestsCheckBox,
      b.ui.OcrNumLabel,     b.ui.OcrRequests,         b.ui.ocrEdit};
  EXPECT_EQ(stacking(b.ui.widget_2), panel);
}

TEST_F(HarvestSetupFormLayout, TabOrderFollowsCreation) {
  Built b;
  std::vector<QWidget*> order;
  QWidget* w = &b.form;
  // The focus chain is a ring, so the walk ends when it comes back to the form.
  do {
    w = w->nextInFocusChain();
    // isVisibleTo answers for a form that was never shown, where isVisible would be false
    // throughout. It also leaves out the hidden check box.
    if ((w->focusPolicy() & Qt::TabFocus) && w->isVisibleTo(&b.form)) order.push_back(w);
  } while (w != &b.form);
  const std::vector<QWidget*> expected = {
      b.ui.ImagetopEdit, b.ui.ImageBottomEdit, b.ui.ImageLeftEdit, b.ui.ImageRightEdit,
      b.ui.browsebtn,    b.ui.ocrEdit,         b.ui.pushButton,    b.ui.QtextEdit};
  EXPECT_EQ(order, expected);
}

TEST_F(HarvestSetupFormLayout, ObjectNamesServeTheStyleSheet) {
  Built b;
  EXPECT_EQ(b.form.findChildren<QPushButton*>("btn2"),
            (QList<QPushButton*>{b.ui.browsebtn, b.ui.pushButton}));
  EXPECT_EQ(b.form.findChild<QWidget*>("ocrEdit"), nullptr);
  EXPECT_EQ(b.form.findChild<QLineEdit*>("OcrNumEdit"), b.ui.ocrEdit);
}

TEST_F(HarvestSetupFormLayout, ViewerShowsTheLayoutInsideItsParent) {
  QWidget parent;
  QObject grand;
  // Declared after its parent, the viewer is destroyed first and leaves the parent's child list.
  // In the other order the parent would delete an object that lives on the stack.
  HarvestSetupForm::OcrParameter viewer(&parent, "token", &grand);
  EXPECT_EQ(viewer.parentWidget(), &parent);
  EXPECT_EQ(viewer.objectName(), "OcrParameter");
  EXPECT_EQ(viewer.windowTitle(), "Form");
  HarvestSetupForm::OcrParameter alone;
  EXPECT_EQ(alone.parentWidget(), nullptr);
  EXPECT_EQ(alone.size(), QSize(860, 439));
}

TEST_F(HarvestSetupFormLayout, LoadingPointsQtAtAPlatformFolder) {
  // Set from the installation setting when the library loaded.
  checkPlatformFolderInEnvironment();
  // The helper accepts any folder with an offscreen plug-in; this line ties the variable to the
  // configured one.
  EXPECT_EQ(qEnvironmentVariable("QT_QPA_PLATFORM_PLUGIN_PATH"), settings::qtPlatformPluginPath());
}

TEST_F(HarvestSetupFormLayout, ViewerStartsAndEndsCleanly) {
  checkViewerRuns(FOLVANE_BIN_DIR "/HarvestSetupFormViewer");
}

}  // namespace
