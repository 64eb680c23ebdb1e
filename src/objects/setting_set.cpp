// The setting set as a container: construction, identity, lookups, building, stored options and group
// navigation.
#include "objects/setting_set.h"

#include <wx/debug.h>

#include <ostream>

dvrSettingSet::GroupFinalizer::~GroupFinalizer()
{
    if (m_set != nullptr)
        m_set->endGroup();
}

dvrSettingSet::dvrSettingSet() = default;

dvrSettingSet::~dvrSettingSet()
{
    notify(DVR_NOTIFY_DESTROYED);
    detachObservers();
}

void dvrSettingSet::setType(dvr::UString const& type)
{
    m_type = type;
}

void dvrSettingSet::setObject(dvrObject* owner)
{
    m_object = owner;
}

void dvrSettingSet::setNoSave(bool noSave)
{
    m_noSave = noSave;
}

void dvrSettingSet::setProtected(bool isProtected)
{
    m_protected = isProtected;
}

bool dvrSettingSet::isProtected() const
{
    return m_protected;
}

std::shared_ptr<dvrSetting> dvrSettingSet::entryAt(unsigned index) const
{
    if (index >= m_entries.size())
        return nullptr;
    return m_entries[index];
}

unsigned dvrSettingSet::getCount() const
{
    dvrReadOnlyMutexLocker lock(m_lock);
    return static_cast<unsigned>(m_entries.size());
}

std::shared_ptr<dvrSetting const> dvrSettingSet::get(unsigned index) const
{
    dvrReadOnlyMutexLocker lock(m_lock);
    return entryAt(index);
}

std::shared_ptr<dvrSetting> dvrSettingSet::get(unsigned index)
{
    dvrReadOnlyMutexLocker lock(m_lock);
    return entryAt(index);
}

std::shared_ptr<dvrSetting const> dvrSettingSet::get(dvr::UString const& name) const
{
    dvrReadOnlyMutexLocker lock(m_lock);
    int const index = getNum(name);
    return index < 0 ? nullptr : entryAt(static_cast<unsigned>(index));
}

std::shared_ptr<dvrSetting> dvrSettingSet::get(dvr::UString const& name)
{
    dvrReadOnlyMutexLocker lock(m_lock);
    int const index = getNum(name);
    return index < 0 ? nullptr : entryAt(static_cast<unsigned>(index));
}

int dvrSettingSet::getNum(dvr::UString const& name) const
{
    dvrReadOnlyMutexLocker lock(m_lock);
    auto const found = m_index.find(name.getUTF8());
    return found == m_index.end() ? -1 : static_cast<int>(found->second);
}

bool dvrSettingSet::has(dvr::UString const& name) const
{
    return getNum(name) >= 0;
}

int dvrSettingSet::getI(unsigned index) const
{
    dvrReadOnlyMutexLocker lock(m_lock);
    std::shared_ptr<dvrSetting> const entry = entryAt(index);
    return entry ? entry->getI() : 0;
}

int dvrSettingSet::getI(dvr::UString const& name) const
{
    dvrReadOnlyMutexLocker lock(m_lock);
    int const index = getNum(name);
    return index < 0 ? 0 : getI(static_cast<unsigned>(index));
}

dvr::UString dvrSettingSet::getS(unsigned index) const
{
    dvrReadOnlyMutexLocker lock(m_lock);
    std::shared_ptr<dvrSetting> const entry = entryAt(index);
    return entry ? entry->getS() : dvr::UString();
}

dvr::UString dvrSettingSet::getS(dvr::UString const& name) const
{
    // Looked up under one lock level: object names are read this way on every search by name.
    dvrReadOnlyMutexLocker lock(m_lock);
    auto const found = m_index.find(name.getUTF8());
    if (found == m_index.end())
        return dvr::UString();
    dvrSetting const* const entry = found->second < m_entries.size() ? m_entries[found->second].get() : nullptr;
    return entry != nullptr ? entry->getS() : dvr::UString();
}

bool dvrSettingSet::getB(dvr::UString const& name) const
{
    return getI(name) != 0;
}

std::uint32_t dvrSettingSet::getFlags(unsigned index) const
{
    dvrReadOnlyMutexLocker lock(m_lock);
    std::shared_ptr<dvrSetting> const entry = entryAt(index);
    return entry ? entry->flags : 0;
}

std::uint32_t dvrSettingSet::getFlags(dvr::UString const& name) const
{
    dvrReadOnlyMutexLocker lock(m_lock);
    int const index = getNum(name);
    return index < 0 ? 0 : getFlags(static_cast<unsigned>(index));
}

int dvrSettingSet::getValue(unsigned index, unsigned position) const
{
    dvrReadOnlyMutexLocker lock(m_lock);
    std::shared_ptr<dvrSetting> const entry = entryAt(index);
    if (!entry || position >= entry->options.size())
        return 0;
    return entry->options[position].getIntValue();
}

