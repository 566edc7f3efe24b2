#pragma once
// The workers a page replaced while their threads still ran. Each is
// deleted once its thread has finished; the page's destructor waits for the
// rest, so no worker outlives the page it reports to.
#include <QPointer>
#include <QThread>

#include <vector>

namespace pagekit {

class RetiredWorkers {
public:
    // Keeps the worker until its thread has finished (null is ignored).
    void add(QThread* worker);
    // The ones still alive.
    std::vector<QThread*> live() const;
    // Waits for each one still alive and deletes it (the page's destructor).
    void waitAndDeleteAll();

private:
    std::vector<QPointer<QThread>> workers_;
};

}  // namespace pagekit
