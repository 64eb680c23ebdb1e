// The remote recorder's events, posted again on this recorder, and its digital inputs and outputs as
// the link device's own.
#include "link/device_client.h"

#include "link/client_thread.h"
#include "rules/event.h"
#include "tools/parameter_string.h"
#include "tools/xml_serializer.h"

#include <wx/log.h>

#include <memory>
#include <utility>
#include <vector>

using dvr::US;

namespace {

thread_local bool t_relaying = false;

// Marks the calling thread as posting an event that came from a peer, for the scope.
class RelayScope {
public:
    RelayScope() : m_previous(t_relaying) { t_relaying = true; }
    ~RelayScope() { t_relaying = m_previous; }
    RelayScope(RelayScope const&) = delete;
    RelayScope& operator=(RelayScope const&) = delete;

private:
    bool const m_previous;
};

} // namespace

// ---- events ----

// Whether the calling thread is posting an event received from a peer: such events are not passed
// on to this recorder's own peers, so two recorders that mirror each other never send an event
// back and forth.
bool dvrDevice_client::isRelayingRemoteEvent()
{
    return t_relaying;
}

void dvrDevice_client::receiveEvent(unsigned char* data, unsigned length, unsigned)
{
    boost::optional<dvr::UString> typeName;
    std::unique_ptr<dvr::Event> event(dvr::Event::parse(reinterpret_cast<char const*>(data), length, &typeName));
    if (!typeName) {
        wxLogError("[CLIENT] Failed to deserialize event");
        return;
    }
    if (!event) {
        wxLogError("[CLIENT] Received event of unknown type: %s", typeName->getWX());
        return;
    }
    RelayScope const relayed;
    dvr::Event::postEvent(dvrSharedObject<dvr::Event const>(event.release()));
}

// ---- digital inputs and outputs ----

void dvrDevice_client::receiveDIOList(unsigned char* data, unsigned length, unsigned)
{
    std::vector<std::uint32_t> const retired = m_digitalIO.receiveList(data, length, [this](dvr::UString const& name) {
        return processRequest(handler(&dvrDevice_client::receiveObservedInputs),
                              dvr::UString::format(US("observedin %s"), name), 0, false, false, true);
    });
    // The requests of the previous list answer no more.
    for (std::uint32_t const id : retired)
        deleteRequests(id);
}

// One "observedin" answer: lines of an input number within the remote device and its state.
void dvrDevice_client::receiveObservedInputs(unsigned char* data, unsigned length, unsigned id)
{
    receiveDI(m_digitalIO.observedStates(id, data, length));
}

// Stores input states (global input number, state); numbers out of range are ignored. Observers
// hear DVR_NOTIFY_CHANGED once when any state changed.
void dvrDevice_client::receiveDI(std::vector<std::pair<int, int>> const& states)
{
    if (m_digitalIO.storeInputs(states))
        notify(DVR_NOTIFY_CHANGED);
}

// Sends "setdout" for the remote device that owns the output; nothing for a number out of range
// or while the link has no thread.
void dvrDevice_client::writeDIOOutput(unsigned index, bool on)
{
    dvr::UString const line = m_digitalIO.outputLine(index, on);
    if (line.empty())
        return;
    queueLinkCommand(line);
}
