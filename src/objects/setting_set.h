// dvrSettingSet: the ordered, lockable list of typed settings that every configurable thing carries,
// with its groups, lookups, value changes and notifications, "set" lines, options, list values and
// visibility rules.
#pragma once

#include "objects/setting.h"
#include "runtime/mutex.h"
#include "runtime/notifier.h"
#include "runtime/shared_object.h"
#include "text/ustring.h"
#include "tools/command.h"

#include <boost/core/noncopyable.hpp>
#include <boost/optional/optional.hpp>

#include <cstddef>
#include <cstdint>
#include <iosfwd>
#include <iterator>
#include <memory>
#include <optional>
#include <string>
#include <unordered_map>
#include <vector>

class dvrObject;

// The settings of one configurable thing, in display order. Entries are added (never removed) while
// the owner builds the set; groups are bracketed by DVR_GROUP_BEGIN and DVR_GROUP_END entries and
// nest. Every entry is found by position or by name (the last entry of a repeated name wins).
//
// Owned by its owner object (or by the core for the global settings); the owner pointer is not
// owned. Any thread may read and change values: one re-entrant read/write lock guards the list and
// every setting in it. Changes notify observers synchronously on the changing thread after the lock
// is released, so observers may read and change the set again. setType, setObject, setNoSave and
// setProtected take no lock and belong to the owner's construction.
//
// Notifications: DVR_NOTIFY_DESTROYED (no data) from the destructor; DVR_NOTIFY_SETTING_CHANGE,
// DVR_NOTIFY_SETTING_OPTIONS and DVR_NOTIFY_SETTING_LIMITS with a dvrChangedSetting.
//
// Login passwords and credentials (DVR_SETTING_PASSWORD, DVR_SETTING_SECRET, or the name "password")
// are held only in their scrambled form: a text setter scrambles a plain value before it is stored or
// announced, and refuses it when no scrambler is connected.
class dvrSettingSet : private boost::noncopyable, public dvrNotifier
{
public:
    // The result of every setter.
    enum class SetResult : int {
        SUCCESS = 0,          // changed; observers were told
        ALREADY_SET = 1,      // the setting held the value, or did not take it; nothing was told
        UNEXPECTED_VALUE = 2, // the setting held another value than the expected one; nothing changed
        NOT_FOUND = 3,        // no such setting; nothing changed
    };

    // Visibility mask bits: what a viewer may see (isVisible, isGroupAdvanced).
    static constexpr int SHOW_ADVANCED = 0x01;
    static constexpr int SHOW_REALTIME = 0x02;
    static constexpr int SHOW_HIDDEN = 0x04;
    static constexpr int IGNORE_DEPENDENCIES = 0x08;
    static constexpr int IGNORE_GROUP_MEMBERS = 0x10;
    static constexpr int IGNORE_CONTAINING_GROUP = 0x20;
    static constexpr int SHOW_GUI_FLAGGED = 0x40;
    static constexpr int SHOW_ADMIN_ONLY = 0x80;

    // Closes the group its set opened in createGroup when the last handle to it goes. Does not own
    // the set, which must outlive every handle.
    class GroupFinalizer
    {
    public:
        explicit GroupFinalizer(dvrSettingSet* set) : m_set(set) {}
        ~GroupFinalizer();
        GroupFinalizer(GroupFinalizer const&) = delete;
        GroupFinalizer& operator=(GroupFinalizer const&) = delete;

    private:
        dvrSettingSet* m_set = nullptr;
    };

    using Type = dvrSetting::Type;
    using Limits = dvrSetting::Limits;
    using Predicate = std::function<bool(dvrSetting const&)>;

    // An empty set of type word "global", without owner.
    dvrSettingSet();
    // Tells observers DVR_NOTIFY_DESTROYED, detaches them, then releases the entries.
    ~dvrSettingSet() override;

