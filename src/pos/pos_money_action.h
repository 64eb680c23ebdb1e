// POSMoneyAction: money put into a cash register outside a sale (float entry) or taken out (pickup).
#pragma once

#include "pos/pos_message.h"

// The direction, the amount in cents and the tender text as the register printed it; one moment, no
// end time. Its JSON form adds "type" ("MoneyIn", "MoneyOut" or ""), "amount" (cents) and "tender".
class POSMoneyAction : public POSEvent {
public:
    enum Type { UnknownType = 0, MoneyIn = 1, MoneyOut = 2 };

    // The text form, also the stored form; 0 and values out of range give the empty text.
    static dvr::UString toString(Type type);
    using POSMessage::toString;

    dvr::UString typeName() const override { return dvr::US("moneyAction"); }
    POSMessage* clone() const override { return new POSMoneyAction(*this); }

    Type type() const { return m_type; }
    void setType(Type type) { m_type = type; }
    std::int32_t amount() const { return m_amount; }
    void setAmount(std::int32_t cents) { m_amount = cents; }
    dvr::UString const& tender() const { return m_tender; }
    void setTender(dvr::UString const& tender) { m_tender = tender; }

protected:
    void addJSON(Json::Value& object) const override;

private:
    Type m_type = UnknownType;
    std::int32_t m_amount = 0;
    dvr::UString m_tender;
};
