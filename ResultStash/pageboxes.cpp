/*
 * Sends each box request to the installed hook or, with none installed, to the matching
 * QMessageBox call.
 */
#include "pageboxes.h"

namespace ResultStash {

// Built on first use, so the start-up order of source files does not matter; an empty function
// means no hook.
static BoxHook& hook() {
    static BoxHook installed;
    return installed;
}

void setBoxHook(BoxHook h) { hook() = std::move(h); }

QMessageBox::StandardButton showBox(const BoxRequest& r) {
    if (hook())
        return hook()(r);
    switch (r.kind) {
    case BoxRequest::Kind::Information:
        return QMessageBox::information(r.parent, r.title, r.text);
    case BoxRequest::Kind::Warning:
        return QMessageBox::warning(r.parent, r.title, r.text);
    case BoxRequest::Kind::Question:
        break;
    }
    return QMessageBox::question(r.parent, r.title, r.text, QMessageBox::Yes | QMessageBox::No, QMessageBox::No);
}

}  // namespace ResultStash
