/*
 * Compares a small page layout with its table of expected widgets, in the states fresh, translated
 * and retranslated after a scramble. Two further tests look at what the table leaves out: which
 * widget lies on top at a given point, before and after the completion label is shown, and which
 * widgets can be found by name.
 */
#include "ResultStashForm.h"

#include <QLabel>
#include <QPlainTextEdit>
#include <QProgressBar>
#include <QPushButton>

#include "layoutcheck.h"

using namespace layoutcheck;
using ResultStashForm::Ui_ResultStash;

namespace {

using ResultStashFormLayout = LayoutTest;

const QString kPanel = "border-width: 2px;border-style: solid;border-color: rgb(0, 0, 0);";
const QString kBand = "background-color: rgb(207, 207, 207);";
const QString kBar =
    "QProgressBar { border: 2px solid grey; border-radius: 5px; background-color: #FFFFFF; "
    "text-align: center;}QProgressBar::chunk {background:QLinearGradient(x1:0,y1:0,x2:2,y2:0,"
    "stop:0 #666699,stop:1  #DB7093); }";

// The form's object name keeps its historic spelling.
const FormExpect kForm{"ResultStesh", QSize(860, 270)};

std::vector<Expect> table(QWidget* form, const Ui_ResultStash& ui) {
  return {
      W("btn2", ui.btn2, "QPushButton").in(form).geo(260, 60, 330, 31).txt("单步执行"),
      W("widget_3", ui.widget_3, "QWidget").in(form).geo(100, 10, 640, 241).css(kPanel),
      W("ResultStashlabel", ui.ResultStashlabel, "QLabel").in(ui.widget_3).geo(0, 0, 640, 33)
          .txt("  判断OCR是否完成").font("黑体", 12).css(kBand).align(Qt::AlignCenter),
      W("ResultStashPBar", ui.ResultStashPBar, "QProgressBar").in(form).geo(140, 210, 561, 23)
          .css(kBar).at(0).align(Qt::AlignCenter),
      W("QtextEdit", ui.QtextEdit, "QPlainTextEdit").in(form).geo(150, 110, 541, 81),
      W("Finishlabel", ui.Finishlabel, "QLabel").in(form).name("").geo(400, 210, 100, 23)
          .txt("执行完成", By::Setup).translucentBackground().hidden(),
  };
}

struct Built {
  QWidget form;
  Ui_ResultStash ui;
  Built() { ui.setupUi(&form); }
};

TEST_F(ResultStashFormLayout, EveryWidgetAfterSetup) {
  checkFresh<Built>(kForm, table);
}

// The context has to match the layout's spelling exactly. For any other context the marker returns
// a null string, Qt falls back to the source text, and the marks are missing.
TEST_F(ResultStashFormLayout, TextsPassThroughTheFormContext) {
  checkTranslated<Built>("ResultStesh", kForm, table);
}

// The three are the window title, the button's text and the heading. The completion text is set by
// setupUi alone and must stay scrambled.
TEST_F(ResultStashFormLayout, SecondRetranslateRestoresTheThreeTexts) {
  checkRetranslated<Built>(kForm, table);
}

TEST_F(ResultStashFormLayout, RaisedWidgetsTakeClicksOverTheFrame) {
  Built b;
  // The table lists btn2 first, but in the stack it must come after widget_3, whose rectangle
  // encloses it.
  const std::vector<QWidget*> order = {b.ui.widget_3, b.ui.QtextEdit, b.ui.ResultStashPBar,
                                       b.ui.btn2, b.ui.Finishlabel};
  EXPECT_EQ(stacking(&b.form), order);
  struct Spot {
    QPoint at;
    QWidget* hit;
  };
  // The completion label is hidden, so the bar takes its middle too.
  for (const Spot& s : std::vector<Spot>{{{300, 75}, b.ui.btn2},
                                         {{400, 150}, b.ui.QtextEdit},
                                         {{200, 220}, b.ui.ResultStashPBar},
                                         {{450, 220}, b.ui.ResultStashPBar},
                                         {{400, 20}, b.ui.ResultStashlabel},
                                         {{120, 100}, b.ui.widget_3}}) {
    // childAt skips hidden widgets and returns the deepest one at the point. Over the text view
    // that is its inner viewport, so an ancestor match has to count as a hit.
    QWidget* hit = b.form.childAt(s.at);
    // This must be an ASSERT, because the lines below dereference the pointer.
    ASSERT_NE(hit, nullptr);
    EXPECT_TRUE(hit == s.hit || s.hit->isAncestorOf(hit))
        << s.at.x() << "," << s.at.y() << " hit " << hit->metaObject()->className();
  }
  b.ui.Finishlabel->show();
  // The same point gave the bar above, so showing the label is all that changed the result.
  EXPECT_EQ(b.form.childAt(450, 220), b.ui.Finishlabel);
}

TEST_F(ResultStashFormLayout, NamesFoundByRecursiveSearch) {
  Built b;
  for (const char* name : {"btn2", "widget_3", "ResultStashlabel", "ResultStashPBar", "QtextEdit"})
    EXPECT_NE(b.form.findChild<QWidget*>(name), nullptr) << name;
  EXPECT_EQ(b.form.findChild<QWidget*>("Finishlabel"), nullptr);
}

}  // namespace
