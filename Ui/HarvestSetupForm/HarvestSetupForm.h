#pragma once
// Layout of the picture recognition page, in the form Qt's uic gives: one
// public pointer per widget, setupUi() builds them on the form and
// retranslateUi() sets the texts. Loading this library sets the process's
// QT_QPA_PLATFORM_PLUGIN_PATH from the installation settings
// (settings::qtPlatformPluginPath()).
#include <QString>
#include <QWidget>

class QCheckBox;
class QLabel;
class QLineEdit;
class QObject;
class QPlainTextEdit;
class QProgressBar;
class QPushButton;

namespace HarvestSetupForm {

class Ui_OcrParameter {
 public:
  QWidget* widget_2 = nullptr;
  QLabel* OcrPageTitle = nullptr;
  QLabel* ImageGridLabel = nullptr;
  QLabel* ImagetopLabel = nullptr;
  QLineEdit* ImagetopEdit = nullptr;
  QLabel* ImageBottomLabel = nullptr;
  QLineEdit* ImageBottomEdit = nullptr;
  QLabel* ImageLeftLabel = nullptr;
  QLineEdit* ImageLeftEdit = nullptr;
  QLabel* ImageRightLabel = nullptr;
  QLineEdit* ImageRightEdit = nullptr;
  QPushButton* browsebtn = nullptr;
  QCheckBox* OcrRequestsCheckBox = nullptr;
  QLabel* OcrNumLabel = nullptr;
  QLabel* OcrRequests = nullptr;
  QLineEdit* ocrEdit = nullptr;
  QPushButton* pushButton = nullptr;
  QProgressBar* OcrPBar = nullptr;
  QPlainTextEdit* QtextEdit = nullptr;
  QLabel* Finishlabel = nullptr;

  void setupUi(QWidget* OcrParameter);
  void retranslateUi(QWidget* OcrParameter);
};

// The bare layout as a window of its own (the stand-alone viewer).
class OcrParameter : public QWidget, public Ui_OcrParameter {
 public:
  explicit OcrParameter(QWidget* communication = nullptr, const QString& token = QString(),
                        QObject* grandParent = nullptr);
};

}  // namespace HarvestSetupForm
