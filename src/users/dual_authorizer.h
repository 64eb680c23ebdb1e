// dvr::DualAuthorizer: two-person authorisation, which limits how far back one logged-in user may
// look into recordings until two designated users together lift the limit.
#pragma once

#include "runtime/request_handler.h"
#include "text/ustring.h"

#include <boost/optional/optional.hpp>

#include <functional>
#include <vector>

class dvrDualAuthRemote;

namespace dvr {

// A record source is named here by its device id: empty for the local recording store, otherwise the
// name of the device that holds the recordings. Only a device that is a linked remote recorder
// (dvrDualAuthRemote) has rules of its own; any other device has no two-person authorisation.
//
// For the local store the global settings "dualauth_enable", "dualauth_user_a", "dualauth_user_b"
// (object names of the two designated users) and "dualauth_limitperiod" (minutes) decide, with the
// calling thread's login state (its dualAuthorized flag). For a remote source, the settings the
// remote recorder reported and the state it reported for the link decide, and granting is asked of
// the remote recorder with the request "dualauthorize".
//
// No state of its own. The local operations run on the caller's thread and read its login state; the
// outcome of a remote attempt is delivered on the link's reading thread. Messages are passed on
// untranslated.
class DualAuthorizer {
public:
    // The outcome of an attempt for the source: no message on success, else the error message.
    using Callback = std::function<void(UString const& sourceDevice, boost::optional<UString> const& error)>;

    // Whether two-person authorisation is required for the source (for at least one of them).
    static bool enabled(UString const& sourceDevice);
    static bool enabled(std::vector<UString> const& sourceDevices);

    // Required and not granted: the period limit applies.
    static bool hasLimitedPermission(UString const& sourceDevice);
    static unsigned limitedPermissions(std::vector<UString> const& sourceDevices);

    // Seconds of recordings visible back from now; none when no limit applies. Over several sources,
    // the smallest limit among those that have one.
    static boost::optional<int> getPermittedSeconds(UString const& sourceDevice);
    static boost::optional<int> getPermittedSeconds(std::vector<UString> const& sourceDevices);

    // Grants authorisation for the source when the two users (login names with passwords) are the
    // designated pair, in either order. Locally the calling thread's login state is marked and the
    // callback runs before this returns; an empty handle then. Locally, a login state without a
    // logged-in user is refused ("Not logged in") before any account is checked. For a remote source the request is sent
    // and the handle keeps the callback armed: releasing its last copy before the answer withdraws the
    // request, and the callback is never called.
    static RequestHandle tryAuthorize(Callback callback, UString const& sourceDevice, UString const& loginA,
                                      UString const& passwordA, UString const& loginB, UString const& passwordB);
    // As above with the user logged in on the calling thread as the first user.
    static RequestHandle tryAuthorize(Callback callback, UString const& sourceDevice, UString const& loginB,
                                      UString const& passwordB);

    // Ends authorisation: of the calling thread's login state (null), or on the remote recorder when
    // its link is connected.
    static void deauthorize(dvrDualAuthRemote* client);
    // Ends it locally and on every connected remote recorder.
    static void deauthorize();
};

} // namespace dvr