bool dvrSettingSet::hasRealtime() const
{
    dvrReadOnlyMutexLocker lock(m_lock);
    for (auto const& entry : m_entries) {
        if ((entry->flags & DVR_SETTING_REALTIME) != 0)
            return true;
    }
    return false;
}

dvr::OptionFiller const* dvrSettingSet::getOptionFiller(unsigned index) const
{
    // The filler pointer is stored once, right after the entry is added, and never changes.
    dvrReadOnlyMutexLocker lock(m_lock);
    std::shared_ptr<dvrSetting> const entry = entryAt(index);
    wxCHECK_MSG(entry, nullptr, "getOptionFiller: no entry at the index");
    return entry->option_filler;
}

int dvrSettingSet::fillOptions(unsigned index, dvr::ChoiceList& list) const
{
    boost::optional<dvrSetting> copy;
    {
        dvrReadOnlyMutexLocker lock(m_lock);
        if (std::shared_ptr<dvrSetting> const entry = entryAt(index))
            copy.emplace(*entry);
    }
    wxCHECK_MSG(copy, -1, "fillOptions: no entry at the index");
    return copy->fillOptions(list);
}

void dvrSettingSet::appendEntry(std::shared_ptr<dvrSetting> setting)
{
    insertEntry(m_entries.size(), std::move(setting), m_entries.size());
}

void dvrSettingSet::insertEntry(std::size_t place, std::shared_ptr<dvrSetting> setting, std::size_t reindexFrom)
{
    if (place >= m_entries.size()) {
        m_entries.push_back(std::move(setting));
        m_index[m_entries.back()->name().getUTF8()] = static_cast<unsigned>(m_entries.size() - 1);
        return;
    }
    m_entries.insert(m_entries.begin() + static_cast<std::ptrdiff_t>(place), std::move(setting));
    // In increasing order, so that a repeated name keeps mapping to its highest index.
    for (std::size_t j = reindexFrom; j < m_entries.size(); ++j)
        m_index[m_entries[j]->name().getUTF8()] = static_cast<unsigned>(j);
}

void dvrSettingSet::storeFiller(dvr::UString const& name, dvr::OptionFiller const* filler)
{
    if (filler == nullptr)
        return;
    dvrMutexLocker lock(m_lock);
    int const index = getNum(name);
    if (index >= 0)
        m_entries[static_cast<unsigned>(index)]->option_filler = filler;
}

void dvrSettingSet::add(dvr::UString const& name, dvr::UString const& label, dvr::UString const& tooltip, Type type,
                        Limits limits, std::uint32_t flags)
{
    auto setting = std::make_shared<dvrSetting>(name, label, tooltip, type, flags, limits);
    dvrMutexLocker lock(m_lock);
    appendEntry(std::move(setting));
}

void dvrSettingSet::add(dvr::UString const& name, dvr::UString const& label, dvr::UString const& tooltip, Type type,
                        std::uint32_t flags, dvr::OptionFiller const* filler)
{
    add(name, label, tooltip, type, Limits{0, 0}, flags);
    storeFiller(name, filler);
}

void dvrSettingSet::addHidden(dvr::UString const& name, dvrValueType valueType, std::uint32_t flags)
{
    add(name, dvr::UString(), dvr::UString(), Type{DVR_HIDDEN, valueType}, Limits{0, 0}, flags);
}

void dvrSettingSet::addHidden(dvr::UString const& name, dvrValueType valueType, Limits limits, std::uint32_t flags)
{
    add(name, dvr::UString(), dvr::UString(), Type{DVR_HIDDEN, valueType}, limits, flags);
}

void dvrSettingSet::addAfter(dvr::UString const& anchor, dvr::UString const& name, dvr::UString const& label,
                             dvr::UString const& tooltip, Type type, std::uint32_t flags, Limits limits)
{
    auto setting = std::make_shared<dvrSetting>(name, label, tooltip, type, flags, limits);
    dvrMutexLocker lock(m_lock);
    int const found = getNum(anchor);
    std::size_t const anchorIndex = found < 0 ? 0 : static_cast<std::size_t>(found);
    // A place past the end (a missing anchor in an empty set) appends.
    insertEntry(anchorIndex + 1, std::move(setting), anchorIndex);
}

void dvrSettingSet::addToGroup(dvr::UString const& group, dvr::UString const& name, dvr::UString const& label,
                               dvr::UString const& tooltip, Type type, Limits limits, std::uint32_t flags)
{
    auto setting = std::make_shared<dvrSetting>(name, label, tooltip, type, flags, limits);
    dvrMutexLocker lock(m_lock);
    int const found = getNum(group);
    std::size_t place = 0;
    if (found < 0) {
        beginGroup(group, group, 0);
        endGroup();
        place = m_entries.size() - 1;
    } else {
        place = static_cast<std::size_t>(getGroupEnd(found));
    }
    insertEntry(place, std::move(setting), place == 0 ? 0 : place - 1);
}

void dvrSettingSet::addToGroup(dvr::UString const& group, dvr::UString const& name, dvr::UString const& label,
                               Type type, std::uint32_t flags)
{
    addToGroup(group, name, label, dvr::UString(), type, Limits{0, 0}, flags);
}

