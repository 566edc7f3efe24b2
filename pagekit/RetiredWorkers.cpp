/*
 * Holds replaced worker threads through guarded pointers, so one that deletes itself after
 * finishing simply reads as null here.
 */
#include "RetiredWorkers.h"

#include <algorithm>

namespace pagekit {

void RetiredWorkers::add(QThread* worker) {
    if (!worker)
        return;
    QObject::connect(worker, &QThread::finished, worker, &QObject::deleteLater);
    if (worker->isFinished())  // its finished may have gone out before the connection
        worker->deleteLater();
    // Entries of workers already deleted are swept out on each add, which keeps the list from
    // growing.
    workers_.erase(std::remove_if(workers_.begin(), workers_.end(), [](const QPointer<QThread>& w) { return !w; }),
                   workers_.end());
    workers_.push_back(worker);
}

std::vector<QThread*> RetiredWorkers::live() const {
    std::vector<QThread*> out;
    for (const QPointer<QThread>& w : workers_)
        if (w)
            out.push_back(w.data());
    return out;
}

void RetiredWorkers::waitAndDeleteAll() {
    // live() returns a copy of the pointers, so deletions don't disturb the loop. wait() must come
    // first, because a QThread must not be destroyed while running.
    for (QThread* w : live()) {
        w->wait();
        delete w;
    }
    workers_.clear();
}

}  // namespace pagekit
