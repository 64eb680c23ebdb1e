// POSLogAction: a cashier or manager logging on to or off from a cash register.
#pragma once

#include "pos/pos_message.h"

// Who logged (as the register printed it), on or off, and in which role; one moment, no end time.
// Its JSON form adds "person", "type" ("LogIn", "LogOut" or "") and "mode" ("Cashier", "Manager" or "").
class POSLogAction : public POSEvent {
public:
    enum Type { UnknownType = 0, LogIn = 1, LogOut = 2 };
    enum Mode { UnknownMode = 0, Cashier = 1, Manager = 2 };

    // The text forms, also the stored forms; 0 and values out of range give the empty text.
    static dvr::UString toString(Type type);
    static dvr::UString toString(Mode mode);
    using POSMessage::toString;

    dvr::UString typeName() const override { return dvr::US("log"); }
    POSMessage* clone() const override { return new POSLogAction(*this); }

    dvr::UString const& person() const { return m_person; }
    void setPerson(dvr::UString const& person) { m_person = person; }
    Type type() const { return m_type; }
    void setType(Type type) { m_type = type; }
    Mode mode() const { return m_mode; }
    void setMode(Mode mode) { m_mode = mode; }

protected:
    void addJSON(Json::Value& object) const override;

private:
    dvr::UString m_person;
    Type m_type = UnknownType;
    Mode m_mode = UnknownMode;
};
