// dvr::LinkForwarding: the connections a remote recorder forwards: the standing request for them, and
// the ad hoc links this recorder opens to the recorders they name.
#include "link/link_forwarding.h"

#include "link/device_client.h"

#include "devices/device_services.h"
#include "link/client_key.h"
#include "objects/setting.h"
#include "objects/setting_set.h"
#include "tools/serializable_parameters.h"
#include "tools/string_conversion.h"

#include <wx/log.h>

#include <algorithm>
#include <array>
#include <cstring>
#include <string_view>

using dvr::US;

namespace {

std::string proxyAnswerText(unsigned char const* data, unsigned length)
{
    if (data == nullptr)
        return {};
    auto const* const text = reinterpret_cast<char const*>(data);
    return std::string(text, strnlen(text, length));
}

// "cmd_" or "rt_cmd_" and digits: the remote commands of a link, which only its own user configures.
bool isRemoteCommandSetting(std::string const& name)
{
    for (std::string_view const prefix : {std::string_view("cmd_"), std::string_view("rt_cmd_")}) {
        if (name.size() > prefix.size() && name.compare(0, prefix.size(), prefix) == 0 &&
            std::all_of(name.begin() + static_cast<std::ptrdiff_t>(prefix.size()), name.end(),
                        [](char c) { return c >= '0' && c <= '9'; }))
            return true;
    }
    return false;
}

// Whether a setting of this link may take a value a remote recorder reported: a saved setting that is
// no secret and not local to this recorder, and none of those that decide how the link trusts,
// encrypts or logs in, nor its commands or buttons.
bool peerMayApply(dvrSettingSet const& settings, dvr::UString const& name)
{
    static constexpr std::array<std::string_view, 7> refused = {
        "certaccept", "encryptionpolicy", "tempusername", "temppassword", "connect", "disconnect", "password"};
    std::string const text = name.getUTF8();
    if (std::find(refused.begin(), refused.end(), text) != refused.end() || isRemoteCommandSetting(text))
        return false;
    std::uint32_t const flags = settings.getFlags(name);
    return (flags & (DVR_SETTING_NOSAVE | DVR_SETTING_SECRET | DVR_SETTING_PASSWORD | DVR_SETTING_LOCAL)) == 0;
}

// Applies the reported settings: every key with one value that names a setting the link may take from
// a peer; integer settings only take whole decimal numbers.
void applyReportedSettings(dvrSettingSet& settings, dvr::SerializableParameters const& reported)
{
    for (auto const& [name, values] : reported) {
        if (values.size() != 1 || !peerMayApply(settings, name))
            continue;
        std::shared_ptr<dvrSetting const> const setting = settings.get(name);
        if (!setting)
            continue;
        if (setting->value_type == DVR_VALUE_STRING) {
            settings.setS(name, values.front());
        } else if (boost::optional<int> const number = dvr::tryFromString<int>(values.front())) {
            settings.setI(name, *number);
        }
    }
}

// The link of the core that already goes to the host and port; empty when none does.
dvrSharedObject<dvrDevice_client> linkToRecorder(dvr::UString const& host, int port)
{
    for (dvrSharedObject<dvrDevice> const& device : dvr::deviceServices().devices()) {
        dvrSharedObject<dvrDevice_client> const link = device.dynamicCast<dvrDevice_client>();
        if (!link)
            continue;
        dvrSettingSet const& settings = *link->getSettingSet();
        int const linkPort = settings.getI(US("port"));
        // Two recorders on one host differ by their port alone.
        if (settings.getS(US("host")) == host && linkPort != 0 && linkPort == port)
            return link;
    }
    return {};
}

} // namespace

