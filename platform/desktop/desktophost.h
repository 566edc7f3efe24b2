#pragma once
// The desktop program's pieces, a stand-in for the host application on this
// machine: the working folder the plug-in runs in, and the demo
// installation the plug-in's own sign-in uses (a loopback account service
// with a stored account and an endpoint table). The desktop program, and
// the tests that start what it starts, use them.
#include "account_service.h"
#include "localhost.h"

#include <QString>
#include <QTranslator>
#include <QWidget>

#include <memory>

namespace desktop {

// The default working folder: the user's application data folder for
// "folvane" (e.g. ~/.local/share/folvane).
QString defaultWorkdir();

// Creates the folder if needed, with "runtime" and "Resource/downImage.png"
// (the arrow between the pages) when they are missing. Throws
// common::Failure when the folder cannot be made, or exists but cannot be
// written.
void prepareWorkdir(const QString& dir);

// The demo installation in dir/database: "login.db" with one account and a
// random password, made once and kept (readable by the user alone), and
// "url.db", written anew with this run's service addresses. Starts the
// account service for it, with tokens that host issues, and points the
// sign-in's settings (database folder, service host) at both. The service
// runs as long as the returned object lives.
std::unique_ptr<account_service::AccountService> startDemoAccount(const QString& dir,
                                                                  std::shared_ptr<plinth::LocalHost> host);

// Hands the token to a freshly loaded entry as a host does when it signs a
// user in: every page takes it and the recognition page shows the count.
// Nothing is handed when the token is empty (the entry signs in itself).
// A host call that fails is reported on stderr; the program goes on.
void handOverToken(QWidget* entry, const plinth::Token& token);

// Qt's own texts in Chinese (the folder chooser, the message boxes'
// buttons), as on the target desktop: Qt's translation "qtbase_zh_CN" is
// installed in the application for as long as the returned translator
// lives. Nothing when the file is missing (Debian: qttranslations5-l10n);
// that is said on stderr and the dialogs stay in English.
std::unique_ptr<QTranslator> useChineseQtTexts();

// The plug-in library the program loads by default.
QString defaultPluginPath();

}  // namespace desktop
