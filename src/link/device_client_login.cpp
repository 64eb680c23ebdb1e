// The requests a recorder link installs at login and the small answers that carry facts about the
// remote recorder: ping and clock difference, server time, live request ids, two-person state.
#include "link/device_client.h"

#include "link/client_thread.h"
#include "objects/setting_set.h"
#include "protocol/serial_number.h"
#include "tools/parameter_string.h"
#include "tools/serializable_parameters.h"
#include "users/global_state.h"

#include <wx/intl.h>
#include <wx/log.h>

#include <cmath>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <map>

using dvr::US;

namespace {

// The text of an answer: its bytes up to the first zero byte.
std::string factText(unsigned char const* data, unsigned length)
{
    if (data == nullptr)
        return {};
    auto const* const text = reinterpret_cast<char const*>(data);
    return std::string(text, strnlen(text, length));
}

// The whole token as a decimal number; none for an empty token or one with anything after the digits.
std::optional<long long> factNumber(std::string const& token)
{
    if (token.empty())
        return std::nullopt;
    char* end = nullptr;
    errno = 0;
    long long const value = std::strtoll(token.c_str(), &end, 10);
    if (errno != 0 || end != token.c_str() + token.size())
        return std::nullopt;
    return value;
}

// The "identifyclient" parameters: this recorder's name and serial number.
std::string identification()
{
    dvr::UString name;
    if (dvrSettingSet const* const globals = dvr::globalState().globalSettings())
        name = globals->getS(US("recordername"));
    std::map<dvr::UString, dvr::UString> const parameters = {
        {US("name"), name},
        {US("serialnumber"), dvr::UString::fromASCII(std::to_string(dvr::protocol::serialNumber()))},
    };
    return dvr::createParameterString(parameters);
}

} // namespace

// Queues a command line for the link's thread; false, nothing queued, without one.
bool dvrDevice_client::queueLinkCommand(dvr::UString const& line)
{
    std::shared_ptr<dvrClientThread> const thread = getConnection()->getThread();
    if (!thread)
        return false;
    thread->queueCmd(line);
    return true;
}

// The login to the remote recorder succeeded: sends what the link asks for after every login.
// A link that turns the connection around (the reverse client) replaces it.
void dvrDevice_client::onLoginSuccessful()
{
    dvr::RequestHandle withdrawn;
    {
        std::lock_guard lock(m_connection.mutex());
        std::swap(withdrawn, m_credentialsRequest);
    }
    withdrawn.reset();

    dvrSettingSet const& settings = *getSettingSet();
    if (getConnection()->getThread()) {
        queueLinkCommand(dvr::UString::format(US("setcodec %s\r\n"),
                                              settings.getI(US("remotecodec")) != 0 ? US("MJPG") : US("MPG4")));
        queueLinkCommand(dvr::UString::fromUTF8("identifyclient " + identification() + "\r\n"));
    }

    // The standing requests through which the link mirrors the remote recorder; they end with the
    // link and are made anew at the next login.
    auto const standing = [this](auto receive, char const* text, std::int32_t interval) {
        processRequest(handler(receive), dvr::UString::fromASCII(text), interval, interval < 0, false, true);
    };
    if (settings.getI(US("lowbandwidthrec")) != 0)
        standing(&dvrDevice_client::receiveTime, "gettime", 40);
    m_serverSettings.declare(this);
    standing(&dvrDevice_client::receiveSettings, "observesettings global", 100);
    standing(&dvrDevice_client::receiveDualAuthorizationState, "observedualauthstate", 100);
    standing(&dvrDevice_client::receiveCameraList, "listcameras includerecordids", -1);
    standing(&dvrDevice_client::receiveDIOList, "listdiodevices includedeviceinfo=1", -1);
    standing(&dvrDevice_client::receivePOSServerList, "listposservers", -1);
    standing(&dvrDevice_client::receiveRequests, "getrequests", 10000);
    standing(&dvrDevice_client::receiveEvent, "observeevents", 40);
    standing(&dvrDevice_client::receiveObjectList, "listobjects t=all", -1);

    // Requests that outlive a lost link are sent again under their ids, in the order of their ids.
    for (std::uint32_t const id : m_requests.takeRenewal())
        writeRequest(id);
}

void dvrDevice_client::receivePing(unsigned char* data, unsigned length, unsigned)
{
    alive();
    // A clock we cannot read counts as 1970, which the warning below then reports.
    std::time_t const remote = static_cast<std::time_t>(factNumber(factText(data, length)).value_or(0));
    double const difference = std::difftime(remote, std::time(nullptr));
    m_facts.setTimeDiff(difference);
    if (std::fabs(difference) >= 120)
        wxLogWarning(wxGetTranslation("Local and remote times differ by %.1f seconds!"), difference);
}

// Answer handlers of the login-time requests, run on the client thread (answer bytes, length and
// request id; a zero byte follows the bytes). Malformed answers are skipped, never fatal.
void dvrDevice_client::receiveTime(unsigned char* data, unsigned length, unsigned)
{
    std::string const text = factText(data, length);
    std::size_t const blank = text.find(' ');
    if (blank == std::string::npos)
        return;
    std::string const msToken = text.substr(blank + 1);
    std::optional<long long> const seconds = factNumber(text.substr(0, blank));
    std::optional<long long> const ms = factNumber(msToken.substr(0, msToken.find(' ')));
    if (!seconds || !ms)
        return;
    setServerViewPos(dvrTime(static_cast<std::int32_t>(*seconds), static_cast<std::uint16_t>(*ms)));
}

void dvrDevice_client::receiveDualAuthorizationState(unsigned char* data, unsigned length, unsigned)
{
    dvr::SerializableParameters state;
    if (length == 0 || !state.deserialize(factText(data, length)))
        return;
    boost::optional<dvr::SerializableStringVector const&> const values = state.try_find(US("dualauthorized"));
    if (!values || values->size() != 1)
        return;
    std::string const& value = (*values)[0].getUTF8();
    if (value == "1" || value == "true")
        m_facts.setDualAuthorized(true);
    else if (value == "0" || value == "false")
        m_facts.setDualAuthorized(false);
}
