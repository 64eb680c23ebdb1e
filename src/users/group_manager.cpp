// The group manager: adding, creating, finding and deleting permission groups, and the default group.
#include "users/group_manager.h"

#include "objects/setting_set.h"
#include "users/group.h"
#include "users/translated.h"
#include "users/user.h"

#include <cstddef>

namespace {

// Keeps the list of permission groups and makes sure the default group is recorded consistently in
// two places: the global "defaultgroup" setting and the "isdefault" mark on each group. Changes to
// the list happen under m_lock, while observers are attached, settings written and notifications
// sent after it is released. The manager observes the global settings and each group's settings,
// so a change made in either place arrives in receiveNotify and is carried over to the other by
// setDefaultGroup. A thread-local marker stops that call from answering its own changes.
dvr::UString const& defaultGroupKey()
{
    static dvr::UString const key = dvr::US("defaultgroup");
    return key;
}

dvr::UString const& isDefaultKey()
{
    static dvr::UString const key = dvr::US("isdefault");
    return key;
}

// The manager whose setDefaultGroup runs on this thread, if any.
thread_local dvrGroupManager const* t_settingDefault = nullptr;

} // namespace

// Without global settings the manager still works, but defaultGroupName stays empty.
dvrGroupManager::dvrGroupManager(dvrSettingSet* globalSettings) : m_globalSettings(globalSettings)
{
    if (m_globalSettings != nullptr)
        m_globalSettings->addObserver(this, DVR_NOTIFY_SETTING_CHANGE);
}

dvrGroupManager::~dvrGroupManager()
{
    // Comes first, so no notification arrives while the list is taken apart.
    detachNotifiers();
    std::vector<std::shared_ptr<dvrGroup>> released;
    {
        std::lock_guard lock(m_lock);
        // The groups move into a vector that outlives the lock's scope, so their destructors run
        // after m_lock is released.
        released.swap(m_groups);
        ++m_groupsVersion;
    }
}

// Returns a copy, so callers can loop over it, and call back into the manager, without holding the
// lock.
std::vector<std::shared_ptr<dvrGroup>> dvrGroupManager::groups() const
{
    std::lock_guard lock(m_lock);
    return m_groups;
}

std::shared_ptr<dvrGroup> dvrGroupManager::group(dvr::UString const& name) const
{
    std::lock_guard lock(m_lock);
    return groupNoLock(name);
}

// The caller must hold m_lock, as for the other methods ending in NoLock.
std::shared_ptr<dvrGroup> dvrGroupManager::groupNoLock(dvr::UString const& name) const
{
    std::size_t const position = positionNoLock(name);
    return position == dvrNameIndex::npos ? nullptr : m_groups[position];
}

// The version tells the name index which state of the list it is searching, so each change to
// m_groups has to raise it under the same lock.
std::size_t dvrGroupManager::positionNoLock(dvr::UString const& name) const
{
    // Only the object name counts: a group's legacy name is kept for the settings file alone.
    return m_objectNames.find(m_groups, m_groupsVersion, name);
}

bool dvrGroupManager::addGroup(dvr::UString const& id)
{
    // The group is built before the lock is taken: building it raises the permission-change signal,
    // whose listeners look groups up here.
    if (answersTo(id))
        return false;
    auto const added = std::make_shared<dvrGroup>();
    added->parseId(id);
    {
        std::lock_guard lock(m_lock);
        // Asked again because another thread may have added the same id while this group was being
        // built without the lock.
        if (answersToNoLock(id))
            return false;
        m_groups.push_back(added);
        ++m_groupsVersion;
    }
    onGroupAdded(added);
    // "defaultgroup" may still hold the legacy name; the mark makes the manager rewrite it.
    if (added->nameMatches(defaultGroupName()))
        added->getSettingSet()->setB(isDefaultKey(), 1);
    notify(DVR_NOTIFY_CHANGED);
    return true;
}

bool dvrGroupManager::answersTo(dvr::UString const& id) const
{
    std::lock_guard lock(m_lock);
    return answersToNoLock(id);
}

// Wider than positionNoLock: legacy names count too, so a new group cannot take an id that an
// existing one still answers to.
bool dvrGroupManager::answersToNoLock(dvr::UString const& id) const
{
    return m_anyNames.find(m_groups, m_groupsVersion, id) != dvrNameIndex::npos;
}

std::shared_ptr<dvrGroup> dvrGroupManager::createGroup(dvr::UString const& label)
{
    auto const created = std::make_shared<dvrGroup>();
    created->getSettingSet()->setS(dvr::US("name"), label);
    bool only = false;
    {
        std::lock_guard lock(m_lock);
        m_groups.push_back(created);
        ++m_groupsVersion;
        // Read under the lock, so of several groups created at once only the first sees a size of
        // 1 and becomes the default.
        only = m_groups.size() == 1;
    }
    onGroupAdded(created);
    // Waits until the lock is released, because setDefaultGroup takes it again through groups().
    if (only)
        setDefaultGroup(created->getName());
    notify(DVR_NOTIFY_CHANGED);
    return created;
}

