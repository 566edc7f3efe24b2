// A minimal entry plug-in for the loader test.
#include "entryplugin.h"

#include <QLabel>

namespace {

class TestEntry : public QLabel, public plinth::FunctionObject {
public:
    // The parameter hides the member of the same name, so token(token) copies the argument into
    // the member.
    TestEntry(QWidget* parent, const plinth::Token& token) : QLabel(parent), token(token) {
        FunctionName = QStringLiteral("测试入口");
    }
    void set_Fun_token(const plinth::Token& t) override { token = t; }
    plinth::Token token;
};

}  // namespace

class TestPlugin : public QObject, public plinth::EntryFactory {
    Q_OBJECT
    Q_PLUGIN_METADATA(IID FOLVANE_ENTRY_FACTORY_IID)
    Q_INTERFACES(plinth::EntryFactory)
public:
    QWidget* createEntry(QWidget* parent, const plinth::Token& token) override {
        // A non-null parent owns the entry and deletes it with itself; with a null parent the
        // caller must delete it.
        return new TestEntry(parent, token);
    }
};

#include "test_plugin.moc"
