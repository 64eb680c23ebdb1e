// POSReceipt: one sales transaction of a cash register.
#pragma once

#include "pos/pos_message.h"

// A receipt: its span (the end time set once the transaction closed), the transaction number, the
// totals in cents and the identifiers the register printed. Its JSON form adds "receiptId",
// "products", "discounts", "moneyActions" (arrays, each line's complete message object), "total",
// "totalDiscounts", "amount", "clientCardId", "clientType" ("Loyalty", "Employee" or ""), "shopId",
// "operatorId", "wasVoided" and "cashDrawerOpened".
//
// FIXME: the point-of-sale feeds add the product, discount and tender lines (copied with the
// receipt), the feed grammar and the layouts; until then the three line arrays are written empty.
class POSReceipt : public POSEvent {
public:
    enum ClientType { UnknownClientType = 0, Loyalty = 1, Employee = 2 };

    // The text form, also the stored form; 0 and values out of range give the empty text.
    static dvr::UString toString(ClientType type);
    using POSMessage::toString;

    dvr::UString typeName() const override { return dvr::US("receipt"); }
    bool hasEndTime() const override { return true; }
    POSMessage* clone() const override { return new POSReceipt(*this); }

    dvr::UString const& receiptId() const { return m_receiptId; }
    void setReceiptId(dvr::UString const& id) { m_receiptId = id; }
    std::int32_t total() const { return m_total; }
    void setTotal(std::int32_t cents) { m_total = cents; }
    std::int32_t totalDiscounts() const { return m_totalDiscounts; }
    void setTotalDiscounts(std::int32_t cents) { m_totalDiscounts = cents; }
    std::int32_t amount() const { return m_amount; }
    void setAmount(std::int32_t cents) { m_amount = cents; }
    dvr::UString const& clientCardId() const { return m_clientCardId; }
    void setClientCardId(dvr::UString const& id) { m_clientCardId = id; }
    ClientType clientType() const { return m_clientType; }
    void setClientType(ClientType type) { m_clientType = type; }
    dvr::UString const& shopId() const { return m_shopId; }
    void setShopId(dvr::UString const& id) { m_shopId = id; }
    dvr::UString const& operatorId() const { return m_operatorId; }
    void setOperatorId(dvr::UString const& id) { m_operatorId = id; }
    bool wasVoided() const { return m_wasVoided; }
    void setWasVoided(bool voided) { m_wasVoided = voided; }
    bool cashDrawerOpened() const { return m_cashDrawerOpened; }
    void setCashDrawerOpened(bool opened) { m_cashDrawerOpened = opened; }

protected:
    void addJSON(Json::Value& object) const override;

private:
    dvr::UString m_receiptId;
    std::int32_t m_total = 0;
    std::int32_t m_totalDiscounts = 0;
    std::int32_t m_amount = 0;
    dvr::UString m_clientCardId;
    ClientType m_clientType = UnknownClientType;
    dvr::UString m_shopId;
    dvr::UString m_operatorId;
    bool m_wasVoided = false;
    bool m_cashDrawerOpened = false;
};
