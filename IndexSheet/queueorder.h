#pragma once
// Makes the order of Qt's event queue visible to ThreadSanitizer. Qt is not
// built with it, so it cannot see the lock the queue takes: in such builds a
// run holds one lock of ours while it posts to the page, and the page takes
// it before it handles an event, which is the order the queue guarantees
// anyway. In other builds both compile to nothing.
#include <QString>

#include <mutex>

namespace IndexSheet::queueorder {

#if defined(__SANITIZE_THREAD__)
std::mutex& lock();
// Held while a run emits a page signal or queues a call to the page.
class Posting {
public:
    Posting() : hold_(lock()) {}

private:
    std::lock_guard<std::mutex> hold_;
};
// Taken before the page handles an event, and before a run is deleted.
inline void delivered() { std::lock_guard<std::mutex> hold(lock()); }
// A text for an event that shares no data with the sender's, whose last
// reference would otherwise be dropped after the lock is given back.
inline QString detached(const QString& text) { return QString(text.constData(), text.size()); }
#else
class Posting {
public:
    Posting() {}
};
inline void delivered() {}
inline const QString& detached(const QString& text) { return text; }
#endif

}  // namespace IndexSheet::queueorder
