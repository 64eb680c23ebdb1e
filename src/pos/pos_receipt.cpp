// The receipt and its JSON members.
#include "pos/pos_receipt.h"

#include <json/value.h>

// Writes a receipt's own members after the common ones from POSMessage::toJSON. Every member is
// written on each call, so a reader meets empty texts, zeros and false rather than absent keys.
dvr::UString POSReceipt::toString(ClientType type)
{
    switch (type) {
    case Loyalty:
        return dvr::US("Loyalty");
    case Employee:
        return dvr::US("Employee");
    default:
        return {};
    }
}

void POSReceipt::addJSON(Json::Value& object) const
{
    object["receiptId"] = m_receiptId.getUTF8();
    // An empty list is written as an empty array, never left out.
    object["products"] = Json::Value(Json::arrayValue);
    object["discounts"] = Json::Value(Json::arrayValue);
    object["moneyActions"] = Json::Value(Json::arrayValue);
    // The three sums go out as they were set; nothing here derives one from another.
    object["total"] = Json::Int(m_total);
    object["totalDiscounts"] = Json::Int(m_totalDiscounts);
    object["amount"] = Json::Int(m_amount);
    object["clientCardId"] = m_clientCardId.getUTF8();
    // The argument selects the static overload. The toString() without arguments builds the whole
    // message and would call back into this method.
    object["clientType"] = toString(m_clientType).getUTF8();
    object["shopId"] = m_shopId.getUTF8();
    object["operatorId"] = m_operatorId.getUTF8();
    object["wasVoided"] = m_wasVoided;
    object["cashDrawerOpened"] = m_cashDrawerOpened;
}