void dvrSettingSet::addToGroup(dvr::UString const& group, dvr::UString const& name, dvr::UString const& label,
                               Type type, Limits limits, std::uint32_t flags)
{
    addToGroup(group, name, label, dvr::UString(), type, limits, flags);
}

void dvrSettingSet::addToGroup(dvr::UString const& group, dvr::UString const& name, dvr::UString const& label,
                               dvr::UString const& tooltip, Type type, std::uint32_t flags,
                               dvr::OptionFiller const* filler)
{
    addToGroup(group, name, label, tooltip, type, Limits{0, 0}, flags);
    storeFiller(name, filler);
}

void dvrSettingSet::beginGroup(dvr::UString const& group, dvr::UString const& title, std::uint32_t flags)
{
    add(group, title, dvr::UString(), Type{DVR_GROUP_BEGIN, DVR_VALUE_NONE}, Limits{0, 0}, flags);
}

dvrSharedObject<dvrSettingSet::GroupFinalizer> dvrSettingSet::createGroup(dvr::UString const& group,
                                                                          dvr::UString const& title,
                                                                          std::uint32_t flags)
{
    beginGroup(group, title, flags);
    return dvrSharedObject<GroupFinalizer>(new GroupFinalizer(this));
}

void dvrSettingSet::endGroup()
{
    add(dvr::UString(), dvr::UString(), dvr::UString(), Type{DVR_GROUP_END, DVR_VALUE_NONE}, Limits{0, 0}, 0);
}

bool dvrSettingSet::addOption(dvr::UString const& name, dvr::UString const& label, int intValue,
                              boost::optional<dvr::UString> const& value)
{
    dvrMutexLocker lock(m_lock);
    int const index = getNum(name);
    if (index < 0)
        return false;
    dvrSetting& entry = *m_entries[static_cast<unsigned>(index)];
    entry.options.emplace_back(label, value.value_or(dvr::UString()), intValue);
    entry.dropCaches();
    return true;
}

void dvrSettingSet::setOptions(dvr::UString const& name, std::vector<dvrOption> const& options)
{
    dvrChangedSetting change;
    {
        dvrMutexLocker lock(m_lock);
        int const index = getNum(name);
        if (index < 0)
            return;
        dvrSetting& entry = *m_entries[static_cast<unsigned>(index)];
        entry.options = options;
        entry.dropCaches();
        change.setName(entry.name());
    }
    notify(DVR_NOTIFY_SETTING_OPTIONS, &change);
}

int dvrSettingSet::enclosingGroup(int index) const
{
    dvrReadOnlyMutexLocker lock(m_lock);
    int depth = 0;
    for (int j = index - 1; j >= 0; --j) {
        std::shared_ptr<dvrSetting> const entry = entryAt(static_cast<unsigned>(j));
        if (!entry)
            continue;
        if (entry->control_type == DVR_GROUP_END) {
            ++depth;
        } else if (entry->control_type == DVR_GROUP_BEGIN) {
            if (--depth < 0)
                return j;
        }
    }
    return -1;
}

int dvrSettingSet::getContainingGroup(int index) const
{
    int const group = enclosingGroup(index);
    return group < 0 ? 0 : group;
}

int dvrSettingSet::getGroupBegin(int index) const
{
    dvrReadOnlyMutexLocker lock(m_lock);
    std::shared_ptr<dvrSetting> const entry = index < 0 ? nullptr : entryAt(static_cast<unsigned>(index));
    if (entry && entry->control_type == DVR_GROUP_BEGIN)
        return index;
    return getContainingGroup(index);
}

int dvrSettingSet::getGroupEnd(int index) const
{
    dvrReadOnlyMutexLocker lock(m_lock);
    int const count = static_cast<int>(m_entries.size());
    std::shared_ptr<dvrSetting> const entry = index < 0 ? nullptr : entryAt(static_cast<unsigned>(index));
    if (entry && entry->control_type == DVR_GROUP_END)
        return index;
    int depth = 0;
    for (int j = index + 1; j < count; ++j) {
        dvrControlType const type = m_entries[static_cast<unsigned>(j)]->control_type;
        if (type == DVR_GROUP_BEGIN) {
            ++depth;
        } else if (type == DVR_GROUP_END) {
            if (--depth < 0)
                return j;
        }
    }
    return count;
}

std::ostream& operator<<(std::ostream& out, dvrSettingSet::SetResult result)
{
    switch (result) {
    case dvrSettingSet::SetResult::SUCCESS:
        return out << "SUCCESS";
    case dvrSettingSet::SetResult::ALREADY_SET:
        return out << "ALREADY_SET";
    case dvrSettingSet::SetResult::UNEXPECTED_VALUE:
        return out << "UNEXPECTED_VALUE";
    case dvrSettingSet::SetResult::NOT_FOUND:
        return out << "NOT_FOUND";
    }
    return out << static_cast<int>(result);
}
