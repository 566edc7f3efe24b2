/*
 * Lays out a fixed 860 by 270 pixel form: a framed panel with a title band and, over it, a button,
 * a text box and a progress bar that shares its place with a hidden completion label. setupUi
 * creates the widgets through formkit::placed, settles their stacking and then calls
 * retranslateUi, which needs the pointers already filled. A second setupUi on the same form would
 * build another set of widgets and repoint the members to it.
 */
#include "ResultStashForm.h"

#include <QCoreApplication>
#include <QLabel>
#include <QMetaObject>
#include <QPlainTextEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QWidget>

#include "formkit.h"

namespace ResultStashForm {

namespace {

// The form's object name carries this spelling, and so does the context.
QString tr(const char* text) {
  return QCoreApplication::translate("ResultStesh", text);
}

}  // namespace

void Ui_ResultStash::setupUi(QWidget* ResultStesh) {
  using namespace formkit;
  ResultStesh->setObjectName(QStringLiteral("ResultStesh"));
  ResultStesh->resize(860, 270);

  btn2 = placed<QPushButton>(ResultStesh, 260, 60, 330, 31, nullptr, "btn2");
  widget_3 = placed<QWidget>(ResultStesh, 100, 10, 640, 241, panelSheet, "widget_3");

  ResultStashlabel = placed<QLabel>(widget_3, 0, 0, 640, 33, nullptr, nullptr);
  ResultStashlabel->setFont(titleFont());
  ResultStashlabel->setStyleSheet(bandSheet);
  ResultStashlabel->setScaledContents(false);
  ResultStashlabel->setAlignment(Qt::AlignCenter);
  ResultStashlabel->setWordWrap(false);
  ResultStashlabel->setObjectName(QStringLiteral("ResultStashlabel"));

  ResultStashPBar = placed<QProgressBar>(ResultStesh, 140, 210, 561, 23, barSheet, nullptr);
  ResultStashPBar->setProperty("value", 0);
  ResultStashPBar->setAlignment(Qt::AlignCenter);
  ResultStashPBar->setObjectName(QStringLiteral("ResultStashPBar"));

  QtextEdit = placed<QPlainTextEdit>(ResultStesh, 150, 110, 541, 81, nullptr, "QtextEdit");

  Finishlabel = placed<QLabel>(ResultStesh, 400, 210, 100, 23, nullptr, nullptr);
  Finishlabel->setText(QStringLiteral("执行完成"));
  Finishlabel->setAttribute(Qt::WA_TranslucentBackground);
  Finishlabel->hide();

  // Siblings stack in order of creation, so btn2, made before widget_3, would otherwise lie under
  // the panel that covers its area. Finishlabel goes last so that it shows over the bar.
  ResultStashPBar->raise();
  btn2->raise();
  Finishlabel->raise();

  retranslateUi(ResultStesh);
  // Slots are matched by object name, so the names must be set before this call.
  QMetaObject::connectSlotsByName(ResultStesh);
}

void Ui_ResultStash::retranslateUi(QWidget* ResultStesh) {
  ResultStesh->setWindowTitle(tr("Form"));
  btn2->setText(tr("单步执行"));
  ResultStashlabel->setText(tr("  判断OCR是否完成"));
}

}  // namespace ResultStashForm
