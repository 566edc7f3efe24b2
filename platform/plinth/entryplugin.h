#pragma once
// The plug-in boundary: a plug-in library exports one Qt plug-in object
// that implements EntryFactory; a host loads it with QPluginLoader and asks
// it for the entry widget, which also derives from FunctionObject.
//
//   class Plugin : public QObject, public plinth::EntryFactory {
//       Q_OBJECT
//       Q_PLUGIN_METADATA(IID FOLVANE_ENTRY_FACTORY_IID)
//       Q_INTERFACES(plinth::EntryFactory)
//       ...
//   };
#include "functionobject.h"

#include <QObject>
#include <QString>
#include <QWidget>
#include <QtPlugin>

namespace plinth {

class EntryFactory {
public:
    virtual ~EntryFactory();
    // A new entry with the given parent widget and sign-in token.
    virtual QWidget* createEntry(QWidget* parent, const Token& token) = 0;
};

// The entry's host side, or null when the widget is no entry.
FunctionObject* functionObjectOf(QWidget* entry);

// Loads the plug-in library at path and creates its entry. On failure
// returns null and sets *error (when given) to the reason.
QWidget* loadEntry(const QString& path, QWidget* parent, const Token& token, QString* error = nullptr);

}  // namespace plinth

#define FOLVANE_ENTRY_FACTORY_IID "org.folvane.plinth.EntryFactory/1.0"
Q_DECLARE_INTERFACE(plinth::EntryFactory, FOLVANE_ENTRY_FACTORY_IID)