    // Identity (no lock).
    void setType(dvr::UString const& type);
    // The type word that the set's "set" lines carry: "camera", "tripwire", "global"...
    dvr::UString getType() const { return m_type; }
    // The owner's name, or "global" without owner.
    dvr::UString getID() const;
    void setObject(dvrObject* owner);
    dvrObject* getObject() { return m_object; }
    dvrObject const* getObject() const { return m_object; }
    // With no-save on, the set yields no settings lines.
    void setNoSave(bool noSave);
    // A mark for the editors, which show the check boxes of a protected set disabled.
    void setProtected(bool isProtected);
    bool isProtected() const;

    // Lookups (read lock). Absent names and positions give the neutral results: an empty handle, -1,
    // 0, the empty text, false.
    unsigned getCount() const;
    std::shared_ptr<dvrSetting const> get(unsigned index) const;
    std::shared_ptr<dvrSetting> get(unsigned index);
    std::shared_ptr<dvrSetting const> get(dvr::UString const& name) const;
    std::shared_ptr<dvrSetting> get(dvr::UString const& name);
    int getNum(dvr::UString const& name) const;
    bool has(dvr::UString const& name) const;
    int getI(unsigned index) const;
    int getI(dvr::UString const& name) const;
    dvr::UString getS(unsigned index) const;
    dvr::UString getS(dvr::UString const& name) const;
    bool getB(dvr::UString const& name) const;
    std::uint32_t getFlags(unsigned index) const;
    std::uint32_t getFlags(dvr::UString const& name) const;
    // The integer value of the entry's stored option at position; 0 when either is out of range.
    int getValue(unsigned index, unsigned position) const;
    bool hasRealtime() const;
    // The entry's option filler (null when none). The index must be valid.
    dvr::OptionFiller const* getOptionFiller(unsigned index) const;
    // The entry's choices (dvrSetting::fillOptions) built from a copy of the entry taken under the
    // read lock; a filler runs with no lock of the set held. The index must be valid; an invalid one
    // is reported to the assertion handler and gives -1.
    int fillOptions(unsigned index, dvr::ChoiceList& list) const;

    // Building (write lock).
    void add(dvr::UString const& name, dvr::UString const& label, dvr::UString const& tooltip, Type type,
             Limits limits, std::uint32_t flags);
    void add(dvr::UString const& name, dvr::UString const& label, dvr::UString const& tooltip, Type type,
             std::uint32_t flags = 0, dvr::OptionFiller const* filler = nullptr);
    void addHidden(dvr::UString const& name, dvrValueType valueType, std::uint32_t flags = 0);
    void addHidden(dvr::UString const& name, dvrValueType valueType, Limits limits, std::uint32_t flags);
    // Inserts directly after the last entry named anchor. A missing anchor counts as position 0, so
    // the setting lands at position 1; in an empty set it is appended.
    void addAfter(dvr::UString const& anchor, dvr::UString const& name, dvr::UString const& label,
                  dvr::UString const& tooltip, Type type, std::uint32_t flags = 0, Limits limits = {0, 0});
    // Inserts as the last member of the group named group (after its nested groups), creating the
    // group (begin and end, titled with its name) at the end of the list when it is missing. A group
    // that is still open receives the setting at the end of the list.
    void addToGroup(dvr::UString const& group, dvr::UString const& name, dvr::UString const& label,
                    dvr::UString const& tooltip, Type type, Limits limits, std::uint32_t flags);
    void addToGroup(dvr::UString const& group, dvr::UString const& name, dvr::UString const& label, Type type,
                    std::uint32_t flags);
    void addToGroup(dvr::UString const& group, dvr::UString const& name, dvr::UString const& label, Type type,
                    Limits limits, std::uint32_t flags);
    void addToGroup(dvr::UString const& group, dvr::UString const& name, dvr::UString const& label,
                    dvr::UString const& tooltip, Type type, std::uint32_t flags = 0,
                    dvr::OptionFiller const* filler = nullptr);
    void beginGroup(dvr::UString const& group, dvr::UString const& title, std::uint32_t flags = 0);
    // beginGroup, and a handle whose last copy closes the group when it is released.
    dvrSharedObject<GroupFinalizer> createGroup(dvr::UString const& group, dvr::UString const& title,
                                                std::uint32_t flags = 0);
    void endGroup();

