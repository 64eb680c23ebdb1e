// The event observer of the protocol: a bounded queue of posted events, one sent per run.
#include "server/event_observer.h"

#include "link/device_client.h"
#include "rules/event.h"
#include "tools/xml_serializer.h"

#include <wx/log.h>

namespace {

dvr::ServerRequestAdder const observeEventsAdder("observeevents",
                                                 [](dvrServerThread* connection, std::string const& text) {
                                                     return new dvrServerRequest_observeevents(connection, text);
                                                 });

} // namespace

dvrServerRequest_observeevents::dvrServerRequest_observeevents(dvrServerThread* connection, std::string const& text)
    : dvrServerRequest(connection, text)
{
    dvr::Event::getSignal().connect(m_slot);
}

dvrServerRequest_observeevents::~dvrServerRequest_observeevents()
{
    // Before the queue goes: waits for a delivery running on another thread.
    m_slot.disconnectAll(dvr::WaitMode::Wait);
}

void dvrServerRequest_observeevents::pushEvent(dvrSharedObject<dvr::Event const> const& event)
{
    // An event this recorder only relays from a peer is not passed on to peers of its own.
    if (dvrDevice_client::isRelayingRemoteEvent())
        return;
    {
        std::lock_guard lock(m_lock);
        if (m_queue.size() < maxQueued) {
            m_queue.push_back(event);
            return;
        }
    }
    wxLogError("[SERVER] Event buffer overflow. Discarding event.");
}

void dvrServerRequest_observeevents::process()
{
    resetReply();
    dvrSharedObject<dvr::Event const> event;
    {
        std::lock_guard lock(m_lock);
        if (!m_queue.empty()) {
            event = m_queue.front();
            m_queue.pop_front();
        }
    }
    if (!event) {
        hasResponse = false;
        return;
    }
    std::string const text = dvr::XMLSerializer().serialize(*event);
    appendReply(std::string_view(text.c_str(), text.size() + 1));
}
