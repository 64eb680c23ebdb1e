// dvrCore: the centre of the recorder. Here: the handlers that the console reaches for its built-in
// verbs and the rights questions the console asks before it runs one.
#pragma once

#include "runtime/shared_object.h"
#include "text/ustring.h"

#include <cstdint>
#include <optional>

class dvrCommand;
class dvrUser;

// The core object. One process-wide instance, g_core, created and destroyed by the start-up; code on
// other threads tests g_core for null.
//
// FIXME: the core's later work fills in this class: the object tree and the generic object verbs,
// the device, camera, user and group verbs, the action verbs, the main-loop refresh and the rights
// checks beyond the current login's named rights. Until then each handler does nothing and answers
// false.
//
// The console handlers and the rights questions are virtual so that a stand-in core (a reduced
// daemon, the tests of the console) can serve them. They run on the thread that runs the console
// command, under its login.
class dvrCore {
public:
    dvrCore() = default;
    virtual ~dvrCore() = default;
    dvrCore(dvrCore const&) = delete;
    dvrCore& operator=(dvrCore const&) = delete;

    // ==== Section A: construction, ownership, shut-down, exit kind, record sources, choice fillers,
    // ==== rights checks and the current login (core.cpp, core_rights.cpp, choice fillers).

    virtual void logout(dvrCommand const& command);

    // Rights questions about the calling thread's login.
    //
    // Two situations pass every check of the current login: its system flag
    // (dvr::LoginState::forceAdminMode), which code acting on behalf of the system sets (the
    // settings-file replay, the main-loop refresh, rule actions), and god mode, which holds while no
    // user account exists. God mode is meant for the local machine and the system: a network front end
    // never treats a remote peer that has not authenticated as logged in, so it neither runs nor
    // queues a console command for such a peer, whatever god mode would allow.

    // Whether the current login holds the right (a name beginning "c_"): the system flag and god mode
    // pass; otherwise the logged-in user decides (dvrUser::canDo), and nobody logged in holds nothing.
    virtual bool hasRights(dvr::UString const& right) const;

    // The user logged in on the calling thread, or an empty handle.
    dvrSharedObject<dvrUser const> getCurrentUser() const;

    // Whether no user account exists. FIXME: answered by the user manager once the core owns one;
    // until then there is no account list to consult and the answer is false.
    virtual bool isGodMode() const;

    // Whether the current login may change configured objects as the command asks: "add" (a new
    // object of the type key param[0]), "addparent" (the object param[0] linked to param[1]), "del"
    // (the object param[0]) and "set" of the kinds of listed objects (the analytics objects
    // "motiondetector", "motionanalyzer", "tripwire", "tamperdetector", and "object", "floorplan",
    // "floorplanitem_camera", "floorplanitem_link", "map", "mapitem", "internalbutton",
    // "internalcounter"). They need "c_setup". Windows and rules that change analytics of a camera
    // keep working: an analytics object bound to a camera needs "c_camadjust" and the right to see
    // that camera instead. Any other "set" kind and any other verb answer true here; their checks
    // are elsewhere. FIXME: the binding to a camera is known once the object tree exists; until then
    // every object counts as unbound.
    virtual bool hasObjectRights(dvrCommand const& command) const;

    // Whether the device of this name is itself a camera (a network camera), whose deletion needs
    // "c_camsetup" instead of "c_devsetup". FIXME: answered by the device container once it exists;
    // until then no device is known and the answer is false.
    virtual bool deviceIsCamera(dvr::UString const& name) const;

    // ==== Section B: the object tree and the generic object verbs; user and group verbs
    // ==== (core_objects.cpp).
    // The console handlers get the whole command with at least the parameters the console requires;
    // results tell the caller whether something was done (the console does not use them).

    virtual void set(dvrCommand const& command);
    virtual void get(dvrCommand const& command) const;
    virtual bool add(dvrCommand const& command);
    virtual bool addParent(dvrCommand const& command);
    virtual bool del(dvrCommand const& command);
    virtual bool addUser(dvrCommand const& command);
    virtual bool delUser(dvrCommand const& command);
    virtual bool delUsers(dvrCommand const& command);
    virtual bool addGroup(dvrCommand const& command);
    virtual bool delGroup(dvrCommand const& command);

    // ==== Section C: devices and cameras, backups opened as devices, action verbs
    // ==== (core_devices.cpp, core_actions.cpp).

    virtual bool addDevice(dvrCommand const& command);
    virtual bool delDevice(dvrCommand const& command);
    virtual bool delDevices(dvrCommand const& command);
    virtual bool addCamera(dvrCommand const& command);
    virtual bool delCamera(dvrCommand const& command);
    virtual bool delCameras(dvrCommand const& command);
    virtual bool controlDome(dvrCommand const& command);
    virtual bool controlUserRecording(dvrCommand const& command);
    virtual bool pressButton(dvrCommand const& command);
    virtual bool bookmark(dvrCommand const& command);
    virtual bool touchurl(dvrCommand const& command);
    virtual bool serialWrite(dvrCommand const& command);
    virtual void email(dvrCommand const& command);

    // ==== Section D: the settings file, written and read back (settings_file*.cpp).

    // A settings import waiting for the core's destruction: the imported file's text and the OR of
    // the chosen categories (1 everything, 2 users and groups, 4 storages).
    struct SettingsImportDirective {
        dvr::UString text;
        std::uint16_t parts = 0;
    };

    // Appends the whole configuration as a script of console commands; false (nothing appended)
    // when the calling thread's login lacks "c_setup".
    bool createSettings(dvr::UString& text, std::optional<SettingsImportDirective> const& import) const;
    // createSettings into an empty text, then writeSettings of it.
    bool saveSettings(dvr::UString const& file, bool makeBackup, std::optional<SettingsImportDirective> const& import);
    // Stores the text as the file's content with its checksum companion (and a daily backup when
    // asked); false when the file already held the text, and false on failure.
    bool writeSettings(dvr::UString const& file, dvr::UString const& text, bool makeBackup);

    // ==== Section E: the main-loop refresh and incoming events (core_refresh.cpp).

    virtual void refresh(dvrCommand const& command);

    // ==== End of sections.
};

// The process-wide core: null before the start-up creates it and after the shut-down destroys it.
extern dvrCore* g_core;
