// Tests of what a recorder link sends besides requests, how it reacts to its own settings, and its
// frame cache, against a scripted peer on loopback.
#include "link/client_thread.h"
#include "link/device_client.h"
#include "link/tests/scripted_peer.h"
#include "objects/setting_set.h"
#include "store/frame_cache.h"

#include "testing/case_check.h"
#include "testing/eventually.h"
#include "testing/log_capture.h"

#include <UnitTest++/UnitTestPP.h>

#include <wx/log.h>

#include <algorithm>
#include <string>
#include <vector>

using dvr::testing::eventually;
using clienttest::ScriptedPeer;
using dvr::US;
using State = dvrConnection::State;

namespace {

// A scripted peer past the handshake requests the link sends first.
struct HandshakingPeer : ScriptedPeer {
    HandshakingPeer()
    {
        readRequest();
        readRequest();
    }
    dvrSettingSet& settings() { return *link.getSettingSet(); }
};

// Lets the framework's log take debug messages while it lives.
struct DebugLog {
    DebugLog() { wxLog::SetLogLevel(wxLOG_Debug); }
    ~DebugLog() { wxLog::SetLogLevel(previous); }
    wxLogLevel const previous = wxLog::GetLogLevel();
};

} // namespace

SUITE(ClientMessages)
{
    // A plain line is written at once from the handshake on; queued and dome lines need a logged-in
    // link. On the wire a line is CR LF, the text, CR LF; a binary line carries the length of its
    // base64 text.
    TEST_FIXTURE(HandshakingPeer, LinesLeaveInTheirWireFormOnlyWhenTheLinkCarriesThem)
    {
        CHECK(!link.queueMessage(US("queued"), dvr::UString()));
        CHECK(!link.sendDomeMessage(US("dome")));
        CHECK(link.sendMessage(dvr::UString()));
        CHECK_EQUAL("\r\n\r\n", readBytes(4));

        logIn();
        unsigned char const abc[] = {'a', 'b', 'c'};
        CHECK(link.sendBinary(US("N"), abc, 3));
        CHECK_EQUAL("\r\nN 4 YWJj\r\n", readBytes(12));
        CHECK(link.sendBinary(US("N"), nullptr, 0));
        CHECK_EQUAL("\r\nN 0 \r\n", readBytes(8));

        CHECK(link.queueMessage(US("first"), dvr::UString()));
        CHECK(link.queueMessage(US("second"), dvr::UString()));
        CHECK(link.sendDomeMessage(US("dome 1")));
        std::vector<std::string> lines;
        for (int n = 0; n < 3; ++n)
            lines.push_back(readLine());
        auto const at = [&](char const* line) { return std::find(lines.begin(), lines.end(), line) - lines.begin(); };
        CHECK(at("first") < at("second"));
        CHECK(at("second") < 3);
        CHECK(at("dome 1") < 3);

        // Without a link that carries lines nothing is sent, and nothing is kept for later.
        State const silent[] = {State::Disconnected,     State::Connecting,     State::Disconnecting,
                                State::LostDisconnected, State::LostConnecting, State::LostDisconnecting};
        for (State const state : silent) {
            link.setConnection(dvrSharedObject<dvrConnection>(new dvrConnection(state)));
            std::string const name = std::to_string(static_cast<int>(state));
            CHECK_CASE(name, !link.sendMessage(US("x")));
            CHECK_CASE(name, !link.queueMessage(US("x"), US("k")));
            CHECK_CASE(name, !link.sendDomeMessage(US("x")));
            CHECK_CASE(name, !link.sendBinary(US("x"), abc, 3));
        }
    }

    // The debug log shows at most 60 bytes of a line, never the password of a role switch and never
    // the value of a "set" line, which may be a secret of the remote object.
    TEST_FIXTURE(HandshakingPeer, TheLogShowsNoPasswordsOrSetValues)
    {
        struct Case {
            std::string line;
            std::string logged;
        };
        Case const cases[] = {
            {std::string(61, 'a'), std::string(60, 'a') + "..."},
            {std::string(60, 'b'), std::string(60, 'b')},
            {"switchroles username=alice password=}abcdefgh", "switchroles..."},
            {"console set camera cam1 password string hunter2", "console set camera cam1 password string ..."},
            {"console set internalbutton b1 label string " + std::string(80, 'c'),
             "console set internalbutton b1 label string ..."},
        };
        logIn();
        DebugLog const debug;
        for (Case const& c : cases) {
            dvr::testing::LogCapture const captured;
            CHECK_CASE(c.line, link.sendMessage(dvr::UString::fromUTF8(c.line)));
            wxLog::FlushActive();
            std::vector<dvr::testing::LogCapture::Message> const messages = captured.messages();
            CHECK_CASE(c.line, std::any_of(messages.begin(), messages.end(), [&](auto const& message) {
                           return message.text == "[CLIENT] Sending message " + c.logged;
                       }));
            CHECK_CASE(c.line, !captured.contains("hunter2") && !captured.contains("}abcdefgh"));
        }
    }

    // Reactions to the link's own settings: the custom remote commands, the bandwidth limit of a
    // running link, the error tooltip, the site number's lock, the automatic connection's value.
    TEST_FIXTURE(HandshakingPeer, SettingsCommandsOfTheLink)
    {
        logIn();
        settings().setS(US("cmd_3"), US("pressbutton b1"));
        settings().setI(US("rt_cmd_3"), 1);
        settings().setI(US("rt_cmd_3"), 1);
        CHECK_EQUAL("console pressbutton b1", readLine());
        CHECK_EQUAL("console pressbutton b1", readLine());
        // An empty command still goes out.
        settings().setI(US("rt_cmd_4"), 0);
        CHECK_EQUAL("console ", readLine());

        settings().setS(US("cmd_label_2"), US("Open gate"));
        settings().setS(US("cmd_label_2"), dvr::UString());
        CHECK_EQUAL("Open gate", settings().get(US("rt_cmd_2"))->label.getUTF8());

        settings().setI(US("bwlimit"), 100);
        CHECK_EQUAL(12800, link.getConnection()->getThread()->getMaxSpeed());

        settings().setS(US("connectionerror"), US("Host unreachable"));
        CHECK_EQUAL("Host unreachable", settings().getS(US("connectionerror")).getUTF8());
        CHECK_EQUAL("Host unreachable", settings().get(US("connectionerror"))->tooltip.getUTF8());

        settings().setI(US("forcesitenumber"), 0);
        CHECK((settings().getFlags(US("sitenumber")) & DVR_SETTING_READONLY) != 0);
        settings().setI(US("sitenumber"), 7);
        settings().setI(US("forcesitenumber"), 1);
        CHECK((settings().getFlags(US("sitenumber")) & DVR_SETTING_READONLY) == 0);
        CHECK_EQUAL(7, link.getSiteNumber());

        // Only the value 1 opens, and only a link that is not open.
        settings().setI(US("autoconnect"), 1);
        settings().setI(US("autoconnect"), 2);
        CHECK(link.getConnectionState() == State::Connected);
    }

    // A custom object list is asked for with the types as given, also none.
    TEST_FIXTURE(HandshakingPeer, CustomObjectListsAskForTheTypesAsGiven)
    {
        logIn();
        link.loadCustomObjects(US("internalbutton"));
        CHECK_EQUAL("listobjects t=internalbutton", readRequest());
        link.loadCustomObjects(dvr::UString());
        CHECK_EQUAL("listobjects t=", readRequest());
    }

    // A change of the local login closes a link without credentials of its own at the next refresh;
    // a link with its own user name stays.
    TEST_FIXTURE(HandshakingPeer, ALocalLoginClosesOnlyALinkWithoutItsOwnUser)
    {
        logIn();
        settings().setS(US("username"), US("alice"));
        link.receiveNotify(nullptr, DVR_NOTIFY_LOGIN, nullptr);
        link.refresh();
        CHECK(link.getConnectionState() == State::Connected);

        settings().setS(US("username"), dvr::UString());
        link.receiveNotify(nullptr, DVR_NOTIFY_LOGIN, nullptr);
        CHECK(link.getConnectionState() == State::Connected);
        link.refresh();
        CHECK(link.getConnectionState() == State::Disconnected);
    }

    // Requesters are counted once each; a reset retires the cache its readers hold and publishes an
    // empty one from sequence 0; a link that leaves the connected state resets it; whether the link
    // feeds it is decided when the link opens.
    TEST_FIXTURE(HandshakingPeer, TheFrameCacheRequestersResetsAndUse)
    {
        int first = 0;
        int second = 0;
        link.requireFrameCache(true, &first);
        link.requireFrameCache(true, &first);
        link.requireFrameCache(true, &second);
        CHECK_EQUAL(2u, link.frameCache().requesters());
        link.requireFrameCache(false, &first);
        link.requireFrameCache(false, &first);
        CHECK_EQUAL(1u, link.frameCache().requesters());

        logIn();
        dvrSharedObject<dvrFrameCache const> const held = link.getFrameCache();
        REQUIRE CHECK(!!held);
        CHECK(held->isVolatile());
        link.resetFrameCache();
        CHECK(!held->isVolatile());
        dvrSharedObject<dvrFrameCache const> const fresh = link.getFrameCache();
        REQUIRE CHECK(!!fresh);
        CHECK(fresh.operator->() != held.operator->());
        CHECK(fresh->isVolatile() && fresh->isEmpty());
        CHECK_EQUAL(0u, fresh->getLowerBound());
        CHECK_EQUAL(1000u, fresh->getCapacity());

        CHECK(link.useFrameCache());
        settings().setI(US("framecache"), 0);
        CHECK(link.useFrameCache());
        link.closeConnection(true);
        CHECK(!fresh->isVolatile());
        // Requesters outlive the link.
        CHECK_EQUAL(1u, link.frameCache().requesters());
    }

    // The remote error list is mirrored while "enablesystemerrors" is on, a shared session while
    // "grpsession" names one; each mirror asks once the camera list has arrived. The same session
    // again keeps its mirror; another one replaces it, and the replaced mirror ends its request.
    TEST_FIXTURE(HandshakingPeer, MirrorsFollowTheErrorAndSessionSettings)
    {
        logIn();
        settings().setI(US("receivedcameras"), 1);
        CHECK_EQUAL("observeentity errors", readRequest());
        settings().setI(US("grpsession"), 5);
        CHECK_EQUAL("observeentity sessions/5", readRequest());
        settings().setI(US("grpsession"), 5);
        settings().setI(US("grpsession"), 6);
        CHECK_EQUAL("observeentity sessions/6", readRequest());
        CHECK_EQUAL("delrequest 4 0", readLine());
        settings().setI(US("grpsession"), 0);
        CHECK_EQUAL("delrequest 5 0", readLine());

        settings().setI(US("enablesystemerrors"), 1);
        settings().setI(US("enablesystemerrors"), 0);
        CHECK_EQUAL("delrequest 3 0", readLine());
        settings().setI(US("enablesystemerrors"), 1);
        CHECK_EQUAL("observeentity errors", readRequest());
    }

    // What a link takes of the settings a remote recorder sends it (a role switch): saved settings
    // only, the link's own login password as the only secret, none of the keys that steer the link.
    TEST(APeerSetsOnlySavedSettingsThatDoNotSteerTheLink)
    {
        objects_fixture::WithoutCore const withoutCore;
        dvrDevice_client link{nullptr, dvrDevice_client::Mode::AdHoc};
        struct Case {
            char const* name;
            bool taken;
        };
        Case const cases[] = {
            {"port", true},           {"name", true},
            {"username", true},       {"password", true},
            {"cmd_label_3", true},    {"encryptionpolicy", false},
            {"certaccept", false},    {"connect", false},
            {"disconnect", false},    {"cmd_3", false},
            {"rt_cmd_3", false},      {"tempusername", false},
            {"temppassword", false},  {"connectionstatus", false},
            {"nosuchsetting", false},
        };
        for (Case const& c : cases)
            CHECK_CASE(c.name, c.taken == dvrDevice_client::takesSettingFromPeer(*link.getSettingSet(),
                                                                                 dvr::UString::fromUTF8(c.name)));
    }
}
