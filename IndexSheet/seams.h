#pragma once
// What the index table page reaches outside plain Qt widgets and its own
// run: the warning box, the folder chooser and the index table builder's
// three passes. Each is one replaceable function, so tests script a box, a
// chosen folder or a failing pass; the defaults are the real ones.
#include "textsink.h"

#include <QString>

#include <functional>

class QWidget;

namespace IndexSheet {

struct Seams {
    // A warning box with an OK button.
    std::function<void(QWidget* parent, const QString& title, const QString& text)> warning;
    // An existing folder, or "" when the user cancels.
    std::function<QString(QWidget* parent, const QString& title, const QString& startFolder)> chooseFolder;
    // The passes that complete the control workbook, in the order a run calls them.
    std::function<void(const QString& path)> fill_tb_index;
    std::function<void(const common::TextSink& sink, const QString& path, const QString& logName)> find_parent_index;
    std::function<void(const QString& path, int layer_file)> compute_new_filename_new_loc;
};

// The page's seams. Replace members before a page starts a run; workers read
// them from their own threads.
Seams& seams();
// Back to the real box, chooser and passes.
void resetSeams();

}  // namespace IndexSheet
