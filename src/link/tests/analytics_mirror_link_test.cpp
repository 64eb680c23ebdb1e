// Tests of the link side of a mirrored analytics object: the settings stream it applies, the lines
// it forwards and the ones it never sends, its standing request across a reset while the link is
// down, and the end of its link.
#include "link/analytics_mirror_link.h"

#include "devices/analytics_motion_detector.h"
#include "devices/tests/analytics_fixture.h"
#include "link/device_client.h"
#include "objects/response_handler.h"
#include "testing/case_check.h"

#include <UnitTest++/UnitTestPP.h>

#include <initializer_list>
#include <memory>
#include <mutex>
#include <string>
#include <utility>
#include <vector>

namespace {

// A connection whose state the test sets; keeps the request texts and the lines sent, without their
// frames (a request's deletion keeps its frame).
class MirrorConnection : public dvrConnection {
public:
    bool isConsistent() const override { return true; }
    State getState() const override { return state; }
    bool sendBytes(std::string const& bytes) override
    {
        std::lock_guard<std::mutex> const lock(m_lock);
        if (bytes.rfind("\r\nrequest ", 0) == 0) {
            std::size_t const text = bytes.find("\r\n", 2);
            m_sent.push_back(text == std::string::npos ? bytes : bytes.substr(text + 2));
        } else if (bytes.size() >= 4 && bytes.rfind("\r\n", 0) == 0) {
            m_sent.push_back(bytes.substr(2, bytes.size() - 4));
        } else {
            m_sent.push_back(bytes);
        }
        return true;
    }
    // The command lines and request texts sent since the last look (deletions of requests left out).
    std::vector<std::string> take()
    {
        std::lock_guard<std::mutex> const lock(m_lock);
        std::vector<std::string> lines;
        for (std::string& line : std::exchange(m_sent, {}))
            if (line.rfind("console ", 0) == 0 || line.rfind("observesettings ", 0) == 0)
                lines.push_back(std::move(line));
        return lines;
    }

    State state = State::Connected;

private:
    std::mutex m_lock;
    std::vector<std::string> m_sent;
};

struct MirrorFixture : analytics_fixture::AnalyticsFixture {
    MirrorFixture()
    {
        link->parseId(dvr::US("site"));
        link->setConnection(connection);
        mirror->setClientDevice(link.get());
        mirror->getSettingSet()->setSn(dvr::US("original"), dvr::US("hall"));
        dvrAnalyticsMirrorLink::bind(*link, mirror, dvr::US("hall"));
    }

    // The settings response of the records given, each field ended by NUL unless cut is set, where
    // the last field loses its NUL.
    static std::string response(std::initializer_list<char const*> fields, bool cut = false)
    {
        std::string bytes;
        for (char const* field : fields)
            bytes.append(field).push_back('\0');
        if (cut)
            bytes.pop_back();
        return bytes;
    }

    // Delivers a response as the link's connection thread does; false when the handler had no room.
    bool deliver(std::string const& bytes)
    {
        dvrSharedObject<dvrResponseHandler> handler;
        {
            std::lock_guard<std::recursive_mutex> const lock(link->getRequestsMutex());
            dvrDevice_client::Request const* const request = link->getRequest(requestId());
            if (request == nullptr)
                return false;
            handler = request->handler;
        }
        auto const length = static_cast<unsigned>(bytes.size());
        void* const room = handler->getBuffer(length + 1, 1);
        if (room != nullptr) {
            std::copy(bytes.begin(), bytes.end(), static_cast<char*>(room));
            static_cast<char*>(room)[length] = '\0';
        }
        handler->dataReceived(room, length, 1);
        return room != nullptr;
    }

    std::uint32_t requestId() const
    {
        // The mirror's link side answers for the request it keeps.
        std::lock_guard<std::recursive_mutex> const lock(link->getRequestsMutex());
        for (std::uint32_t id = 1; id < 64; ++id)
            if (dvrDevice_client::Request const* const request = link->getRequest(id);
                request != nullptr && request->text == dvr::US("observesettings hall"))
                return id;
        return 0;
    }

    dvrSettingSet& settings() { return *mirror->getSettingSet(); }

    dvrSharedObject<MirrorConnection> connection{new MirrorConnection};
    std::unique_ptr<dvrDevice_client> link{new dvrDevice_client(nullptr, dvrDevice_client::Mode::Ordinary)};
    dvrSharedObject<analytics::MotionDetector_Object> mirror{add<analytics::MotionDetector_Object>("cam9", "site")};
};

} // namespace

