// dvrAnalyticsMirrorLink: the link side of an analytics object mirrored from another recorder: its
// settings stream, the forwarding of its changes and the deletion of the remote object.
#pragma once

#include "devices/analytics_remote.h"
#include "runtime/observer.h"
#include "runtime/shared_object.h"
#include "runtime/weak_shared_object.h"
#include "text/ustring.h"

#include <cstdint>
#include <memory>
#include <mutex>

class dvrDevice_client;
class dvrResponseHandler;

namespace analytics {
class BaseObject;
}

// Binds one mirror (an analytics object made by a recorder link for an object of the other
// recorder) to that link. A standing "observesettings <original>" request brings the remote
// object's settings, all of them after every login and then each change; they are applied with the
// mirror's s_redirect cleared, so they are not sent back, and without the settings that name the
// remote camera or the remote identity ("analytic_camera", "original"), secrets or settings local to
// this recorder. A response above sc_responseLimit bytes is dropped; one whose last record is cut
// short logs "Syntax error in observesettings response" and is applied as far as its whole records
// go.
//
// The mirror's changes go out as "console set <type> <original> <setting> <int|string> <value>";
// a user's deletion of the mirror as "console del <original>". Nothing else deletes the remote
// object: not the end of the mirror (shut-down), nor a lost or removed link. When the link device
// is destroyed the binding ends and the mirror stays as a local object.
//
// Owned by its mirror (BaseObject::setRemoteLink); holds the mirror only weakly, the link not at
// all: it hears of the link's destruction. Threads: the link's connection thread delivers the
// stream; the command thread forwards, renews and deletes; the link's destruction comes from the
// thread that destroys it. m_mutex (recursive) guards the link, the request and the handler; it is
// taken before the link's request lock and held while a line is sent.
class dvrAnalyticsMirrorLink final : public analytics::RemoteLink, public dvrObserver {
public:
    // The largest settings response taken, in bytes.
    static constexpr std::uint32_t sc_responseLimit = 1024 * 1024;

    // Makes the link side of the mirror, hands it to the mirror and starts its settings stream.
    // original is the remote object's name. Nothing when the mirror is empty.
    static void bind(dvrDevice_client& link, dvrSharedObject<analytics::BaseObject> const& mirror,
                     dvr::UString const& original);

    dvrAnalyticsMirrorLink(dvrDevice_client& link, dvrSharedObject<analytics::BaseObject> const& mirror,
                           dvr::UString original);
    // Ends the settings request; sends nothing to the other recorder.
    ~dvrAnalyticsMirrorLink() override;

    void forwardSet(dvrCommand const& command) override;
    void renewSettings() override;
    void deleteRemote() override;

    // Applies one settings response to the mirror (records of name, type and value, each ended by
    // NUL); "int" values that are not a decimal number are taken as 0, other value types skipped.
    // Nothing once the mirror is gone.
    void receiveSettings(unsigned char const* data, std::uint32_t length);
    // The same for any analytics object: what a settings response changes of it.
    static void applySettings(analytics::BaseObject& mirror, unsigned char const* data, std::uint32_t length);
    // The id of the standing settings request; 0 while there is none.
    std::uint32_t requestId() const;
    // The handler the link delivers the settings responses to.
    dvrSharedObject<dvrResponseHandler> responseHandler() const;

    using dvrObserver::receiveNotify;
    // The link's destruction: the binding ends, and the mirror becomes a local object.
    void receiveNotify(dvrNotifier* notifier, dvrNotifyFlag flag) override;

private:
    // Makes the settings request; its id, 0 when the link takes no request now.
    std::uint32_t makeRequest();

    dvrWeakSharedObject<analytics::BaseObject> const m_mirror;
    dvr::UString const m_original;
    mutable std::recursive_mutex m_mutex;
    dvrDevice_client* m_link = nullptr; // guarded by m_mutex, as are the two below
    std::uint32_t m_requestId = 0;
    dvrSharedObject<dvrResponseHandler> m_handler;
};
