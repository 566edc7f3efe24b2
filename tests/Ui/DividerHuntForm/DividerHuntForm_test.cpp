/*
 * Checks the form that Ui_DividerHuntPic builds, first against a table of expected widgets and
 * then for behaviour the table cannot show. Built fixes the processor count before setup, because
 * two texts are computed from it and would otherwise vary with the machine. Later tests change
 * that count, type into the number fields, and check stacking, object names and validator
 * ownership. The last ones cover the viewer class, the platform plugin folder and the viewer
 * program.
 */
#include "DividerHuntForm.h"

#include <QApplication>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QRegExpValidator>

#include "layoutcheck.h"
#include "settings.h"

using namespace layoutcheck;
using DividerHuntForm::Ui_DividerHuntPic;

namespace {

using DividerHuntFormLayout = LayoutTest;

const QString kPanel = "border-width: 2px;border-style: solid;border-color: rgb(0, 0, 0);";
const QString kBand = "background-color: rgb(207, 207, 207);";
const QString kField = "border-width: 1px;border-color: rgb(0, 0, 0);";
// Differs from kPlain in having no border colour and no closing semicolon, so the two are kept as
// separate constants.
const QString kCaption = "border-width: 0px";
const QString kPlain = "border-width: 0px;border-color: rgb(0, 0, 0);";
const QString kHint = "color:rgb(255,0,0); border:0px;";
const QString kBar =
    "QProgressBar { border: 2px solid grey; border-radius: 5px; background-color: #FFFFFF; "
    "text-align: center;}QProgressBar::chunk {background:QLinearGradient(x1:0,y1:0,x2:2,y2:0,"
    "stop:0 #666699,stop:1  #DB7093); }";

const FormExpect kForm{"DividerHuntPic", QSize(860, 703)};

// R marks the sheets and states that retranslateUi sets along with the texts: the red hints, the
// disabled stop button and the hidden progress bar. Calling it again during a run would put those
// back too. The process texts in the table assume the eight processors that Built supplies by
// default.
std::vector<Expect> table(QWidget* form, const Ui_DividerHuntPic& ui) {
  const By R = By::Retranslate;
  return {
      W("widget", ui.widget, "QWidget").in(form).geo(100, 10, 640, 441).css(kPanel),
      W("label_9", ui.label_9, "QLabel").in(ui.widget).geo(0, 0, 640, 33)
          .txt("  提取彩色隔页").font("黑体", 12).css(kBand).align(Qt::AlignCenter),
      W("OldPdfPathEdit", ui.OldPdfPathEdit, "QLineEdit").in(ui.widget).geo(130, 60, 421, 21)
          .css(kField),
      W("OldfilePath", ui.OldfilePath, "QLabel").in(ui.widget).geo(20, 60, 91, 21)
          .txt("原文件位置：").font("Agency FB", 10).css(kCaption),
      W("savePathTip", ui.savePathTip, "QLabel").in(ui.widget).geo(130, 160, 421, 21)
          .txt("用于提示保存文件位置").css(kHint, R).align(Qt::AlignCenter),
      W("saveFilePath", ui.saveFilePath, "QLabel").in(ui.widget).geo(20, 130, 91, 21)
          .txt("隔页保存位置：").font("Agency FB", 10).css(kPlain),
      W("savaOnePdfEdit", ui.savaOnePdfEdit, "QLineEdit").in(ui.widget).geo(130, 130, 421, 21)
          .css(kField),
      W("oldPathtip", ui.oldPathtip, "QLabel").in(ui.widget).geo(130, 90, 421, 20)
          .txt("用于显示原文件的情况").css(kHint, R).align(Qt::AlignCenter),
      W("processNumberEdit", ui.processNumberEdit, "QLineEdit").in(ui.widget)
          .geo(550, 200, 61, 21).hint("默认为：7").css(kField),
      W("thresholdEdit", ui.thresholdEdit, "QLineEdit").in(ui.widget).geo(110, 200, 91, 21)
          .hint("默认值为19").css(kField),
      W("processLabel", ui.processLabel, "QLabel").in(ui.widget).geo(230, 200, 311, 21)
          .txt("要使用的进程数量为(1-8)，推荐：8。默认为7").css(kPlain),
      W("thresholdValue", ui.thresholdValue, "QLabel").in(ui.widget).geo(30, 200, 71, 21)
          .txt("识别阈值：").css(kPlain),
      W("StartDividerHuntBtn", ui.StartDividerHuntBtn, "QPushButton").in(form).name("btn2")
          .geo(260, 260, 330, 31).txt("单步执行").css(kPlain),
      W("endBtn", ui.endBtn, "QPushButton").in(form).geo(660, 260, 40, 31).txt("停止")
          .disabled(R),
      W("getOnePicBar", ui.getOnePicBar, "QProgressBar").in(form).geo(170, 400, 530, 23)
          .css(kBar).at(0).align(Qt::AlignCenter).hidden(R),
      W("OldPDfPath", ui.OldPDfPath, "QPushButton").in(form).name("btn1").geo(680, 70, 31, 21)
          .txt("..."),
      W("PicSavePath", ui.PicSavePath, "QPushButton").in(form).name("btn1")
          .geo(680, 140, 31, 21).txt("..."),
      W("plainTextEdit", ui.plainTextEdit, "QPlainTextEdit").in(form).geo(210, 310, 461, 71),
  };
}

struct Built {
  QWidget form;
  Ui_DividerHuntPic ui;
  // The default argument lets the shared checks create a Built without arguments and still get the
  // count the table expects.
  explicit Built(int processors = 8) {
    // Must be set before setupUi, which already fills in the computed texts. The count is captured
    // by value because the function is called again after this constructor has returned.
    ui.processorCount = [processors] { return processors; };
    ui.setupUi(&form);
  }
};

TEST_F(DividerHuntFormLayout, EveryWidgetAfterSetup) {
  checkFresh<Built>(kForm, table);
}

TEST_F(DividerHuntFormLayout, TextsPassThroughTheFormContext) {
  // The computed texts are translated as a whole.
  checkTranslated<Built>("DividerHuntPic", kForm, table);
}

TEST_F(DividerHuntFormLayout, SecondRetranslateRestoresTextsSheetsAndStates) {
  checkRetranslated<Built>(kForm, table);
}

TEST_F(DividerHuntFormLayout, ProcessTextsFollowTheProcessorCount) {
  struct Case {
    int reported;
    QString placeholder, explanation;
  };
  // For a count n the texts offer 1 to n, recommend n and default to n - 1, so 16 gives a default
  // of 15. Counts below 1 are treated as 1, which gives the range 1-1 and a default of 0.
  const std::vector<Case> cases = {
      {1, "默认为：0", "要使用的进程数量为(1-1)，推荐：1。默认为0"},
      {8, "默认为：7", "要使用的进程数量为(1-8)，推荐：8。默认为7"},
      {16, "默认为：15", "要使用的进程数量为(1-16)，推荐：16。默认为15"},
      // A system that reports no count still shows a usable one.
      {0, "默认为：0", "要使用的进程数量为(1-1)，推荐：1。默认为0"},
      {-1, "默认为：0", "要使用的进程数量为(1-1)，推荐：1。默认为0"},
  };
  for (const Case& c : cases) {
    // Adds the reported count to any failure message, since the cases share the same expectations.
    SCOPED_TRACE(c.reported);
    Built b(c.reported);
    EXPECT_EQ(b.ui.processNumberEdit->placeholderText(), c.placeholder);
    EXPECT_EQ(b.ui.processLabel->text(), c.explanation);
  }
}

TEST_F(DividerHuntFormLayout, RetranslateAsksForTheCountAgain) {
  Built b(8);
  // Replaces the source after setup. If the first count had been remembered, the texts would still
  // show 7 and 8 instead of 3 and 4.
  b.ui.processorCount = [] { return 4; };
  b.ui.retranslateUi(&b.form);
  EXPECT_EQ(b.ui.processNumberEdit->placeholderText(), "默认为：3");
  EXPECT_EQ(b.ui.processLabel->text(), "要使用的进程数量为(1-4)，推荐：4。默认为3");
}

TEST_F(DividerHuntFormLayout, DefaultCountComesFromTheSystem) {
  const int n = DividerHuntForm::systemProcessorCount();
  EXPECT_GE(n, 1);
  QWidget form;
  Ui_DividerHuntPic ui;
  // Here processorCount is left untouched, so the texts must come from the system count read
  // above.
  ui.setupUi(&form);
  // The first arg call fills both places marked %1 with n, and the second fills %2 with n - 1.
  EXPECT_EQ(ui.processLabel->text(), QString("要使用的进程数量为(1-%1)，推荐：%1。默认为%2")
                                         .arg(n).arg(n - 1));
}

TEST_F(DividerHuntFormLayout, NumberFieldsTakeOnlyShortDigitRuns) {
  Built b;
  // A refused character is dropped and typing goes on, so "1a2" ends as "12" and "-3" as "3". At
  // most two digits fit here and three in the threshold field. The value itself is not limited to
  // the processor count: "0" and "07" are accepted. The full-width digit is refused, so the
  // pattern must name 0 to 9, as \d in QRegExp would also match other Unicode digits.
  checkTyping(b.ui.processNumberEdit, {{"12", "12"},
                                       {"123", "12"},
                                       {"07", "07"},
                                       {"0", "0"},
                                       {"a", ""},
                                       {"1a2", "12"},
                                       {"-3", "3"},
                                       {" 5", "5"},
                                       {"３", ""}});
  // The dot is dropped like any other refused character, which turns "19.5" into 195 rather than
  // 19.
  checkTyping(b.ui.thresholdEdit, {{"19", "19"},
                                   {"999", "999"},
                                   {"1234", "123"},
                                   {"19.5", "195"},
                                   {"+7", "7"},
                                   {"x", ""}});
  for (QLineEdit* field : {b.ui.processNumberEdit, b.ui.thresholdEdit}) {
    QString empty;
    int pos = 0;
    // Intermediate lets the user clear the field while typing, yet an empty field does not count
    // as acceptable input.
    EXPECT_EQ(field->validator()->validate(empty, pos), QValidator::Intermediate);
    // The form owns both validators and frees them with itself.
    EXPECT_EQ(field->validator()->parent(), &b.form);
  }
  EXPECT_NE(b.ui.processNumberEdit->validator(), b.ui.thresholdEdit->validator());
  EXPECT_EQ(childrenOf<QRegExpValidator>(&b.form), 2);
}

TEST_F(DividerHuntFormLayout, FormChildrenStackInCreationOrder) {
  Built b;
  // The buttons, the bar and the text box are siblings of the panel but lie within its area. They
  // must be created after it, or the panel would cover them and take their clicks.
  const std::vector<QWidget*> form = {b.ui.widget,       b.ui.StartDividerHuntBtn, b.ui.endBtn,
                                      b.ui.getOnePicBar, b.ui.OldPDfPath,          b.ui.PicSavePath,
                                      b.ui.plainTextEdit};
  EXPECT_EQ(stacking(&b.form), form);
  const std::vector<QWidget*> panel = {
      b.ui.label_9,        b.ui.OldPdfPathEdit, b.ui.OldfilePath,        b.ui.savePathTip,
      b.ui.saveFilePath,   b.ui.savaOnePdfEdit, b.ui.oldPathtip,         b.ui.processNumberEdit,
      b.ui.thresholdEdit,  b.ui.processLabel,   b.ui.thresholdValue};
  EXPECT_EQ(stacking(b.ui.widget), panel);
}

TEST_F(DividerHuntFormLayout, ButtonsCarryTheStyleNames) {
  Built b;
  // Compared as lists, so the order counts too: the source folder button was created before the
  // save folder button.
  EXPECT_EQ(b.form.findChildren<QPushButton*>("btn1"),
            (QList<QPushButton*>{b.ui.OldPDfPath, b.ui.PicSavePath}));
  EXPECT_EQ(b.form.findChildren<QPushButton*>("btn2"),
            QList<QPushButton*>{b.ui.StartDividerHuntBtn});
}

TEST_F(DividerHuntFormLayout, ViewerShowsTheLayoutInsideItsParent) {
  // The parent is declared before the viewer so that the viewer is destroyed first and leaves its
  // parent's child list. In the reverse order the parent would delete an object that lives on the
  // stack.
  QWidget parent;
  QObject grand;
  DividerHuntForm::OcrParameter viewer(&parent, "token", &grand);
  EXPECT_EQ(viewer.parentWidget(), &parent);
  EXPECT_EQ(viewer.objectName(), "DividerHuntPic");
  EXPECT_EQ(viewer.windowTitle(), "Form");
  EXPECT_EQ(viewer.label_9->parentWidget(), viewer.widget);

  // Without arguments the viewer has no parent and is a top-level window, still with the size set
  // by the layout.
  DividerHuntForm::OcrParameter alone;
  EXPECT_EQ(alone.parentWidget(), nullptr);
  EXPECT_EQ(alone.size(), QSize(860, 703));
}

TEST_F(DividerHuntFormLayout, LoadingPointsQtAtAPlatformFolder) {
  // Set from the installation setting when the library loaded.
  checkPlatformFolderInEnvironment();
  EXPECT_EQ(qEnvironmentVariable("QT_QPA_PLATFORM_PLUGIN_PATH"), settings::qtPlatformPluginPath());
}

TEST_F(DividerHuntFormLayout, ViewerStartsAndEndsCleanly) {
  // FOLVANE_BIN_DIR has to be a string literal, because it is joined to the program name at
  // compile time.
  checkViewerRuns(FOLVANE_BIN_DIR "/DividerHuntFormViewer");
}

}  // namespace
