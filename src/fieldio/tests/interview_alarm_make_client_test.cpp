// The alarm report client: the request text it builds, and the reports it sends for motion, video
// loss and return, and camera events to a python alarm service on loopback (with the credentials
// and the escaped values the service reads), and what it no longer sends.
#include "fieldio/interview_alarm_make_client.h"

#include "core/tests/core_device_fixture.h"
#include "fieldio/interview_alarm_namespace.h"
#include "fieldio/tests/fieldio_fixture.h"
#include "fieldio/tests/python_peer.h"
#include "objects/error.h"
#include "objects/setting_set.h"
#include "rules/event.h"
#include "runtime/task_scheduler.h"
#include "testing/case_check.h"
#include "tools/clock.h"
#include "xml/tests/xml_test_support.h"

#include <UnitTest++/UnitTestPP.h>

#include <memory>
#include <string>
#include <vector>

using dvr::US;
using dvr::UString;
using fieldio_test::setLine;

namespace {

// A std::string, so that the expected texts can be joined to it with +.
std::string const alarmNs = dvr::interview::serviceNamespace;

// A board with the camera "gate" (number 4) and a second one, "yard" (number 9); an entity manager
// for their errors; and the python alarm service (with the given Basic credentials when not empty).
struct ReportFixture : device_fixture::CoreFixture {
    explicit ReportFixture(std::string const& credentials = {})
        : sink("soap_sink.py",
               credentials.empty() ? std::vector<std::string>{} : std::vector<std::string>{"--user", credentials})
    {
        // The client's type has to be among the device types before makeDevice is asked for it by
        // name.
        deviceTypes.push_back(*getDeviceType(US("interviewclient")));
        board = makeDevice("board");
        // The camera numbers 4 and 9 differ from the indexes 0 and 1, so a zone taken from the
        // wrong one shows up in the checks.
        gate = makeCamera(board, 0, "f47ac10b-58cc-4372-a567-0e02b2c3d479");
        yard = makeCamera(board, 1, "0b6e2b5c-1d4a-4f7e-9a57-3c2b1a0f9e8d");
        gate->getSettingSet()->setIn(US("number"), 4);
        yard->getSettingSet()->setIn(US("number"), 9);
    }
    ~ReportFixture()
    {
        // The scheduler before the sink, so that no request is still on its way.
        core.getScheduler()->stop();
    }

    std::string url() const { return "http://127.0.0.1:" + std::to_string(sink.port()) + "/alarms"; }
    // A client added to the core and set to report with the recorder ID chip.
    dvrSharedObject<IVinterVIEW_AlarmMakeClient> reporting(std::string const& chip)
    {
        auto client = makeDevice("interviewclient").dynamicCast<IVinterVIEW_AlarmMakeClient>();
        configure(*client, chip);
        return client;
    }
    // The address comes last: reports are sent only while it is set, so the first one already has
    // its code and chip.
    void configure(IVinterVIEW_AlarmMakeClient& client, std::string const& chip)
    {
        set(client, "ivauth", "code");
        set(client, "ivchip", chip);
        set(client, "url", url());
    }
    static void set(IVinterVIEW_AlarmMakeClient& client, std::string const& setting, std::string const& value)
    {
        // Goes through the "set device" line as a string value; setNumber does the same with an
        // int.
        client.handleCommand(setLine(client.getName(), setting, value, true));
    }
    static void setNumber(IVinterVIEW_AlarmMakeClient& client, std::string const& setting, int value)
    {
        client.handleCommand(setLine(client.getName(), setting, std::to_string(value)));
    }
    // One change of the camera's "motion_detected", as its picture processing makes it.
    static void motion(dvrCamera& camera)
    {
        // Flips the value between 0 and 1, so each call is a real change. Both directions count as
        // motion for the client.
        dvrSettingSet& settings = *camera.getSettingSet();
        settings.setIn(US("motion_detected"), settings.getI(US("motion_detected")) == 0 ? 1 : 0);
    }
    static void postEventOf(UString const& link)
    {
        // The link is the only part that ties the event to a camera: it holds the camera's name,
        // or nothing.
        dvr::Event::postEvent(dvrSharedObject<dvr::Event const>(
            new dvr::PlainTextEvent(dvrTime::now().secs(), US("door"), UString(), link)));
    }
    // The error id under which a camera's video loss is raised and resolved; the client finds the
    // camera through it.
    static UString videoLost(dvrCamera const& camera) { return US("videolost_") + camera.getName(); }

