// The own HTTP I/O unit against a python stand-in for "vlx.cgi": the reply grammar and inversion,
// one output term per request, terms sent again after an empty answer, and a stop during a stall.
#include "fieldio/device_vlxdio.h"

#include "devices/tests/device_services_fake.h"
#include "fieldio/tests/python_peer.h"
#include "objects/setting_set.h"
#include "objects/tests/core_services_fake.h"
#include "testing/case_check.h"
#include "testing/eventually.h"
#include "testing/log_capture.h"

#include <UnitTest++/UnitTestPP.h>
#include <wx/log.h>

#include <algorithm>
#include <chrono>
#include <memory>
#include <string>
#include <vector>

using dvr::testing::eventually;

namespace {

char const* const syntaxMessage = "Invalid syntax in Vlxdio response. Update vlx.cgi?";

struct UnitFixture {
    UnitFixture() { REQUIRE CHECK(unit.port() > 0); }
    // The device, asking the unit from now on.
    void connect()
    {
        device->getSettingSet()->setIn(dvr::US("port"), unit.port());
        device->getSettingSet()->setSn(dvr::US("host"), dvr::US("127.0.0.1"));
    }
    // Sets the reply and waits until the device has asked with it at least twice.
    void reply(std::string const& text)
    {
        CHECK_EQUAL("ok", unit.ask("reply " + text));
        int const before = requests();
        CHECK(eventually([&] { return requests() >= before + 2; }));
    }
    int requests() { return std::atoi(unit.ask("requests").c_str() + 9); }
    // The terms the unit received, in order.
    std::vector<std::string> terms()
    {
        std::string const list = unit.ask("terms").substr(6);
        std::vector<std::string> all;
        for (std::size_t start = 0; start < list.size();) {
            std::size_t const comma = std::min(list.find(',', start), list.size());
            all.push_back(list.substr(start, comma - start));
            start = comma + 1;
        }
        return all;
    }
    std::string inputs()
    {
        std::string states;
        for (unsigned i = 0; i <= 16; ++i)
            states += device->readDIOInput(i) ? '1' : '0';
        return states;
    }
    std::size_t syntaxReports() const
    {
        wxLog::FlushActive(); // lines of the polling thread reach the target through this thread
        std::size_t count = 0;
        for (auto const& message : log.messages())
            count += message.text.find(syntaxMessage) != std::string::npos ? 1 : 0;
        return count;
    }

    objects_fixture::WithoutCore const noCore;
    dvr::Installed<dvr::DeviceServices, devices_fixture::DeviceServicesFake> const services;
    dvr::testing::LogCapture log;
    fieldio_test::PythonPeer unit{"vlx_unit.py"};
    std::unique_ptr<dvrDevice_vlxdio> device = std::make_unique<dvrDevice_vlxdio>();
};

} // namespace

SUITE(Vlxdio)
{
    TEST_FIXTURE(UnitFixture, RepliesGiveTheInputStatesAndBadOnesAreReportedOnce)
    {
        // Before any reply every input is off, or on when inverted; input 17 is always off.
        CHECK_EQUAL(std::string(17, '0'), inputs());
        device->getSettingSet()->setIn(dvr::US("inverted"), 1);
        CHECK_EQUAL(std::string(16, '1') + "0", inputs());
        device->getSettingSet()->setIn(dvr::US("inverted"), 0);
        connect();

        struct Case {
            char const* name;
            char const* reply;
            char const* inputs;  // inputs 1 to 17 afterwards
            std::size_t reports; // syntax reports so far
        } const cases[] = {
            {"inputs 1 and 16", "in 1000000000000001\\r\\n", "10000000000000010", 0},
            {"15 digits", "in 100000000000001", "10000000000000010", 1},
            {"upper-case prefix", "IN 0100000000000000", "10000000000000010", 1},
            {"good again", "in 0100000000000000", "01000000000000000", 1},
            {"blank first", " in 0000000000000001", "01000000000000000", 2},
            {"letter x", "in 00000000000000x0", "00000000000000000", 2},
            {"restored", "in 0010000000000000 and more", "00100000000000000", 2},
            {"letter x again", "in x010000000000000", "00000000000000000", 3},
        };
        for (Case const& c : cases) {
            reply(c.reply);
            CHECK_CASE_EQUAL(c.name, std::string(c.inputs), inputs());
            CHECK_CASE_EQUAL(c.name, c.reports, syntaxReports());
        }
        reply("in 1000000000000001");
        device->getSettingSet()->setIn(dvr::US("inverted"), 1);
        CHECK_EQUAL("01111111111111100", inputs());
    }

    TEST_FIXTURE(UnitFixture, EachChangedOutputGoesAsOneTermOfItsOwn)
    {
        device->writeDIOOutput(0, true);
        device->writeDIOOutput(16, true); // no such output
        connect();
        // The first cycle sends every output, in output order.
        std::string expected = "terms A01";
        for (int k = 2; k <= 16; ++k)
            expected += (k < 10 ? ",B0" : ",B") + std::to_string(k);
        CHECK(eventually([&] { return unit.ask("terms") == expected; }));

        device->writeDIOOutput(2, true);
        CHECK(eventually([&] { return unit.ask("terms") == expected + ",A03"; }));

        // Writing a state already sent sends nothing; later changes go one term a request.
        device->writeDIOOutput(2, true);
        device->writeDIOOutput(6, true);
        device->writeDIOOutput(4, false);
        device->writeDIOOutput(2, false);
        CHECK(eventually([&] { return terms().size() == 19; }));
        std::vector<std::string> const all = terms();
        std::vector<std::string> last(all.end() - 2, all.end());
        std::sort(last.begin(), last.end());
        CHECK((std::vector<std::string>{"A07", "B03"}) == last);
        // Nothing is pending now: later requests carry no term.
        int const before = requests();
        CHECK(eventually([&] { return requests() >= before + 3; }));
        CHECK_EQUAL(19u, terms().size());
    }

    TEST_FIXTURE(UnitFixture, ATermThatGotAnEmptyAnswerIsSentAgain)
    {
        connect();
        CHECK(eventually([&] { return terms().size() == 16; }));
        CHECK_EQUAL("ok", unit.ask("mode empty"));
        device->writeDIOOutput(4, true);
        auto const sent = [&] {
            std::vector<std::string> const all = terms();
            return std::count(all.begin(), all.end(), "A05");
        };
        CHECK(eventually([&] { return sent() >= 2; }));
        // Once a reply came, the term stops.
        CHECK_EQUAL("ok", unit.ask("mode normal"));
        int before = requests();
        CHECK(eventually([&] { return requests() >= before + 3; }));
        auto const delivered = sent();
        before = requests();
        CHECK(eventually([&] { return requests() >= before + 3; }));
        CHECK_EQUAL(delivered, sent());
        CHECK_EQUAL(0u, syntaxReports());
    }

    TEST_FIXTURE(UnitFixture, ADeviceDeletedDuringAStallStopsAtOnce)
    {
        CHECK_EQUAL("ok", unit.ask("mode stall"));
        device->writeDIOOutput(1, true);
        connect();
        CHECK(eventually([&] { return requests() >= 1; }));
        auto const start = std::chrono::steady_clock::now();
        device.reset();
        CHECK(std::chrono::steady_clock::now() - start <
              std::chrono::milliseconds(dvrDevice_vlxdio::sc_requestTimeout));
        CHECK_EQUAL("ok", unit.ask("mode normal"));
    }
}
