// Tests of the intercom client: the password hash and the hexadecimal helpers, and the device's
// frames against a python intercom on 127.0.0.1 that checks the challenge answer on its own.
#include "fieldio/device_schneider_intercom_client.h"

#include "fieldio/intercom_protocol.h"
#include "fieldio/tests/fieldio_fixture.h"
#include "fieldio/tests/python_peer.h"
#include "objects/setting_set.h"
#include "objects/tests/core_services_fake.h"
#include "runtime/service.h"
#include "testing/case_check.h"
#include "testing/eventually.h"
#include "tools/clock.h"
#include "users/passwords.h"

#include <UnitTest++/UnitTestPP.h>

#include <cstdint>
#include <cstdio>
#include <mutex>
#include <string>
#include <vector>

using dvr::testing::eventually;

namespace {

std::string hashOf(char const* utf8)
{
    std::uint8_t hash[2] = {0xEE, 0xEE};
    dvr::hashIntercomPassword(hash, dvr::UString::fromUTF8(utf8));
    char text[5];
    std::snprintf(text, sizeof text, "%02X%02X", hash[0], hash[1]);
    return text;
}

// The texts the device's message source emitted.
class Messages : public dvr::MessageSlot {
public:
    void receiveSignal(dvr::MessageSource const*, dvr::UString const& text) override
    {
        std::lock_guard const lock(m_lock);
        m_texts.push_back(text.getUTF8());
    }
    std::vector<std::string> texts() const
    {
        std::lock_guard const lock(m_lock);
        return m_texts;
    }

private:
    mutable std::mutex m_lock;
    std::vector<std::string> m_texts;
};

struct IntercomFixture {
    IntercomFixture()
    {
        dvr::MessageSource::getSource(intercom.getName())->connect(messages);
        set("port", std::to_string(peer.port()));
        set("host", "127.0.0.1", true);
        set("password", "abc", true);
        intercom.init();
    }
    ~IntercomFixture() { messages.disconnectAll(dvr::WaitMode::Wait); }
    void set(std::string const& setting, std::string const& value, bool text = false)
    {
        intercom.handleCommand(fieldio_test::setLine(intercom.getName(), setting, value, text));
    }
    std::string lastMessage() const { return intercom.getSettingSet()->getS(dvr::US("lastmessage")).getUTF8(); }
    bool reconnectAsked() const
    {
        for (std::string const& line : services.lines())
            if (line.find(" reconnect int 1") != std::string::npos)
                return true;
        return false;
    }

    dvr::FixedClock clock{dvrTime(1'000'000, 0)};
    fieldio_test::Scheduler scheduler;
    dvr::Installed<dvr::CoreServices, objects_fixture::SchedulerFake> const core{scheduler.get()};
    dvr::Installed<dvr::DeviceServices, fieldio_test::QueuedCommands> services;
    dvr::PasswordScrambling scrambling;
    dvr::ScopedService<dvr::PasswordScrambler> const scramblingInstalled{&scrambling};
    fieldio_test::PythonPeer peer{"intercom_peer.py"};
    Messages messages;
    dvr::Device_SchneiderIntercomClient intercom;
};

} // namespace