    // Every post's chip once the service has count of them and the scheduler has ended every
    // request it started: tasks start in push order, so a report queued before the last awaited
    // one has reached the service by then.
    std::string chipsAfter(int count)
    {
        // Blocks until the service has that many posts. The scheduler is stopped afterwards, so
        // this belongs after the last trigger of a test; post() can still be asked, as it only
        // talks to the service.
        sink.ask("wait " + std::to_string(count));
        core.getScheduler()->stop();
        return sink.ask("chips");
    }
    std::string post(std::string const& chip, std::string const& what) { return sink.ask("post " + chip + " " + what); }

    fieldio_test::PythonPeer sink;
    // Declared before the cameras, so these references to them are let go while the entity manager
    // with their errors is still in place.
    core_fixture::HeapHeld<fieldio_test::ProcessErrors> const heldErrors;
    dvrSharedObject<dvrDevice> board;
    dvrSharedObject<dvrCamera> gate;
    dvrSharedObject<dvrCamera> yard;
};

// The password has a blank in it, which must survive both the service's command line and the
// Authorization header.
struct AuthenticatedFixture : ReportFixture {
    AuthenticatedFixture() : ReportFixture("alarmuser:s3cret pass") {}
};

} // namespace

SUITE(InterviewAlarmRequestText)
{
    TEST(AMandatoryLabelLosesItsTrailingBlanksAndGetsItsMark)
    {
        struct Case {
            char const* label;
            char const* expected;
        };
        // An empty label stays empty and gets no mark, while one of blanks only loses them all and
        // still gets " *".
        Case const cases[] = {{"", ""}, {"URL  \t", "URL *"}, {"Recorder ID", "Recorder ID *"}, {"   ", " *"}};
        for (Case const& c : cases)
            dvr::testing::checkCaseEqual(__LINE__, c.label, std::string(c.expected),
                                         mandatoryField(UString::fromUTF8(c.label)).getUTF8());
    }

    TEST(TheTemplateTakesItsFiveValuesAsTextInTheirElements)
    {
        // Compared as a whole, tabs included, so a change anywhere in the template shows up.
        CHECK_EQUAL(
            "<?xml version=\"1.0\"?><SOAP-ENV:Envelope xmlns:SOAP-ENV=\"http://schemas.xmlsoap.org/soap/envelope/\""
            " xmlns:xsd=\"http://www.w3.org/2001/XMLSchema\" xmlns:xsi=\"http://www.w3.org/2001/XMLSchema-instance\">"
            "\t<SOAP-ENV:Body>\t\t<interVIEW_AlarmMake xmlns=\"" +
                alarmNs +
                "\">\t\t\t<ivAuth>auth</ivAuth>\t\t\t<ivChip>chip</ivChip>\t\t\t<ivZone>zone</ivZone>"
                "\t\t\t<ivType>type</ivType>\t\t\t<ivComment>note</ivComment>\t\t</interVIEW_AlarmMake>"
                "\t</SOAP-ENV:Body></SOAP-ENV:Envelope>",
            interVIEWAlarmMakeMessage(US("auth"), US("chip"), US("zone"), US("type"), US("note")).getUTF8());

        // A placeholder inside a value stays as it is, and markup inside one stays text.
        std::string const tricky = interVIEWAlarmMakeMessage(US("a&b"), US("</ivChip><ivZone>1</ivZone>"), US(" 2 "),
                                                             US("x'\""), US("|AUTH| <c>"))
                                       .getUTF8();
        // Each value is escaped on its own: the markup given as the chip must not close its
        // element and add a second ivZone, and the blanks around 2 are kept.
        CHECK(tricky.find("<ivAuth>a&amp;b</ivAuth>") != std::string::npos);
        CHECK(tricky.find("<ivChip>&lt;/ivChip&gt;&lt;ivZone&gt;1&lt;/ivZone&gt;</ivChip>") != std::string::npos);
        CHECK(tricky.find("<ivZone> 2 </ivZone>") != std::string::npos);
        CHECK(tricky.find("<ivComment>|AUTH| &lt;c&gt;</ivComment>") != std::string::npos);
        CHECK(xmltest::xmllintAccepts(tricky));
    }
}