    // Group navigation (read lock; the index must name an entry).
    // The begin of the innermost group around the entry (a group begin belongs to the group around it,
    // a group end to the group it closes); 0 when no group holds it.
    int getContainingGroup(int index) const;
    // The index itself for a group begin, else getContainingGroup.
    int getGroupBegin(int index) const;
    // The index itself for a group end, else the end of the innermost group around the entry (for a
    // group begin its own end); the count when no group holds it.
    int getGroupEnd(int index) const;

    // Value changes. An expected old value, when given, must match or nothing changes. The silent
    // forms (ending in n) change, notify DVR_NOTIFY_SETTING_CHANGE after the lock is released and ask
    // for a settings save unless the setting has DVR_SETTING_NOSAVE. The plain forms then also hand
    // the matching "set" command to the owner's handleCommand, or to the console without owner, after
    // SUCCESS and ALREADY_SET.
    SetResult setIn(unsigned index, int value, boost::optional<int> const& expected = boost::none);
    SetResult setIn(dvr::UString const& name, int value, boost::optional<int> const& expected = boost::none);
    SetResult setSn(unsigned index, dvr::UString const& value,
                    boost::optional<dvr::UString> const& expected = boost::none);
    SetResult setSn(dvr::UString const& name, dvr::UString const& value,
                    boost::optional<dvr::UString> const& expected = boost::none);
    SetResult setI(unsigned index, int value, boost::optional<int> const& expected = boost::none);
    SetResult setI(dvr::UString const& name, int value, boost::optional<int> const& expected = boost::none);
    SetResult setS(unsigned index, dvr::UString const& value,
                   boost::optional<dvr::UString> const& expected = boost::none);
    SetResult setS(dvr::UString const& name, dvr::UString const& value,
                   boost::optional<dvr::UString> const& expected = boost::none);
    // value is stored as given (1 for true, 0 for false); expected is compared as 1 or 0.
    SetResult setB(dvr::UString const& name, int value, boost::optional<bool> const& expected = boost::none);
    SetResult setBn(dvr::UString const& name, int value, boost::optional<bool> const& expected = boost::none);

    // Stores the limits, notifies DVR_NOTIFY_SETTING_LIMITS, then clamps the value into them (minimum
    // first) through setIn. False when the name is absent. The third argument is not used.
    bool setLimits(dvr::UString const& name, Limits limits, int unused = 0);
    // setLimits, then setIn(name, defaultValue) whatever the limits say.
    bool setLimitsAndDefault(dvr::UString const& name, Limits limits, int defaultValue);
    // Replaces the label of the last entry of that name; nothing is told or saved.
    void setLabel(dvr::UString const& name, dvr::UString const& label);

    // The "set" command records of every savable setting (an integer or text value, no
    // DVR_SETTING_NOSAVE), in list order; none with no-save on.
    std::vector<dvrCommand> collectSettings() const;
    // Appends one settings line per record to text ("set" and the parameters, each after one space,
    // carriage returns and line feeds removed, then "\n"); id, when given, replaces the set's id.
    // Answers the byte length of the whole text afterwards.
    std::size_t collectSettings(dvr::UString& text, boost::optional<dvr::UString> const& id = boost::none) const;

