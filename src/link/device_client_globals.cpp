// What a recorder link keeps of the remote recorder's global settings (the mirror and the site
// number it lends the link), and the object lists the link asks for on demand.
#include "link/device_client.h"

#include "link/received_settings.h"
#include "objects/setting.h"
#include "objects/setting_set.h"
#include "tools/string_conversion.h"
#include "users/global_state.h"

#include <memory>

using dvr::US;

std::shared_ptr<dvrSettingSet> dvrDevice_client::newServerSettingSet()
{
    auto settings = std::make_shared<dvrSettingSet>();
    settings->setNoSave(true);
    return settings;
}

void dvrDevice_client::declareServerSettings()
{
    std::call_once(m_serverSettingsDeclared, [this] {
        dvrSettingSet* const own = dvr::globalState().globalSettings();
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
            if (m_serverSettings->has(setting->name()) || !dvr::mayTakeReceivedSetting(*own, setting->name()))
                continue;
            m_serverSettings->addHidden(setting->name(), setting->value_type, setting->flags | DVR_SETTING_NOSAVE);
        }
        m_serverSettings->addObserver(this, DVR_NOTIFY_SETTING_CHANGE);
    });
}

void dvrDevice_client::receiveSettings(unsigned char* data, unsigned length, unsigned)
{
    // An answer cut short may have lost a record at its end: none of it is taken.
    if (data == nullptr || length == 0 || data[length - 1] != 0)
        return;
    dvrSettingSet& mirror = *m_serverSettings;
    dvr::doReceiveSettings(data, length, [&mirror](dvr::UString const& name, dvr::UString const& type,
                                                   dvr::UString const& value) {
        // The mirror's entries are all unsaved (see declareServerSettings): which ones a peer may
        // give was decided when they were declared.
        if (!dvr::mayTakeReceivedSetting(mirror, name, dvr::ReceivedValues::Live))
            return;
        std::shared_ptr<dvrSetting const> const setting = mirror.get(name);
        if (!setting)
            return;
        if (type == US("int") && setting->value_type == DVR_VALUE_INT) {
            if (boost::optional<int> const number = dvr::tryFromString<int>(value))
                mirror.setIn(name, *number);
        } else if (type == US("string") && setting->value_type == DVR_VALUE_STRING) {
            mirror.setSn(name, value);
        }
    });
}

void dvrDevice_client::serverSettingChanged(dvrNotifyData* data)
{
    auto const* const change = dynamic_cast<dvrChangedSetting const*>(data);
    if (change == nullptr || (change->getChanges() & dvrChangedSetting::IVALUE) == 0 ||
        change->getName() != US("sitenumber"))
        return;
    if (getSettingSet()->getI(US("forcesitenumber")) == 0)
        getSettingSet()->setI(US("sitenumber"), change->getI());
}

void dvrDevice_client::copyServerSiteNumber()
{
    // Before the first login the mirror is empty: the link keeps the number it has rather than 0.
    if (m_serverSettings->has(US("sitenumber")))
        getSettingSet()->setI(US("sitenumber"), m_serverSettings->getI(US("sitenumber")));
}

void dvrDevice_client::loadCustomObjects(dvr::UString const& types)
{
    processRequest(handler(&dvrDevice_client::receiveObjectList), US("listobjects t=") + types, -1, true);
}
