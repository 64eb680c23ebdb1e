// The setting set's visibility and dependency rules: which entries an editor shows to a viewer, and
// the flag and dependency changes those rules read.
#include "objects/setting_set.h"

namespace {

// What a visibility query reads of one entry, taken under the set's read lock.
struct EntryView {
    dvrControlType type = DVR_TEXT;
    std::uint32_t flags = 0;
    dvrSetting::Dependency depend;
};

} // namespace

bool dvrSettingSet::isVisible(unsigned index, int mask) const
{
    EntryView view;
    {
        dvrReadOnlyMutexLocker lock(m_lock);
        std::shared_ptr<dvrSetting> const entry = entryAt(index);
        if (!entry)
            return false;
        view.type = entry->control_type;
        view.flags = entry->flags;
        view.depend = entry->depend;
    }
    if (view.type == DVR_HIDDEN)
        return false;
    if ((view.flags & DVR_SETTING_HIDDEN) != 0 && (mask & SHOW_HIDDEN) == 0)
        return false;
    if ((view.flags & DVR_SETTING_GUI_FLAGGED) != 0 && (mask & SHOW_GUI_FLAGGED) == 0)
        return false;
    if ((view.flags & DVR_SETTING_ADMIN_ONLY) != 0 && (mask & SHOW_ADMIN_ONLY) == 0)
        return false;

    int const position = static_cast<int>(index);
    if (view.type == DVR_GROUP_END) {
        // A group end is visible exactly when its group is; a stray end belongs to nothing shown.
        int const begin = enclosingGroup(position);
        return begin >= 0 && isVisible(static_cast<unsigned>(begin), mask);
    }

    // Only a group that really encloses the entry is consulted: an entry after the end of a group
    // that begins the list lies in no group, though the group navigation reports 0 for both.
    if ((mask & IGNORE_CONTAINING_GROUP) == 0 && index != 0) {
        int const group = enclosingGroup(position);
        if (group >= 0 && !isVisible(static_cast<unsigned>(group), mask | IGNORE_GROUP_MEMBERS))
            return false;
    }

    if ((mask & IGNORE_DEPENDENCIES) == 0 && !view.depend.name.empty() && view.depend.predicate) {
        // The predicate runs on a copy, with no lock of the set held: it may read this set again,
        // and another thread may change the original meanwhile.
        boost::optional<dvrSetting> dependee;
        {
            dvrReadOnlyMutexLocker lock(m_lock);
            int const found = getNum(view.depend.name);
            if (found >= 0)
                dependee.emplace(*entryAt(static_cast<unsigned>(found)));
        }
        if (dependee && !view.depend.predicate(*dependee))
            return false;
    }

    if (view.type == DVR_GROUP_BEGIN) {
        if ((mask & IGNORE_GROUP_MEMBERS) != 0)
            return true;
        int const end = getGroupEnd(position);
        for (int k = position + 1; k < end; ++k) {
            if (isVisible(static_cast<unsigned>(k), mask | IGNORE_CONTAINING_GROUP))
                return true;
        }
        return false;
    }

    bool const realtime = (view.flags & DVR_SETTING_REALTIME) != 0;
    if (realtime != ((mask & SHOW_REALTIME) != 0))
        return false;
    return (mask & SHOW_ADVANCED) != 0 || (view.flags & DVR_SETTING_ADVANCED) == 0;
}

bool dvrSettingSet::isVisible(dvr::UString const& name, int mask) const
{
    int const index = getNum(name);
    return index >= 0 && isVisible(static_cast<unsigned>(index), mask);
}

bool dvrSettingSet::isGroupAdvanced(unsigned index, int mask) const
{
    if (!get(index))
        return false;
    auto const end = static_cast<unsigned>(getGroupEnd(static_cast<int>(index)));
    unsigned k = index + 1;
    while (k < end) {
        if (!isVisible(k, mask & ~SHOW_ADVANCED) && isVisible(k, mask | SHOW_ADVANCED))
            return true;
        std::shared_ptr<dvrSetting const> const entry = get(k);
        // A nested group is judged once, as a whole, through its begin entry.
        if (entry && entry->control_type == DVR_GROUP_BEGIN)
            k = static_cast<unsigned>(getGroupEnd(static_cast<int>(k))) + 1;
        else
            ++k;
    }
    return false;
}

bool dvrSettingSet::isGroupAdvanced(dvr::UString const& name, int mask) const
{
    int const index = getNum(name);
    return index >= 0 && isGroupAdvanced(static_cast<unsigned>(index), mask);
}

bool dvrSettingSet::setFlag(dvr::UString const& name, std::uint32_t bits, int set)
{
    dvrChangedSetting change;
    {
        dvrMutexLocker lock(m_lock);
        int const index = getNum(name);
        if (index < 0)
            return false;
        dvrSetting& entry = *m_entries[static_cast<unsigned>(index)];
        bool const unchanged = set != 0 ? (entry.flags & bits) != 0 : (entry.flags & bits) == 0;
        if (unchanged)
            return true;
        entry.flags = set != 0 ? (entry.flags | bits) : (entry.flags & ~bits);
        change.setName(entry.name());
        change.setFlags(static_cast<int>(entry.flags));
    }
    notify(DVR_NOTIFY_SETTING_CHANGE, &change);
    return true;
}

bool dvrSettingSet::setVisible(dvr::UString const& name, bool visible)
{
    return setFlag(name, DVR_SETTING_HIDDEN, visible ? 0 : 1);
}

void dvrSettingSet::setDepend(dvr::UString const& name, dvr::UString const& dependee, Predicate predicate)
{
    dvrChangedSetting change;
    {
        dvrMutexLocker lock(m_lock);
        int const index = getNum(name);
        if (index < 0)
            return;
        dvrSetting& entry = *m_entries[static_cast<unsigned>(index)];
        entry.depend.name = dependee;
        entry.depend.predicate = std::move(predicate);
        change.setName(entry.name());
        change.setDepend(dependee);
    }
    notify(DVR_NOTIFY_SETTING_CHANGE, &change);
}

void dvrSettingSet::setDepend(dvr::UString const& name, dvr::UString const& dependee)
{
    setDepend(name, dependee, [](dvrSetting const& setting) {
        switch (setting.value_type) {
        case DVR_VALUE_INT:
            return setting.getI() != 0;
        case DVR_VALUE_STRING:
            return !setting.getS().empty();
        case DVR_VALUE_NONE:
            break;
        }
        return true;
    });
}

bool dvrSettingSet::hasDependants(dvr::UString const& name) const
{
    if (name.empty())
        return false;
    dvrReadOnlyMutexLocker lock(m_lock);
    for (auto const& entry : m_entries) {
        if (entry->depend.name == name)
            return true;
    }
    return false;
}
