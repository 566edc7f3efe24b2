#pragma once
// Shared by the five page layouts: style texts that several of them give
// their widgets, the title font, fixed placement, the log views' inserts,
// disabling a pressed button and the viewer's start.
#include <QApplication>
#include <QFont>
#include <QPixmap>
#include <QPlainTextEdit>
#include <QString>
#include <QStringList>
#include <QTimer>
#include <QWidget>

#include <cstdio>

namespace formkit {

// The framed panel whose border shows the run state (two layouts write the
// colour without the last blank).
inline constexpr const char* panelSheet =
    "border-width: 2px;border-style: solid;border-color: rgb(0, 0, 0);";
inline constexpr const char* panelSheetTight =
    "border-width: 2px;border-style: solid;border-color: rgb(0, 0,0);";
// The panel's style for a page state word: "success" green, "fail" red,
// any other text (case and blanks count) black.
inline QString stateSheet(const QString& word) {
  if (word == QLatin1String("success"))
    return QStringLiteral("border-width: 2px;border-style: solid;border-color: rgb(32,205,32);");
  if (word == QLatin1String("fail"))
    return QStringLiteral("border-width: 2px;border-style: solid;border-color: rgb(255,0,0);");
  return QStringLiteral("border-width: 2px;border-style: solid;border-color: rgb(0,0,0);");
}
// The grey title band on top of the panel.
inline constexpr const char* bandSheet = "background-color: rgb(207, 207, 207);";
inline constexpr const char* fieldSheet = "border-width: 1px;border-color: rgb(0, 0, 0);";
inline constexpr const char* plainSheet = "border-width: 0px;border-color: rgb(0, 0, 0);";
inline constexpr const char* barSheet =
    "QProgressBar { border: 2px solid grey; border-radius: 5px; background-color: #FFFFFF; "
    "text-align: center;}QProgressBar::chunk {background:QLinearGradient(x1:0,y1:0,x2:2,y2:0,"
    "stop:0 #666699,stop:1  #DB7093); }";

// A new font of the family (and size, when given) only; nothing else is set.
inline QFont font(const char* family, int pointSize = 0) {
  QFont made;
  made.setFamily(QString::fromUtf8(family));
  if (pointSize > 0) made.setPointSize(pointSize);
  return made;
}

// The title band's font.
inline QFont titleFont() { return font("黑体", 12); }

// A widget at a fixed place in its parent, with its style text (none when
// null) and object name (none when null).
template <typename W>
W* placed(QWidget* parent, int x, int y, int w, int h, const char* sheet, const char* name) {
  auto* made = new W(parent);
  made->setGeometry(x, y, w, h);
  if (sheet) made->setStyleSheet(QString::fromUtf8(sheet));
  if (name) made->setObjectName(QString::fromLatin1(name));
  return made;
}

// Inserts the text at the log view's cursor and scrolls the view to that
// cursor, which follows the text: the view shows its newest line.
inline void insertShown(QPlainTextEdit* view, const QString& text) {
  view->insertPlainText(text);
  view->ensureCursorVisible();
}

// Disables the widget (mostly the button just pressed). Qt would hand its
// focus to the next field, and in the tall scrolled window that scrolls to
// that field, maybe on another page, and selects its text; the focus is
// dropped instead.
inline void disableInPlace(QWidget* widget) {
  if (widget->window()->focusWidget() == widget) widget->clearFocus();
  widget->setEnabled(false);
}

// The size of the application font these fixed layouts were drawn for: the
// Windows desktop default of 9 points at 96 dpi. In pixels, since the
// geometry is in pixels too; larger defaults (Linux desktops, Qt's offscreen
// platform at 12 points and 100 dpi) clip the texts.
inline constexpr int designPixelSize = 12;

// Gives a program's application font the design size, keeping its family.
inline void useDesignFont() {
  QFont font = QApplication::font();
  font.setPixelSize(designPixelSize);
  QApplication::setFont(font);
}

// Renders the widget to a PNG file for a look by eye; prints the path, or
// why it could not be written.
inline bool saveShot(QWidget& widget, const QString& path) {
  if (!widget.grab().save(path, "PNG")) {
    std::fprintf(stderr, "cannot write %s\n", qPrintable(path));
    return false;
  }
  std::printf("%s\n", qPrintable(path));
  return true;
}

// The stand-alone start of a layout: shows the viewer and runs the event
// loop. "--quit-after MS" ends the loop after MS milliseconds (smoke runs).
template <typename Viewer>
int runViewer(int argc, char** argv) {
  QApplication app(argc, argv);
  useDesignFont();
  const QStringList args = QCoreApplication::arguments();
  const int at = args.indexOf(QStringLiteral("--quit-after"));
  if (at >= 0 && at + 1 < args.size()) {
    QTimer::singleShot(args.at(at + 1).toInt(), &app, &QCoreApplication::quit);
  }
  Viewer viewer;
  // Shown from inside the loop: a page that opens a message box as it is
  // shown must not run that box's loop before this one (--quit-after).
  QTimer::singleShot(0, &viewer, [&viewer] { viewer.show(); });
  return app.exec();
}

}  // namespace formkit
