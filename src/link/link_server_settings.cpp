// The mirror of the remote recorder's global settings that a recorder link keeps.
#include "link/link_server_settings.h"

#include "link/received_settings.h"
#include "objects/setting.h"
#include "objects/setting_set.h"
#include "tools/string_conversion.h"
#include "users/global_state.h"

#include <memory>

namespace dvr {

LinkServerSettings::LinkServerSettings() : m_settings(std::make_shared<dvrSettingSet>())
{
    m_settings->setNoSave(true);
}

bool LinkServerSettings::isNotifier(dvrNotifier const* notifier) const
{
    return notifier == m_settings.get();
}

void LinkServerSettings::declare(dvrObserver* observer)
{
    std::call_once(m_declared, [this, observer] {
        dvrSettingSet* const own = globalState().globalSettings();
        if (own == nullptr)
            return;
        // The mirror holds only what a peer may give this recorder: settings it saves and keeps no
        // secret, none that steer a link. Its entries are marked unsaved, so that a remote change
        // never asks for a save of this recorder's settings file.
        unsigned const count = own->getCount();
        for (unsigned index = 0; index < count; ++index) {
            std::shared_ptr<dvrSetting const> const setting = own->get(index);
            if (!setting || (setting->value_type != DVR_VALUE_INT && setting->value_type != DVR_VALUE_STRING))
                continue;
            if (m_settings->has(setting->name()) || !mayTakeReceivedSetting(*own, setting->name()))
                continue;
            m_settings->addHidden(setting->name(), setting->value_type, setting->flags | DVR_SETTING_NOSAVE);
        }
        m_settings->addObserver(observer, DVR_NOTIFY_SETTING_CHANGE);
    });
}

void LinkServerSettings::receive(unsigned char const* data, unsigned length)
{
    // An answer cut short may have lost a record at its end: none of it is taken.
    if (data == nullptr || length == 0 || data[length - 1] != 0)
        return;
    dvrSettingSet& mirror = *m_settings;
    doReceiveSettings(data, length, [&mirror](UString const& name, UString const& type, UString const& value) {
        // The mirror's entries are all unsaved (see declare): which ones a peer may give was decided
        // when they were declared.
        if (!mayTakeReceivedSetting(mirror, name, ReceivedValues::Live))
            return;
        std::shared_ptr<dvrSetting const> const setting = mirror.get(name);
        if (!setting)
            return;
        if (type == US("int") && setting->value_type == DVR_VALUE_INT) {
            if (boost::optional<int> const number = tryFromString<int>(value))
                mirror.setIn(name, *number);
        } else if (type == US("string") && setting->value_type == DVR_VALUE_STRING) {
            mirror.setSn(name, value);
        }
    });
}

bool LinkServerSettings::has(char const* name) const
{
    return m_settings->has(UString::fromASCII(name));
}

} // namespace dvr
