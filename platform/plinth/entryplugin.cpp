/*
 * Loads a plug-in library, asks its root object for the factory and returns the widget the factory
 * creates; a step that fails ends in null and a reason for the caller.
 */
#include "entryplugin.h"

#include <QPluginLoader>

namespace plinth {

EntryFactory::~EntryFactory() = default;

// A cross-cast between two unrelated bases of the same object, so it needs the run-time type; a
// null entry gives null.
FunctionObject* functionObjectOf(QWidget* entry) { return dynamic_cast<FunctionObject*>(entry); }

QWidget* loadEntry(const QString& path, QWidget* parent, const Token& token, QString* error) {
    // Destroying the loader does not unload the library, so the entry's code stays in place after
    // this function returns.
    QPluginLoader loader(path);
    QObject* root = loader.instance();
    if (!root) {
        if (error)
            *error = loader.errorString();
        return nullptr;
    }
    auto* factory = qobject_cast<EntryFactory*>(root);
    if (!factory) {
        if (error)
            *error = QStringLiteral("插件不提供入口：") + path;
        return nullptr;
    }
    QWidget* entry = factory->createEntry(parent, token);
    if (!entry && error)
        *error = QStringLiteral("插件未创建入口：") + path;
    return entry;
}

}  // namespace plinth
