// The plain-text receipt and its lines' JSON members.
#include "pos/pos_simple_receipt.h"

#include <json/value.h>

// Nests a complete message object for each printed line in the receipt's object: every line goes
// through toJSON, so it carries its own "messageType", "id" and "startTime" beside the text.
void POSSimpleReceiptLine::addJSON(Json::Value& object) const
{
    object["text"] = m_text.getUTF8();
}

void POSSimpleReceipt::addJSON(Json::Value& object) const
{
    // Made an array up front, so a receipt without lines writes [] and not null.
    Json::Value lines(Json::arrayValue);
    for (POSSimpleReceiptLine const& line : m_lines) {
        Json::Value element;
        line.toJSON(element);
        lines.append(element);
    }
    object["lines"] = lines;
}
