// dvrEntityManager: the root of the entity tree, the process-wide pointer to it and the mutex that
// guards that pointer.
#pragma once

#include "objects/analytics_response.h"
#include "objects/entity.h"
#include "objects/entity_group.h"
#include "objects/error.h"
#include "runtime/mutex.h"

class dvrCommand;

// Whether a change made by path is made on behalf of a user or a peer and so must pass the rights of
// the calling login: a property is then changed only when its owning entity answers 1 (changeable)
// from permissions. Changes of the system's own code, of the entity file and of rows a link receives
// from its own server are trusted.
enum class dvrEntityAccess {
    trusted,
    checked,
};

// The one root of the live state that the recorder shares with its clients and other recorders: the
// groups "sessions" (playback sessions), "errors" (system errors) and "analytics_responses". It
// offers the operations by path that the console verbs, the entity rows and the links use, and turns
// the transitions of this recorder's errors into text events of the recording store.
//
// Start-up creates it under g_entityManagerMutex held for writing and shut-down destroys it the same
// way; everyone else uses it only while holding that mutex for reading. Its operations may be called
// from any thread; changes notify synchronously on the changing thread.
class dvrEntityManager : public dvrEntity {
public:
    // The root (empty path), initialised, with three empty groups.
    dvrEntityManager();

    // Stops watching its groups, then tears them down in reverse order (each raises
    // DVR_NOTIFY_DESTROYED); the root raises it last.
    ~dvrEntityManager() override;

    // Adds an entity at path to the group at path's parent: the group's element with that id when it
    // has one, else a new element, initialised when init is set. An empty handle when the parent is
    // missing or not a group, and when the last step is not an id in the form the system writes (an
    // empty or undecodable name, escapes written otherwise). When created is given it is set to
    // whether the answer is a new element.
    dvrSharedObject<dvrEntity> add(dvrEntityPath const& path, bool init, bool* created = nullptr);

    // The group an entity at path would join, as add finds it: the group at path's parent. Null when
    // the parent is missing or not a group, or when the last step is not an id in the form the system
    // writes. holder keeps the group's owning entity alive, as findChild does.
    dvrEntityGroupInterface* findGroupOf(dvrEntityPath const& path, dvrSharedObject<dvrEntity>& holder);

    // Removes the entity at path from the group at path's parent and answers it. Without force only an
    // entity that answers 1 (changeable) from permissions for the calling login goes. An empty handle
    // when nothing was removed.
    dvrSharedObject<dvrEntity> remove(dvrEntityPath const& path, bool force);

    // Sets the property at path from its text form. True when path names a property (with checked
    // access: one whose owning entity is changeable for the calling login), also when the text does
    // not read as a value of its type, which leaves the value unchanged. False otherwise.
    bool setValue(dvrEntityPath const& path, dvr::UString const& text,
                  dvrEntityAccess access = dvrEntityAccess::trusted);

    // Empties every group of the entity at path, or the group at path. Anything else: nothing.
    using dvrEntity::clear;
    void clear(dvrEntityPath const& path);

    // The console verbs of the tree: "setproperty" with exactly a path and a value text (the
    // property's own text form, taken literally), "addentity" and "removeentity" with exactly a path.
    // Another parameter count or verb is ignored; nothing is answered or logged. "setproperty" from a
    // login without the system flag changes only properties of entities it may change; "removeentity"
    // removes only such entities.
    void handleCommand(dvrCommand const& command);

    // Passes changes up as every node does; then, for the errors group and errors of this recorder,
    // stores "New error detected", "Error acknowledged", "Error resolved" or "Error reappeared",
    // translated, a colon and a blank, and the description as a text event (extra text: the details;
    // link: the objectid), when a recording store is connected.
    using dvrEntity::receiveNotify;
    void receiveNotify(dvrNotifier* notifier, dvrNotifyFlag flag, dvrNotifyData* data) override;

    dvrEntityGroup<dvrEntity> sessions;
    dvrEntityGroup<dvr::Error> errors{this, "errors"};
    dvrEntityGroup<analytics::Response> analytics_responses{this, "analytics_responses"};
};

// The process-wide manager: null before start-up has made it and after shut-down has destroyed it.
// Read and changed only under g_entityManagerMutex. Code that may run for a test's second recorder
// asks dvr::getEntityManager instead.
extern dvrEntityManager* g_entityManager;

// Guards g_entityManager (re-entrant read/write): held for writing while the manager and its entity
// file synchroniser are made or destroyed, for reading by every user for as long as it uses the
// manager. Re-entrant because changes notify synchronously and their receivers take it again.
extern dvrMutex g_entityManagerMutex;

namespace dvr {

// The manager the calling thread works with: its EntityManagerOverride when one is active, else
// g_entityManager. The caller holds g_entityManagerMutex for reading.
dvrEntityManager* getEntityManager();

// While alive, the constructing thread works with `manager` in place of g_entityManager. Together with
// dvr::LocalHost::ThreadOverride this lets a test play two recorders, each with its own tree, in one
// process. Overrides nest; the destructor brings back what the thread used before. Belongs to the
// constructing thread and must be destroyed on it.
class EntityManagerOverride {
public:
    explicit EntityManagerOverride(dvrEntityManager* manager);
    ~EntityManagerOverride();
    EntityManagerOverride(EntityManagerOverride const&) = delete;
    EntityManagerOverride& operator=(EntityManagerOverride const&) = delete;

private:
    bool m_hadPrevious = false;
    dvrEntityManager* m_previous = nullptr;
};

} // namespace dvr
