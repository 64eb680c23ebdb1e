// dvr::LinkOpeners: the task opening a recorder link and the opener tasks it replaced.
#pragma once

#include "runtime/shared_object.h"

#include <mutex>
#include <vector>

class dvrConnectionOpenerTask;

namespace dvr {

// The opener task of one link and those that were replaced, dropped or that finished while they may
// still be running on the task scheduler: they still point at the link, so its destructor tells each
// that its owner is gone (and waits for one that is using it) before the link's memory goes. Entries
// that nothing else holds any more have ended and are dropped on the next retirement. Owned by the
// link (dvrDevice_client); used by the threads that open and close it and by the opener tasks.
//
// Its recursive lock (mutex()) comes first of the link's locks, before the connection mutex; each
// method takes it itself, and callers hold it around a step that must see one opener throughout.
class LinkOpeners {
public:
    LinkOpeners();
    ~LinkOpeners();
    LinkOpeners(LinkOpeners const&) = delete;
    LinkOpeners& operator=(LinkOpeners const&) = delete;

    std::recursive_mutex& mutex() const { return m_mutex; }
    // Whether the task is the current opener.
    bool isCurrent(dvrConnectionOpenerTask const* task) const;
    // Aborts the current opener, if any, and retires it.
    void abortCurrent();
    // Retires the current opener and makes the task current.
    void install(dvrSharedObject<dvrConnectionOpenerTask> task);
    // Forgets the current opener without retiring it (a task that never started).
    void dropCurrent();
    // Moves the current opener (if any) to the replaced ones.
    void retire();
    // Retires the current opener and hands over every replaced one (the link ends).
    std::vector<dvrSharedObject<dvrConnectionOpenerTask>> takeAll();

private:
    mutable std::recursive_mutex m_mutex; // guards the two below
    dvrSharedObject<dvrConnectionOpenerTask> m_current;
    std::vector<dvrSharedObject<dvrConnectionOpenerTask>> m_replaced;
};

} // namespace dvr
