// Tests of the answer framing both protocol sides share: the bytes of the "response" line and of the
// fixed answers, which peers of every version compare byte for byte.
#include "protocol/response_frame.h"

#include "objects/local_host.h"
#include "protocol/serial_number.h"
#include "testing/case_check.h"

#include <UnitTest++/UnitTestPP.h>

#include <cstdint>
#include <string>
#include <string_view>

// Checks the answer framing as exact bytes, since a peer compares or parses just those. The header
// line is built from an id and a length, the fixed answers are compared including their last byte,
// and the serial number is read under a host number set for this thread.
SUITE(ProtocolFraming)
{
    TEST(ResponseLinesNameTheIdAndThePayloadLengthInDecimal)
    {
        // The last case has the largest 32-bit id; passing through a signed 32-bit type would turn
        // it into -1.
        struct Case {
            std::uint32_t id;
            std::size_t length;
            char const* line;
        } const cases[] = {
            {0, 0, "response 0 0\r\n"},
            {7, 17, "response 7 17\r\n"},
            {4294967295u, 268435456, "response 4294967295 268435456\r\n"},
        };
        for (Case const& c : cases)
            CHECK_CASE_EQUAL(c.line, std::string(c.line), dvr::protocol::responseHeader(c.id, c.length));
    }

    TEST(FixedAnswersCarryTheirNulByte)
    {
        // A view made from a plain literal stops before the NUL, so text is one byte shorter than
        // answer: 16 against 17 for the successful login.
        struct Case {
            std::string_view answer;
            std::string_view text;
        } const cases[] = {
            {dvr::protocol::loginSuccessful, "login successful"},
            {dvr::protocol::loginFailed, "login failed"},
            {dvr::protocol::accessDenied, "access denied"},
        };
        for (Case const& c : cases) {
            std::string const name(c.text);
            CHECK_CASE_EQUAL(name, c.text.size() + 1, c.answer.size());
            CHECK_CASE(name, c.answer.substr(0, c.text.size()) == c.text && c.answer.back() == '\0');
        }
    }

    TEST(TheSerialNumberIsTheHostNumberOfTheCallingThread)
    {
        // Needs a name: an unnamed temporary would be destroyed at the end of this line, before
        // the check reads the number.
        dvr::LocalHost::ThreadOverride const host(4711);
        CHECK_EQUAL(4711, dvr::protocol::serialNumber());
    }
}
