#pragma once
// Where library code reports a text to the user; a page binds it to one of
// its signals. Library modules never see page classes.
#include <QString>

#include <functional>

namespace common {

using TextSink = std::function<void(const QString&)>;

}  // namespace common
