#pragma once
// A page's token: the main window sets it on the GUI thread, the page's
// workers read it when they send a usage record, so it is read and written
// under a lock.
#include "hostvalue.h"

#include <QMutex>

namespace helmstead {

class PageToken {
public:
    PageToken(const plinth::Token& token = QString()) : token_(token) {}  // NOLINT: a page starts from a token
    PageToken(const PageToken&) = delete;
    PageToken& operator=(const PageToken&) = delete;

    void set(const plinth::Token& token) {
        QMutexLocker lock(&lock_);
        token_ = token;
    }
    plinth::Token get() const {
        QMutexLocker lock(&lock_);
        return token_;
    }

private:
    mutable QMutex lock_;
    plinth::Token token_;
};

}  // namespace helmstead
