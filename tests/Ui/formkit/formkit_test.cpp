// What the layouts share for their widgets at run time: a log view's insert
// that keeps the newest text in sight, and disabling a pressed button in a
// scrolled window.
#include "formkit.h"

#include <QApplication>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QScrollArea>
#include <QScrollBar>
#include <QTextCursor>

#include <gtest/gtest.h>

namespace {

QApplication& app() {
    static int argc = 1;
    static char arg0[] = "formkit_test";
    static char* argv[] = {arg0, nullptr};
    static QApplication* made = new QApplication(argc, argv);
    return *made;
}

QString u(const char* utf8) { return QString::fromUtf8(utf8); }

// The line holding the view's cursor lies wholly inside the view.
bool showsCursor(const QPlainTextEdit& view) {
    const QRect line = view.cursorRect();
    return line.top() >= 0 && line.bottom() < view.viewport()->height();
}

TEST(InsertShown, TheTextGoesToTheCursorAndTheViewFollowsIt) {
    app();
    struct Case {
        const char* what;
        int linesBefore;
        bool cursorToStart;  // else it stays at the end
        const char* text;
    } cases[] = {
        {"a line at the end", 30, false, "新的一行\n"},
        {"no line break runs on at the end", 30, false, "停止成功"},
        {"the cursor moved to the start", 30, true, "头一行\n"},
        {"an empty view", 0, false, "a\n"},
    };
    for (const Case& c : cases) {
        QPlainTextEdit view;
        view.setReadOnly(true);
        view.resize(300, 80);
        view.show();
        QString before;
        for (int i = 0; i < c.linesBefore; ++i)
            before += QString("line %1\n").arg(i);
        view.insertPlainText(before);
        if (c.cursorToStart) {
            view.moveCursor(QTextCursor::Start);
            view.verticalScrollBar()->setValue(view.verticalScrollBar()->maximum());
        } else {
            view.verticalScrollBar()->setValue(0);
        }
        if (c.linesBefore > 0) {
            ASSERT_FALSE(showsCursor(view)) << c.what;  // scrolled away from the cursor
        }

        formkit::insertShown(&view, u(c.text));
        const QString expected = c.cursorToStart ? u(c.text) + before : before + u(c.text);
        EXPECT_EQ(view.toPlainText(), expected) << c.what;
        EXPECT_TRUE(showsCursor(view)) << c.what;
        if (!c.cursorToStart) {
            EXPECT_EQ(view.verticalScrollBar()->value(), view.verticalScrollBar()->maximum()) << c.what;
        }
    }
}

// A tall content in a small scroll area: the button on top, a filled field
// far below it, next in the focus chain.
struct Tall {
    QScrollArea area;
    QWidget* content = new QWidget;
    QPushButton* button = new QPushButton("go", content);
    QLineEdit* field = new QLineEdit("/out", content);
    Tall() {
        content->resize(300, 2000);
        button->setGeometry(10, 20, 100, 25);
        field->setGeometry(10, 1500, 200, 20);
        area.setWidget(content);
        area.resize(320, 200);
        area.show();
        QApplication::setActiveWindow(&area);
    }
};

TEST(DisableInPlace, APressedButtonGoesOffWithoutMovingTheWindowOrTheFocus) {
    app();
    struct Case {
        const char* what;
        bool buttonFocused;  // else the field holds the focus
        bool helper;         // else the plain setEnabled(false)
        bool windowMoves;
    } cases[] = {
        // What the window does without the helper: it scrolls to the field.
        {"plain disabling of the focused button", true, false, true},
        {"the focused button", true, true, false},
        {"the button without the focus", false, true, false},
    };
    for (const Case& c : cases) {
        Tall t;
        (c.buttonFocused ? static_cast<QWidget*>(t.button) : t.field)->setFocus(Qt::MouseFocusReason);
        t.area.verticalScrollBar()->setValue(0);
        ASSERT_TRUE(c.buttonFocused ? t.button->hasFocus() : t.field->hasFocus()) << c.what;
        if (c.helper)
            formkit::disableInPlace(t.button);
        else
            t.button->setEnabled(false);
        EXPECT_FALSE(t.button->isEnabled()) << c.what;
        EXPECT_FALSE(t.button->hasFocus()) << c.what;
        EXPECT_EQ(t.area.verticalScrollBar()->value() != 0, c.windowMoves) << c.what;
        EXPECT_EQ(t.field->hasSelectedText(), c.windowMoves) << c.what;
        EXPECT_EQ(t.field->hasFocus(), c.windowMoves || !c.buttonFocused) << c.what;
    }
}

}  // namespace
