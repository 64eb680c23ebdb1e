// dvrCoreMembers: the state of the core (dvrCore), its member objects and the parts it owns, in the
// order in which they are made and, reversed, torn down.
#pragma once

#include "core/core_database_path.h"
#include "core/core_device_lookups.h"
#include "core/core_object_list.h"
#include "core/core_record_sources.h"
#include "core/core_rights.h"
#include "core/core_settings_file.h"
#include "core/core_user_lookups.h"
#include "core/event_serial_input.h"
#include "core/kept_settings_lines.h"
#include "core/rule_states.h"
#include "runtime/shared_object.h"
#include "runtime/signal.h"
#include "text/ustring.h"

#include <atomic>
#include <cstdint>
#include <memory>
#include <optional>

class dvrAbstractUserManager;
class dvrCameraContainer;
class dvrCore;
class dvrDeviceContainer;
class dvrGroupManager;
class dvrSettingSet;
class GroupFiller;
class RemoteFiller;
class UserFiller;
class wxEvtHandler;

namespace dvr {
class Event;
class Task;
class TaskScheduler;
} // namespace dvr

// The core's data, as the core's last base so that it is made after the core's notifier and observer
// and torn down before them, as members would be. Only the core reaches it (a protected base); the
// member objects it holds are each described in their own header, with their locks and threads.
class dvrCoreMembers {
protected:
    // core: the core being made, of which only the address is kept until its constructor has run.
    dvrCoreMembers(dvrCore& core, dvrSettingSet* settings, std::optional<dvr::UString> configFolder);
    ~dvrCoreMembers();
    dvrCoreMembers(dvrCoreMembers const&) = delete;
    dvrCoreMembers& operator=(dvrCoreMembers const&) = delete;

    // Ends the task scheduler's thread and frees it (its destructor is not public).
    struct SchedulerEnd {
        void operator()(dvr::TaskScheduler* scheduler) const;
    };

    // The members, in declaration order. The parts the core owns come last and in the reverse of the
    // order in which the shut-down takes them down, so that member destruction follows the same
    // order. The destructor nevertheless resets them one by one in that order: code that a part's
    // destruction reaches (a link closing its connection asks the core to delete its cameras) then
    // finds the parts that have gone null, never a destroyed member.

    dvrSettingSet* const settings;                  // the global settings; not owned
    std::optional<dvr::UString> const configFolder; // none: no save task, no settings file written

    // Handles the framework events queued to the core, on the main thread.
    std::unique_ptr<wxEvtHandler> mainThreadEvents;

    // The member objects, one per concern; each header gives the whole story.
    // The configurable objects other than devices, cameras and users; readers on any thread take
    // snapshots, writers (console threads) publish under the list's writers' lock.
    dvrCoreObjectList objectList;
    // The rights checks of the calling thread's login; no state, no lock; any thread.
    dvrCoreRights const rights;
    // Device and camera lookups over the containers' snapshots; no state, no lock; any thread.
    dvrCoreDeviceLookups const lookups;
    // Account and group lookups, answered by the managers under their locks; no state; any thread.
    dvrCoreUserLookups const userLookups;
    // The settings lines the replay could not apply; own lock; the replay, the saves, the verbs.
    dvr::KeptSettingsLines keptLines;
    // The rules' last truth values: the main thread's rule pass holds its re-entrant lock across the
    // rules' actions; a rule's destruction on any thread takes it to forget the rule.
    dvrCoreRuleStates ruleStates;
    // The record sources (copy-on-write, writers serialised) and the vehicle areas and permit groups
    // made per source, each map under its own lock; any thread.
    dvrCoreRecordSources recordSources{settings};
    // The recording index database's location under its own lock; set by the start-up and the
    // storage configuration, read by any thread.
    dvrCoreDatabasePath databasePath;
    // The settings script and the import pending for the shut-down (under its own lock); the save
    // task, console threads and the destructor save.
    dvrCoreSettingsFile configFile;
    dvrSharedObject<dvr::Task> saveTask; // empty without a configuration folder
    std::atomic<std::int32_t> kindOfExit{0}; // a dvrCore::KindOfExit

    dvr::Signal<dvrSharedObject<dvr::Event const> const&> eventSignal;
    dvr::Signal<> settingsSavedSignal;

    // Owned parts; the shut-down takes them down from the bottom up.
    std::unique_ptr<dvr::TaskScheduler, SchedulerEnd> scheduler;
    // The event serial port: opened at the end of the start-up, read by each main-loop pass, closed
    // in the shut-down; main thread only, no lock.
    dvrEventSerialInput eventSerialInput;
    std::unique_ptr<dvrAbstractUserManager> userManager;
    std::shared_ptr<dvrGroupManager> groupManager;
    std::unique_ptr<RemoteFiller> remoteFiller;
    std::unique_ptr<GroupFiller> groupFiller;
    std::unique_ptr<UserFiller> userFiller;
    std::unique_ptr<dvrDeviceContainer> deviceContainer;
    std::unique_ptr<dvrCameraContainer> cameraContainer;
};
