// dvrGroupManager: the list of permission groups, their lookup by object name, and the default group
// for new users.
#pragma once

#include "objects/name_index.h"
#include "runtime/notifier.h"
#include "runtime/observer.h"
#include "text/ustring.h"

#include <cstddef>
#include <cstdint>
#include <memory>
#include <mutex>
#include <vector>

class dvrGroup;
class dvrSettingSet;
class dvrUser;

// Owns the permission groups in the order they were added or created and finds them by object name
// (UUID, else legacy name), never by display name. Keeps the two records of the default group equal:
// the global setting "defaultgroup" (the group's object name, written to the settings file) and the
// "isdefault" mark of the groups (on for that group alone); a change to either is carried to the other.
//
// Made by the core over the global settings (not owned, may be null: then there is never a default
// group). Any thread may call it. One non-recursive lock guards the list and is never held while
// notifications run or while observers are registered or removed (a removal waits for a running
// delivery to this manager, which may be waiting for this lock), so observers may call back in.
// Lookups search name indexes while holding it; they read the groups' settings under the sets' own
// locks, which are never held while a set notifies, so the lock order is always this lock first.
// Notifies DVR_NOTIFY_CHANGED (no data) when a group is added, created or deleted, or a group's
// members change.
class dvrGroupManager : public dvrNotifier, public dvrObserver {
public:
    // An empty manager observing the global settings for changes of "defaultgroup".
    explicit dvrGroupManager(dvrSettingSet* globalSettings);
    // Stops observing everything, then releases its group handles.
    ~dvrGroupManager() override;

    // A copy of the list.
    std::vector<std::shared_ptr<dvrGroup>> groups() const;
    // The first group of that object name, or null. groupNoLock is for callers holding the lock.
    std::shared_ptr<dvrGroup> group(dvr::UString const& name) const;
    std::shared_ptr<dvrGroup> groupNoLock(dvr::UString const& name) const;

    // Adds a group named in the settings file: a UUID text becomes its UUID, any other text its legacy
    // name. It becomes the default group when "defaultgroup" names it (also by legacy name, which is
    // then rewritten to the UUID). False, changing nothing, when a group already answers to that id
    // (as its object name or its legacy name).
    bool addGroup(dvr::UString const& id);
    // A new group showing label; the only group becomes the default group. The label is not checked.
    std::shared_ptr<dvrGroup> createGroup(dvr::UString const& label);
    // Removes the group of that object name; false when there is none. "defaultgroup" and the users'
    // "group" settings keep naming a deleted group, which then gives nobody any right.
    bool delGroup(dvr::UString const& name);

    // Makes the group of that object name the default one; the empty text (or a name no group has)
    // leaves no default group. The record changes it makes itself are not answered again.
    void setDefaultGroup(dvr::UString const& name);
    // The group "defaultgroup" names, or null.
    std::shared_ptr<dvrGroup> getDefaultGroup() const;

    // Keeps the default group's two records equal and relays membership changes.
    void receiveNotify(dvrNotifier* notifier, dvrNotifyFlag flag, dvrNotifyData* data) override;

    // The display name of the group made for a user when older per-user rights are converted: the
    // translated "Permission Group %s" with the user's label.
    static dvr::UString defaultGroupLabel(dvrUser const& user);

    // Start and stop observing one group (its membership changes and its settings); called without
    // the lock.
    void onGroupAdded(std::shared_ptr<dvrGroup> const& group);
    void onGroupRemoved(std::shared_ptr<dvrGroup> const& group);

private:
    dvr::UString defaultGroupName() const;
    // Whether a group's object name or legacy name is id.
    bool answersTo(dvr::UString const& id) const;
    bool answersToNoLock(dvr::UString const& id) const;

    // The position of the first group of that object name in the list, or npos; under the lock.
    std::size_t positionNoLock(dvr::UString const& name) const;

    mutable std::mutex m_lock; // guards m_groups and m_groupsVersion
    std::vector<std::shared_ptr<dvrGroup>> m_groups;
    std::uint64_t m_groupsVersion = 0; // one more for every change of m_groups, for the name indexes
    dvrNameIndex m_objectNames{dvrNameIndex::Match::NameOnly}; // group, delGroup
    dvrNameIndex m_anyNames;                                   // answersTo: object or legacy name
    dvrSettingSet* m_globalSettings = nullptr;                 // not owned
};
