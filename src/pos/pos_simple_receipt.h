// POSSimpleReceipt: a plain-text receipt, the lines a register printed, with POSSimpleReceiptLine.
#pragma once

#include "pos/pos_message.h"

#include <vector>

// One printed line of a plain-text receipt; its JSON form adds "text".
class POSSimpleReceiptLine : public POSMessage {
public:
    POSSimpleReceiptLine() = default;
    explicit POSSimpleReceiptLine(dvr::UString text) : m_text(std::move(text)) {}

    dvr::UString typeName() const override { return dvr::US("simplereceiptline"); }
    bool hasEndTime() const override { return false; }
    POSMessage* clone() const override { return new POSSimpleReceiptLine(*this); }

    dvr::UString const& text() const { return m_text; }

protected:
    void addJSON(Json::Value& object) const override;

private:
    dvr::UString m_text;
};

// A plain-text receipt with a span and its lines in order; a copy copies every line. Its JSON form
// adds "lines", an array of each line's complete message object.
//
// FIXME: the point-of-sale feeds add the receipt picture and reading the JSON form.
class POSSimpleReceipt : public POSEvent {
public:
    dvr::UString typeName() const override { return dvr::US("simplereceipt"); }
    bool hasEndTime() const override { return true; }
    POSMessage* clone() const override { return new POSSimpleReceipt(*this); }

    std::vector<POSSimpleReceiptLine> const& lines() const { return m_lines; }
    void setLines(std::vector<POSSimpleReceiptLine> const& lines) { m_lines = lines; }

protected:
    void addJSON(Json::Value& object) const override;

private:
    std::vector<POSSimpleReceiptLine> m_lines;
};
