// The own HTTP I/O unit: its settings, its registration, the polling thread and the reply grammar.
#include "fieldio/device_vlxdio.h"

#include "devices/device_services.h"
#include "devices/type_registry.h"
#include "fieldio/translate.h"
#include "network/fetch.h"
#include "objects/setting_set.h"
#include "tools/abort_checker.h"

#include <wx/log.h>

#include <chrono>
#include <deque>
#include <exception>
#include <utility>

namespace {

using dvr::fieldio::tr;

dvrDevice* createVlxdio(char const*, void*)
{
    return new dvrDevice_vlxdio();
}

dvr::DeviceAdder const s_vlxdioAdder(PeripheralFactory<dvrDevice>(0, "vlxdio", "Vlxdio", &createVlxdio, nullptr,
                                                                  nullptr, dvr::Cameraness::NotCamera,
                                                                  dvr::DeviceCategory::IODevice));

// "in " and 16 state digits.
constexpr std::size_t sc_replyLength = 19;

} // namespace

// Ends one request when its time is up (timedOut tells so afterwards) or the device stops.
class dvrDevice_vlxdio::Aborter : public dvrAbortChecker {
public:
    explicit Aborter(std::atomic<bool> const& stop)
        : m_stop(stop), m_deadline(std::chrono::steady_clock::now() + std::chrono::milliseconds(sc_requestTimeout))
    {
    }
    bool checkForAbort() override
    {
        // Tested before the deadline and without setting timedOut, so that a stopping device is
        // not mistaken for a slow unit.
        if (m_stop.load())
            return true;
        timedOut = std::chrono::steady_clock::now() > m_deadline;
        return timedOut;
    }

    bool timedOut = false;

private:
    std::atomic<bool> const& m_stop;
    std::chrono::steady_clock::time_point const m_deadline;
};

dvrDevice_vlxdio::dvrDevice_vlxdio() : dvrObject(dvr::deviceServices().core()), dvrDevice(dvr::deviceServices().core())
{
    using dvr::US;
    // -1 equals neither wanted state, so the first cycle that has a host sends all 16 outputs: B01
    // to B16 if nothing was switched on before.
    m_sentOutputs.fill(-1);
    addBrokenInfoSetting();
    dvrSettingSet& settings = *getSettingSet();
    settings.add(US("host"), tr("Device IP address or hostname"), dvr::UString(), {DVR_TEXT, DVR_VALUE_STRING},
                 DVR_SETTING_HOST);
    settings.add(US("port"), tr("TCP port"), dvr::UString(), {DVR_TEXT, DVR_VALUE_INT});
    settings.add(US("inverted"), tr("Invert inputs"), tr("If enabled, open circuit means that input is OFF."),
                 {DVR_CHECKBOX, DVR_VALUE_INT});
    settings.setIn(US("port"), 80);
    settings.setIn(US("inverted"), 0);
    m_pollThread = std::thread([this] { pollLoop(); });
}

dvrDevice_vlxdio::~dvrDevice_vlxdio()
{
    deinit();
    {
        // Without the lock, the flag could change between the waiting thread's test and its sleep;
        // the notification would be lost and the join would last until the interval ran out.
        std::lock_guard const lock(m_wakeLock);
        m_stop = true;
    }
    m_wake.notify_all();
    if (m_pollThread.joinable())
        m_pollThread.join();
}

void dvrDevice_vlxdio::writeDIOOutput(unsigned index, bool on)
{
    if (index >= sc_ioCount)
        return;
    std::lock_guard const lock(m_stateMutex);
    // Nothing is sent here: updateDIO compares this with what was sent, so an output switched on
    // and back off between two cycles causes no request.
    m_wantedOutputs[index] = on ? 1 : 0;
}

bool dvrDevice_vlxdio::readDIOInput(unsigned index)
{
    std::lock_guard const lock(m_stateMutex);
    // m_inputStates holds 16 characters, or none after a malformed reply. This return comes before
    // the inversion, so unknown inputs read false even when "inverted" is 1, while a known 0 then
    // reads true.
    if (index >= m_inputStates.size())
        return false;
    bool const on = m_inputStates[index] == '1';
    return getSettingSet()->getI(dvr::US("inverted")) == 1 ? !on : on;
}

