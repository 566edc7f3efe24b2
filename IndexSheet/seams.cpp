/*
 * Binds the page's replaceable calls to the real Qt dialogs and the ledger_forge passes. seams()
 * returns one shared set by reference, so a replaced member affects every later caller in the
 * program.
 */
#include "seams.h"

#include "ledger_forge.h"

#include <QFileDialog>
#include <QMessageBox>

namespace IndexSheet {

static Seams realSeams() {
    Seams s;
    s.warning = [](QWidget* parent, const QString& title, const QString& text) {
        QMessageBox::warning(parent, title, text);
    };
    s.chooseFolder = [](QWidget* parent, const QString& title, const QString& startFolder) {
        return QFileDialog::getExistingDirectory(parent, title, startFolder, QFileDialog::ShowDirsOnly);
    };
    s.fill_tb_index = [](const QString& path) { ledger_forge::fill_tb_index(path); };
    s.find_parent_index = [](const common::TextSink& sink, const QString& path, const QString& logName) {
        ledger_forge::find_parent_index(sink, path, logName);
    };
    s.compute_new_filename_new_loc = [](const QString& path, int layer_file) {
        ledger_forge::compute_new_filename_new_loc(path, layer_file);
    };
    return s;
}

Seams& seams() {
    static Seams s = realSeams();
    return s;
}

// Assigns into the same object, so references taken earlier remain valid. Call it only while no
// run is reading the set.
void resetSeams() { seams() = realSeams(); }

}  // namespace IndexSheet
