#pragma once
// A page's token: the main window sets it on the GUI thread, the page's
// workers read it when they send a usage record, so it is read and written
// under a lock (a std::mutex, which ThreadSanitizer sees; Qt's own lock lives
// in a library built without it).
#include "hostvalue.h"

#include <mutex>

namespace pagekit {

class PageToken {
public:
    PageToken(const plinth::Token& token = QString()) : token_(token) {}  // NOLINT: a page starts from a token
    PageToken(const PageToken&) = delete;
    PageToken& operator=(const PageToken&) = delete;

    void set(const plinth::Token& token) {
        std::lock_guard<std::mutex> lock(lock_);
        token_ = token;
    }
    plinth::Token get() const {
        std::lock_guard<std::mutex> lock(lock_);
        return token_;
    }

private:
    mutable std::mutex lock_;
    plinth::Token token_;
};

}  // namespace pagekit
