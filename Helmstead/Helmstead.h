#pragma once
// The plug-in entry: the scroll area the host shows, holding the tall main
// window, and the host's FunctionObject through which the pages reach the
// account operations. It hands the host's token and catalogue to the
// pages. Shown while it holds no token, it signs in by itself; each show
// makes sure the cloud recognition client library stands in the host's
// library folder. A failure of a show is written as one line to standard
// error (never with a token) and the show goes on.
#include "functionobject.h"
#include "hostvalue.h"

#include <QScrollArea>
#include <QString>

#include <optional>

namespace helmstead {

class MainWin;

class Helmstead : public QScrollArea, public plinth::FunctionObject {
    Q_OBJECT
public:
    explicit Helmstead(QWidget* parent = nullptr, const plinth::Token& token = QString());
    ~Helmstead() override;

    // The entry's own token: the one it was created with, or what its own
    // sign-in gave (-1 after a failure). set_Fun_token leaves it alone.
    plinth::Token token;
    ::helmstead::MainWin* MainWin = nullptr;
    // The count the host reported at the last hand-out: the boolean itself,
    // else the answer's text form; unset before the first request.
    std::optional<plinth::HostAnswer> OCRNumber;
    // The host's library folder, worked out at each show.
    QString path;

    // Gives the token to the five pages; for any token but the empty text
    // also asks the host for the remaining count and shows it on the
    // picture recognition page ("0" for a boolean answer). A failure of the
    // host's answer reaches the caller, the pages holding the token already.
    void set_Fun_token(const plinth::Token& token) override;
    // Hands the catalogue to the index table page.
    void draftTableFun(const plinth::Catalogue& draftTable) override;

protected:
    void showEvent(QShowEvent* event) override;
};

// The nine-line banner of the entry for the host.
QString entryDescription();

}  // namespace helmstead
