// dvrSetting, one entry of a setting set, with the vocabulary every settings user shares: control
// and value types, the flag bits, stored options, option fillers, the list text and the change record.
#pragma once

#include "runtime/notifier.h"
#include "text/ustring.h"

#include <boost/optional/optional.hpp>

#include <atomic>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <iosfwd>
#include <iterator>
#include <memory>
#include <mutex>
#include <utility>
#include <vector>

// How a setting is edited or laid out. Plain enumeration on purpose: the numbers are stored and
// exchanged with the editors, and the names carry their own prefix. 8 and 14 are not assigned.
enum dvrControlType : int {
    DVR_TEXT = 0,
    DVR_BUTTON = 1,
    DVR_CHOICE = 2,
    DVR_RULE_CHOICE = 3,
    DVR_MULTICHOICE = 4,
    DVR_COMBO = 5,
    DVR_SLIDER = 6,
    DVR_CHECKBOX = 7,
    DVR_GROUP_BEGIN = 9,
    DVR_GROUP_END = 10,
    DVR_HIDDEN = 11,
    DVR_LABEL = 12,
    DVR_NUMBER = 13,
    DVR_FILE_CONTENT = 15,
    DVR_LIST = 16,
    DVR_FINGERPRINT = 17,
    DVR_COLOR = 18,
};

// Writes the control type as its decimal number.
std::ostream& operator<<(std::ostream& out, dvrControlType type);

// What a setting holds: nothing (group entries, plain labels), the integer or the text.
enum dvrValueType : int {
    DVR_VALUE_NONE = 0,
    DVR_VALUE_INT = 1,
    DVR_VALUE_STRING = 2,
};

// The bits of a setting's flags word. Constants rather than an enumeration: the word is stored and
// combined as a plain unsigned number, and its bits are tested one by one.
inline constexpr std::uint32_t DVR_SETTING_READONLY = 0x2;           // a status value the system writes
inline constexpr std::uint32_t DVR_SETTING_PASSWORD = 0x4;           // a login password, held scrambled
inline constexpr std::uint32_t DVR_SETTING_MULTILINE = 0x8;          // a text area
inline constexpr std::uint32_t DVR_SETTING_NOSAVE = 0x10;            // never written, asks for no save
inline constexpr std::uint32_t DVR_SETTING_SECRET = 0x20;            // a credential, held scrambled
inline constexpr std::uint32_t DVR_SETTING_REALTIME = 0x40;          // a live adjustment
inline constexpr std::uint32_t DVR_SETTING_ADVANCED = 0x100;         // shown with advanced settings only
inline constexpr std::uint32_t DVR_SETTING_COPYABLE = 0x200;         // a group whose settings can be copied
inline constexpr std::uint32_t DVR_SETTING_INLINE = 0x1000;          // a check list placed in its row
inline constexpr std::uint32_t DVR_SETTING_HIDDEN = 0x2000;          // hidden from the editors
inline constexpr std::uint32_t DVR_SETTING_LOCAL = 0x4000;           // local to this recorder
inline constexpr std::uint32_t DVR_SETTING_KEEP_VALUES = 0x8000;     // a filled choice keeps unlisted values
inline constexpr std::uint32_t DVR_SETTING_HOST = 0x20000;           // a host name or address
inline constexpr std::uint32_t DVR_SETTING_OBJECT_LINK = 0x40000;    // names another object
inline constexpr std::uint32_t DVR_SETTING_GUI_FLAGGED = 0x80000;    // a button that opens an editor dialog
inline constexpr std::uint32_t DVR_SETTING_ERROR = 0x100000;         // shown in the error state
inline constexpr std::uint32_t DVR_SETTING_ADMIN_ONLY = 0x200000;    // shown to administrators only
inline constexpr std::uint32_t DVR_SETTING_CAMERA_NATIVE = 0x400000; // a camera's own parameter

// One stored choice of a setting. A plain value.
class dvrOption {
public:
    // An empty value becomes a copy of the label.
    dvrOption(dvr::UString label, dvr::UString value, std::int32_t intValue);

    dvr::UString const& getLabel() const { return m_label; }
    dvr::UString const& getValue() const { return m_value; }
    std::int32_t getIntValue() const { return m_intValue; }

private:
    dvr::UString m_label;
    dvr::UString m_value;
    std::int32_t m_intValue = 0;
};

