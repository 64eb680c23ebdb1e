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
            {
                std::lock_guard lock(m_aliveLock);
                m_pingPending = false;
            }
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
            updateSessionMirror(value);
        } else if (command.isIdent(US("enablesystemerrors"))) {
            updateErrorMirror(value != 0);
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

void dvrDevice_client::receiveNotify(dvrNotifier* notifier, dvrNotifyFlag flag, dvrNotifyData* data)
{
    // A link that logs in with the local user's own credentials follows the local login: it closes
    // at the next refresh, and opens again under the new user.
    if (flag == DVR_NOTIFY_LOGIN && getSettingSet()->getS(US("username")).empty()) {
        m_closeRequested.store(true);
        return;
    }
    if (flag == DVR_NOTIFY_SETTING_CHANGE && m_serverSettings.isNotifier(notifier)) {
        serverSettingChanged(data);
        return;
    }
    dvrDevice::receiveNotify(notifier, flag, data);
}

void dvrDevice_client::updateErrorMirror(bool enabled)
{
    // A mirror that ends cancels its request: outside the lock.
    std::shared_ptr<dvrEntitySynchronizer_client> ended;
    std::lock_guard lock(m_mirrorLock);
    if (!enabled)
        ended = std::exchange(m_errorMirror, nullptr);
    else if (!m_errorMirror)
        m_errorMirror = std::make_shared<dvrEntitySynchronizer_client>(this, dvrEntityPath(US("errors")),
                                                                       dvrEntityPath(US("errors")), false, boost::none);
}

void dvrDevice_client::updateSessionMirror(int session)
{
    std::shared_ptr<dvrEntitySynchronizer_client> ended;
    std::lock_guard lock(m_mirrorLock);
    if (session == 0) {
        ended = std::exchange(m_sessionMirror, nullptr);
        m_mirroredSession = 0;
        return;
    }
    if (m_sessionMirror && m_mirroredSession == session)
        return;
    // A shared session is edited on both sides: local additions are sent too.
    dvrEntityPath const path(dvr::UString::format(US("sessions/%d"), session));
    ended = std::exchange(m_sessionMirror,
                          std::make_shared<dvrEntitySynchronizer_client>(this, path, path, true, boost::none));
    m_mirroredSession = session;
}

bool dvrDevice_client::takesSettingFromPeer(dvrSettingSet const& settings, dvr::UString const& name)
{
    // The password the link logs in with belongs to the peer that sends it: the switched link logs
    // in to that same peer. No other secret is taken.
    if (name == US("password"))
        return settings.has(name) && (settings.getFlags(name) & (DVR_SETTING_NOSAVE | DVR_SETTING_LOCAL)) == 0;
    return dvr::mayTakeReceivedSetting(settings, name);
}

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

bool dvrDevice_client::recordRecompressMode() const
{
    return getSettingSet()->getI(US("lowbandwidthrec")) != 0;
}

bool dvrDevice_client::hasReceivedCameras() const
{
    return getSettingSet()->getI(US("receivedcameras")) != 0;
}

// ---- the remote recorder's global settings and custom object lists ----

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
    if (m_serverSettings.has("sitenumber"))
        getSettingSet()->setI(US("sitenumber"), m_serverSettings.settings().getI(US("sitenumber")));
}

void dvrDevice_client::loadCustomObjects(dvr::UString const& types)
{
    processRequest(handler(&dvrDevice_client::receiveObjectList), US("listobjects t=") + types, -1, true);
}
