// The point-of-sale event types and the framework events that carry a manager's news: one message of
// a kind by value (POSLogActionEvent, POSMoneyActionEvent, POSPriceInquiryActionEvent, POSReceiptEvent,
// POSSimpleReceiptEvent) or a change of the manager's cash registers (POSManagerEvent, POSDeviceEvent).
#pragma once

#include "pos/pos_log_action.h"
#include "pos/pos_money_action.h"
#include "pos/pos_price_inquiry_action.h"
#include "pos/pos_receipt.h"
#include "pos/pos_simple_receipt.h"
#include "text/ustring.h"

#include <wx/event.h>

// A manager's news. Each type's value is made once by the framework at start-up.
extern wxEventType const dvrEVT_POS_LIVE_RECEIPT_UPDATED;       // a register's open receipt grew or closed
extern wxEventType const dvrEVT_POS_RECEIPT_ADDED;              // a complete receipt was stored
extern wxEventType const dvrEVT_POS_LOG_ACTION_ADDED;           // a log action was stored
extern wxEventType const dvrEVT_POS_MONEY_ACTION_ADDED;         // a money action was stored
extern wxEventType const dvrEVT_POS_PRICE_INQUIRY_ACTION_ADDED; // a price inquiry was stored
extern wxEventType const dvrEVT_POS_DEVICE_ADDED;               // a register was added
extern wxEventType const dvrEVT_POS_DEVICE_REMOVED;             // a register was removed
extern wxEventType const dvrEVT_POS_DEVICES_CHANGED;            // the register list was replaced
extern wxEventType const dvrEVT_POS_DEVICE_CAMERAS_CHANGED;     // a register's cameras changed

// A framework event carrying one message of type M by value: a clone carries a full copy, so the
// handlers on the dispatching thread never share the message with the thread that queued it.
template <typename M> class POSMessageEvent : public wxEvent {
public:
    POSMessageEvent(wxEventType type, M const& message) : wxEvent(0, type), m_message(message) {}

    wxEvent* Clone() const override { return new POSMessageEvent(*this); }

    M const& message() const { return m_message; }

private:
    M m_message;
};

using POSLogActionEvent = POSMessageEvent<POSLogAction>;
using POSMoneyActionEvent = POSMessageEvent<POSMoneyAction>;
using POSPriceInquiryActionEvent = POSMessageEvent<POSPriceInquiryAction>;
using POSReceiptEvent = POSMessageEvent<POSReceipt>;
using POSSimpleReceiptEvent = POSMessageEvent<POSSimpleReceipt>;

// A change of a manager's register list as a whole; it carries nothing.
class POSManagerEvent : public wxEvent {
public:
    explicit POSManagerEvent(wxEventType type) : wxEvent(0, type) {}

    wxEvent* Clone() const override { return new POSManagerEvent(*this); }
};

// A change of one register of a manager: the register's id.
class POSDeviceEvent : public wxEvent {
public:
    POSDeviceEvent(wxEventType type, dvr::UString deviceId) : wxEvent(0, type), m_deviceId(std::move(deviceId)) {}

    wxEvent* Clone() const override { return new POSDeviceEvent(*this); }

    dvr::UString const& deviceId() const { return m_deviceId; }

private:
    dvr::UString m_deviceId;
};