namespace dvr {

class SettingJournal;

// The choices an editor offers: (label, value) pairs in display order. Editors show the label and
// store the value.
using ChoiceList = std::vector<std::pair<UString, UString>>;

// Produces the choices of a setting when asked (cameras, rules, serial ports...), in place of stored
// options. Not owned by the setting: a filler outlives every set that refers to it. fill may be called
// from any thread, with no lock of the setting set held; a filler guards its own shared lists.
class OptionFiller {
public:
    virtual ~OptionFiller() = default;

    // Appends the current choices to list.
    virtual void fill(ChoiceList& list) const = 0;
};

} // namespace dvr

// The record a setting set passes to its observers with DVR_NOTIFY_SETTING_CHANGE (value, flags or
// dependency changed), DVR_NOTIFY_SETTING_OPTIONS and DVR_NOTIFY_SETTING_LIMITS (name only). It lives
// for one synchronous delivery; observers copy what they keep.
class dvrChangedSetting : public dvrNotifyData {
public:
    // Change bits: which members carry news.
    enum : int {
        SVALUE = 1,
        FLAGS = 2,
        IVALUE = 4,
        DEPEND = 8,
    };

    dvrChangedSetting() = default;
    ~dvrChangedSetting() override = default;

    void setS(dvr::UString const& text);
    void setFlags(int flags);
    void setI(int value);
    void setName(dvr::UString const& name); // sets no bit
    void setDepend(dvr::UString const& dependee);

    int getChanges() const { return m_changes; }
    dvr::UString const& getS() const { return m_text; }
    int getFlags() const { return m_flags; }
    int getI() const { return m_int; }
    dvr::UString const& getName() const { return m_name; }
    dvr::UString const& getDepend() const { return m_depend; }

private:
    int m_changes = 0;
    dvr::UString m_text;
    int m_flags = 0;
    int m_int = 0;
    dvr::UString m_name;
    dvr::UString m_depend;
};

// Whether a notification is the change (DVR_NOTIFY_SETTING_CHANGE) of the setting of that name: what
// the windows that follow one setting of an object (its "name" for their title) ask of each delivery.
bool isChangeOfSetting(dvrNotifyFlag flag, dvrNotifyData const* data, dvr::UString const& name);

// One entry of a setting set: a typed value with its name, label, tooltip, control and value type,
// flags word, limits, stored choices or a choice filler, and a dependency on another setting. A
// setting stores no default value.
//
// No lock guards the value: a setting is reached through its set, whose lock covers it (reads under
// the read lock, changes under the write lock). The two cached converse forms of the value (the text
// of an integer setting, the integer of a text setting) are filled by readers, so they have a small
// lock of their own, and getS hands out copies. Copying copies every member.
class dvrSetting {
public:
    using Type = std::pair<dvrControlType, dvrValueType>;
    using Limits = std::pair<std::int32_t, std::int32_t>; // minimum, maximum

    // What the visibility rules read: the name of the setting this one depends on (empty: none) and
    // a predicate over that setting that tells whether this one may be shown.
    struct Dependency {
        dvr::UString name;
        std::function<bool(dvrSetting const&)> predicate;
    };

    dvrSetting(dvr::UString name, dvr::UString label, dvr::UString tooltip, Type type, std::uint32_t flags,
               Limits limits);
    dvrSetting(dvrSetting const& other);
    dvrSetting& operator=(dvrSetting const& other);
    ~dvrSetting() = default;

    dvr::UString const& name() const { return m_name; }

    // The value as text: a text setting's text; else the label of the stored option at the position
    // given by the integer (fillers are not asked); else the integer in decimal ("0" for a setting
    // without value).
    dvr::UString getS() const;

    // The value as an integer: an integer setting's integer; else the position of the first stored
    // option whose value equals the text, else the text read as a decimal number in the "C" locale,
    // else 0.
    int getI() const;

    // Stores text; an integer setting reads it as a decimal number in the "C" locale (leading white
    // space allowed, nothing after the digits). True when the value changed; false when it was equal,
    // is no number for an integer setting, or the setting holds no value.
    bool setS(dvr::UString const& text);

