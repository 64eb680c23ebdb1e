// The setting set's value changes: setters with expected values, notifications, save requests and
// "set" commands, list item selection, limits, labels, and the settings lines of a whole set.
#include "objects/setting_set.h"

#include "objects/core_services.h"
#include "objects/password_scrambler.h"
#include "text/message_text.h"

#include <wx/log.h>

#include <string>

namespace {

// Settings that may hold a password only in its scrambled form: login passwords, credentials, and
// every setting named "password" (which the objects' command handling scrambles too).
bool holdsPasswords(dvrSetting const& setting)
{
    return setting.value_type == DVR_VALUE_STRING &&
           ((setting.flags & (DVR_SETTING_PASSWORD | DVR_SETTING_SECRET)) != 0 || setting.name() == dvr::US("password"));
}

// Whether a text for such a setting is a password in the clear: not empty, and not the scrambled
// form, which begins with "}".
bool isPlainPassword(dvr::UString const& text)
{
    return !text.empty() && text[0] != '}';
}

} // namespace

dvrCommand dvrSettingSet::setCommand(dvr::UString const& name, dvr::UString const& kind,
                                     dvr::UString const& value) const
{
    dvrCommand command(dvr::US("set"));
    command << m_type << getID() << name << kind << value;
    return command;
}

std::optional<dvr::UString> dvrSettingSet::protectText(unsigned index, dvr::UString const& value) const
{
    if (!isPlainPassword(value))
        return value;
    dvr::UString name;
    {
        dvrReadOnlyMutexLocker lock(m_lock);
        std::shared_ptr<dvrSetting> const entry = entryAt(index);
        if (!entry || !holdsPasswords(*entry))
            return value;
        name = entry->name();
    }
    // Scrambled outside the lock: the scrambler belongs to another area.
    std::optional<dvr::UString> scrambled = dvr::scramblePassword(value);
    if (!scrambled)
        wxLogError("The password setting \"%s\" was not changed: passwords cannot be scrambled here.",
                   name.getWX());
    return scrambled;
}

dvrSettingSet::SetResult dvrSettingSet::setIn(unsigned index, int value, boost::optional<int> const& expected)
{
    dvrChangedSetting change;
    std::uint32_t flags = 0;
    {
        dvrMutexLocker lock(m_lock);
        std::shared_ptr<dvrSetting> const entry = entryAt(index);
        if (!entry)
            return SetResult::NOT_FOUND;
        if (expected && entry->getI() != *expected)
            return SetResult::UNEXPECTED_VALUE;
        // An integer would reach a password setting as its plain decimal text.
        if (holdsPasswords(*entry) || !entry->setI(value))
            return SetResult::ALREADY_SET;
        change.setName(entry->name());
        change.setI(value);
        flags = entry->flags;
    }
    notify(DVR_NOTIFY_SETTING_CHANGE, &change);
    if ((flags & DVR_SETTING_NOSAVE) == 0)
        dvr::coreServices().pleaseSaveSettings();
    return SetResult::SUCCESS;
}

dvrSettingSet::SetResult dvrSettingSet::setIn(dvr::UString const& name, int value, boost::optional<int> const& expected)
{
    int const index = getNum(name);
    if (index < 0)
        return SetResult::NOT_FOUND;
    return setIn(static_cast<unsigned>(index), value, expected);
}

dvrSettingSet::SetResult dvrSettingSet::setSn(unsigned index, dvr::UString const& value,
                                              boost::optional<dvr::UString> const& expected)
{
    std::optional<dvr::UString> const text = protectText(index, value);
    dvrChangedSetting change;
    std::uint32_t flags = 0;
    {
        dvrMutexLocker lock(m_lock);
        std::shared_ptr<dvrSetting> const entry = entryAt(index);
        if (!entry)
            return SetResult::NOT_FOUND;
        if (expected && entry->getS() != *expected)
            return SetResult::UNEXPECTED_VALUE;
        // A plain text still here could not be scrambled, or the setting became a password setting
        // after protectText looked at it.
        if (!text || (holdsPasswords(*entry) && isPlainPassword(*text)))
            return SetResult::ALREADY_SET;
        if (!entry->setS(*text))
            return SetResult::ALREADY_SET;
        change.setName(entry->name());
        change.setS(entry->getS());
        flags = entry->flags;
    }
    notify(DVR_NOTIFY_SETTING_CHANGE, &change);
    if ((flags & DVR_SETTING_NOSAVE) == 0)
        dvr::coreServices().pleaseSaveSettings();
    return SetResult::SUCCESS;
}

dvrSettingSet::SetResult dvrSettingSet::setSn(dvr::UString const& name, dvr::UString const& value,
                                              boost::optional<dvr::UString> const& expected)
{
    int const index = getNum(name);
    if (index < 0)
        return SetResult::NOT_FOUND;
    return setSn(static_cast<unsigned>(index), value, expected);
}

dvrSettingSet::SetResult dvrSettingSet::setI(unsigned index, int value, boost::optional<int> const& expected)
{
    SetResult const result = setIn(index, value, expected);
    if (result == SetResult::NOT_FOUND || result == SetResult::UNEXPECTED_VALUE)
        return result;
    std::shared_ptr<dvrSetting const> const entry = get(index);
    if (!entry)
        return result;
    dvrCommand command(dvr::US("set"));
    command << m_type << getID() << entry->name() << dvr::US("int") << value;
    issueCommand(command);
    return result;
}