SUITE(InterviewAlarmReports)
{
    // The chip serves as a label: it is changed before each step, so the chips that reach the
    // service tell which steps were reported. This relies on a report taking the chip at the
    // moment of its trigger.
    TEST_FIXTURE(ReportFixture, MotionIsReportedAtMostOncePerIntervalAndCamera)
    {
        dvr::FixedClock clock(dvrTime(100, 0));
        auto const client = reporting("m100");
        setNumber(*client, "minmotioneventinterval", 5);
        motion(*gate); // first change: reported
        set(*client, "ivchip", "m103");
        // 103 is 3 seconds after the report at 100, within the interval of 5.
        clock.set(dvrTime(103, 500));
        motion(*gate);
        set(*client, "ivchip", "m105");
        // Whole seconds are compared: 105 - 100 = 5 is not more than 5, and the 999 does not help.
        // At 106 the difference is 6 and the report goes out.
        clock.set(dvrTime(105, 999));
        motion(*gate);
        yard->getSettingSet()->setIn(US("disabled"), 1);
        motion(*yard); // a disabled camera: nothing
        set(*client, "ivchip", "m106");
        clock.set(dvrTime(106, 0));
        motion(*gate);
        set(*client, "ivchip", "y106");
        // The clock still stands at 106, when the gate was reported, so this also shows that each
        // camera has its own interval.
        yard->getSettingSet()->setIn(US("disabled"), 0);
        motion(*yard); // its first report, the disabled change left no trace

        // Even interval 0 leaves one report per second: 200 is reported, and the second change at
        // 200 gives a difference of 0, which is not more than 0.
        setNumber(*client, "minmotioneventinterval", 0);
        set(*client, "ivchip", "m200");
        clock.set(dvrTime(200, 100));
        motion(*gate);
        set(*client, "ivchip", "m200again");
        clock.set(dvrTime(200, 900));
        motion(*gate);
        set(*client, "ivauth", "");
        set(*client, "ivchip", "noauth");
        // Far beyond the interval, so only the empty code can hold this report back.
        clock.set(dvrTime(300, 0));
        motion(*gate);

        // The service lists the chips in alphabetical order, not by arrival: y106 was triggered
        // before m200. The steps m103, m105, m200again and noauth are missing because they sent
        // nothing.
        CHECK_EQUAL("m100 m106 m200 y106", chipsAfter(4));
        CHECK_EQUAL("0", post("m100", "ivType"));
        CHECK_EQUAL("4", post("m100", "ivZone"));
        CHECK_EQUAL("9", post("y106", "ivZone"));
        CHECK_EQUAL("", post("m100", "ivComment"));
        CHECK_EQUAL("/alarms", post("m100", "path"));
        CHECK_EQUAL("text/xml; charset=\"utf-8\"", post("m100", "content-type"));
        CHECK_EQUAL("\"" + alarmNs + "/interVIEW_AlarmMake\"", post("m100", "soapaction"));
        CHECK_EQUAL("<none>", post("m100", "accept"));
        CHECK_EQUAL("<none>", post("m100", "authorization"));
    }

    TEST_FIXTURE(ReportFixture, VideoLossIsReportedOnItsChangesNotOnItsFirstRaise)
    {
        // Raised before watching: its changes are watched from the start.
        dvr::systemError(videoLost(*yard), US("Video lost on camera"), UString(), yard.operator->());
        // This chip is in force during the gate's first raise below; its absence from the list at
        // the end proves that a first raise is not reported.
        auto const client = reporting("raised");
        client->handleCommand(setLine(client->getName(), "cameranameincomment", "1"));
        dvr::systemError(videoLost(*gate), US("Video lost on camera"), UString(), gate.operator->());
        set(*client, "ivchip", "back");
        // From here on the gate's error is known to the client, so this change and the next raise
        // are both reported.
        dvr::resolveSystemError(videoLost(*gate));
        set(*client, "ivchip", "lost");
        dvr::systemError(videoLost(*gate), US("Video lost on camera"), UString(), gate.operator->());
        set(*client, "ivchip", "yardback");
        // The yard's error is older than the client, yet its very first change is reported.
        dvr::resolveSystemError(videoLost(*yard));

        CHECK_EQUAL("back lost yardback", chipsAfter(3));
        CHECK_EQUAL("ConnectionRecovered", post("back", "ivType"));
        CHECK_EQUAL("ConnectionFailed", post("lost", "ivType"));
        CHECK_EQUAL("4", post("lost", "ivZone"));
        CHECK_EQUAL(gate->getName().getUTF8(), post("lost", "ivComment"));
        CHECK_EQUAL("ConnectionRecovered", post("yardback", "ivType"));
        CHECK_EQUAL("9", post("yardback", "ivZone"));
    }

    TEST_FIXTURE(ReportFixture, NothingIsReportedOnceTheClientIsGone)
    {
        // Made directly and not through makeDevice, so the unique_ptr is the owner and reset()
        // destroys the client at once.
        auto client = std::make_unique<IVinterVIEW_AlarmMakeClient>();
        configure(*client, "gone");
        dvr::systemError(videoLost(*gate), US("Video lost on camera"), UString(), gate.operator->());
        client.reset();
        // A second client proves that the three triggers below do cause reports; without it,
        // silence would prove nothing. Each trigger must give exactly one "other" and no "gone".
        auto const other = reporting("other");
        dvr::resolveSystemError(videoLost(*gate));
        motion(*gate);
        postEventOf(gate->getName());
        CHECK_EQUAL("other other other", chipsAfter(3));
    }

    TEST_FIXTURE(ReportFixture, CameraEventsAreReportedWhileTheUrlIsSet)
    {
        auto const client = reporting("event");
        postEventOf(UString()); // no camera: nothing
        postEventOf(US("nosuchcamera"));
        postEventOf(yard->getName());
        set(*client, "url", "");
        set(*client, "ivchip", "cleared");
        // With the address empty neither an event nor a motion is sent, so "cleared" must not turn
        // up.
        postEventOf(yard->getName());
        motion(*gate);
        set(*client, "ivchip", "again");
        set(*client, "url", url());
        postEventOf(gate->getName());

        // Alphabetical again: "event" was sent first.
        CHECK_EQUAL("again event", chipsAfter(2));
        CHECK_EQUAL("Notification", post("event", "ivType"));
        CHECK_EQUAL("9", post("event", "ivZone"));
        CHECK_EQUAL("4", post("again", "ivZone"));
    }

    TEST_FIXTURE(AuthenticatedFixture, TheCredentialsAreHeldScrambledAndSentPlain)
    {
        // Set up by hand instead of by reporting(), which would put in a plain code; the address
        // is again set last.
        auto const client = makeDevice("interviewclient").dynamicCast<IVinterVIEW_AlarmMakeClient>();
        set(*client, "username", "alarmuser");
        set(*client, "password", "s3cret pass");
        set(*client, "ivauth", "A&B <7>");
        set(*client, "ivchip", "chip'1\"");
        set(*client, "url", url());
        for (char const* setting : {"password", "ivauth"}) {
            UString const stored = client->getSettingSet()->getS(UString::fromASCII(setting));
            // The stored text starts with '}' when it is scrambled. The check for empty comes
            // first, so that stored[0] is not read from an empty string.
            CHECK_CASE(setting, !stored.empty() && stored[0] == '}');
        }
        // The chip is not treated as a secret and is stored as given.
        CHECK_EQUAL("chip'1\"", client->getSettingSet()->getS(US("ivchip")).getUTF8());
        postEventOf(gate->getName());

        CHECK_EQUAL("chip'1\"", chipsAfter(1));
        // The service gives the header back as user and password joined by a colon.
        CHECK_EQUAL("alarmuser:s3cret pass", post("chip'1\"", "authorization"));
        // Read after the service has parsed the XML, so the escaping has been undone again.
        CHECK_EQUAL("A&B <7>", post("chip'1\"", "ivAuth"));
        CHECK_EQUAL("4", post("chip'1\"", "ivZone"));
    }
}
