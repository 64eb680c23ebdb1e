// How a recorder link reacts to changes of its own settings (connect and disconnect buttons,
// reconnection, bandwidth, site number, forwarded links, custom remote commands), to notifications,
// the remote recorder's site number, the custom object lists it asks for, and the small accessors other
// areas read.
#include "link/device_client.h"

#include "link/client_thread.h"
#include "link/received_settings.h"
#include "objects/setting.h"
#include "objects/setting_set.h"
#include "tools/command.h"

#include <cstdlib>
#include <memory>
#include <utility>

using dvr::US;

namespace {

using State = dvrConnection::State;

// Custom remote commands: "cmd_<n>" holds a console line of the remote recorder, "cmd_label_<n>" its
// label, and every write of "rt_cmd_<n>" sends the line.
constexpr int customCommands = 8;

// The bytes per second a bandwidth limit in kbit/s allows.
constexpr int bytesPerKbit = 128;

} // namespace

void dvrDevice_client::handleCommand(dvrCommand const& command)
{
    // The base stores the value (a plain password only in its scrambled form).
    dvrDevice::handleCommand(command);
    dvrSettingSet& settings = *getSettingSet();
    if (command.isType(US("int"))) {
        int const value = std::atoi(command.param[4].getUTF8().c_str());
        if (command.isIdent(US("connect"))) {
            // A button: whatever value is written, the link (re)opens.
            openConnection(false);
        } else if (command.isIdent(US("disconnect"))) {
            m_supervision.forgetPing();
            // Whatever value is written; a closed link stays as it is (an ad-hoc link would ask
            // for its removal again).
            if (getConnectionState() != State::Disconnected)
                closeConnection(false);
        } else if (command.isIdent(US("autoconnect"))) {
            dvrSharedObject<dvrConnection> const link = getConnection();
            State const state = link->getState();
            // Opened as a lost link: a failed attempt ends in LostDisconnected and is retried.
            if (value == 1 && !link->getThread() && (state == State::Disconnected || state == State::LostDisconnected))
                openConnection(true);
        } else if (command.isIdent(US("bwlimit"))) {
            // Without a thread the next opening applies the setting.
            if (std::shared_ptr<dvrClientThread> const thread = getConnection()->getThread())
                thread->setMaxSpeed(value * bytesPerKbit);
        } else if (command.isIdent(US("grpsession"))) {
            m_mirrors.updateSession(value);
        } else if (command.isIdent(US("enablesystemerrors"))) {
            m_mirrors.updateErrors(value != 0);
        } else if (command.isIdent(US("forcesitenumber"))) {
            settings.setFlag(US("sitenumber"), DVR_SETTING_READONLY, value == 0);
            if (value == 0)
                copyServerSiteNumber();
        } else if (command.isIdent(US("requestforwardedconnections"))) {
            refreshProxyRequest();
        }
    } else if (command.isType(US("string")) && command.isIdent(US("connectionerror"))) {
        // The error text may be long: its tooltip shows it whole. The set offers no locked write of a
        // tooltip; like labels, tooltips are read without the set's lock anyway.
        if (std::shared_ptr<dvrSetting> const entry = settings.get(US("connectionerror")))
            entry->tooltip = command.param[4];
    }
    runCustomCommand(command);
}

// Sends the custom remote command a write of "rt_cmd_<n>" triggers; a label write renames it.
void dvrDevice_client::runCustomCommand(dvrCommand const& command)
{
    for (int n = 0; n < customCommands; ++n) {
        if (command.isIdent(dvr::UString::format(US("cmd_label_%d"), n)) && !command.param[4].empty()) {
            getSettingSet()->setLabel(dvr::UString::format(US("rt_cmd_%d"), n), command.param[4]);
        } else if (command.isIdent(dvr::UString::format(US("rt_cmd_%d"), n))) {
            // Not connected: the command is dropped, not kept for later.
            dvr::UString const line = getSettingSet()->getS(dvr::UString::format(US("cmd_%d"), n));
            sendMessage(US("console ") + line);
        }
    }
}