SUITE(SchneiderIntercom)
{
    TEST(ThePasswordHashTakesEightCodeUnits)
    {
        struct Case {
            char const* name;
            char const* password;
            std::string hash;
        } const cases[] = {
            {"abc", "abc", "A298"},
            {"empty", "", "0000"},
            {"beyond 8 characters", "abcdefghij", hashOf("abcdefgh")},
            // U+1F600 is the code units D83D DE00: 0xD83D + 0xDE00 * 32 = 0x1C983D, plus 0x1C.
            {"two code units", "\xF0\x9F\x98\x80", "5998"},
            // Eight such characters need 16 units: the hash stops after the first 8 (four characters).
            {"more than 8 code units",
             "\xF0\x9F\x98\x80\xF0\x9F\x98\x80\xF0\x9F\x98\x80\xF0\x9F\x98\x80"
             "\xF0\x9F\x98\x80\xF0\x9F\x98\x80\xF0\x9F\x98\x80\xF0\x9F\x98\x80",
             hashOf("\xF0\x9F\x98\x80\xF0\x9F\x98\x80\xF0\x9F\x98\x80\xF0\x9F\x98\x80")},
        };
        for (Case const& c : cases)
            CHECK_CASE_EQUAL(c.name, c.hash, hashOf(c.password));
    }

    TEST(HexadecimalTextIsDecodedAndEncodedAgainInUpperCase)
    {
        char const text[] = "00ff10aB9c8D7e6F5a4B3c2D1e0F99aa";
        std::uint8_t bytes[16] = {};
        CHECK(dvr::ASCIItoHex(bytes, text, 32));
        char again[33] = {};
        dvr::HexToASCII(again, bytes);
        CHECK_EQUAL("00FF10AB9C8D7E6F5A4B3C2D1E0F99AA", std::string(again));
        std::uint8_t other[16] = {};
        CHECK(!dvr::ASCIItoHex(other, "12G4", 4));
        CHECK_EQUAL(0x12, other[0]);
    }

    TEST_FIXTURE(IntercomFixture, TheClientLogsInAndDeliversTexts)
    {
        REQUIRE CHECK(peer.port() > 0);
        CHECK(eventually([&] { return peer.ask("count") == "count 1"; }));
        CHECK_EQUAL("abc", ::decryptPassword(intercom.getSettingSet()->getS(dvr::US("password"))).getUTF8());
        CHECK_EQUAL("sent", peer.ask("send F3000102FF"));
        // The peer checks the answer with its own hash of "abc"; lower-case challenges are accepted.
        CHECK_EQUAL("answer ok", peer.ask("challenge 00112233445566778899aabbccddeeff 616263"));
        CHECK_EQUAL("sent", peer.ask("send F500" + std::string(64, '3') + "FF"));
        CHECK_EQUAL("sent", peer.ask("send F2006869FF"));
        CHECK(eventually([&] { return lastMessage() == "hi"; }));
        CHECK_EQUAL("sent", peer.ask("send F107FF"));
        CHECK_EQUAL("got F100FF", peer.ask("recv 3"));
        // Text up to a zero byte; an empty text; 1023 bytes fit the frame.
        CHECK_EQUAL("sent", peer.ask("send F2004100420043FF"));
        CHECK_EQUAL("sent", peer.ask("send F200FF"));
        std::string longText;
        for (int i = 0; i < 1023; ++i)
            longText += "61";
        CHECK_EQUAL("sent", peer.ask("send F200" + longText + "FF"));
        CHECK(eventually([&] { return messages.texts().size() == 4; }));
        CHECK((messages.texts() == std::vector<std::string>{"hi", "A", "", std::string(1023, 'a')}));
        CHECK(!reconnectAsked());

        // Silence for 20 s: an idle frame, then another after 20 s more.
        clock.advance(dvrTime(dvr::Device_SchneiderIntercomClient::sc_idleSeconds, 0));
        CHECK_EQUAL("got F100FF", peer.ask("recv 3"));
        clock.advance(dvrTime(dvr::Device_SchneiderIntercomClient::sc_idleSeconds, 0));
        CHECK_EQUAL("got F100FF", peer.ask("recv 3"));
        CHECK(!reconnectAsked());
    }

    TEST_FIXTURE(IntercomFixture, BrokenFramesAskForAReconnect)
    {
        struct Case {
            char const* name;
            std::string frame;
        } const cases[] = {
            {"unknown type", "E000FF"},
            {"text over 1023 bytes", "F200" + std::string(2048, '6')},
            {"text beyond 7 bits", "F20041C3A9FF"},
            {"idle without FF", "F10000"},
        };
        for (Case const& c : cases) {
            services.clear();
            REQUIRE CHECK(eventually([&] { return peer.ask("count") != "count 0"; }));
            int const connections = std::stoi(peer.ask("count").substr(6));
            CHECK_CASE_EQUAL(c.name, std::string("sent"), peer.ask("send " + c.frame));
            CHECK_CASE(c.name, eventually([&] { return reconnectAsked(); }));
            // What the main loop would do with the queued line: capture stops and starts again.
            set("reconnect", "1");
            CHECK_CASE(c.name, eventually([&] { return std::stoi(peer.ask("count").substr(6)) > connections; }));
        }
        CHECK(messages.texts().empty());
        // A challenge with a digit beyond F gets no answer.
        services.clear();
        std::string frame = "F400";
        for (char c : std::string("0G112233445566778899aabbccddeeff")) {
            char hex[3];
            std::snprintf(hex, sizeof hex, "%02X", static_cast<unsigned char>(c));
            frame += hex;
        }
        CHECK_EQUAL("sent", peer.ask("send " + frame + "FF"));
        CHECK(eventually([&] { return reconnectAsked(); }));
    }
}