void dvrDevice_vlxdio::pollLoop()
{
    while (!m_stop.load()) {
        try {
            updateDIO();
        } catch (std::exception const& error) {
            wxLogError("[VLXDIO] %s", error.what());
        }
        std::unique_lock lock(m_wakeLock);
        // The pause counts from the end of a cycle: after one that took 300 ms, the next starts
        // 400 ms after its start.
        m_wake.wait_for(lock, std::chrono::milliseconds(sc_pollInterval), [this] { return m_stop.load(); });
    }
}

void dvrDevice_vlxdio::updateDIO()
{
    dvrSettingSet const& settings = *getSettingSet();
    // Leaving before the comparison keeps changed outputs marked as unsent until there is a host.
    if (settings.getS(dvr::US("host")).empty())
        return;
    std::deque<std::pair<unsigned, int>> pending;
    {
        std::lock_guard const lock(m_stateMutex);
        for (unsigned k = 0; k < sc_ioCount; ++k)
            if (m_wantedOutputs[k] != m_sentOutputs[k]) {
                // Marked as sent before the request goes out, because the lock is not held
                // meanwhile: a write during the request makes the two arrays differ again and is
                // found in the next cycle.
                m_sentOutputs[k] = m_wantedOutputs[k];
                pending.emplace_back(k, m_wantedOutputs[k]);
            }
    }
    std::string rememberedPrefix;
    // Runs at least once, so the inputs are read even when no output changed.
    do {
        dvr::UString url = dvr::UString::format(dvr::US("http://%s:%d/vlx.cgi?"), settings.getS(dvr::US("host")),
                                                settings.getI(dvr::US("port")));
        if (!pending.empty())
            url += dvr::UString::format(dvr::US("%c%02d"), pending.front().second == 1 ? 'A' : 'B',
                                        static_cast<int>(pending.front().first + 1));
        // Built anew for each request, because the deadline is fixed at construction.
        Aborter aborter(m_stop);
        std::string const reply = fetchUrl(url, &aborter, dvr::UString(), dvr::UString()).getUTF8();
        // In a do loop, continue jumps to the condition: a timed-out term is still at the front
        // and is sent again, while with no term pending the cycle ends.
        if (aborter.timedOut)
            continue;
        if (!pending.empty()) {
            if (reply.empty() && !m_stop.load()) {
                // Nothing came back: the unit may not have taken the term, so it goes again next cycle.
                std::lock_guard const lock(m_stateMutex);
                m_sentOutputs[pending.front().first] = -1;
            }
            pending.pop_front();
        }
        handleReply(reply, rememberedPrefix);
    } while (!pending.empty() && !m_stop.load());
}

void dvrDevice_vlxdio::handleReply(std::string const& reply, std::string& rememberedPrefix)
{
    bool valid = reply.rfind("in ", 0) == 0 && reply.size() >= sc_replyLength;
    if (valid) {
        std::string const prefix = reply.substr(0, sc_replyLength);
        if (prefix == rememberedPrefix)
            return;
        rememberedPrefix = prefix;
        std::string const states = prefix.substr(3);
        valid = states.find_first_not_of("01") == std::string::npos;
        std::lock_guard const lock(m_stateMutex);
        if (valid) {
            m_inputStates = states;
            m_syntaxErrorReported = false;
            return;
        }
        // Reached by "in " followed by 16 characters that are not all 0 or 1. readDIOInput then
        // returns false for every input until a valid reply comes.
        m_inputStates.clear();
    }
    if (reply.empty())
        return;
    {
        // m_stateMutex is not recursive; this second lock works because the earlier guard ended
        // with its block.
        std::lock_guard const lock(m_stateMutex);
        if (m_syntaxErrorReported)
            return;
        m_syntaxErrorReported = true;
    }
    wxLogError("Invalid syntax in Vlxdio response. Update vlx.cgi?");
}
