// The price inquiry and its JSON members.
#include "pos/pos_price_inquiry_action.h"

#include <json/value.h>

void POSPriceInquiryAction::addJSON(Json::Value& object) const
{
    object["productId"] = m_productId.getUTF8();
    object["price"] = Json::Int(m_price);
}
