// dvrCoreRights: the rights questions every subsystem asks the core about the calling thread's login.
#pragma once

#include "runtime/shared_object.h"
#include "text/ustring.h"

class dvrCamera;
class dvrCore;
class dvrRecordSearch;
class dvrUser;

// The rights checks of the core (dvrCore), which owns them; they hold no state of their own and take
// no lock: they read the calling thread's login, the core's camera list and the user manager, and ask
// the core's own (overridable) hasRights and isGodMode. Any thread, under its own login.
//
// Two situations pass every check of the current login: its system flag
// (dvr::LoginState::forceAdminMode), which code acting on behalf of the system sets (the settings-file
// replay, the main-loop refresh, rule actions), and god mode, which holds while no user account
// exists. God mode is meant for the local machine and the system: a network front end never treats a
// remote peer that has not authenticated as logged in, so it neither runs nor queues a console command
// for such a peer, nor answers it as the current login, whatever god mode would allow.
class dvrCoreRights {
public:
    explicit dvrCoreRights(dvrCore const& core) : core(core) {}

    // Whether the current login holds the right (a name beginning "c_"): the system flag and god mode
    // pass; otherwise the logged-in user decides (dvrUser::canDo), and nobody logged in holds nothing.
    bool hasRights(dvr::UString const& right) const;
    // Whether the given user holds the right: the system flag passes, god mode does not count, an
    // empty handle holds nothing.
    bool hasRights(dvrSharedObject<dvrUser const> const& user, dvr::UString const& right) const;
    // Whether the current login may see the camera: the system flag and god mode pass (also for a null
    // camera); otherwise a null camera or nobody logged in gives false and the user decides.
    bool hasCamRights(dvrCamera const* camera) const;
    // The same for the camera of this object name (an unknown name counts as a null camera).
    bool hasCamRights(dvr::UString const& cameraId) const;
    // The same for the camera on this device id and channel.
    bool hasCamRights(unsigned deviceId, unsigned channel) const;
    // Writes the current login's camera permissions into the search: allCameras tells that every
    // camera is permitted (system flag or god mode; the search is left alone); otherwise every camera
    // the login may see gets an entry without area search (search area -1).
    void getCamRights(dvrRecordSearch* search, bool& allCameras) const;
    // Whether the current login may change the target account: an empty target and the system flag
    // pass; otherwise the logged-in user needs "c_users" (god mode does not count), and for an admin
    // target must be an admin too. With prompt, a refusal asks the interface object for a login with
    // "c_users" and checks again after each login it reports.
    bool hasUserModRights(dvrSharedObject<dvrUser const> const& target, bool prompt) const;
    // hasUserModRights without prompt for a target given by pointer (null: no target).
    bool mayModifyUser(dvrUser const* target) const;
    // Whether no user account exists: the core's user manager is the local one and lists no user.
    bool isGodMode() const;
    // The user logged in on the calling thread, or an empty handle.
    static dvrSharedObject<dvrUser> getCurrentUser();

private:
    dvrCore const& core;
};
