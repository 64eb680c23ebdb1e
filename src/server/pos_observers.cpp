// The point-of-sale observation requests.
#include "server/pos_observers.h"

#include "objects/core_services.h"
#include "pos/pos_abstract_manager.h"
#include "pos/pos_abstract_server.h"
#include "pos/pos_device.h"
#include "pos/pos_events.h"
#include "pos/pos_manager.h"
#include "server/pos_requests.h"

#include <utility>

namespace {

// Registers two repeated requests that turn the events of a point-of-sale manager into replies.
// Each constructor checks its words in turn and connects its slot to the manager's news only when
// all of them pass; otherwise the runs find nothing and answer empty. On the event side a handler
// filters and leaves a single item behind, a copied message or a flag, which process takes and
// answers. The two sides share that item under m_lock.
dvr::ServerRequestAdder const addObservePos("observepos", [](dvrServerThread* connection, std::string const& text) {
    return new dvrServerRequest_observepos(connection, text);
});
dvr::ServerRequestAdder const addObservePosManager("observeposmanager",
                                                   [](dvrServerThread* connection, std::string const& text) {
                                                       return new dvrServerRequest_observeposmanager(connection,
                                                                                                     text);
                                                   });

// A copy of the message the event carries, by the event's class; null for any other class.
std::unique_ptr<POSMessage> copyMessage(wxEvent const& event)
{
    // The copy is made as the concrete class, so process can later call toString on a complete
    // message, long after the event is gone.
    if (auto const* const carrier = dynamic_cast<POSLogActionEvent const*>(&event))
        return std::make_unique<POSLogAction>(carrier->message());
    if (auto const* const carrier = dynamic_cast<POSMoneyActionEvent const*>(&event))
        return std::make_unique<POSMoneyAction>(carrier->message());
    if (auto const* const carrier = dynamic_cast<POSPriceInquiryActionEvent const*>(&event))
        return std::make_unique<POSPriceInquiryAction>(carrier->message());
    if (auto const* const carrier = dynamic_cast<POSReceiptEvent const*>(&event))
        return std::make_unique<POSReceipt>(carrier->message());
    if (auto const* const carrier = dynamic_cast<POSSimpleReceiptEvent const*>(&event))
        return std::make_unique<POSSimpleReceipt>(carrier->message());
    return nullptr;
}

} // namespace

// ---- "observepos" ----

dvrServerRequest_observepos::dvrServerRequest_observepos(dvrServerThread* connection, std::string const& text)
    : dvrServerRequest(connection, text)
{
    // Returning early leaves m_slot unconnected, which is what isObserving reports and what keeps
    // the request silent.
    if (!dvr::isServedPosVersion(getParam(1)))
        return;
    dvrSharedObject<POSAbstractServer> const server = dvr::findPosServer(getParam(2));
    if (!server)
        return;
    dvrSharedObject<POSAbstractManager> const manager = server->manager();
    m_registerId = dvr::UString::fromUTF8(getParam(3));
    if (!manager->device(m_registerId))
        return;
    m_fullReceipts = dynamic_cast<POSTavoManager const*>(manager.operator->()) != nullptr;
    // Connected last: from here on the handler may run on another thread, and it reads
    // m_registerId and m_fullReceipts without a lock. Both must be final by now and stay unchanged
    // afterwards.
    manager->news.connect(m_slot);
}

dvrServerRequest_observepos::~dvrServerRequest_observepos()
{
    // Must come before the members are destroyed, since a delivery still running uses m_lock and
    // m_pending.
    m_slot.disconnectAll(dvr::WaitMode::Wait);
}

void dvrServerRequest_observepos::onNewPosMessage(wxEvent& event)
{
    wxEventType const type = event.GetEventType();
    bool const action = type == dvrEVT_POS_LOG_ACTION_ADDED || type == dvrEVT_POS_MONEY_ACTION_ADDED ||
                        type == dvrEVT_POS_PRICE_INQUIRY_ACTION_ADDED;
    // A live receipt update passes for any manager, a log action only when m_fullReceipts is set.
    // Other types end here, before the cost of a copy.
    if (type != dvrEVT_POS_LIVE_RECEIPT_UPDATED && !(action && m_fullReceipts))
        return;
    std::unique_ptr<POSMessage> copy = copyMessage(event);
    if (!copy)
        return;
    dvrSharedObject<POSDevice> const device = copy->device();
    // The news signal belongs to the whole manager, so messages of its other registers arrive here
    // as well and are dropped.
    if (!device || device->id() != m_registerId)
        return;
    std::lock_guard lock(m_lock);
    // Replaces a message that no run has taken yet: of three that arrive between two runs, only
    // the third is answered. The copying was done before the lock, so a run waits for no more than
    // this move.
    m_pending = std::move(copy);
}

void dvrServerRequest_observepos::process()
{
    resetReply();
    std::unique_ptr<POSMessage> message;
    {
        std::lock_guard lock(m_lock);
        // The move leaves m_pending null, so the next run answers empty unless a new message has
        // come. The text is built after the lock is released and does not hold up the handler.
        message = std::move(m_pending);
    }
    // Receipts carry card ids and operator names: asked at each run, so a revoked right stops the
    // stream at once; the message taken meanwhile is dropped, never kept for a later run.
    if (!message || !dvr::loginHasRights(dvr::US("c_pos")))
        return;
    appendReply(message->toString().getUTF8());
    appendReply(std::string_view("", 1));
}

// ---- "observeposmanager" ----

dvrServerRequest_observeposmanager::dvrServerRequest_observeposmanager(dvrServerThread* connection,
                                                                       std::string const& text)
    : dvrServerRequest(connection, text)
{
    if (!dvr::isServedPosVersion(getParam(1)))
        return;
    // A server of another class makes the cast come out empty, and the request then stays silent
    // just as for an unknown word.
    dvrSharedObject<POSServer> const server = dvr::findPosServer(getParam(2)).dynamicCast<POSServer>();
    if (!server)
        return;
    dvrSharedObject<POSAbstractManager> const manager = server->manager();
    if (dynamic_cast<POSManager const*>(manager.operator->()) == nullptr)
        return;
    // m_changed starts false, so registers that exist already give no mark; only changes after
    // this point do.
    manager->news.connect(m_slot);
}

dvrServerRequest_observeposmanager::~dvrServerRequest_observeposmanager()
{
    // Waits for a running onDevicesChanged, which still needs m_lock and m_changed.
    m_slot.disconnectAll(dvr::WaitMode::Wait);
}

void dvrServerRequest_observeposmanager::onDevicesChanged(wxEvent& event)
{
    wxEventType const type = event.GetEventType();
    if (type != dvrEVT_POS_DEVICE_ADDED && type != dvrEVT_POS_DEVICES_CHANGED &&
        type != dvrEVT_POS_DEVICE_CAMERAS_CHANGED)
        return;
    std::lock_guard lock(m_lock);
    m_changed = true;
}

void dvrServerRequest_observeposmanager::process()
{
    resetReply();
    bool changed = false;
    {
        std::lock_guard lock(m_lock);
        // Reading and clearing under one lock loses no change: one that arrives just afterwards
        // sets the flag again for the next run.
        changed = std::exchange(m_changed, false);
    }
    // The rights are asked only when there is a mark to send. The length 2 takes in the literal's
    // terminating NUL, which a view made from the literal alone would leave out.
    if (changed && dvr::loginHasRights(dvr::US("c_pos")))
        appendReply(std::string_view("!", 2));
}
