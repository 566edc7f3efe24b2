/*
 * Lays out the page in fixed pixels and writes its texts, some of them worked out from the
 * processor count. Fields and captions belong to the panel; the buttons, bar and text box belong
 * to the form, where the panel starts at (100, 10). setupUi() creates the widgets and then calls
 * retranslateUi(), which also sets starting states. The viewer class runs setupUi() in its
 * constructor.
 */
#include "DividerHuntForm.h"

#include <QCoreApplication>
#include <QLabel>
#include <QLineEdit>
#include <QMetaObject>
#include <QPlainTextEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QRegExp>
#include <QRegExpValidator>
#include <QThread>

#include "formkit.h"
#include "settings.h"

namespace DividerHuntForm {

namespace {

// The plug-in folder must be in place before any QApplication starts, so it
// is set when the library loads.
struct LoadHook {
  // Runs as a static initialiser, so settings has to be usable that early; qputenv replaces a
  // value already in the environment.
  LoadHook() {
    qputenv("QT_QPA_PLATFORM_PLUGIN_PATH", settings::qtPlatformPluginPath().toLocal8Bit());
  }
} loadHook;

const char* const kCaptionSheet = "border-width: 0px";
const char* const kHintSheet = "color:rgb(255,0,0); border:0px;";

QString tr(const char* text) {
  return QCoreApplication::translate("DividerHuntPic", text);
}

}  // namespace

int systemProcessorCount() {
  // Covers a count that Qt could not find out, so that subtracting 1 never goes below 0.
  const int count = QThread::idealThreadCount();
  return count < 1 ? 1 : count;
}

void Ui_DividerHuntPic::setupUi(QWidget* DividerHuntPic) {
  using namespace formkit;
  DividerHuntPic->setObjectName(QStringLiteral("DividerHuntPic"));
  DividerHuntPic->resize(860, 703);

  widget = placed<QWidget>(DividerHuntPic, 100, 10, 640, 441, panelSheet, "widget");

  label_9 = placed<QLabel>(widget, 0, 0, 640, 33, bandSheet, "label_9");
  label_9->setFont(titleFont());
  label_9->setScaledContents(false);
  label_9->setAlignment(Qt::AlignCenter);
  label_9->setWordWrap(false);

  OldPdfPathEdit = placed<QLineEdit>(widget, 130, 60, 421, 21, fieldSheet, "OldPdfPathEdit");
  OldfilePath = placed<QLabel>(widget, 20, 60, 91, 21, kCaptionSheet, "OldfilePath");
  OldfilePath->setFont(font("Agency FB", 10));
  savePathTip = placed<QLabel>(widget, 130, 160, 421, 21, plainSheet, "savePathTip");
  savePathTip->setAlignment(Qt::AlignCenter);
  saveFilePath = placed<QLabel>(widget, 20, 130, 91, 21, plainSheet, "saveFilePath");
  saveFilePath->setFont(font("Agency FB", 10));
  savaOnePdfEdit = placed<QLineEdit>(widget, 130, 130, 421, 21, fieldSheet, "savaOnePdfEdit");
  oldPathtip = placed<QLabel>(widget, 130, 90, 421, 20, plainSheet, "oldPathtip");
  oldPathtip->setAlignment(Qt::AlignCenter);
  processNumberEdit =
      placed<QLineEdit>(widget, 550, 200, 61, 21, fieldSheet, "processNumberEdit");
  thresholdEdit = placed<QLineEdit>(widget, 110, 200, 91, 21, fieldSheet, "thresholdEdit");
  processLabel = placed<QLabel>(widget, 230, 200, 311, 21, plainSheet, "processLabel");
  thresholdValue = placed<QLabel>(widget, 30, 200, 71, 21, plainSheet, "thresholdValue");

  StartDividerHuntBtn = placed<QPushButton>(DividerHuntPic, 260, 260, 330, 31, plainSheet, "btn2");
  endBtn = placed<QPushButton>(DividerHuntPic, 660, 260, 40, 31, nullptr, "endBtn");
  getOnePicBar =
      placed<QProgressBar>(DividerHuntPic, 170, 400, 530, 23, barSheet, "getOnePicBar");
  getOnePicBar->setProperty("value", 0);
  getOnePicBar->setAlignment(Qt::AlignCenter);
  // This button and the next share the object name "btn1". Their y follows the field beside them:
  // 10 + 60 = 70 here, 10 + 130 = 140 below.
  OldPDfPath = placed<QPushButton>(DividerHuntPic, 680, 70, 31, 21, nullptr, "btn1");
  PicSavePath = placed<QPushButton>(DividerHuntPic, 680, 140, 31, 21, nullptr, "btn1");
  plainTextEdit =
      placed<QPlainTextEdit>(DividerHuntPic, 210, 310, 461, 71, nullptr, "plainTextEdit");

  // Takes one or two digits, so 0 and 99 both pass: the number is not compared with the processor
  // count here. A line edit does not own its validator; the form does, as its parent.
  processNumberEdit->setValidator(
      new QRegExpValidator(QRegExp(QStringLiteral("[0-9]{1,2}")), DividerHuntPic));
  thresholdEdit->setValidator(
      new QRegExpValidator(QRegExp(QStringLiteral("[0-9]{1,3}")), DividerHuntPic));

  retranslateUi(DividerHuntPic);
  QMetaObject::connectSlotsByName(DividerHuntPic);
}

// Besides writing texts this hides getOnePicBar and disables endBtn, so a call while work is
// running would reset both.
void Ui_DividerHuntPic::retranslateUi(QWidget* DividerHuntPic) {
  // Each number asks for the count again, as the texts always did.
  const auto count = [this] {
    const int n = processorCount ? processorCount() : systemProcessorCount();
    return n < 1 ? 1 : n;
  };

  DividerHuntPic->setWindowTitle(tr("Form"));
  label_9->setText(tr("  提取彩色隔页"));
  OldfilePath->setText(tr("原文件位置："));
  savePathTip->setText(tr("用于提示保存文件位置"));
  // Replaces the plainSheet that setupUi() gave the label, which turns its text red.
  savePathTip->setStyleSheet(kHintSheet);
  saveFilePath->setText(tr("隔页保存位置："));
  oldPathtip->setText(tr("用于显示原文件的情况"));
  oldPathtip->setStyleSheet(kHintSheet);
  // Computed texts are translated as a whole.
  const QString processDefault = QStringLiteral("默认为：") + QString::number(count() - 1);
  // The number is part of the lookup key, so a catalogue needs an entry for each count. The
  // temporary bytes last until the whole call ends, which keeps the pointer valid.
  processNumberEdit->setPlaceholderText(tr(processDefault.toUtf8().constData()));
  thresholdEdit->setPlaceholderText(tr("默认值为19"));
  // Separate statements fix the order of the questions, which the operands of + would not. A
  // source answering 4, 5, 6, 7 in turn gives a placeholder of 3, then maximum 5, recommended 6
  // and default 7 - 1 = 6.
  const int maximum = count();
  const int recommended = count();
  const int fallback = count() - 1;
  const QString processText = QStringLiteral("要使用的进程数量为(1-") + QString::number(maximum) +
                              QStringLiteral(")，推荐：") + QString::number(recommended) +
                              QStringLiteral("。默认为") + QString::number(fallback);
  processLabel->setText(tr(processText.toUtf8().constData()));
  thresholdValue->setText(tr("识别阈值："));
  StartDividerHuntBtn->setText(tr("单步执行"));
  endBtn->setText(tr("停止"));
  endBtn->setEnabled(false);
  OldPDfPath->setText(tr("..."));
  PicSavePath->setText(tr("..."));
  getOnePicBar->hide();
}

OcrParameter::OcrParameter(QWidget* communication, const QString& token, QObject* grandParent)
    : QWidget(communication) {
  // The viewer accepts the page's arguments but only shows the layout.
  Q_UNUSED(token);
  Q_UNUSED(grandParent);
  // processorCount already has its default here, as the base class is built first; to show another
  // source's numbers, set it and call retranslateUi() again.
  setupUi(this);
}

}  // namespace DividerHuntForm
