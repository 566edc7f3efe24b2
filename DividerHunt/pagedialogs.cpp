/*
 * Shows the page's warnings and questions in Qt's modal windows and holds the one object that
 * answers them. dialogs() lends that object out, and setDialogs() replaces it.
 */
#include "pagedialogs.h"

#include <QFileDialog>
#include <QMessageBox>

namespace DividerHunt {

namespace {
// A function-local static, so the default is made on first use, whatever the order of static
// initialisation.
std::shared_ptr<PageDialogs>& installed() {
    static std::shared_ptr<PageDialogs> answers = std::make_shared<PageDialogs>();
    return answers;
}
}  // namespace

PageDialogs::~PageDialogs() = default;

void PageDialogs::warning(QWidget* parent, const QString& title, const QString& text) {
    QMessageBox::warning(parent, title, text);
}

bool PageDialogs::question(QWidget* parent, const QString& title, const QString& text) {
    return QMessageBox::question(parent, title, text, QMessageBox::Yes | QMessageBox::No, QMessageBox::No) ==
           QMessageBox::Yes;
}

QString PageDialogs::chooseFolder(QWidget* parent, const QString& caption, const QString& start) {
    return QFileDialog::getExistingDirectory(parent, caption, start);
}

// The reference is not an owner: do not keep it across a setDialogs() call.
PageDialogs& dialogs() { return *installed(); }

void setDialogs(std::shared_ptr<PageDialogs> answers) {
    installed() = answers ? std::move(answers) : std::make_shared<PageDialogs>();
}

}  // namespace DividerHunt
