// POSMessage and POSEvent: the base of every point-of-sale message and of those that stand on a cash
// register's time line, with the message's one-line JSON form.
#pragma once

#include "pos/pos_device.h"
#include "runtime/shared_object.h"
#include "text/ustring.h"

#include <wx/datetime.h>

#include <cstdint>

namespace Json {
class Value;
}

// A message of a cash register: its database row id (-1 while it is not stored), the register it came
// from and its local wall-clock time span (no time zone; the end time only for kinds with one).
//
// Messages are values: a copy carries every field, and the register by a second shared handle. One
// thread uses a message at a time; messages cross threads only as copies (pos_events.h).
//
// FIXME: the feed parsers, the JSON reading and the message factory come with the point-of-sale
// feeds; here is what the protocol server sends.
class POSMessage {
public:
    POSMessage() = default;
    POSMessage(POSMessage const& other);
    POSMessage& operator=(POSMessage const& other);
    virtual ~POSMessage() = default;

    // The kind's name, the "messageType" of its JSON form.
    virtual dvr::UString typeName() const = 0;
    // Whether the kind has an end time (a message with a span); true for the base.
    virtual bool hasEndTime() const { return true; }
    // A new copy of the message of its own kind, owned by the caller.
    virtual POSMessage* clone() const = 0;

    std::int64_t id() const { return m_id; }
    void setId(std::int64_t id) { m_id = id; }
    // The start time, which is the time of a single-moment kind: both names reach the one field.
    wxDateTime const& startTime() const { return m_startTime; }
    void setStartTime(wxDateTime const& time) { m_startTime = time; }
    wxDateTime const& time() const { return m_startTime; }
    void setTime(wxDateTime const& time) { m_startTime = time; }
    wxDateTime const& endTime() const { return m_endTime; }
    void setEndTime(wxDateTime const& time) { m_endTime = time; }
    bool isEndTimeSet() const { return m_endTime.IsValid(); }
    dvrSharedObject<POSDevice> device() const { return m_device; }
    void setDevice(dvrSharedObject<POSDevice> const& device) { m_device = device; }

    // The message as one JSON object: "messageType", "id", "startTime" (local "%Y-%m-%dT%H:%M:%S",
    // written for every message), "endTime" for a kind with an end time when it is set, then the
    // kind's own members.
    void toJSON(Json::Value& object) const;
    // toJSON in the compact form, members in key order, followed by one line feed.
    dvr::UString toString() const;

protected:
    // Writes the kind's own members into the object.
    virtual void addJSON(Json::Value& object) const = 0;

private:
    dvrSharedObject<POSDevice> m_device;
    std::int64_t m_id = -1;
    wxDateTime m_startTime;
    wxDateTime m_endTime;
};

// A message that stands on its own on a register's time line (log, money and price-inquiry actions,
// receipts): a single moment unless the kind says otherwise.
class POSEvent : public POSMessage {
public:
    bool hasEndTime() const override { return false; }
    // A one-line description for people; empty unless the kind gives one.
    virtual dvr::UString info() const { return {}; }
};