    // Options and list values.
    // Appends dvrOption(label, value or the label, intValue) to the named setting; false when absent.
    // Nothing is told or saved.
    bool addOption(dvr::UString const& name, dvr::UString const& label, int intValue,
                   boost::optional<dvr::UString> const& value = boost::none);
    // Replaces the named setting's options and notifies DVR_NOTIFY_SETTING_OPTIONS; nothing when absent.
    void setOptions(dvr::UString const& name, std::vector<dvrOption> const& options);
    // Selects (appends when missing) or deselects (removes every occurrence of) item in the list text
    // at index, rewriting it in canonical form through setS. A concurrent change between the read and
    // the write is not lost: the write expects the text that was read and is retried on a mismatch.
    // A negative index does nothing; an index past the end gives NOT_FOUND.
    SetResult setSelected(int index, dvr::UString const& item, bool select);
    // Stores the list text of the range through setS (notification, command, save as for setS). A
    // negative index does nothing and gives NOT_FOUND.
    template <typename Range> SetResult serializeList(int index, Range const& items)
    {
        if (index < 0)
            return SetResult::NOT_FOUND;
        return setS(static_cast<unsigned>(index), dvrSetting::serializeList(items));
    }
    // The items of the list text at index (a vector keeps order and repeats, an ordered set each item
    // once); empty when there is no entry there.
    template <typename Container = std::vector<dvr::UString>> Container deserializeList(int index) const
    {
        Container items;
        if (index >= 0)
            dvrSetting::deserializeList(getS(static_cast<unsigned>(index)), std::inserter(items, items.end()));
        return items;
    }

    // Visibility and dependencies. Nothing is cached: every query reads the current state.
    // Whether an editor shows the entry to a viewer described by mask.
    bool isVisible(unsigned index, int mask) const;
    bool isVisible(dvr::UString const& name, int mask = SHOW_ADVANCED) const;
    // Whether the group beginning at index holds an entry that only SHOW_ADVANCED reveals.
    bool isGroupAdvanced(unsigned index, int mask) const;
    bool isGroupAdvanced(dvr::UString const& name, int mask = SHOW_ADVANCED) const;
    // Sets (set non-zero) or clears bits of the flags word; notifies DVR_NOTIFY_SETTING_CHANGE with
    // FLAGS when the word changed. False only when the name is absent.
    bool setFlag(dvr::UString const& name, std::uint32_t bits, int set);
    // setFlag(name, DVR_SETTING_HIDDEN, !visible).
    bool setVisible(dvr::UString const& name, bool visible);
    // Makes the named setting visible only while predicate holds for the setting named dependee (an
    // absent dependee counts as met; an empty one switches the dependency off). Notifies
    // DVR_NOTIFY_SETTING_CHANGE with DEPEND; nothing when name is absent.
    void setDepend(dvr::UString const& name, dvr::UString const& dependee, Predicate predicate);
    // The default predicate: an integer dependee must be non-zero, a text dependee non-empty.
    void setDepend(dvr::UString const& name, dvr::UString const& dependee);
    // Whether some setting depends on a setting of that name.
    bool hasDependants(dvr::UString const& name) const;

private:
    // The entry at index, or null; the caller holds the lock.
    std::shared_ptr<dvrSetting> entryAt(unsigned index) const;
    // Appends or inserts setting at place and reindexes from reindexFrom; the caller holds the write lock.
    void insertEntry(std::size_t place, std::shared_ptr<dvrSetting> setting, std::size_t reindexFrom);
    void appendEntry(std::shared_ptr<dvrSetting> setting);
    void storeFiller(dvr::UString const& name, dvr::OptionFiller const* filler);

    // The begin of the group that really encloses index, or -1 when the entry lies in no group.
    int enclosingGroup(int index) const;

    // Prepares a text for a setting that holds only scrambled passwords; none when it must be refused.
    std::optional<dvr::UString> protectText(unsigned index, dvr::UString const& value) const;
    void issueCommand(dvrCommand const& command);
    dvrCommand setCommand(dvr::UString const& name, dvr::UString const& kind, dvr::UString const& value) const;

    std::vector<std::shared_ptr<dvrSetting>> m_entries;
    std::unordered_map<std::string, unsigned> m_index; // UTF-8 name to the highest index of that name
    bool m_noSave = false;
    bool m_protected = false;
    dvrObject* m_object = nullptr; // not owned
    dvr::UString m_type = "global";
    mutable dvrMutex m_lock{true};
};

// Writes the result's name ("SUCCESS"...), or the number for any other value.
std::ostream& operator<<(std::ostream& out, dvrSettingSet::SetResult result);
