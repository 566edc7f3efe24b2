// layout_shots FOLDER: renders the five page layouts to FOLDER/<form>.png as
// built, and to FOLDER/<form>-all.png with the widgets they hide shown, so
// hidden parts can be checked for clipping too. Run with
// QT_QPA_PLATFORM=offscreen on a machine without a display.
#include <QApplication>
#include <QDir>
#include <QPixmap>
#include <QWidget>

#include <cstdio>
#include <functional>
#include <memory>
#include <vector>

#include "BinderCarveForm.h"
#include "DividerHuntForm.h"
#include "formkit.h"
#include "HarvestSetupForm.h"
#include "IndexSheetForm.h"
#include "ResultStashForm.h"

namespace {

template <typename Layout>
std::function<void(QWidget*)> builder() {
  return [](QWidget* form) {
    // Kept until the program ends; a layout holds pointers only.
    static std::vector<std::unique_ptr<Layout>> kept;
    kept.push_back(std::make_unique<Layout>());
    kept.back()->setupUi(form);
  };
}

}  // namespace

int main(int argc, char** argv) {
  QApplication app(argc, argv);
  formkit::useDesignFont();  // as the viewers show them
  const QStringList args = QCoreApplication::arguments();
  if (args.size() != 2) {
    std::fprintf(stderr, "usage: layout_shots FOLDER\n");
    return 2;
  }
  const QDir folder(args.at(1));
  if (!QDir().mkpath(folder.path())) return 1;

  const std::vector<std::function<void(QWidget*)>> layouts = {
      builder<DividerHuntForm::Ui_DividerHuntPic>(), builder<HarvestSetupForm::Ui_OcrParameter>(),
      builder<ResultStashForm::Ui_ResultStash>(),    builder<IndexSheetForm::Ui_OcrTable>(),
      builder<BinderCarveForm::Ui_SplitPdf>()};
  bool ok = true;
  for (const auto& build : layouts) {
    QWidget form;
    build(&form);
    ok = formkit::saveShot(form, folder.filePath(form.objectName() + ".png")) && ok;
    // Only the layout's own widgets: the form's children and the panels'.
    for (QWidget* w : form.findChildren<QWidget*>()) {
      QWidget* parent = w->parentWidget();
      const bool own = parent == &form || parent->metaObject() == &QWidget::staticMetaObject;
      if (own && w->isHidden()) w->show();
    }
    ok = formkit::saveShot(form, folder.filePath(form.objectName() + "-all.png")) && ok;
  }
  return ok ? 0 : 1;
}
