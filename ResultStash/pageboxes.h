#pragma once
// The message boxes of the results page, behind one seam: the page asks
// here, and a test installs a hook that answers instead of a person.
#include <QMessageBox>
#include <QString>

#include <functional>

class QWidget;

namespace ResultStash {

struct BoxRequest {
    enum class Kind { Information, Warning, Question };
    Kind kind;
    QWidget* parent;
    QString title;
    QString text;
};

// Shows the box modally and answers the button that closed it: OK for an
// information or warning box; Yes or No for the question (No is the default
// button, and Escape or the close button answer No).
QMessageBox::StandardButton showBox(const BoxRequest& request);

// While set, boxes go to the hook instead of the screen (GUI thread only).
using BoxHook = std::function<QMessageBox::StandardButton(const BoxRequest&)>;
void setBoxHook(BoxHook hook);

}  // namespace ResultStash
