// dvr::RunningStore: the handle of the recording store this program records into, reached through the
// service mechanism, and dvr::RunningStoreScope, which installs a store for a scope.
#pragma once

#include "runtime/service.h"

#include <atomic>
#include <memory>

class dvrFileSystem;

namespace dvr {

// Who reaches the running store and who ends it. Start-up's implementation (the application's
// recording store services) makes the main store when the recording spaces are first applied, and
// shut-down takes it out of reach and deletes it once every thread that records or reads was stopped;
// tests install a store of their own for a scope (RunningStoreScope). A program without storage
// installs none: the stand-in answers that no store runs. Any thread.
class RunningStore {
public:
    static constexpr char serviceName[] = "running recording store";
    static constexpr ServiceAbsence absence = ServiceAbsence::Allowed;
    // No store runs.
    static RunningStore& standIn();

    // The running store; null while none runs.
    virtual dvrFileSystem* store() = 0;
    // Takes the store out of reach: store() answers null afterwards. The store when the
    // implementation owned it (the caller owns it now), otherwise null.
    virtual std::unique_ptr<dvrFileSystem> release() = 0;

protected:
    ~RunningStore() = default;
};

// The running store (service<RunningStore>().store()); null when none runs.
dvrFileSystem* runningStore();

// Installs a store the caller owns as the running store while the scope lives (null: no store runs)
// and puts the one before back when it ends: how tests make their store the running one. release
// takes the store out of reach and gives nothing back. Nested scopes end in reverse order; one thread
// owns the object, any thread may ask it for the store.
class RunningStoreScope final : public RunningStore {
public:
    explicit RunningStoreScope(dvrFileSystem* store) : m_store(store) {}
    ~RunningStoreScope() = default;
    RunningStoreScope(RunningStoreScope const&) = delete;
    RunningStoreScope& operator=(RunningStoreScope const&) = delete;

    dvrFileSystem* store() override { return m_store.load(); }
    std::unique_ptr<dvrFileSystem> release() override;

private:
    std::atomic<dvrFileSystem*> m_store;
    // Declared last: installed once the store is set, taken away before anything else goes.
    ScopedService<RunningStore> const m_installed{this};
};

} // namespace dvr
