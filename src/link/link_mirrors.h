// dvr::LinkMirrors: the mirrors of a remote recorder's error list and shared playback session that
// one recorder link keeps.
#pragma once

#include <memory>
#include <mutex>

class dvrEntityLinkDevice;
class dvrEntitySynchronizer_client;

namespace dvr {

// The entity mirrors of one link: the remote error list (while "enablesystemerrors" is on) and the
// shared playback session the link's "grpsession" names. Owned by the link (dvrDevice_client) and
// declared after its request table, so the mirrors end, and cancel their requests, while the rest of
// the link exists. Changed on the thread that writes the settings (main or a server connection) and
// at the link's construction. Its lock guards the mirrors; it is taken before the link's connection
// mutex (a new mirror enters its request) and never held while a mirror ends.
class LinkMirrors {
public:
    explicit LinkMirrors(dvrEntityLinkDevice& link);
    ~LinkMirrors();
    LinkMirrors(LinkMirrors const&) = delete;
    LinkMirrors& operator=(LinkMirrors const&) = delete;

    // Starts or ends the mirror of the remote error list.
    void updateErrors(bool enabled);
    // Mirrors the shared playback session of that number, sending local additions too; 0 ends the
    // mirror; the session mirrored already changes nothing.
    void updateSession(int session);

private:
    dvrEntityLinkDevice& m_link;
    std::mutex m_lock; // guards the three below
    std::shared_ptr<dvrEntitySynchronizer_client> m_errors;
    int m_session = 0;
    std::shared_ptr<dvrEntitySynchronizer_client> m_sessionMirror;
};

} // namespace dvr
