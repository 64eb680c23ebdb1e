// dvrNameIndex: finding objects of a long list by name without walking the list.
#pragma once

#include "objects/object.h"
#include "objects/setting.h"
#include "objects/setting_set.h"
#include "text/ustring.h"

#include <cstddef>
#include <cstdint>
#include <memory>
#include <mutex>
#include <string>
#include <unordered_map>
#include <utility>
#include <vector>

// A hash index over a list of objects (handles to dvrObject or a class derived from it) that maps
// each object's name (getName) and legacy name to the first list position that has it. find answers
// exactly what a walk of the list in order asking nameMatches would: the first object that answers to
// the name, or none. Made with Match::NameOnly, it maps the object names alone and answers what a walk
// asking getName() == name would, so a legacy name finds nothing unless it is also the object name.
//
// The list's owner numbers its lists: a given number always stands for the same, unchanged list.
// After the number changes, objects appended to the list the index knows are added to it; any other
// change of the list makes it build the index afresh. The index watches the "uuid" and "legacyname"
// settings of the objects it has read (dvrSetting::watchIdentity): once one of them takes a new text,
// by whatever path, the index is built afresh on the next search, and a search during which a name
// changes walks the list instead. A setting that the object's set replaces by another one is not
// watched.
//
// Threads: any thread. A small lock of its own guards the index; objects are read outside it.
class dvrNameIndex
{
public:
    static constexpr std::size_t npos = static_cast<std::size_t>(-1);

    // What a name must equal for an object to answer to it.
    enum class Match {
        NameOrLegacy, // nameMatches: the object name or the legacy name
        NameOnly,     // getName() alone
    };

    explicit dvrNameIndex(Match match = Match::NameOrLegacy) : m_match(match) {}

    // The position in list of the first object (empty handles skipped) that answers to name; npos
    // when none does or name is empty. version: the owner's number of this list.
    template <typename List>
    std::size_t find(List const& list, std::uint64_t version, dvr::UString const& name) const
    {
        if (name.empty())
            return npos;
        std::string const key = name.getUTF8();
        std::uint64_t const changes = dvrSetting::identityChanges();
        std::size_t position = npos;
        bool indexed = false;
        State state = State::Stale;
        std::size_t known = 0;
        std::uint64_t knownVersion = 0;
        {
            std::lock_guard guard(m_lock);
            state = classify(list, version, changes);
            known = m_table.objects.size();
            knownVersion = m_table.version;
            if (state == State::Current) {
                position = at(key);
                indexed = true;
            }
        }
        if (!indexed) {
            std::size_t const from = state == State::Appended ? known : 0;
            std::vector<Names> const names = readNames(list, from, m_match);
            std::lock_guard guard(m_lock);
            if (state == State::Stale) {
                Table table;
                table.built = true;
                table.changes = changes;
                add(table, list, 0, names);
                table.version = version;
                m_table = std::move(table);
                indexed = true;
            } else if (m_table.built && m_table.changes == changes && m_table.version == knownVersion &&
                       m_table.objects.size() == known) {
                add(m_table, list, from, names);
                m_table.version = version;
                indexed = true;
            }
            if (indexed)
                position = at(key);
        }
        if (indexed && dvrSetting::identityChanges() == changes) {
            if (position == npos)
                return npos;
            if (position < list.size() && matches(list[position], name))
                return position;
        }
        for (std::size_t index = 0; index < list.size(); ++index)
            if (matches(list[index], name))
                return index;
        return npos;
    }

private:
    enum class State { Current, Appended, Stale };

    struct Names {
        bool listed = false; // false for an empty handle
        std::string name;
        std::string legacyName;
    };

    struct Table {
        bool built = false;
        std::uint64_t version = 0;
        std::uint64_t changes = 0;
        std::vector<void const*> objects; // by list position
        std::unordered_map<std::string, std::size_t> positions;
    };

    template <typename Handle> static void const* address(Handle const& handle)
    {
        return handle ? static_cast<void const*>(handle.operator->()) : nullptr;
    }

    template <typename Handle> bool matches(Handle const& handle, dvr::UString const& name) const
    {
        if (!handle)
            return false;
        return m_match == Match::NameOnly ? handle->getName() == name : handle->nameMatches(name);
    }

    // Under the lock.
    template <typename List> State classify(List const& list, std::uint64_t version, std::uint64_t changes) const
    {
        if (!m_table.built || m_table.changes != changes)
            return State::Stale;
        if (m_table.version == version)
            return State::Current;
        if (list.size() < m_table.objects.size())
            return State::Stale;
        for (std::size_t index = 0; index < m_table.objects.size(); ++index)
            if (address(list[index]) != m_table.objects[index])
                return State::Stale;
        return State::Appended;
    }

    // Under the lock.
    std::size_t at(std::string const& key) const
    {
        auto const entry = m_table.positions.find(key);
        return entry != m_table.positions.end() ? entry->second : npos;
    }

    // Without the lock: the settings are watched before they are read, so that a change after the
    // read is counted. Both settings are watched in either mode: the object name falls back on the
    // legacy name when there is no UUID.
    template <typename List> static std::vector<Names> readNames(List const& list, std::size_t from, Match match)
    {
        static dvr::UString const uuidKey = dvr::US("uuid");
        static dvr::UString const legacyNameKey = dvr::US("legacyname");
        std::vector<Names> names(list.size() > from ? list.size() - from : 0);
        for (std::size_t index = from; index < list.size(); ++index) {
            if (!list[index])
                continue;
            dvrObject const& object = *list[index].operator->();
            for (dvr::UString const* key : {&uuidKey, &legacyNameKey})
                if (std::shared_ptr<dvrSetting const> const setting = object.getSettingSet()->get(*key))
                    setting->watchIdentity();
            Names& entry = names[index - from];
            entry.listed = true;
            entry.name = object.getName().getUTF8();
            if (match == Match::NameOrLegacy)
                entry.legacyName = object.getLegacyName().getUTF8();
        }
        return names;
    }

    // Under the lock (or on a table of one's own).
    template <typename List>
    static void add(Table& table, List const& list, std::size_t from, std::vector<Names> const& names)
    {
        for (std::size_t offset = 0; offset < names.size(); ++offset) {
            std::size_t const index = from + offset;
            table.objects.push_back(address(list[index]));
            if (!names[offset].listed)
                continue;
            table.positions.emplace(names[offset].name, index);
            if (!names[offset].legacyName.empty())
                table.positions.emplace(names[offset].legacyName, index);
        }
    }

    Match const m_match;
    mutable std::mutex m_lock;
    mutable Table m_table;
};
