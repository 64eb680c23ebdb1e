// Two-person authorisation: whether it applies to a record source, the permitted window, granting it
// locally or on a linked remote recorder, and ending it.
#include "users/dual_authorizer.h"

#include "objects/object.h"
#include "objects/setting_set.h"
#include "runtime/login_state.h"
#include "users/abstract_user_manager.h"
#include "users/directory.h"
#include "users/dual_auth_remote.h"
#include "users/dual_auth_response_handler.h"
#include "users/global_state.h"
#include "users/passwords.h"
#include "users/user.h"

namespace dvr {

namespace {

// The linked remote recorder of a non-empty source device, or an empty handle.
dvrSharedObject<dvrDualAuthRemote> remoteOf(UString const& sourceDevice)
{
    // An unknown name and a device that is not a remote recorder both end as an empty handle, so
    // callers need only one test.
    return dvr::directory().device(sourceDevice).dynamicCast<dvrDualAuthRemote>();
}

// The settings that rule a source: the local global settings or the remote recorder's report. Null
// for a source without two-person authorisation. The handle keeps the remote device alive.
dvrSettingSet const* rulesOf(UString const& sourceDevice, dvrSharedObject<dvrDualAuthRemote>& remote)
{
    // For the local store the remote handle stays as the caller passed it, and the result can be
    // null, which callers test for.
    if (sourceDevice.empty())
        return dvr::globalState().globalSettings();
    remote = remoteOf(sourceDevice);
    return remote ? &remote->getServerSettingSet() : nullptr;
}

// The message must be plain ASCII, as fromASCII converts it. The callback runs on the calling
// thread, before tryAuthorize returns its empty handle.
void failed(DualAuthorizer::Callback const& callback, UString const& sourceDevice, char const* message)
{
    if (callback)
        callback(sourceDevice, UString::fromASCII(message));
}

} // namespace

bool DualAuthorizer::enabled(UString const& sourceDevice)
{
    dvrSharedObject<dvrDualAuthRemote> remote;
    dvrSettingSet const* const rules = rulesOf(sourceDevice, remote);
    // A source without rules is answered like one whose setting is off: not required.
    return rules != nullptr && rules->getB(US("dualauth_enable"));
}

bool DualAuthorizer::enabled(std::vector<UString> const& sourceDevices)
{
    // Stops at the first source that requires it; an empty list answers false.
    for (UString const& source : sourceDevices)
        if (enabled(source))
            return true;
    return false;
}

bool DualAuthorizer::hasLimitedPermission(UString const& sourceDevice)
{
    if (!enabled(sourceDevice))
        return false;
    // The local answer depends on the calling thread's login state, so two threads can get
    // different answers for the same store.
    if (sourceDevice.empty())
        return !LoginState::current().dualAuthorized.getVal();
    dvrSharedObject<dvrDualAuthRemote> const remote = remoteOf(sourceDevice);
    return remote && !remote->isDualAuthorized();
}

unsigned DualAuthorizer::limitedPermissions(std::vector<UString> const& sourceDevices)
{
    unsigned count = 0;
    // Counts entries, not distinct sources: a name listed twice counts twice.
    for (UString const& source : sourceDevices)
        count += hasLimitedPermission(source) ? 1 : 0;
    return count;
}

boost::optional<int> DualAuthorizer::getPermittedSeconds(UString const& sourceDevice)
{
    // None means no limit, which callers must keep apart from 0, a limit of zero seconds.
    if (!hasLimitedPermission(sourceDevice))
        return boost::none;
    dvrSharedObject<dvrDualAuthRemote> remote;
    dvrSettingSet const* const rules = rulesOf(sourceDevice, remote);
    if (rules == nullptr)
        return boost::none;
    // The setting is in minutes: 15 gives 900 seconds.
    return rules->getI(US("dualauth_limitperiod")) * 60;
}

boost::optional<int> DualAuthorizer::getPermittedSeconds(std::vector<UString> const& sourceDevices)
{
    boost::optional<int> smallest;
    for (UString const& source : sourceDevices) {
        boost::optional<int> const seconds = getPermittedSeconds(source);
        // Sources without a limit are skipped instead of counting as 0: none, 900 and 300 give
        // 300. The result stays none when no source has a limit or the list is empty.
        if (seconds && (!smallest || *seconds < *smallest))
            smallest = seconds;
    }
    return smallest;
}

RequestHandle DualAuthorizer::tryAuthorize(Callback callback, UString const& sourceDevice, UString const& loginA,
                                           UString const& passwordA, UString const& loginB, UString const& passwordB)
{
    if (!sourceDevice.empty()) {
        dvrSharedObject<dvrDualAuthRemote> const remote = remoteOf(sourceDevice);
        if (!remote || !remote->isLinkConnected()) {
            failed(callback, sourceDevice, "Connection failed");
            return {};
        }
        // The remote recorder judges the accounts itself, so the local checks below do not apply.
        // The caller has to keep the returned handle until the answer arrives.
        return DualAuthResponseHandler::createRequest(remote, std::move(callback), loginA, passwordA, loginB,
                                                      passwordB);
    }

    // The grant marks the calling thread's login state (a connection's, for a remote peer). A state
    // that nobody is logged in on is refused, so a peer that has not logged in can neither learn which
    // accounts are the designated pair nor carry a grant into a later login.
    if (!dvrUser::getLoggedIn(LoginState::current())) {
        failed(callback, sourceDevice, "Not logged in");
        return {};
    }

    dvrAbstractUserManager* const users = dvr::directory().userManager();
    dvrSharedObject<dvrUser> userA;
    dvrSharedObject<dvrUser> userB;
    if (users != nullptr) {
        // The code is only there because the call asks for it. The handles decide, so an unknown
        // login name and a wrong password give the same message, as does a missing user manager,
        // which leaves both handles empty.
        auto code = dvrAbstractUserManager::LOGIN_OK;
        userA = users->getUserByLoginName(loginA, passwordA, code);
        userB = users->getUserByLoginName(loginB, passwordB, code);
    }
    if (!userA || !userB) {
        failed(callback, sourceDevice, "Invalid username or password.");
        return {};
    }
    // Two different accounts are required. Without this test, one account entered in both
    // designated settings would match the pair below by itself.
    if (userA == userB) {
        failed(callback, sourceDevice, "Cannot dual-authorize using the same user twice.");
        return {};
    }
    dvrSettingSet const* const global = dvr::globalState().globalSettings();
    // The settings hold object names, so they are compared with getName and not with the login
    // names passed in.
    UString const designatedA = global != nullptr ? global->getS(US("dualauth_user_a")) : UString();
    UString const designatedB = global != nullptr ? global->getS(US("dualauth_user_b")) : UString();
    UString const nameA = userA->getName();
    UString const nameB = userB->getName();
    // With x and y designated, the logins x, y and y, x both pass, while x, z fails.
    bool const accepted =
        (nameA == designatedA && nameB == designatedB) || (nameA == designatedB && nameB == designatedA);
    if (!accepted) {
        failed(callback, sourceDevice, "Not a dual-authorizing user.");
        return {};
    }
    // The flag is set before the callback runs, so a callback that asks hasLimitedPermission for
    // the local store on this thread already gets false.
    LoginState::current().dualAuthorized.setVal(true);
    if (callback)
        callback(sourceDevice, boost::none);
    // The outcome has been delivered, so there is no pending request for a handle to keep.
    return {};
}

RequestHandle DualAuthorizer::tryAuthorize(Callback callback, UString const& sourceDevice, UString const& loginB,
                                           UString const& passwordB)
{
    // Remote sources need a local login here too, because the current user supplies the first name
    // and password.
    dvrSharedObject<dvrUser> const current = dvrUser::getLoggedIn(LoginState::current());
    if (!current) {
        failed(callback, sourceDevice, "Not logged in");
        return {};
    }
    // The stored password is decrypted because the overload above takes it as plain text, to check
    // it against the local accounts or to send it to the remote recorder.
    return tryAuthorize(std::move(callback), sourceDevice, current->getLoginName(),
                        decryptPassword(current->getPassword()), loginB, passwordB);
}

void DualAuthorizer::deauthorize(dvrDualAuthRemote* client)
{
    if (client == nullptr) {
        LoginState::current().dualAuthorized.setVal(false);
        return;
    }
    // Without a connected link nothing is queued. The handler is empty, so the recorder's answer
    // is not reported to anyone.
    if (client->isLinkConnected())
        client->processRequest(dvrSharedObject<dvrResponseHandler>(), US("dualauthorize lock"), -1, true);
}

void DualAuthorizer::deauthorize()
{
    // A null pointer selects the overload for one client and ends the grant of the calling
    // thread's login state only; other login states keep theirs.
    deauthorize(nullptr);
    // Devices that are not remote recorders fail the cast and are skipped. The handle from the
    // cast keeps the device alive while its raw pointer is in use.
    for (dvrSharedObject<dvrObject> const& device : dvr::directory().devices())
        if (dvrSharedObject<dvrDualAuthRemote> const remote = device.dynamicCast<dvrDualAuthRemote>())
            deauthorize(remote.operator->());
}

} // namespace dvr
