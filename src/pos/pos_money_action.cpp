// The money action and its JSON members.
#include "pos/pos_money_action.h"

#include <json/value.h>

// Writes the direction as a word, the tender as text and the amount as whole cents, so 12.50 goes
// out as the number 1250.
dvr::UString POSMoneyAction::toString(Type type)
{
    switch (type) {
    case MoneyIn:
        return dvr::US("MoneyIn");
    case MoneyOut:
        return dvr::US("MoneyOut");
    default:
        return {};
    }
}

void POSMoneyAction::addJSON(Json::Value& object) const
{
    object["type"] = toString(m_type).getUTF8();
    object["amount"] = Json::Int(m_amount);
    object["tender"] = m_tender.getUTF8();
}