namespace dvr {

LinkForwarding::LinkForwarding(dvrDevice_client& link) : m_link(link)
{
}

LinkForwarding::~LinkForwarding() = default;

bool LinkForwarding::refresh(bool wanted, bool connected)
{
    std::lock_guard lock(m_lock);
    bool const open = m_requestId != 0;
    if (wanted && connected && !open) {
        SerializableParameters parameters;
        if (std::shared_ptr<ClientKey const> const key = getClientKey())
            parameters[US("pubkey")] = UString::fromUTF8(key->publicKeyPem());
        m_requestId = m_link.processRequest(m_link.handler(&dvrDevice_client::receiveProxyConnectionsResponse),
                                            UString::fromUTF8("observeproxyconnections " + parameters.serialize()),
                                            1000, false, false, true);
    }
    return open && (!wanted || !connected);
}

std::vector<dvrSharedObject<dvrDevice_client>> LinkForwarding::end(bool lost)
{
    std::vector<dvrSharedObject<dvrDevice_client>> closing;
    std::lock_guard lock(m_lock);
    if (m_requestId != 0)
        m_link.deleteRequests(m_requestId);
    m_requestId = 0;
    for (auto const& entry : m_forwarded) {
        dvrSharedObject<dvrDevice_client> const device = entry.second.get();
        if (!device)
            continue;
        if (lost)
            m_lingering.push_back(entry.second);
        else
            closing.push_back(device);
    }
    m_forwarded.clear();
    for (auto entry = m_lingering.begin(); entry != m_lingering.end();) {
        dvrSharedObject<dvrDevice_client> const device = entry->get();
        if (device && lost) {
            ++entry;
            continue;
        }
        if (device && std::find(closing.begin(), closing.end(), device) == closing.end())
            closing.push_back(device);
        entry = m_lingering.erase(entry);
    }
    return closing;
}

void LinkForwarding::receive(unsigned char const* data, unsigned length)
{
    SerializableParameters answer;
    if (!answer.deserialize(proxyAnswerText(data, length)))
        return;
    boost::optional<SerializableStringVector const&> const connections = answer.try_find(US("connections"));
    if (!connections)
        return;

    // The links are opened and closed once the forwarding's lock is let go: that work takes their own locks.
    std::vector<dvrSharedObject<dvrDevice_client>> closing;
    std::vector<dvrSharedObject<dvrDevice_client>> reauthorising;
    std::vector<dvrSharedObject<dvrDevice_client>> opening;
    {
        std::lock_guard lock(m_lock);
        auto forget = [&](std::string const& id) {
            auto const entered = m_forwarded.find(id);
            if (entered == m_forwarded.end())
                return;
            if (dvrSharedObject<dvrDevice_client> const device = entered->second.get())
                closing.push_back(device);
            m_forwarded.erase(entered);
        };
        for (UString const& value : *connections) {
            SerializableParameters connection;
            if (!connection.deserialize(value.getUTF8()))
                continue;
            boost::optional<UString const&> const id = connection.try_find_single_value(US("id"));
            boost::optional<UString const&> const connectedText = connection.try_find_single_value(US("connected"));
            boost::optional<bool> const connected =
                connectedText ? tryFromString<bool>(*connectedText) : boost::optional<bool>();
            if (!id || !connected)
                continue;
            if (!*connected) {
                forget(id->getUTF8());
                continue;
            }
            boost::optional<UString const&> const settingsText = connection.try_find_single_value(US("settings"));
            SerializableParameters settings;
            if (!settingsText || !settings.deserialize(settingsText->getUTF8()))
                continue;
            boost::optional<UString const&> const host = settings.try_find_single_value(US("host"));
            boost::optional<UString const&> const portText = settings.try_find_single_value(US("port"));
            boost::optional<int> const port = portText ? tryFromString<int>(*portText) : boost::optional<int>();
            if (!host || !port)
                continue;

            dvrSharedObject<dvrDevice_client> serving = linkToRecorder(*host, *port);
            auto const lingering = serving ? std::find(m_lingering.begin(), m_lingering.end(),
                                                       dvrWeakSharedObject<dvrDevice_client>(serving))
                                           : m_lingering.end();
            bool const takenOver = lingering != m_lingering.end();
            if (serving && !takenOver)
                continue; // this recorder links to that recorder already
            if (!serving) {
                // Mode 1 is every link made at run time rather than configured.
                serving = dvrSharedObject<dvrDevice_client>(
                    new dvrDevice_client(deviceServices().core(), dvrDevice_client::Mode::AdHoc));
                serving->init();
                serving->setUUID(dvrObject::generateUUID());
                serving->adHoc = true;
                // Only encrypted: the certificate pin a report carries is checked only on an encrypted
                // link, and a report never chooses how this recorder encrypts.
                serving->getSettingSet()->setI(US("encryptionpolicy"), 1);
            }
            applyReportedSettings(*serving->getSettingSet(), settings);
            if (!takenOver && !deviceServices().addObject(dvrSharedObject<dvrObject>(serving))) {
                wxLogWarning("[CLIENT] The forwarded connection to %s:%d could not be added.", host->getWX(), *port);
                continue;
            }
            forget(id->getUTF8());
            if (takenOver) {
                m_lingering.erase(lingering);
                reauthorising.push_back(serving);
            } else {
                opening.push_back(serving);
            }
            m_forwarded[id->getUTF8()] = dvrWeakSharedObject<dvrDevice_client>(serving);
        }
    }
    for (dvrSharedObject<dvrDevice_client> const& device : closing)
        if (std::find(reauthorising.begin(), reauthorising.end(), device) == reauthorising.end())
            device->closeConnection(false);
    for (dvrSharedObject<dvrDevice_client> const& device : reauthorising)
        device->sendKeyAuthRequest(std::nullopt);
    for (dvrSharedObject<dvrDevice_client> const& device : opening)
        device->openConnection(true);
}

} // namespace dvr