bool dvrGroupManager::delGroup(dvr::UString const& name)
{
    // Keeps the group alive after it is erased, so its observers can still be removed.
    std::shared_ptr<dvrGroup> removed;
    {
        std::lock_guard lock(m_lock);
        std::size_t const position = positionNoLock(name);
        if (position == dvrNameIndex::npos)
            return false;
        removed = m_groups[position];
        m_groups.erase(m_groups.begin() + static_cast<std::ptrdiff_t>(position));
        ++m_groupsVersion;
    }
    onGroupRemoved(removed);
    notify(DVR_NOTIFY_CHANGED);
    return true;
}

void dvrGroupManager::setDefaultGroup(dvr::UString const& name)
{
    // Each change below comes back through receiveNotify on this thread, which leaves it to this call:
    // answering it with a nested call would let two threads that change the default group at once
    // undo each other's changes from ever deeper calls.
    struct Scope {
        // Remembers the previous marker, so a call for one manager nested in that of another
        // restores it on leaving.
        dvrGroupManager const* const outer = t_settingDefault;
        explicit Scope(dvrGroupManager const* manager) { t_settingDefault = manager; }
        ~Scope() { t_settingDefault = outer; }
    } const scope(this);
    // Changing the default from A to B clears A's mark, sets B's and then writes "defaultgroup".
    // An empty name matches no group and so clears every mark.
    for (std::shared_ptr<dvrGroup> const& group : groups()) {
        bool const isDefault = group->getName() == name;
        dvrSettingSet& settings = *group->getSettingSet();
        // Writing only on a difference avoids needless change notifications.
        if (settings.getB(isDefaultKey()) != isDefault)
            settings.setB(isDefaultKey(), isDefault ? 1 : 0);
    }
    if (m_globalSettings != nullptr && m_globalSettings->getS(defaultGroupKey()) != name)
        m_globalSettings->setS(defaultGroupKey(), name);
}

// Null when no default is set or when the stored name is not the object name of a listed group.
std::shared_ptr<dvrGroup> dvrGroupManager::getDefaultGroup() const
{
    return group(defaultGroupName());
}

dvr::UString dvrGroupManager::defaultGroupName() const
{
    return m_globalSettings == nullptr ? dvr::UString() : m_globalSettings->getS(defaultGroupKey());
}

void dvrGroupManager::receiveNotify(dvrNotifier* notifier, dvrNotifyFlag flag, dvrNotifyData* data)
{
    // Membership changes are passed on as a general change of the manager.
    if (flag == DVR_NOTIFY_GROUP_CHANGED) {
        notify(DVR_NOTIFY_CHANGED);
        return;
    }
    // The marker belongs to the thread, so changes made by other threads are still handled.
    if (flag != DVR_NOTIFY_SETTING_CHANGE || t_settingDefault == this)
        return;
    auto const* change = dynamic_cast<dvrChangedSetting const*>(data);
    if (change == nullptr)
        return;
    if (change->getName() == defaultGroupKey()) {
        // Other settings sets are observed as well, so the sender must be the global one.
        if (notifier == m_globalSettings && (change->getChanges() & dvrChangedSetting::SVALUE) != 0)
            setDefaultGroup(change->getS());
        return;
    }
    if (change->getName() != isDefaultKey() || (change->getChanges() & dvrChangedSetting::IVALUE) == 0)
        return;
    auto* const settings = dynamic_cast<dvrSettingSet*>(notifier);
    // The notification carries only the settings set, so the group is found through the object
    // that owns it.
    auto const* owner = settings == nullptr ? nullptr : dynamic_cast<dvrGroup const*>(settings->getObject());
    if (owner == nullptr)
        return;
    dvr::UString const name = owner->getName();
    if (change->getI() != 0) {
        setDefaultGroup(name);
        return;
    }
    // Clearing a mark matters only on the current default. If A is the default and B's mark goes
    // off, nothing more happens; if A's goes off, no default remains.
    std::shared_ptr<dvrGroup> const current = getDefaultGroup();
    if (current && current.get() == owner)
        setDefaultGroup(dvr::UString());
}

dvr::UString dvrGroupManager::defaultGroupLabel(dvrUser const& user)
{
    return dvr::UString::format(dvr::users::translated("Permission Group %s"), user.getLabel());
}

// Two subscriptions: the group reports departing members, its settings report the "isdefault"
// mark.
void dvrGroupManager::onGroupAdded(std::shared_ptr<dvrGroup> const& group)
{
    group->addObserver(this, DVR_NOTIFY_GROUP_CHANGED);
    group->getSettingSet()->addObserver(this, DVR_NOTIFY_SETTING_CHANGE);
}

// Must mirror onGroupAdded, or a deleted group that someone still holds could go on changing the
// default.
void dvrGroupManager::onGroupRemoved(std::shared_ptr<dvrGroup> const& group)
{
    group->removeObserver(this, DVR_NOTIFY_GROUP_CHANGED);
    group->getSettingSet()->removeObserver(this, DVR_NOTIFY_SETTING_CHANGE);
}