    // Stores the integer; a text setting takes the value of the stored option at that position, or
    // the decimal text. True when the value changed.
    bool setI(int value);

    // Appends the choices (from the filler, or from the stored options) to list, and answers the
    // position of the current value among them, -1 when it is not there. With a filler and
    // DVR_SETTING_KEEP_VALUES, the items of the current list text that the filler does not offer are
    // appended too (not for DVR_LIST).
    int fillOptions(dvr::ChoiceList& list) const;

    // Whether a choice has this label (compareLabels) or this value.
    bool optionExists(dvr::UString const& text, bool compareLabels) const;

    // The choice at position. From a filler: its label and value with integer -1. A position beyond
    // the choices is reported to the assertion handler and gives an empty option.
    dvrOption getOption(std::size_t position) const;

    // Whether the current value, read as a list text, holds item.
    bool isSelected(dvr::UString const& item) const;

    // The list text of a range of texts: each item percent-encoded, joined by ",". An empty range,
    // and a range of one empty item, give the empty text.
    template <typename Iterator> static dvr::UString serializeList(Iterator first, Iterator last)
    {
        std::string text;
        for (Iterator it = first; it != last; ++it) {
            if (it != first)
                text += ',';
            appendListItem(text, *it);
        }
        return dvr::UString::fromASCII(std::move(text));
    }
    template <typename Range> static dvr::UString serializeList(Range const& items)
    {
        return serializeList(std::begin(items), std::end(items));
    }

    // Reads a list text: the pieces between commas, each percent-decoded; pieces that do not decode
    // are skipped, empty ones kept. Writes the items to out (a back inserter or a set inserter) and
    // answers how many pieces decoded. The empty text has no items.
    template <typename OutputIterator> static std::size_t deserializeList(dvr::UString const& text, OutputIterator out)
    {
        std::size_t count = 0;
        for (auto& item : listItems(text)) {
            *out = std::move(item);
            ++out;
            ++count;
        }
        return count;
    }

    // The items of a list text in order, as deserializeList reads them.
    static std::vector<dvr::UString> listItems(dvr::UString const& text);

    // Forgets the converse forms of the value (the text of an integer setting, the integer of a text
    // setting). Changes of the value call it; the set calls it after replacing options, so that an
    // option's label is read afresh.
    void dropCaches();

    // Name lookups that cache object names (dvrNameIndex) watch the "uuid" and "legacyname" settings
    // of the objects they index. identityChanges counts, process-wide, every text stored into a
    // watched setting (by setS, setI or assignment), so that such a lookup can tell whether a name it
    // read may have changed since.
    void watchIdentity() const;
    static std::uint64_t identityChanges();

    // From now on, every new value the setting takes (setS, setI, assignment, a change of its options
    // that can change how it reads) notes token in journal; a null journal ends that. A setting keeps
    // one journal at a time, the last one given; a copy keeps none.
    void keepJournal(std::shared_ptr<dvr::SettingJournal> journal, void const* token) const;

    dvr::UString label;
    dvr::UString tooltip;
    Dependency depend;
    dvr::OptionFiller const* option_filler = nullptr; // not owned
    dvrControlType control_type = DVR_TEXT;
    dvrValueType value_type = DVR_VALUE_NONE;
    std::uint32_t flags = 0;
    Limits limits{0, 0};
    std::vector<dvrOption> options;

private:
    static void appendListItem(std::string& text, dvr::UString const& item);
    // Counts one more identity change when the setting is watched.
    void noteTextStored() const;
    // Notes the new value in the journal the setting keeps, if any.
    void noteJournal() const;

    dvr::UString m_text;
    std::int32_t m_int = 0;
    dvr::UString m_name;

    mutable std::mutex m_cacheLock; // guards the two caches only
    mutable boost::optional<dvr::UString> m_cachedText;
    mutable boost::optional<std::int32_t> m_cachedInt;
    mutable std::atomic<bool> m_watched{false};             // see watchIdentity; a copy is not watched
    mutable std::atomic<bool> m_journaled{false};           // a journal is kept: m_journal is set
    mutable std::shared_ptr<dvr::SettingJournal> m_journal; // guarded by m_cacheLock
    mutable void const* m_journalToken = nullptr;           // guarded by m_cacheLock
};
