// One setting: value conversions, choices, list texts, and the change record.
#include "objects/setting.h"

#include "objects/setting_journal.h"

#include "tools/string_conversion.h"

#include <wx/debug.h>

#include <atomic>
#include <ostream>
#include <string>

namespace {

// The "C"-locale reading of a whole text as a decimal number. Works on its own copy: a setting's
// text is read by several threads at once, and the conversion builds views inside the text.
boost::optional<std::int32_t> parseNumber(dvr::UString text)
{
    boost::optional<int> const number = dvr::tryFromString<int>(text, dvr::g_CLocale);
    if (!number)
        return boost::none;
    return static_cast<std::int32_t>(*number);
}

std::atomic<std::uint64_t> g_identityChanges{0};

dvr::UString decimal(std::int32_t value)
{
    return dvr::UString::fromASCII(std::to_string(value));
}

} // namespace

std::ostream& operator<<(std::ostream& out, dvrControlType type)
{
    return out << static_cast<int>(type);
}

dvrOption::dvrOption(dvr::UString label, dvr::UString value, std::int32_t intValue)
    : m_label(std::move(label)), m_value(std::move(value)), m_intValue(intValue)
{
    if (m_value.empty())
        m_value = m_label;
}

void dvrChangedSetting::setS(dvr::UString const& text)
{
    m_text = text;
    m_changes |= SVALUE;
}

void dvrChangedSetting::setFlags(int flags)
{
    m_flags = flags;
    m_changes |= FLAGS;
}

void dvrChangedSetting::setI(int value)
{
    m_int = value;
    m_changes |= IVALUE;
}

bool isChangeOfSetting(dvrNotifyFlag flag, dvrNotifyData const* data, dvr::UString const& name)
{
    auto const* const changed = dynamic_cast<dvrChangedSetting const*>(data);
    return flag == DVR_NOTIFY_SETTING_CHANGE && changed != nullptr && changed->getName() == name;
}

void dvrChangedSetting::setName(dvr::UString const& name)
{
    m_name = name;
}

void dvrChangedSetting::setDepend(dvr::UString const& dependee)
{
    m_depend = dependee;
    m_changes |= DEPEND;
}

dvrSetting::dvrSetting(dvr::UString name, dvr::UString labelText, dvr::UString tooltipText, Type type,
                       std::uint32_t flagsWord, Limits limitPair)
    : label(std::move(labelText)), tooltip(std::move(tooltipText)), control_type(type.first), value_type(type.second),
      flags(flagsWord), limits(limitPair), m_name(std::move(name))
{
}

dvrSetting::dvrSetting(dvrSetting const& other)
    : label(other.label), tooltip(other.tooltip), depend(other.depend), option_filler(other.option_filler),
      control_type(other.control_type), value_type(other.value_type), flags(other.flags), limits(other.limits),
      options(other.options), m_text(other.m_text), m_int(other.m_int), m_name(other.m_name)
{
    std::lock_guard guard(other.m_cacheLock);
    m_cachedText = other.m_cachedText;
    m_cachedInt = other.m_cachedInt;
}

std::uint64_t dvrSetting::identityChanges()
{
    return g_identityChanges.load(std::memory_order_acquire);
}

void dvrSetting::watchIdentity() const
{
    m_watched.store(true, std::memory_order_release);
}

void dvrSetting::noteTextStored() const
{
    if (m_watched.load(std::memory_order_acquire))
        g_identityChanges.fetch_add(1, std::memory_order_acq_rel);
}

void dvrSetting::keepJournal(std::shared_ptr<dvr::SettingJournal> journal, void const* token) const
{
    std::lock_guard guard(m_cacheLock);
    m_journaled.store(journal != nullptr, std::memory_order_release);
    m_journal = std::move(journal);
    m_journalToken = token;
}

void dvrSetting::noteJournal() const
{
    if (!m_journaled.load(std::memory_order_acquire))
        return;
    std::shared_ptr<dvr::SettingJournal> journal;
    void const* token = nullptr;
    {
        std::lock_guard guard(m_cacheLock);
        journal = m_journal;
        token = m_journalToken;
    }
    if (journal)
        journal->note(token);
}

dvrSetting& dvrSetting::operator=(dvrSetting const& other)
{
    if (this == &other)
        return *this;
    label = other.label;
    tooltip = other.tooltip;
    depend = other.depend;
    option_filler = other.option_filler;
    control_type = other.control_type;
    value_type = other.value_type;
    flags = other.flags;
    limits = other.limits;
    options = other.options;
    bool const hadText = !m_text.empty();
    m_text = other.m_text;
    m_int = other.m_int;
    m_name = other.m_name;
    if (hadText || !m_text.empty())
        noteTextStored();
    noteJournal();
    boost::optional<dvr::UString> cachedText;
    boost::optional<std::int32_t> cachedInt;
    {
        std::lock_guard guard(other.m_cacheLock);
        cachedText = other.m_cachedText;
        cachedInt = other.m_cachedInt;
    }
    std::lock_guard guard(m_cacheLock);
    m_cachedText = std::move(cachedText);
    m_cachedInt = cachedInt;
    return *this;
}

dvr::UString dvrSetting::getS() const
{
    if (value_type == DVR_VALUE_STRING)
        return m_text;
    std::lock_guard guard(m_cacheLock);
    if (!m_cachedText) {
        // The integer of a choice setting is the position of its option, not the option's integer.
        if (m_int >= 0 && static_cast<std::size_t>(m_int) < options.size())
            m_cachedText = options[static_cast<std::size_t>(m_int)].getLabel();
        else
            m_cachedText = decimal(m_int);
    }
    return *m_cachedText;
}

