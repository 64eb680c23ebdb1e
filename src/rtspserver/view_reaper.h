// ViewReaper: lets go of the views and playback cameras of RTSP streams away from the server's event
// loop, since the last handle of one ends and joins its threads.
#pragma once

#include "runtime/shared_object.h"

#include <condition_variable>
#include <memory>
#include <mutex>
#include <thread>
#include <vector>

// Owned by the RTSP server device's environment; its one thread runs between start and stop, which
// the device calls from the thread that drives it. release may be called on any thread: while the
// reaper runs the handle is queued and dropped on its thread, otherwise it is dropped at once on the
// caller's.
class ViewReaper {
public:
    ViewReaper() = default;
    ~ViewReaper();
    ViewReaper(ViewReaper const&) = delete;
    ViewReaper& operator=(ViewReaper const&) = delete;

    void start();
    // Drops everything queued, then ends and joins the thread. Idempotent.
    void stop();

    // Takes the caller's handle (it is empty afterwards).
    template <class T>
    void release(dvrSharedObject<T>& handle)
    {
        if (!handle)
            return;
        auto held = std::make_unique<Held<T>>(handle);
        handle = dvrSharedObject<T>();
        add(std::move(held));
    }
    // Handles queued and not dropped yet.
    std::size_t pending() const;

private:
    struct Item {
        virtual ~Item() = default;
    };
    template <class T>
    struct Held : Item {
        explicit Held(dvrSharedObject<T> const& h) : handle(h) {}
        dvrSharedObject<T> handle;
    };

    void add(std::unique_ptr<Item> item);
    void run();

    mutable std::mutex m_lock;
    std::condition_variable m_wake;
    std::vector<std::unique_ptr<Item>> m_queue; // guarded by m_lock
    bool m_running = false;                     // guarded by m_lock
    bool m_stopping = false;                    // guarded by m_lock
    std::thread m_thread;
};
