#pragma once
// Table-driven checks of a hand-written layout: one Expect per widget, checked
// fresh after setupUi, under a marking translator, and after everything was
// scrambled and retranslateUi ran again.
#include <gtest/gtest.h>

#include <QAbstractButton>
#include <QApplication>
#include <QCheckBox>
#include <QDir>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QProcess>
#include <QProgressBar>
#include <QKeyEvent>
#include <QTranslator>
#include <QWidget>

#include <optional>
#include <ostream>
#include <set>
#include <vector>

// Failure messages show texts as texts.
inline void PrintTo(const QString& s, std::ostream* os) { *os << '"' << s.toStdString() << '"'; }
inline void PrintTo(const QRect& r, std::ostream* os) {
  *os << r.x() << ", " << r.y() << ", " << r.width() << ", " << r.height();
}
inline void PrintTo(const QSize& s, std::ostream* os) { *os << s.width() << " x " << s.height(); }

namespace layoutcheck {

// The application the layouts need; made on first use, so that listing the
// tests works without a display.
inline QApplication& app() {
  if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
  static int argc = 1;
  static char name[] = "layout_test";
  static char* argv[] = {name, nullptr};
  static QApplication instance(argc, argv);
  return instance;
}

// Fixture of the layout tests: makes sure the application exists.
class LayoutTest : public ::testing::Test {
 protected:
  LayoutTest() { app(); }
};

// Who sets a value: setupUi, retranslateUi through the translator, or
// retranslateUi directly (no translation).
enum class By { Setup, Translated, Retranslate };

// Fresh: right after setupUi. Translated: setupUi under Marker. Scrambled:
// after scramble() and a second retranslateUi.
enum class Mode { Fresh, Translated, Scrambled };

inline const QString kScrambledText = QStringLiteral("改过");
inline const QString kScrambledSheet = QStringLiteral("color: blue;");

struct Attr {
  QString value;
  By by = By::Setup;
};

struct Expect {
  QWidget* widget = nullptr;
  QString member;
  QString cls;
  QWidget* parent = nullptr;
  QString objectName;
  QRect geometry;
  Attr text, placeholder, toolTip, sheet;
  QString fontFamily;
  int pointSize = -1;  // -1: no font of its own; 0: family only
  bool enabled = true;
  By enabledBy = By::Setup;
  bool visible = true;
  By visibleBy = By::Setup;
  std::optional<Qt::Alignment> alignment;
  std::optional<bool> checked;
  std::optional<int> value;
  bool translucent = false;

  Expect& in(QWidget* p) { parent = p; return *this; }
  Expect& name(const QString& n) { objectName = n; return *this; }
  Expect& geo(int x, int y, int w, int h) { geometry = QRect(x, y, w, h); return *this; }
  Expect& txt(const QString& t, By by = By::Translated) { text = {t, by}; return *this; }
  Expect& hint(const QString& t, By by = By::Translated) { placeholder = {t, by}; return *this; }
  Expect& tip(const QString& t, By by = By::Translated) { toolTip = {t, by}; return *this; }
  Expect& css(const QString& s, By by = By::Setup) { sheet = {s, by}; return *this; }
  Expect& font(const QString& family, int size) { fontFamily = family; pointSize = size; return *this; }
  Expect& disabled(By by = By::Setup) { enabled = false; enabledBy = by; return *this; }
  Expect& hidden(By by = By::Setup) { visible = false; visibleBy = by; return *this; }
  Expect& align(Qt::Alignment a) { alignment = a; return *this; }
  Expect& tick(bool on) { checked = on; return *this; }
  Expect& at(int v) { value = v; return *this; }
  Expect& translucentBackground() { translucent = true; return *this; }
};

// A row of the table; the object name defaults to the member name.
inline Expect W(const char* member, QWidget* widget, const char* cls) {
  Expect e;
  e.member = QString::fromLatin1(member);
  e.widget = widget;
  e.cls = QString::fromLatin1(cls);
  e.objectName = e.member;
  return e;
}

// Marks every text it translates in one context, so a test sees which texts
// pass through translation and under which context.
class Marker : public QTranslator {
 public:
  explicit Marker(QString context) : context_(std::move(context)) {}
  static QString mark(const QString& s) { return QStringLiteral("⟦") + s + QStringLiteral("⟧"); }
  bool isEmpty() const override { return false; }
  QString translate(const char* context, const char* source, const char* = nullptr,
                    int = -1) const override {
    if (QString::fromUtf8(context) != context_) return QString();
    return mark(QString::fromUtf8(source));
  }