// A change of the local login (DVR_NOTIFY_LOGIN, from the core the link registers with at
// construction) closes, at the next refresh, a link without a user name of its own; a change of
// the remote global settings may carry the site number; other notifications go to the device.
void dvrDevice_client::receiveNotify(dvrNotifier* notifier, dvrNotifyFlag flag, dvrNotifyData* data)
{
    // A link that logs in with the local user's own credentials follows the local login: it closes
    // at the next refresh, and opens again under the new user.
    if (flag == DVR_NOTIFY_LOGIN && getSettingSet()->getS(US("username")).empty()) {
        m_supervision.requestClose();
        return;
    }
    if (flag == DVR_NOTIFY_SETTING_CHANGE && m_serverSettings.isNotifier(notifier)) {
        serverSettingChanged(data);
        return;
    }
    dvrDevice::receiveNotify(notifier, flag, data);
}

// Whether a setting of a link may be taken from the remote recorder (the settings of a role
// switch): only settings the link saves, none local to this recorder, no secret but the
// link's own login password, and none of the keys that steer the link itself ("connect",
// "certaccept", "encryptionpolicy", the temporary credentials, the custom commands).
bool dvrDevice_client::takesSettingFromPeer(dvrSettingSet const& settings, dvr::UString const& name)
{
    // The password the link logs in with belongs to the peer that sends it: the switched link logs
    // in to that same peer. No other secret is taken.
    if (name == US("password"))
        return settings.has(name) && (settings.getFlags(name) & (DVR_SETTING_NOSAVE | DVR_SETTING_LOCAL)) == 0;
    return dvr::mayTakeReceivedSetting(settings, name);
}

// What the mirrors of the remote recorder's entities use of the link: the device, its settings
// (whose changes include every change of the link's state) and the state as a number.
dvrNotifier& dvrDevice_client::getSettingsNotifier()
{
    return *getSettingSet();
}

boost::optional<int> dvrDevice_client::getLinkState() const
{
    return static_cast<int>(getConnectionState());
}

int dvrDevice_client::getSiteNumber() const
{
    return getSettingSet()->getI(US("sitenumber"));
}

// Playback of this link's recordings asks for the low-bandwidth stream ("lowbandwidthrec").
bool dvrDevice_client::recordRecompressMode() const
{
    return getSettingSet()->getI(US("lowbandwidthrec")) != 0;
}

// The remote camera list has arrived since the last login.
bool dvrDevice_client::hasReceivedCameras() const
{
    return getSettingSet()->getI(US("receivedcameras")) != 0;
}

// The answers to "observesettings global", on the client thread (dvr::LinkServerSettings::receive).
void dvrDevice_client::receiveSettings(unsigned char* data, unsigned length, unsigned /*id*/)
{
    m_serverSettings.receive(data, length);
}

// ---- the remote recorder's global settings and custom object lists ----

// A change of the remote recorder's global settings: its "sitenumber" becomes the link's own
// unless "forcesitenumber" keeps the link's.
void dvrDevice_client::serverSettingChanged(dvrNotifyData* data)
{
    auto const* const change = dynamic_cast<dvrChangedSetting const*>(data);
    if (change == nullptr || (change->getChanges() & dvrChangedSetting::IVALUE) == 0 ||
        change->getName() != US("sitenumber"))
        return;
    if (getSettingSet()->getI(US("forcesitenumber")) == 0)
        getSettingSet()->setI(US("sitenumber"), change->getI());
}

// Copies the remote "sitenumber" into the link's own; nothing before the mirror holds one.
void dvrDevice_client::copyServerSiteNumber()
{
    // Before the first login the mirror is empty: the link keeps the number it has rather than 0.
    if (m_serverSettings.has("sitenumber"))
        getSettingSet()->setI(US("sitenumber"), m_serverSettings.settings().getI(US("sitenumber")));
}

// Asks the remote recorder once for its objects of the types ("listobjects t=" and the text as
// given); the object list's handler takes the answer. Nothing unless the link takes requests.
void dvrDevice_client::loadCustomObjects(dvr::UString const& types)
{
    processRequest(handler(&dvrDevice_client::receiveObjectList), US("listobjects t=") + types, -1, true);
}
