// POSDevice: a cash register of a point-of-sale feed, its id and the cameras that watch it.
#pragma once

#include "devices/camera.h"
#include "runtime/shared_object.h"
#include "runtime/weak_shared_object.h"
#include "text/ustring.h"

#include <mutex>
#include <vector>

// One cash register: the id its feed names it by and weak links to the cameras linked to it, in link
// order. Owned by its manager through shared handles; messages and events hold further handles.
//
// Threads: the id never changes; the camera list is read by request tasks while the manager's thread
// changes it, so both sides go through m_lock and readers get copies.
//
// FIXME: the point-of-sale feeds add linking and unlinking single cameras with the register's own
// camera events, and storing the links.
class POSDevice {
public:
    explicit POSDevice(dvr::UString id) : m_id(std::move(id)) {}
    POSDevice(POSDevice const&) = delete;
    POSDevice& operator=(POSDevice const&) = delete;

    dvr::UString const& id() const { return m_id; }

    // Copies of the links, in link order; cameras that are gone answer empty handles.
    std::vector<dvrWeakSharedObject<dvrCamera>> cameras() const;
    // Replaces the links.
    void setCameras(std::vector<dvrWeakSharedObject<dvrCamera>> const& cameras);

private:
    dvr::UString const m_id;
    mutable std::mutex m_lock;
    std::vector<dvrWeakSharedObject<dvrCamera>> m_cameras; // guarded by m_lock
};