 private:
  QString context_;
};

inline QString want(const Attr& a, Mode mode) {
  if (mode == Mode::Translated && a.by == By::Translated) return Marker::mark(a.value);
  return a.value;
}

inline bool hasText(QWidget* w) {
  return qobject_cast<QLabel*>(w) || qobject_cast<QAbstractButton*>(w) ||
         qobject_cast<QLineEdit*>(w) || qobject_cast<QPlainTextEdit*>(w);
}

inline QString textOf(QWidget* w) {
  if (auto* l = qobject_cast<QLabel*>(w)) return l->text();
  if (auto* b = qobject_cast<QAbstractButton*>(w)) return b->text();
  if (auto* e = qobject_cast<QLineEdit*>(w)) return e->text();
  if (auto* p = qobject_cast<QPlainTextEdit*>(w)) return p->toPlainText();
  return QString();
}

inline void setTextOf(QWidget* w, const QString& t) {
  if (auto* l = qobject_cast<QLabel*>(w)) l->setText(t);
  if (auto* b = qobject_cast<QAbstractButton*>(w)) b->setText(t);
  if (auto* e = qobject_cast<QLineEdit*>(w)) e->setText(t);
  if (auto* p = qobject_cast<QPlainTextEdit*>(w)) p->setPlainText(t);
}

inline bool hasPlaceholder(QWidget* w) {
  return qobject_cast<QLineEdit*>(w) || qobject_cast<QPlainTextEdit*>(w);
}

inline QString placeholderOf(QWidget* w) {
  if (auto* e = qobject_cast<QLineEdit*>(w)) return e->placeholderText();
  if (auto* p = qobject_cast<QPlainTextEdit*>(w)) return p->placeholderText();
  return QString();
}

inline void setPlaceholderOf(QWidget* w, const QString& t) {
  if (auto* e = qobject_cast<QLineEdit*>(w)) e->setPlaceholderText(t);
  if (auto* p = qobject_cast<QPlainTextEdit*>(w)) p->setPlaceholderText(t);
}

// Panels hold other rows of the table; their state is not scrambled, since
// it would carry over to their children.
inline bool isPanel(const Expect& e, const std::vector<Expect>& table) {
  for (const Expect& other : table)
    if (other.parent == e.widget) return true;
  return false;
}

// Changes every text, placeholder, tool tip, style sheet and state, so a
// second retranslateUi shows what it restores and what it leaves.
inline void scramble(QWidget* form, const std::vector<Expect>& table) {
  form->setWindowTitle(kScrambledText);
  for (const Expect& e : table) {
    QWidget* w = e.widget;
    if (hasText(w)) setTextOf(w, kScrambledText);
    if (hasPlaceholder(w)) setPlaceholderOf(w, kScrambledText);
    w->setToolTip(kScrambledText);
    w->setStyleSheet(kScrambledSheet);
    if (!isPanel(e, table)) {
      w->setEnabled(!e.enabled);
      w->setVisible(!e.visible);
    }
    if (auto* c = qobject_cast<QCheckBox*>(w)) c->setChecked(!c->isChecked());
    if (auto* p = qobject_cast<QProgressBar*>(w)) p->setValue(42);
  }
}

inline void checkWidget(QWidget* form, const Expect& e, const std::vector<Expect>& table, Mode mode) {
  SCOPED_TRACE(e.member.toStdString());
  QWidget* w = e.widget;
  ASSERT_NE(w, nullptr);
  const bool scrambled = mode == Mode::Scrambled;
  const auto pick = [&](const Attr& a, const QString& mangled) {
    return scrambled && a.by == By::Setup ? mangled : want(a, mode);
  };
  EXPECT_EQ(QString::fromLatin1(w->metaObject()->className()), e.cls);
  EXPECT_EQ(w->parentWidget(), e.parent);
  EXPECT_EQ(w->objectName(), e.objectName);
  EXPECT_EQ(w->geometry(), e.geometry);

  if (hasText(w)) {
    EXPECT_EQ(textOf(w), pick(e.text, kScrambledText));
  } else {
    EXPECT_TRUE(e.text.value.isEmpty()) << "no text on a " << e.cls.toStdString();
  }
  if (hasPlaceholder(w)) {
    EXPECT_EQ(placeholderOf(w), pick(e.placeholder, kScrambledText));
  } else {
    EXPECT_TRUE(e.placeholder.value.isEmpty());
  }
  EXPECT_EQ(w->toolTip(), pick(e.toolTip, kScrambledText));
  EXPECT_EQ(w->styleSheet(), pick(e.sheet, kScrambledSheet));

  // Fonts: family and size as requested (not the family Qt resolved).
  if (e.pointSize < 0) {
    EXPECT_FALSE(w->testAttribute(Qt::WA_SetFont)) << "font of its own";
  } else {
    EXPECT_TRUE(w->testAttribute(Qt::WA_SetFont));
    EXPECT_EQ(w->font().family(), e.fontFamily);
    const uint resolved = w->font().resolve();
    EXPECT_EQ(resolved & QFont::WeightResolved, 0u) << "bold set";
    if (e.pointSize > 0) {
      EXPECT_EQ(w->font().pointSize(), e.pointSize);
      EXPECT_NE(resolved & QFont::SizeResolved, 0u);
    } else {
      EXPECT_EQ(resolved & QFont::SizeResolved, 0u) << "size set";
      EXPECT_EQ(w->font().pointSize(), form->font().pointSize());
    }
  }

  const bool panel = isPanel(e, table);
  const bool enabled = scrambled && e.enabledBy == By::Setup && !panel ? !e.enabled : e.enabled;
  const bool visible = scrambled && e.visibleBy == By::Setup && !panel ? !e.visible : e.visible;
  EXPECT_EQ(!w->testAttribute(Qt::WA_ForceDisabled), enabled) << "enabled";
  EXPECT_EQ(w->isVisibleTo(form), visible) << "visible";
  if (mode != Mode::Scrambled) {
    EXPECT_EQ(w->isEnabled(), enabled);
  }

  if (auto* l = qobject_cast<QLabel*>(w)) {
    EXPECT_FALSE(l->wordWrap());
    EXPECT_FALSE(l->hasScaledContents());
    if (e.alignment) {
      EXPECT_EQ(l->alignment(), *e.alignment);
    }
  }
  if (auto* c = qobject_cast<QCheckBox*>(w)) {
    ASSERT_TRUE(e.checked.has_value());
    EXPECT_EQ(c->isChecked(), scrambled ? !*e.checked : *e.checked);
  }
  if (auto* p = qobject_cast<QProgressBar*>(w)) {
    EXPECT_EQ(p->value(), scrambled ? 42 : e.value.value_or(-1));
    EXPECT_EQ(p->minimum(), 0);
    EXPECT_EQ(p->maximum(), 100);
    EXPECT_TRUE(p->isTextVisible());
    if (e.alignment) {
      EXPECT_EQ(p->alignment(), *e.alignment);
    }
  }
  if (auto* edit = qobject_cast<QLineEdit*>(w)) {
    EXPECT_FALSE(edit->isReadOnly());
    EXPECT_EQ(edit->maxLength(), 32767);  // Qt's default: no limit of the layout's
  }
  if (auto* edit = qobject_cast<QPlainTextEdit*>(w)) {
    EXPECT_FALSE(edit->isReadOnly());
  }
  EXPECT_EQ(w->testAttribute(Qt::WA_TranslucentBackground), e.translucent);
}

// Every widget of the form (and of its panels) has a row, and no row is extra.
inline void checkCovered(QWidget* form, const std::vector<Expect>& table) {
  std::set<QWidget*> listed, seen;
  for (const Expect& e : table) listed.insert(e.widget);
  std::vector<QWidget*> open{form};
  while (!open.empty()) {
    QWidget* parent = open.back();
    open.pop_back();
    for (QObject* child : parent->children()) {
      auto* w = qobject_cast<QWidget*>(child);
      if (!w) continue;
      EXPECT_TRUE(listed.count(w)) << "unlisted widget " << w->metaObject()->className() << " '"
                                   << w->objectName().toStdString() << "'";
      seen.insert(w);
      if (w->metaObject() == &QWidget::staticMetaObject) open.push_back(w);
    }
  }
  EXPECT_EQ(seen.size(), listed.size());
}

struct FormExpect {
  QString objectName;
  QSize size;
};

inline void checkForm(QWidget* form, const FormExpect& f, Mode mode) {
  EXPECT_EQ(form->objectName(), f.objectName);
  EXPECT_EQ(form->size(), f.size);
  EXPECT_EQ(form->windowTitle(), want({QStringLiteral("Form"), By::Translated}, mode));
  EXPECT_TRUE(form->styleSheet().isEmpty());
  EXPECT_FALSE(form->testAttribute(Qt::WA_SetFont));
}

inline void checkAll(QWidget* form, const FormExpect& f, const std::vector<Expect>& table,
                     Mode mode) {
  checkForm(form, f, mode);
  for (const Expect& e : table) checkWidget(form, e, table, mode);
  checkCovered(form, table);
}

// The three table checks of a layout. Built holds `form` and `ui` and runs
// setupUi; rows(form, ui) gives the table.
template <typename Built, typename Rows>
void checkFresh(const FormExpect& f, Rows rows) {
  Built b;
  checkAll(&b.form, f, rows(&b.form, b.ui), Mode::Fresh);
}

// Built under a translator for the context: what passes through translation
// shows marked, what the layout sets directly does not.
template <typename Built, typename Rows>
void checkTranslated(const char* context, const FormExpect& f, Rows rows) {
  Marker marker(QString::fromLatin1(context));
  QCoreApplication::installTranslator(&marker);
  Built b;
  QCoreApplication::removeTranslator(&marker);
  checkAll(&b.form, f, rows(&b.form, b.ui), Mode::Translated);
}

// Everything scrambled, then retranslateUi again: what it sets comes back,
// the rest stays as scrambled.
template <typename Built, typename Rows>
void checkRetranslated(const FormExpect& f, Rows rows) {
  Built b;
  const auto table = rows(&b.form, b.ui);
  scramble(&b.form, table);
  b.ui.retranslateUi(&b.form);
  checkAll(&b.form, f, table, Mode::Scrambled);
}

// The widget children of a parent, bottom of the stack first.
inline std::vector<QWidget*> stacking(QWidget* parent) {
  std::vector<QWidget*> out;
  for (QObject* child : parent->children())
    if (auto* w = qobject_cast<QWidget*>(child)) out.push_back(w);
  return out;
}

// What a field holds after the characters were typed into it, starting
// empty. Key events carry the text, so any character can be typed.
inline QString typed(QLineEdit* field, const QString& keys) {
  field->clear();
  for (QChar c : keys) {
    const int key = c.unicode() < 0x80 ? c.toUpper().unicode() : 0;
    QKeyEvent press(QEvent::KeyPress, key, Qt::NoModifier, QString(c));
    QApplication::sendEvent(field, &press);
    QKeyEvent release(QEvent::KeyRelease, key, Qt::NoModifier, QString(c));
    QApplication::sendEvent(field, &release);
  }
  return field->text();
}

struct Typing {
  QString keys;
  QString result;
};

inline void checkTyping(QLineEdit* field, const std::vector<Typing>& cases) {
  for (const Typing& t : cases) {
    EXPECT_EQ(typed(field, t.keys), t.result) << "typed '" << t.keys.toStdString() << "' into "
                                              << field->objectName().toStdString();
  }
  field->clear();
}

// Every object of the given class that is a child of the object.
template <typename T>
int childrenOf(QObject* o) {
  int n = 0;
  for (QObject* c : o->children())
    if (qobject_cast<T*>(c)) ++n;
  return n;
}

// A layout that loads with the platform plug-in folder set it for the whole
// process; the folder must hold the plug-ins a program can start with.
inline void checkPlatformFolderInEnvironment() {
  const QString folder = qEnvironmentVariable("QT_QPA_PLATFORM_PLUGIN_PATH");
  ASSERT_FALSE(folder.isEmpty());
  EXPECT_FALSE(QDir(folder).entryList({"*offscreen*"}, QDir::Files).isEmpty())
      << folder.toStdString();
}

// A viewer program starts, shows its window and ends with exit code 0.
inline void checkViewerRuns(const QString& program) {
  QProcess viewer;
  QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
  env.insert("QT_QPA_PLATFORM", "offscreen");
  viewer.setProcessEnvironment(env);
  viewer.start(program, {"--quit-after", "300"});
  ASSERT_TRUE(viewer.waitForFinished(30000)) << viewer.errorString().toStdString();
  EXPECT_EQ(viewer.exitStatus(), QProcess::NormalExit);
  EXPECT_EQ(viewer.exitCode(), 0) << viewer.readAllStandardError().toStdString();
}

}  // namespace layoutcheck