SUITE(AnalyticsMirrorLink)
{
    TEST_FIXTURE(MirrorFixture, TheMirrorFollowsTheRemoteSettingsWithoutSendingThemBack)
    {
        CHECK((std::vector<std::string>{"observesettings hall"}) == connection->take());
        settings().setIn(dvr::US("analytic_enabled"), 1);
        mirror->setDetected(1);
        CHECK(deliver(response({"analytic_camera",
                                "string",
                                "elsewhere",
                                "original",
                                "string",
                                "other",
                                "analytic_area",
                                "int",
                                "x",
                                "name",
                                "string",
                                "Hall",
                                "motiondetector_sensitivity",
                                "int",
                                "70",
                                "odd",
                                "float",
                                "1.5",
                                "analytic_enabled",
                                "int",
                                "0"})));
        CHECK_EQUAL("cam9", settings().getS(dvr::US("analytic_camera")).getUTF8());
        CHECK_EQUAL("hall", settings().getS(dvr::US("original")).getUTF8());
        CHECK_EQUAL(0, settings().getI(dvr::US("analytic_area")));
        CHECK_EQUAL("Hall", settings().getS(dvr::US("name")).getUTF8());
        CHECK_EQUAL(70, settings().getI(dvr::US("motiondetector_sensitivity")));
        // Disabled from the other side: the detection is cleared here, and nothing goes back.
        CHECK_EQUAL(0, settings().getI(dvr::US("analytic_enabled")));
        CHECK(!mirror->isDetected());
        CHECK(connection->take().empty());

        // A response cut short is applied as far as its whole records go.
        CHECK(deliver(response({"name", "string", "Yard", "motiondetector_sensitivity", "int", "20"}, true)));
        CHECK_EQUAL("Yard", settings().getS(dvr::US("name")).getUTF8());
        CHECK_EQUAL(70, settings().getI(dvr::US("motiondetector_sensitivity")));
        // One above the limit is dropped whole.
        std::string huge = response({"name", "string", "Huge"});
        huge.resize(dvrAnalyticsMirrorLink::sc_responseLimit + 1, '\0');
        CHECK(!deliver(huge));
        CHECK_EQUAL("Yard", settings().getS(dvr::US("name")).getUTF8());
        CHECK(connection->take().empty());
    }

    TEST_FIXTURE(MirrorFixture, ChangesOnTheMirrorGoToTheOtherRecorderAsOneLine)
    {
        connection->take();
        struct Case {
            char const* name;
            char const* setting;
            char const* type;
            char const* value;
            std::vector<std::string> sent;
        } const cases[] = {
            {"a number",
             "motiondetector_sensitivity",
             "int",
             "40",
             {"console set motiondetector hall motiondetector_sensitivity int 40"}},
            {"enabling", "analytic_enabled", "int", "1", {"console set motiondetector hall analytic_enabled int 1"}},
            {"a text", "name", "string", "Front door", {"console set motiondetector hall name string Front door"}},
            {"a text with a line break", "name", "string", "two\nlines", {}},
            {"a text with a carriage return", "name", "string", "a\rdel x", {}},
        };
        for (Case const& c : cases) {
            dvrCommand command(dvr::US("set"));
            command << dvr::US("motiondetector") << mirror->getName() << dvr::UString::fromUTF8(c.setting)
                    << dvr::UString::fromUTF8(c.type) << dvr::UString::fromUTF8(c.value);
            mirror->handleCommand(command);
            CHECK_CASE(c.name, c.sent == connection->take());
        }
        CHECK_EQUAL(1, settings().getI(dvr::US("analytic_enabled")));

        // A reset asks for a complete stream again, under a new request.
        std::uint32_t const first = requestId();
        settings().setI(dvr::US("analytic_reset"), 1);
        CHECK((std::vector<std::string>{"observesettings hall",
                                        "console set motiondetector hall analytic_reset int 1"}) == connection->take());
        std::uint32_t const second = requestId();
        CHECK(second != 0 && second != first);
        {
            std::lock_guard<std::recursive_mutex> const lock(link->getRequestsMutex());
            CHECK(link->getRequest(first) == nullptr);
        }
        // While the link is down the standing request stays, to be sent again after the login.
        connection->state = dvrConnection::State::LostConnecting;
        settings().setI(dvr::US("analytic_reset"), 1);
        CHECK_EQUAL(second, requestId());
        connection->state = dvrConnection::State::Connected;
        connection->take();
    }

    TEST_FIXTURE(MirrorFixture, OnlyAUsersDeletionDeletesTheRemoteObject)
    {
        connection->take();
        mirror->deletedByUser();
        CHECK((std::vector<std::string>{"console del hall"}) == connection->take());

        // The end of a mirror (shut-down) sends nothing and ends its request.
        dvrSharedObject<analytics::MotionDetector_Object> other(new analytics::MotionDetector_Object());
        other->setClientDevice(link.get());
        dvrAnalyticsMirrorLink::bind(*link, other, dvr::US("porch"));
        CHECK((std::vector<std::string>{"observesettings porch"}) == connection->take());
        other = dvrSharedObject<analytics::MotionDetector_Object>();
        CHECK(connection->take().empty());

        // The link's end unbinds the mirror, which stays as a local object and forwards nothing.
        devices.listed.clear();
        link.reset();
        CHECK(mirror->getClientDevice() == nullptr);
        settings().setI(dvr::US("analytic_enabled"), 1);
        mirror->deletedByUser();
        CHECK_EQUAL(1, settings().getI(dvr::US("analytic_enabled")));
    }

    // The set lines of the other recorder's object list reach only the mirrors of this link, and are
    // not sent back; an object of this recorder of the same name keeps its values.
    TEST_FIXTURE(MirrorFixture, TheObjectListChangesOnlyTheMirrorsOfItsLink)
    {
        dvrSharedObject<analytics::MotionDetector_Object> const local = add<analytics::MotionDetector_Object>("cam9");
        settings().setIn(dvr::US("motiondetector_sensitivity"), 50);
        local->getSettingSet()->setIn(dvr::US("motiondetector_sensitivity"), 50);
        connection->take();
        std::string list = "set motiondetector " + mirror->getName().getUTF8() +
                           " motiondetector_sensitivity int 30\nset motiondetector " + local->getName().getUTF8() +
                           " motiondetector_sensitivity int 99\n";
        link->receiveObjectList(reinterpret_cast<unsigned char*>(list.data()), static_cast<unsigned>(list.size()), 1);
        CHECK_EQUAL(30, settings().getI(dvr::US("motiondetector_sensitivity")));
        CHECK_EQUAL(50, local->getSettingSet()->getI(dvr::US("motiondetector_sensitivity")));
        CHECK(connection->take().empty());
    }
}
