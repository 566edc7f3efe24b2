// The Qt plug-in object the host loads: it makes the entry.
#include "Helmstead.h"

#include "entryplugin.h"

#include <QObject>

namespace helmstead {

class HelmsteadPlugin : public QObject, public plinth::EntryFactory {
    Q_OBJECT
    Q_PLUGIN_METADATA(IID FOLVANE_ENTRY_FACTORY_IID FILE "Helmstead.json")
    Q_INTERFACES(plinth::EntryFactory)
public:
    QWidget* createEntry(QWidget* parent, const plinth::Token& token) override {
        return new Helmstead(parent, token);
    }
};

}  // namespace helmstead

#include "plugin.moc"
