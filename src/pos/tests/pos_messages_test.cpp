// Tests of the one-line JSON form of the point-of-sale messages, of the copies their event carriers
// make, and of the protocol version texts.
#include "pos/pos_device.h"
#include "pos/pos_events.h"
#include "pos/pos_remote_server.h"

#include "testing/case_check.h"

#include <UnitTest++/UnitTestPP.h>

#include <memory>
#include <string>

namespace {

// 10 February 2010, 20:21:22 local time (hours h, minutes m).
wxDateTime at(int h = 20, int m = 21)
{
    // Only hour and minute vary and the seconds stay 22, so at(20, 25) is written as
    // 2010-02-10T20:25:22. The expected texts carry no zone.
    return wxDateTime(10, wxDateTime::Feb, 2010, h, m, 22);
}

// Fills one message of each kind and compares its whole line, so member order and defaults are
// fixed too: the expected members stand in alphabetical order, an id that was not set reads -1,
// and the line ends with a single newline.
TEST(MessagesWriteOneCompactJsonLineWithTheirKindsMembers)
{
    dvrSharedObject<POSDevice> const till(new POSDevice(dvr::US("3")));

    POSLogAction log;
    // The expected text has no member for the register, so setting one here shows that the line
    // leaves it out.
    log.setDevice(till);
    log.setTime(at());
    // A log action has no end time: a set one is not written.
    log.setEndTime(at(21));
    // Covers three escaping cases at once: the non-ASCII letter stays as raw UTF-8, each quote
    // becomes \" and the backslash becomes \\.
    log.setPerson(dvr::UString::fromUTF8("Zoë \"Z\" \\"));
    log.setType(POSLogAction::LogOut);
    log.setMode(POSLogAction::Manager);

    POSMoneyAction money;
    money.setId(41);
    money.setTime(at());
    money.setType(POSMoneyAction::MoneyIn);
    // The sign is written as set, whatever the type says: MoneyIn with -250 stays -250.
    money.setAmount(-250);
    money.setTender(dvr::US(" Cash "));

    POSPriceInquiryAction inquiry;
    inquiry.setTime(at());
    // A product id is text, so its leading zeros must survive; as a number it would shrink to 42.
    inquiry.setProductId(dvr::US("00042"));
    inquiry.setPrice(399);

    // Has no end time, and the expected text then lacks the endTime member altogether instead of
    // showing it empty.
    POSReceipt open;
    open.setTime(at());
    open.setReceiptId(dvr::US("R-7"));
    open.setTotal(1234);
    open.setClientType(POSReceipt::Employee);
    open.setCashDrawerOpened(true);
    // Copied before the end time is set, so the two expected texts differ in endTime alone. It
    // also shows that changing the copy leaves the source as it was, since both are written only
    // in the loop below.
    POSReceipt closed(open);
    closed.setEndTime(at(20, 25));

    POSSimpleReceipt plain;
    plain.setTime(at());
    plain.setEndTime(at(20, 22));
    POSSimpleReceiptLine line(dvr::US("MILK\t1.99"));
    line.setStartTime(at());
    // The second line gets no start time, which is written as an empty startTime, unlike a missing
    // end time, whose member is dropped.
    plain.setLines({line, POSSimpleReceiptLine(dvr::US("TOTAL"))});

    struct Case {
        char const* name;
        // A reference to the base class: nothing is sliced off, and the text is made in the loop,
        // after the setters have run.
        POSMessage const& message;
        char const* text;
    } const cases[] = {
        {"log action: no end time, escapes, UTF-8 as it is", log,
         "{\"id\":-1,\"messageType\":\"log\",\"mode\":\"Manager\",\"person\":\"Zoë \\\"Z\\\" \\\\\","
         "\"startTime\":\"2010-02-10T20:21:22\",\"type\":\"LogOut\"}\n"},
        {"money action", money,
         "{\"amount\":-250,\"id\":41,\"messageType\":\"moneyAction\",\"startTime\":\"2010-02-10T20:21:22\","
         "\"tender\":\" Cash \",\"type\":\"MoneyIn\"}\n"},
        {"price inquiry", inquiry,
         "{\"id\":-1,\"messageType\":\"priceInquiry\",\"price\":399,\"productId\":\"00042\","
         "\"startTime\":\"2010-02-10T20:21:22\"}\n"},
        {"open receipt: no end time, empty line lists written", open,
         "{\"amount\":0,\"cashDrawerOpened\":true,\"clientCardId\":\"\",\"clientType\":\"Employee\","
         "\"discounts\":[],\"id\":-1,\"messageType\":\"receipt\",\"moneyActions\":[],\"operatorId\":\"\","
         "\"products\":[],\"receiptId\":\"R-7\",\"shopId\":\"\",\"startTime\":\"2010-02-10T20:21:22\","
         "\"total\":1234,\"totalDiscounts\":0,\"wasVoided\":false}\n"},
        {"closed receipt", closed,
         "{\"amount\":0,\"cashDrawerOpened\":true,\"clientCardId\":\"\",\"clientType\":\"Employee\","
         "\"discounts\":[],\"endTime\":\"2010-02-10T20:25:22\",\"id\":-1,\"messageType\":\"receipt\","
         "\"moneyActions\":[],\"operatorId\":\"\",\"products\":[],\"receiptId\":\"R-7\",\"shopId\":\"\","
         "\"startTime\":\"2010-02-10T20:21:22\",\"total\":1234,\"totalDiscounts\":0,\"wasVoided\":false}\n"},
        {"plain receipt: each line a whole message", plain,
         "{\"endTime\":\"2010-02-10T20:22:22\",\"id\":-1,\"lines\":[{\"id\":-1,\"messageType\":\"simplereceiptline\","
         "\"startTime\":\"2010-02-10T20:21:22\",\"text\":\"MILK\\t1.99\"},{\"id\":-1,\"messageType\":"
         "\"simplereceiptline\",\"startTime\":\"\",\"text\":\"TOTAL\"}],\"messageType\":\"simplereceipt\","
         "\"startTime\":\"2010-02-10T20:21:22\"}\n"},
    };
    for (Case const& c : cases)
        CHECK_CASE_EQUAL(c.name, std::string(c.text), c.message.toString().getUTF8());
}

// A carrier's clone holds its own copy of the message, with the register shared; what happens to the
// queued carrier afterwards does not reach the clone.
TEST(CarriersCloneTheirMessage)
{
    dvrSharedObject<POSDevice> const till(new POSDevice(dvr::US("3")));
    POSSimpleReceipt receipt;
    receipt.setDevice(till);
    receipt.setLines({POSSimpleReceiptLine(dvr::US("BREAD"))});
    auto carrier = std::make_unique<POSSimpleReceiptEvent>(dvrEVT_POS_LIVE_RECEIPT_UPDATED, receipt);
    // Clone hands over a new heap object that the caller must delete, hence the unique_ptr.
    std::unique_ptr<wxEvent> const clone(carrier->Clone());
    // The source goes away before the clone is read, so a clone that merely pointed into it could
    // not pass unnoticed under a memory checker.
    carrier.reset();
    auto const* const copy = dynamic_cast<POSSimpleReceiptEvent const*>(clone.get());
    REQUIRE CHECK(copy != nullptr);
    CHECK(copy->GetEventType() == dvrEVT_POS_LIVE_RECEIPT_UPDATED);
    // Compares handles: the clone must refer to the very same register object, not to an equal
    // one.
    CHECK(copy->message().device() == till);
    REQUIRE CHECK_EQUAL(1u, copy->message().lines().size());
    CHECK_EQUAL("BREAD", copy->message().lines()[0].text().getUTF8());
    CHECK(copy->message().toString() == receipt.toString());
}

TEST(ProtocolVersionTexts)
{
    // A version text matches only as a whole: "2" and "2.00" give 0, the number for a text that
    // names no known version, although both look like 2.
    struct Case {
        char const* text;
        int version;
    } const cases[] = {{"1.0", 1}, {"2.0", 2}, {"2", 0}, {"2.00", 0}, {"", 0}, {"3.0", 0}};
    for (Case const& c : cases)
        CHECK_CASE_EQUAL(c.text, c.version, POSRemoteServer::toVersion(dvr::UString::fromUTF8(c.text)));
    CHECK_EQUAL("1.0", POSRemoteServer::toString(1).getUTF8());
    CHECK_EQUAL("2.0", POSRemoteServer::toString(2).getUTF8());
    // Numbers without a version text give an empty one, and the empty text reads back as 0 in the
    // cases above.
    CHECK(POSRemoteServer::toString(0).empty());
    CHECK(POSRemoteServer::toString(3).empty());
}

} // namespace
