/*
 * Lays out the page in fixed pixels, with four margin fields that take a digit from 0 to 4.
 * setupUi() creates most of the widgets, has retranslateUi() write the texts and install the
 * validators, connects slots by name and then adds two last widgets, which neither step touches.
 * retranslateUi() can run again later, as it replaces the validators instead of piling them up.
 * The viewer class runs setupUi() in its constructor.
 */
#include "HarvestSetupForm.h"

#include <QCheckBox>
#include <QCoreApplication>
#include <QLabel>
#include <QLineEdit>
#include <QMetaObject>
#include <QPlainTextEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QRegExp>
#include <QRegExpValidator>

#include "formkit.h"
#include "settings.h"

namespace HarvestSetupForm {

namespace {

// The plug-in folder must be in place before any QApplication starts, so it
// is set when the library loads.
struct LoadHook {
  LoadHook() {
    qputenv("QT_QPA_PLATFORM_PLUGIN_PATH", settings::qtPlatformPluginPath().toLocal8Bit());
  }
} loadHook;

// The context is "OcrParameter", not the name of this namespace; a catalogue has to use it, and a
// text without a translation comes back unchanged.
QString tr(const char* text) {
  return QCoreApplication::translate("OcrParameter", text);
}

// Replaces the field's validator; the old one goes with it, so each field
// holds exactly one.
void installMarginValidator(QLineEdit* field) {
  // Read before the swap, as setValidator() drops the old one without deleting it. Deleting it
  // afterwards means the field never points at a dead object, and the parent test spares a
  // validator that belongs to someone else.
  const QValidator* previous = field->validator();
  // The pattern takes one digit, so "4" passes while "5" and "10" are refused; the field can still
  // be left empty.
  field->setValidator(new QRegExpValidator(QRegExp(QStringLiteral("[0-4]")), field));
  if (previous && previous->parent() == field) delete previous;
}

}  // namespace

void Ui_OcrParameter::setupUi(QWidget* OcrParameter) {
  using namespace formkit;
  OcrParameter->setObjectName(QStringLiteral("OcrParameter"));
  OcrParameter->resize(860, 439);

  widget_2 = placed<QWidget>(OcrParameter, 100, 5, 640, 401, panelSheetTight, "widget_2");

  // The title band is finished after the margin rows and the preview button.
  OcrPageTitle = placed<QLabel>(widget_2, 0, 0, 640, 33, nullptr, nullptr);
  const QFont title = titleFont();

  ImageGridLabel = placed<QLabel>(widget_2, 210, 35, 222, 21, plainSheet, "ImageGridLabel");
  ImagetopLabel = placed<QLabel>(widget_2, 40, 65, 40, 21, plainSheet, "ImagetopLabel");
  ImagetopEdit = placed<QLineEdit>(widget_2, 100, 65, 51, 20, fieldSheet, "ImagetopEdit");
  ImageBottomLabel = placed<QLabel>(widget_2, 200, 65, 40, 21, plainSheet, "ImageBottomLabel");
  ImageBottomEdit = placed<QLineEdit>(widget_2, 260, 65, 51, 20, fieldSheet, "ImageBottomEdit");
  ImageLeftLabel = placed<QLabel>(widget_2, 330, 65, 40, 21, plainSheet, "ImageLeftLabel");
  ImageLeftEdit = placed<QLineEdit>(widget_2, 400, 65, 51, 20, fieldSheet, "ImageLeftEdit");
  ImageRightLabel = placed<QLabel>(widget_2, 500, 65, 40, 21, plainSheet, "ImageRightLabel");
  ImageRightEdit = placed<QLineEdit>(widget_2, 560, 65, 51, 20, fieldSheet, "ImageRightEdit");

  // A child of the form, so y counts from the form's top: the margin row ends at 5 + 65 + 21 = 91
  // and the button starts at 100.
  browsebtn = placed<QPushButton>(OcrParameter, 260, 100, 330, 25, nullptr, "btn2");

  OcrPageTitle->setFont(title);
  OcrPageTitle->setStyleSheet(bandSheet);
  OcrPageTitle->setScaledContents(false);
  OcrPageTitle->setAlignment(Qt::AlignCenter);
  OcrPageTitle->setWordWrap(false);
  OcrPageTitle->setObjectName(QStringLiteral("OcrPageTitle"));

  // Hidden but checked, so isChecked() gives true until code changes it; the user cannot.
  OcrRequestsCheckBox = placed<QCheckBox>(widget_2, 560, 128, 21, 21, plainSheet, nullptr);
  OcrRequestsCheckBox->setText(QString());
  OcrRequestsCheckBox->setChecked(true);
  OcrRequestsCheckBox->setObjectName(QStringLiteral("OcrRequestsCheckBox"));
  OcrRequestsCheckBox->hide();

  OcrNumLabel = placed<QLabel>(widget_2, 190, 128, 111, 21, plainSheet, "OcrNumLabel");

  OcrRequests = placed<QLabel>(widget_2, 330, 128, 221, 21, nullptr, nullptr);
  OcrRequests->hide();
  OcrRequests->setFont(font("黑体"));
  OcrRequests->setStyleSheet(plainSheet);
  OcrRequests->setObjectName(QStringLiteral("OcrRequests"));

  // The object name "OcrNumEdit" differs from the pointer's name. The field overlaps the hidden
  // OcrRequests label, so showing that label needs a new position for one of them.
  ocrEdit = placed<QLineEdit>(widget_2, 350, 128, 71, 20, fieldSheet, "OcrNumEdit");
  pushButton = placed<QPushButton>(OcrParameter, 260, 164, 330, 31, nullptr, "btn2");

  OcrPBar = placed<QProgressBar>(OcrParameter, 170, 210, 530, 23, barSheet, nullptr);
  OcrPBar->setProperty("value", 0);
  OcrPBar->setAlignment(Qt::AlignCenter);
  OcrPBar->setObjectName(QStringLiteral("OcrPBar"));

  retranslateUi(OcrParameter);
  QMetaObject::connectSlotsByName(OcrParameter);

  // Made after the by-name connection, which therefore never sees them.
  QtextEdit = placed<QPlainTextEdit>(OcrParameter, 230, 250, 400, 140, nullptr, "QtextEdit");
  Finishlabel = placed<QLabel>(OcrParameter, 400, 210, 100, 23, nullptr, nullptr);
  // Set here and not in retranslateUi(), so a change of language leaves this text as it is.
  Finishlabel->setText(QStringLiteral("执行完成"));
  Finishlabel->setAttribute(Qt::WA_TranslucentBackground);
  Finishlabel->hide();

  // The label lies across the bar, x 400 to 500 within 170 to 700 and both at y 210, so it is
  // raised last to keep its words on top.
  OcrPBar->raise();
  Finishlabel->raise();
}

void Ui_OcrParameter::retranslateUi(QWidget* OcrParameter) {
  OcrParameter->setWindowTitle(tr("Form"));
  OcrPageTitle->setText(tr("OCR彩色隔页"));
  OcrNumLabel->setText(tr("剩余OCR可用数量："));
  OcrRequests->setText(tr("OCR额度不够时自动发送添加额度的请求："));
  pushButton->setText(tr("单步执行"));
  ImageGridLabel->setText(tr("边缘裁剪参数(每个边缘的参数值为0-4)"));
  ImagetopLabel->setText(tr("上边缘："));
  browsebtn->setText(tr("预览图片"));
  ImageBottomLabel->setText(tr("下边缘："));
  ImageLeftLabel->setText(tr("左边缘："));
  ImageRightLabel->setText(tr("右边缘："));
  for (QLineEdit* field : {ImagetopEdit, ImageLeftEdit, ImageBottomEdit, ImageRightEdit}) {
    // A placeholder is not a value: an untouched field returns an empty text(), not "0".
    field->setPlaceholderText(QStringLiteral("默认：0"));
    installMarginValidator(field);
  }
}

OcrParameter::OcrParameter(QWidget* communication, const QString& token, QObject* grandParent)
    : QWidget(communication) {
  // The viewer accepts the page's arguments but only shows the layout.
  Q_UNUSED(token);
  Q_UNUSED(grandParent);
  setupUi(this);
}

}  // namespace HarvestSetupForm
