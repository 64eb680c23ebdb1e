// POSPriceInquiryAction: a cashier asked the register for the price of a product.
#pragma once

#include "pos/pos_message.h"

// The product code and the price in cents; one moment, no end time. Its JSON form adds "productId"
// and "price" (cents).
class POSPriceInquiryAction : public POSEvent {
public:
    dvr::UString typeName() const override { return dvr::US("priceInquiry"); }
    POSMessage* clone() const override { return new POSPriceInquiryAction(*this); }

    dvr::UString const& productId() const { return m_productId; }
    void setProductId(dvr::UString const& code) { m_productId = code; }
    std::int32_t price() const { return m_price; }
    void setPrice(std::int32_t cents) { m_price = cents; }

protected:
    void addJSON(Json::Value& object) const override;

private:
    dvr::UString m_productId;
    std::int32_t m_price = 0;
};
