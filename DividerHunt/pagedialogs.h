#pragma once
// What the separator cutting page asks of the user: warning boxes, the stop
// question and the folder chooser. The page calls them through dialogs(), so
// tests install scripted answers instead of Qt's modal windows.
#include <QString>

#include <memory>

class QWidget;

namespace DividerHunt {

class PageDialogs {
public:
    virtual ~PageDialogs();
    // Qt's warning box with the OK button.
    virtual void warning(QWidget* parent, const QString& title, const QString& text);
    // Qt's question box with Yes and No, No the default; true on Yes.
    virtual bool question(QWidget* parent, const QString& title, const QString& text);
    // Qt's folder chooser; the empty text when cancelled.
    virtual QString chooseFolder(QWidget* parent, const QString& caption, const QString& start);
};

// The installed answers; Qt's own windows until something else is set.
PageDialogs& dialogs();
// Installs answers (null: Qt's own again).
void setDialogs(std::shared_ptr<PageDialogs> answers);

}  // namespace DividerHunt
