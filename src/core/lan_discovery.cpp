// The search for other recorders on the local network: the device container's findServers.
#include "core/lan_discovery.h"

#include "core/core.h"
#include "devices/device_container.h"
#include "link/device_client.h"
#include "network/lan_broadcaster.h"
#include "network/parameter_escaping.h"
#include "network/search_proof.h"
#include "objects/setting_set.h"
#include "protocol/serial_number.h"
#include "text/string_tools.h"
#include "text/utf8.h"
#include "tools/abort_checker.h"
#include "tools/steady_clock.h"

#include <wx/log.h>

#include <chrono>
#include <mutex>
#include <random>
#include <thread>

namespace {

// A null checker means the search cannot be aborted and ends by its quiet period alone.
bool aborted(dvrAbortChecker* abortChecker)
{
    return abortChecker != nullptr && abortChecker->checkForAbort();
}

// A challenge number in 0 to 2147483647, as every recorder version sends them. Drawn from the
// system's random source rather than a fixed-seed generator, so that an answer overheard once cannot
// be replayed to a later search.
std::uint32_t drawChallengeNumber()
{
    // One random source serves all threads, and drawing from it changes its state, so the draws
    // take turns under the lock.
    static std::mutex s_lock;
    static std::random_device s_source;
    std::lock_guard lock(s_lock);
    return std::uniform_int_distribution<std::uint32_t>(0, 0x7FFFFFFFu)(s_source);
}

// A datagram's text for the log: as UTF-8 when it is, else byte by byte.
wxString loggable(std::string const& text)
{
    if (utf8_check(text.c_str()) == nullptr)
        return wxString::FromUTF8(text);
    return wxString::From8BitData(text.c_str());
}

dvrSharedObject<dvrDevice> makeFoundDevice(dvr::SearchAnswer const& answer, std::string const& host)
{
    // The raw pointer is for the calls that need the client type; the shared handle made on the
    // next line is what gets returned.
    auto* const client = new dvrDevice_client(g_core, dvrDevice_client::Mode::Ordinary);
    dvrSharedObject<dvrDevice> device(client);
    dvrSettingSet& settings = *client->getSettingSet();
    dvr::UString name;
    if (utf8_check(answer.name.c_str()) == nullptr)
        name = dvr::UString::fromWX(stringToParameter(wxString::FromUTF8(answer.name)));
    settings.setSn(dvr::US("name"), name);
    // The bits are kept but read as signed: the serial 4294967295 is stored as -1.
    settings.setIn(dvr::US("sernr"), static_cast<std::int32_t>(answer.serial));
    settings.setSn(dvr::US("host"), dvr::UString::fromASCII(host));
    settings.setIn(dvr::US("port"), answer.port);
    client->setUUID(dvrObject::generateUUID());
    // Called last, so that the settings and the UUID are already in place when the device
    // initialises.
    client->init();
    return device;
}

} // namespace

namespace dvr {

// A datagram must pass three filters in turn: it parses as an answer, it carries a foreign serial,
// and it proves the challenge. Only one that passes them all adds a device and moves quietSince;
// the others go back to the loop test with the deadline unchanged.
void searchLan(std::deque<dvrSharedObject<dvrDevice>>* result, dvrAbortChecker* abortChecker,
               std::string const& broadcastAddress, LanSearchOptions const& options)
{
    if (result == nullptr)
        return;
    auto const now = [] { return dvrSteadyClock::nowMs(); };
    std::uint32_t const ownSerial =
        options.ownSerial.value_or(static_cast<std::uint32_t>(dvr::protocol::serialNumber()));
    // Read once, so all answers of a search are judged by the same key even if the setting changes
    // meanwhile.
    SearchKey const key = LanSearchSettings::instance().searchKey();

    // Fresh for each search, and kept to check the answers against: an answer to some other query
    // does not match it.
    SearchBlock const challenge{drawChallengeNumber(), drawChallengeNumber()};
    dvrLANBroadcaster* const broadcaster =
        dvrLANBroadcaster::create(options.queryPort, options.answerPort, broadcastAddress, searchQuery(challenge));
    if (broadcaster == nullptr)
        return;
    broadcaster->broadcastNow();
    std::int64_t quietSince = now();

    // With the query at 0 ms the search would end at 1000; an answer accepted at 700 moves the end
    // to 1700, while a rejected datagram at 900 leaves it there.
    while (!aborted(abortChecker) && now() < quietSince + lanSearchQuietPeriodMs) {
        std::optional<dvrLANReply> const reply = broadcaster->receive(false);
        if (!reply) {
            // The pause keeps the loop from spinning; at 50 ms a silent second takes about 20
            // polls. The replaceable wait lets a caller run the loop without real sleeping.
            if (options.sleep)
                options.sleep(lanSearchPollPauseMs);
            else
                std::this_thread::sleep_for(std::chrono::milliseconds(lanSearchPollPauseMs));
            continue;
        }
        std::string const text = reply->message.data();
        std::optional<SearchAnswer> const answer = parseSearchAnswer(text);
        if (!answer) {
            if (!st::startsWith(text, "DVRSEARCH"))
                wxLogDebug("Received invalid server UDP reply: %s", loggable(text));
            continue;
        }
        // Tested before the proof, so that our own answer is never logged as unauthorized.
        if (answer->serial == ownSerial)
            continue;
        if (!answerProvesChallenge(*answer, challenge, key)) {
            wxLogDebug("Received an unauthorized server UDP reply: %s", loggable(text));
            continue;
        }
        // Answers are not merged: a recorder whose answer is accepted twice appears twice in
        // result.
        result->push_back(makeFoundDevice(*answer, reply->host.data()));
        quietSince = now();
    }
}

} // namespace dvr

void dvrDeviceContainer::findServers(std::deque<dvrSharedObject<dvrDevice>>* result, dvrAbortChecker* abortChecker,
                                     std::string const& broadcastAddress)
{
    // Default options mean the standard ports, the recorder's own serial number and real sleeping.
    dvr::searchLan(result, abortChecker, broadcastAddress, dvr::LanSearchOptions());
}