dvrSettingSet::SetResult dvrSettingSet::setI(dvr::UString const& name, int value, boost::optional<int> const& expected)
{
    int const index = getNum(name);
    if (index < 0)
        return SetResult::NOT_FOUND;
    return setI(static_cast<unsigned>(index), value, expected);
}

dvrSettingSet::SetResult dvrSettingSet::setS(unsigned index, dvr::UString const& value,
                                             boost::optional<dvr::UString> const& expected)
{
    SetResult const result = setSn(index, value, expected);
    if (result == SetResult::NOT_FOUND || result == SetResult::UNEXPECTED_VALUE)
        return result;
    dvr::UString name;
    dvr::UString text;
    {
        dvrReadOnlyMutexLocker lock(m_lock);
        std::shared_ptr<dvrSetting> const entry = entryAt(index);
        if (!entry)
            return result;
        name = entry->name();
        text = entry->getS();
    }
    issueCommand(setCommand(name, dvr::US("string"), text));
    return result;
}

dvrSettingSet::SetResult dvrSettingSet::setS(dvr::UString const& name, dvr::UString const& value,
                                             boost::optional<dvr::UString> const& expected)
{
    int const index = getNum(name);
    if (index < 0)
        return SetResult::NOT_FOUND;
    return setS(static_cast<unsigned>(index), value, expected);
}

dvrSettingSet::SetResult dvrSettingSet::setB(dvr::UString const& name, int value, boost::optional<bool> const& expected)
{
    int const index = getNum(name);
    if (index < 0)
        return SetResult::NOT_FOUND;
    boost::optional<int> const expectedInt = expected ? boost::optional<int>(*expected ? 1 : 0) : boost::none;
    return setI(static_cast<unsigned>(index), value, expectedInt);
}

dvrSettingSet::SetResult dvrSettingSet::setBn(dvr::UString const& name, int value, boost::optional<bool> const& expected)
{
    int const index = getNum(name);
    if (index < 0)
        return SetResult::NOT_FOUND;
    boost::optional<int> const expectedInt = expected ? boost::optional<int>(*expected ? 1 : 0) : boost::none;
    return setIn(static_cast<unsigned>(index), value, expectedInt);
}

dvrSettingSet::SetResult dvrSettingSet::setSelected(int index, dvr::UString const& item, bool select)
{
    if (index < 0)
        return SetResult::NOT_FOUND;
    auto const position = static_cast<unsigned>(index);
    // The write expects the text that was read: a change made by another thread in between makes it
    // fail with UNEXPECTED_VALUE, and the edit is made again on the new text.
    while (true) {
        dvr::UString const current = getS(position);
        std::vector<dvr::UString> items;
        bool met = false;
        for (dvr::UString& listed : dvrSetting::listItems(current)) {
            if (listed == item) {
                met = true;
                if (!select)
                    continue;
            }
            items.push_back(std::move(listed));
        }
        if (select && !met)
            items.push_back(item);
        SetResult const result = setS(position, dvrSetting::serializeList(items), current);
        if (result != SetResult::UNEXPECTED_VALUE)
            return result;
    }
}

bool dvrSettingSet::setLimits(dvr::UString const& name, Limits limits, int /*unused*/)
{
    dvrChangedSetting change;
    int value = 0;
    {
        dvrMutexLocker lock(m_lock);
        int const index = getNum(name);
        if (index < 0)
            return false;
        std::shared_ptr<dvrSetting> const entry = entryAt(static_cast<unsigned>(index));
        entry->limits = limits;
        change.setName(entry->name());
        value = entry->getI();
    }
    notify(DVR_NOTIFY_SETTING_LIMITS, &change);
    // The minimum is tested first; the two limits are not compared with each other.
    if (value < limits.first)
        setIn(name, limits.first);
    else if (value > limits.second)
        setIn(name, limits.second);
    return true;
}

bool dvrSettingSet::setLimitsAndDefault(dvr::UString const& name, Limits limits, int defaultValue)
{
    bool const found = setLimits(name, limits);
    setIn(name, defaultValue);
    return found;
}

void dvrSettingSet::setLabel(dvr::UString const& name, dvr::UString const& label)
{
    dvrMutexLocker lock(m_lock);
    int const index = getNum(name);
    if (index >= 0)
        m_entries[static_cast<unsigned>(index)]->label = label;
}

std::vector<dvrCommand> dvrSettingSet::collectSettings() const
{
    std::vector<dvrCommand> records;
    if (m_noSave)
        return records;
    dvrReadOnlyMutexLocker lock(m_lock);
    dvr::UString const id = getID();
    for (auto const& entry : m_entries) {
        if ((entry->flags & DVR_SETTING_NOSAVE) != 0)
            continue;
        dvrCommand command(dvr::US("set"));
        if (entry->value_type == DVR_VALUE_INT)
            command << m_type << id << entry->name() << dvr::US("int") << entry->getI();
        else if (entry->value_type == DVR_VALUE_STRING)
            command << m_type << id << entry->name() << dvr::US("string") << entry->getS();
        else
            continue;
        records.push_back(std::move(command));
    }
    return records;
}

std::size_t dvrSettingSet::collectSettings(dvr::UString& text, boost::optional<dvr::UString> const& id) const
{
    std::string lines;
    for (dvrCommand const& record : collectSettings()) {
        lines += record.command.getUTF8();
        for (std::uint32_t p = 0; p < record.params; ++p) {
            lines += ' ';
            lines += (p == 1 && id) ? id->getUTF8() : dvr::stripNewlines(record.param[p]).getUTF8();
        }
        lines += '\n';
    }
    text += dvr::UString::fromUTF8(std::move(lines));
    return text.size();
}