int dvrSetting::getI() const
{
    if (value_type == DVR_VALUE_INT)
        return m_int;
    std::lock_guard guard(m_cacheLock);
    if (!m_cachedInt) {
        std::int32_t result = parseNumber(m_text).value_or(0);
        for (std::size_t i = 0; i < options.size(); ++i) {
            if (options[i].getValue() == m_text) {
                result = static_cast<std::int32_t>(i);
                break;
            }
        }
        m_cachedInt = result;
    }
    return *m_cachedInt;
}

bool dvrSetting::setS(dvr::UString const& text)
{
    switch (value_type) {
    case DVR_VALUE_STRING:
        if (text == m_text)
            return false;
        m_text = text;
        dropCaches();
        noteTextStored();
        return true;
    case DVR_VALUE_INT:
        if (boost::optional<std::int32_t> const number = parseNumber(text))
            return setI(*number);
        return false;
    case DVR_VALUE_NONE:
        break;
    }
    return false;
}

bool dvrSetting::setI(int value)
{
    switch (value_type) {
    case DVR_VALUE_INT:
        if (value == m_int)
            return false;
        m_int = value;
        dropCaches();
        return true;
    case DVR_VALUE_STRING:
        if (value >= 0 && static_cast<std::size_t>(value) < options.size())
            return setS(options[static_cast<std::size_t>(value)].getValue());
        return setS(decimal(value));
    case DVR_VALUE_NONE:
        break;
    }
    return false;
}

void dvrSetting::dropCaches()
{
    {
        std::lock_guard guard(m_cacheLock);
        m_cachedText.reset();
        m_cachedInt.reset();
    }
    noteJournal();
}

int dvrSetting::fillOptions(dvr::ChoiceList& list) const
{
    std::size_t const base = list.size();
    if (option_filler != nullptr) {
        option_filler->fill(list);
        dvr::UString const current = getS();
        if (control_type != DVR_LIST && (flags & DVR_SETTING_KEEP_VALUES) != 0) {
            for (dvr::UString const& item : listItems(current)) {
                bool offered = false;
                for (auto const& choice : list)
                    offered = offered || choice.second == item;
                if (!offered)
                    list.emplace_back(item, item);
            }
        }
        for (std::size_t i = base; i < list.size(); ++i) {
            if (list[i].second == current)
                return static_cast<int>(i);
        }
        return -1;
    }

    bool const isInt = value_type == DVR_VALUE_INT;
    int found = -1;
    if (options.empty())
        return found;
    int const currentInt = isInt ? getI() : 0;
    dvr::UString const currentText = value_type == DVR_VALUE_STRING ? getS() : dvr::UString();
    for (std::size_t i = 0; i < options.size(); ++i) {
        dvrOption const& option = options[i];
        dvr::UString const value = isInt ? decimal(option.getIntValue()) : option.getValue();
        dvr::UString const shown = !option.getLabel().empty() ? option.getLabel() : value;
        list.emplace_back(shown, value);
        if (found < 0 && ((isInt && option.getIntValue() == currentInt) ||
                          (value_type == DVR_VALUE_STRING && option.getValue() == currentText)))
            found = static_cast<int>(base + i);
    }
    return found;
}

bool dvrSetting::optionExists(dvr::UString const& text, bool compareLabels) const
{
    dvr::ChoiceList list;
    fillOptions(list);
    for (auto const& choice : list) {
        if ((compareLabels ? choice.first : choice.second) == text)
            return true;
    }
    return false;
}

dvrOption dvrSetting::getOption(std::size_t position) const
{
    if (option_filler != nullptr) {
        dvr::ChoiceList p;
        option_filler->fill(p);
        if (position >= p.size()) {
            wxFAIL_MSG("index < p.size()");
            return dvrOption(dvr::UString(), dvr::UString(), -1);
        }
        return dvrOption(p[position].first, p[position].second, -1);
    }
    if (position >= options.size()) {
        wxFAIL_MSG("index < options.size()");
        return dvrOption(dvr::UString(), dvr::UString(), -1);
    }
    return options[position];
}

bool dvrSetting::isSelected(dvr::UString const& item) const
{
    for (dvr::UString const& selected : listItems(getS())) {
        if (selected == item)
            return true;
    }
    return false;
}

std::vector<dvr::UString> dvrSetting::listItems(dvr::UString const& text)
{
    std::vector<dvr::UString> items;
    std::string const& bytes = text.getUTF8();
    if (bytes.empty())
        return items;
    std::size_t start = 0;
    while (true) {
        std::size_t const comma = bytes.find(',', start);
        std::size_t const end = comma == std::string::npos ? bytes.size() : comma;
        if (boost::optional<dvr::UString> item = dvr::UString::tryFromURL(bytes.substr(start, end - start)))
            items.push_back(std::move(*item));
        if (comma == std::string::npos)
            break;
        start = comma + 1;
    }
    return items;
}

void dvrSetting::appendListItem(std::string& text, dvr::UString const& item)
{
    // A fresh text, not a copy: the caller's text may share its views with other threads, and a
    // text decoded from a list keeps the escapes it was read from as its encoded view, while the
    // list text is always written in the canonical lower-case minimal form.
    text += dvr::UString::fromUTF8(item.getUTF8()).getURL();
}
