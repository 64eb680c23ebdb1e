// Tests of the recorder link's client side without a server: the text helpers of its framing, its
// settings and status texts, and the client thread against a scripted peer on loopback.
#include "link/certificate_pin.h"
#include "link/client_framing.h"
#include "link/client_thread.h"
#include "link/device_client.h"
#include "link/tests/scripted_peer.h"
#include "objects/entity_manager.h"
#include "objects/error.h"
#include "objects/local_host.h"
#include "objects/setting_set.h"
#include "objects/tests/core_services_fake.h"

#include "testing/case_check.h"
#include "testing/eventually.h"
#include "testing/log_capture.h"

#include <UnitTest++/UnitTestPP.h>

#include <wx/log.h>

#include <cctype>
#include <chrono>
#include <cstring>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <thread>
#include <vector>

using dvr::testing::eventually;
using clienttest::ScriptedPeer;
using dvr::US;
using State = dvrConnection::State;

namespace {

// Works on a writable copy with its own zero byte, because readToken moves a cursor through the
// text and takes it as a non-const pointer. The trailing run of delimiters has to be passed
// together with the token before it, or the loop would go round again and add an empty token at
// the end.
std::vector<std::string> tokens(std::string text, char const* delimiters)
{
    std::vector<char> bytes(text.begin(), text.end());
    bytes.push_back('\0');
    char* cursor = bytes.data();
    std::vector<std::string> found;
    // The test comes after the read, so even an empty text yields one entry.
    do
        found.emplace_back(dvr::client::readToken(&cursor, delimiters));
    while (*cursor != 0);
    return found;
}

// Keeps every answer of one request; null data is kept as "(dropped)".
class AnswerLog : public dvrResponseHandler {
public:
    // The returned pointer leads into m_buffer, which the next call overwrites, so an answer has
    // to be copied out in dataReceived. The fill of 'x' makes bytes that were never written show
    // up in a comparison.
    void* getBuffer(unsigned length, unsigned) override
    {
        m_buffer.assign(length, 'x');
        return m_buffer.data();
    }
    void dataReceived(void* data, unsigned length, unsigned) override
    {
        // Answers arrive on the client thread while the test thread polls taken(), so both sides
        // go through this lock.
        std::lock_guard lock(m_lock);
        // The byte behind the answer is a zero byte, so handlers may read it as text.
        terminated = terminated && static_cast<char const*>(data)[length] == '\0';
        // Built from pointer and length, not as a C string: a zero-length answer is kept as an
        // empty entry and zero bytes inside an answer survive.
        answers.emplace_back(static_cast<char const*>(data), length);
    }
    // Returns a copy made under the lock, so the caller can compare it while further answers come
    // in.
    std::vector<std::string> taken()
    {
        std::lock_guard lock(m_lock);
        return answers;
    }
    // Once false it stays false, so one check at the end of a test covers each answer received so
    // far.
    bool terminated = true;

private:
    std::mutex m_lock;
    std::string m_buffer;
    std::vector<std::string> answers;
};

// A link object that counts as connected without a socket.
class ConnectedStandIn : public dvrConnection {
public:
    // The state is fixed at construction. Handing this object to setConnection puts a link into
    // the connected state with no peer or handshake.
    ConnectedStandIn() : dvrConnection(State::Connected) {}
    bool sendBytes(std::string const&) override { return true; }
    bool isConsistent() const override { return true; }
};

} // namespace

SUITE(ClientLink)
{
    TEST(TokensSplitAtRunsOfDelimiters)
    {
        // The delimiters are a set of characters, not a sequence. With "4568" the first read gives
        // 123 and passes over 4, 5 and 6 as one run, the next gives 7 and passes over 8, and the
        // last gives 90. A delimiter at the very start, as in the "1" case, yields an empty first
        // token.
        CHECK(tokens("Eka rivi\r\nToka rivi\r\n\r\n", "\r\n") == std::vector<std::string>({"Eka rivi", "Toka rivi"}));
        CHECK(tokens("1234567890", "1") == std::vector<std::string>({"", "234567890"}));
        CHECK(tokens("1234567890", "4568") == std::vector<std::string>({"123", "7", "90"}));

        struct Case {
            char const* text;
            std::optional<long> value;
        };
        // The token must be a number to its last character and fit into a long; anything else
        // gives no value rather than a partial or clamped one. The last literal is split because a
        // hex escape takes every hex digit after it and would swallow the 1.
        Case const cases[] = {{"12a", std::nullopt}, {"-12", -12}, {"\t7", 7}, {"", std::nullopt},
                              {"99999999999999999999", std::nullopt}, {"\xff" "1", std::nullopt}};
        for (Case const& c : cases) {
            std::vector<char> bytes(c.text, c.text + std::strlen(c.text) + 1);
            char* cursor = bytes.data();
            CHECK_CASE(c.text, dvr::client::tryParseLong(&cursor, " ") == c.value);
        }
    }

    TEST(ResponseHeadersAreReadAndImpossibleLengthsRefused)
    {
        using dvr::client::LineKind;
        struct Case {
            char const* line;
            LineKind kind;
            std::uint32_t id;
            std::uint32_t length;
        };
        // The limit is inclusive: 268435456 is 256 * 1024 * 1024 and still passes, one more does
        // not. BadLength is for a length that reads as a number but is out of range; a missing
        // length, an unreadable id or a different first word makes the line Other.
        Case const cases[] = {
            {"response 3 12", LineKind::Response, 3, 12},
            {"response  4   0 extra words", LineKind::Response, 4, 0},
            {"response 5 268435456", LineKind::Response, 5, 268435456},
            {"response 5 268435457", LineKind::BadLength, 0, 0}, // more than 256 MB
            {"response 6 -1", LineKind::BadLength, 0, 0},
            {"response 7", LineKind::Other, 0, 0},
            {"response x 7", LineKind::Other, 0, 0},
            {"Response 1 1", LineKind::Other, 0, 0},
            {"100 OK", LineKind::Other, 0, 0},
        };
        for (Case const& c : cases) {
            std::vector<char> line(c.line, c.line + std::strlen(c.line) + 1);
            dvr::client::ResponseHeader header;
            long bad = 0;
            LineKind const kind = dvr::client::parseResponseLine(line.data(), header, bad);
            CHECK_CASE(c.line, kind == c.kind);
            // Id and length are compared for accepted headers alone, so the zeros in the other
            // rows are not expectations.
            if (kind == LineKind::Response) {
                CHECK_CASE_EQUAL(c.line, c.id, header.id);
                CHECK_CASE_EQUAL(c.line, c.length, header.length);
            }
        }
    }

    TEST(OnlyTheWholeSuccessAnswerIsASuccessfulLogin)
    {
        struct Case {
            char const* name;
            std::string answer;
            bool success;
        };
        // The counts include the literal's closing zero byte: "login successful" has 16
        // characters, so 17 bytes make the whole answer. The same text without an explicit count
        // has a size of 16 and must fail.
        Case const cases[] = {{"success", std::string("login successful", 17), true},
                              {"failure", std::string("login failed", 13), false},
                              {"prefix of success", "login", false},
                              {"success without its zero byte", "login successful", false},
                              {"empty", "", false}};
        for (Case const& c : cases)
            CHECK_CASE_EQUAL(c.name, c.success,
                             dvr::client::isLoginSuccess(reinterpret_cast<unsigned char const*>(c.answer.data()),
                                                         static_cast<unsigned>(c.answer.size())));
    }

    // The stored fingerprint against the presented certificate: first contact, the SHA-256 and the
    // older SHA-1 form of the same certificate (blanks and case aside), and everything else refused.
    TEST(AStoredFingerprintTrustsOnlyItsOwnCertificate)
    {
        using dvr::client::PinVerdict;
        std::string const sha1 = "3B:06:D9:E0:CD:72:09:D6:DB:FC:3F:C0:24:5E:B2:A1:FF:28:F7:56";
        std::string const sha256 = "0F:" + std::string(sha1, 0, 57) + ":" + std::string(sha1, 0, 32);
        dvr::client::PresentedCertificate const presented{sha1, sha256};
        // Differs from the presented certificate in the first two characters alone, so a
        // comparison that skipped the start would wrongly match. The prefix case below covers the
        // opposite end.
        dvr::client::PresentedCertificate const other{"44" + sha1.substr(2), "44" + sha256.substr(2)};
        struct Case {
            char const* name;
            std::string stored;
            dvr::client::PresentedCertificate presented;
            PinVerdict verdict;
        };
        std::string lower = sha256;
        // The cast matters because tolower is undefined for negative values, which a plain char
        // can hold.
        for (char& c : lower)
            c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
        // A missing certificate is refused even when nothing is stored, so that check has to win
        // over first contact. The SHA-1 form has a verdict of its own, which lets a caller tell it
        // from a full match.
        Case const cases[] = {
            {"nothing stored", "", presented, PinVerdict::FirstContact},
            {"only blanks stored", " \t", presented, PinVerdict::FirstContact},
            {"same certificate", sha256, presented, PinVerdict::Match},
            {"typed in lower case with blanks", " " + lower + "\n", presented, PinVerdict::Match},
            {"older SHA-1 form", sha1, presented, PinVerdict::MatchSha1},
            {"another certificate", sha256, other, PinVerdict::Refused},
            {"SHA-1 of another certificate", sha1, other, PinVerdict::Refused},
            {"a prefix of the fingerprint", sha256.substr(0, 20), presented, PinVerdict::Refused},
            {"no certificate presented", sha256, {}, PinVerdict::Refused},
            {"no certificate on first contact", "", {}, PinVerdict::Refused},
        };
        for (Case const& c : cases)
            CHECK_CASE(c.name, dvr::client::checkCertificatePin(c.stored, c.presented) == c.verdict);
    }

    TEST(StatusTextsAndAnswerWaits)
    {
        CHECK_EQUAL("Handshaking", connectionStatusString(8).getUTF8());
        CHECK_EQUAL("Resetting", connectionStatusString(9).getUTF8());
        CHECK_EQUAL("Waiting", connectionStatusString(6).getUTF8());
        CHECK_EQUAL("", connectionStatusString(10).getUTF8());
        CHECK_EQUAL("", connectionStatusString(-1).getUTF8());
        // Each expected wait is 300 plus the connect time multiplied by a factor that shrinks as
        // the time grows: 3 gives 300 + 42 * 3 = 426, 5 gives 300 + 23 * 5 = 415, 1531 gives 300 +
        // 4 * 1531 = 6424 and 60000 gives 300 + 2 * 60000 = 120300. The result can therefore drop
        // where the factor steps down, as between 3 and 5. A time of 0 counts like 1.
        int const waits[][2] = {{0, 350},   {1, 350},     {3, 426},     {5, 415},      {10, 440},       {30, 570},
                                {100, 900}, {242, 1510}, {1531, 6424}, {5000, 15300}, {60000, 120300}};
        for (auto const& [connectMs, expected] : waits)
            CHECK_CASE_EQUAL(std::to_string(connectMs).c_str(), expected, unknownCommandTimeout(connectMs));
    }

    TEST(ANewLinkHasItsDefaultsAndSavesNoStatus)
    {
        // Declared before the link so that it is destroyed after it.
        objects_fixture::WithoutCore withoutCore;
        dvrDevice_client link(nullptr, dvrDevice_client::Mode::Ordinary);
        dvrSettingSet& settings = *link.getSettingSet();
        struct Case {
            char const* key;
            int value;
        };
        Case const numbers[] = {{"port", 9191},        {"timeout", 20},   {"encryptionpolicy", 0},
                                {"quality", 50},       {"keyframerate", 25}, {"recompress", 1},
                                {"framecache", 1},     {"enablesystemerrors", 1}, {"bwlimit", 0},
                                {"autoconnect", 0},    {"sernr", 0}};
        for (Case const& c : numbers)
            CHECK_CASE_EQUAL(c.key, c.value, settings.getI(dvr::UString::fromUTF8(c.key)));
        CHECK_EQUAL("Uninitialized", settings.getS(US("connectionstatus")).getUTF8());
        CHECK(link.getConnectionState() == State::Disconnected);
        // An unconnected link takes no request and answers with id 0, so 0 is never the id of a
        // request in the table.
        CHECK_EQUAL(0u, link.processRequest(dvrSharedObject<dvrResponseHandler>(), US("ping"), -1, true));

        // These keys hold passing state, one-time commands or temporary credentials and must not
        // reach the saved settings. The next loop is the counterpart: "cmd_3" is saved although
        // "rt_cmd_3" is not.
        for (char const* key : {"tempusername", "temppassword", "certaccept", "connectionstatus",
                                "connectionerror", "connect", "disconnect", "receivedcameras", "rt_cmd_3"})
            CHECK_CASE(key, (settings.getFlags(dvr::UString::fromUTF8(key)) & DVR_SETTING_NOSAVE) != 0);
        for (char const* key : {"sernr", "cmd_3", "cmd_label_3", "peer_fingerprint", "host"})
            CHECK_CASE(key, (settings.getFlags(dvr::UString::fromUTF8(key)) & DVR_SETTING_NOSAVE) == 0);
        CHECK((settings.getFlags(US("password")) & DVR_SETTING_SECRET) != 0);
    }

    // A lost link raises its system error only while "erroronconnectionlost" is on, and the next
    // login resolves it whatever the setting says by then; a later loss raises it again.
    TEST(ALostLinkRaisesItsSystemErrorAsItsSettingSays)
    {
        objects_fixture::WithoutCore withoutCore;
        // The manager comes before its override, so the override is undone while the manager still
        // exists.
        auto const manager = std::make_unique<dvrEntityManager>();
        dvr::LocalHost::ThreadOverride const host{777};
        dvr::EntityManagerOverride const managerOverride{manager.get()};
        dvrDevice_client link(nullptr, dvrDevice_client::Mode::Ordinary);
        link.setUUID(dvrObject::generateUUID());
        link.getSettingSet()->setS(US("name"), US("Depot"));
        // Looks the error up afresh on each call and gives an empty pointer when there is none.
        // The key joins the link's name with the host number, so "777" has to agree with the
        // override above.
        auto const error = [&] {
            auto const elements = manager->errors.getElements();
            auto const found = elements->find(dvrEntityId(US("connectionlost_") + link.getName(), US("777")));
            return found == elements->end() ? dvrSharedObject<dvr::Error>() : found->second;
        };
        dvrSharedObject<dvrConnection> const connected(new ConnectedStandIn);

        // The setting is still at its default here, and a full loss through both states must leave
        // no error behind.
        link.setConnection(connected);
        link.setConnection(dvrDevice_client::s_lostDisconnectingConnection);
        link.setConnection(dvrDevice_client::s_lostDisconnectedConnection);
        CHECK(!error());

        link.getSettingSet()->setI(US("erroronconnectionlost"), 1);
        link.setConnection(connected);
        // The error is already due at the first lost state, before the link has finished
        // disconnecting.
        link.setConnection(dvrDevice_client::s_lostDisconnectingConnection);
        REQUIRE CHECK(error());
        CHECK_EQUAL("Connection to server was lost", error()->description.getValue().getUTF8());
        CHECK_EQUAL(link.getLabel().getUTF8(), error()->details.getValue().getUTF8());
        CHECK(!error()->resolved.getValue());
        // Waiting and trying again keep it raised; closing for good neither raises nor resolves it.
        link.setConnection(dvrDevice_client::s_lostConnectingConnection);
        link.setConnection(dvrDevice_client::s_lostDisconnectedConnection);
        link.setConnection(dvrDevice_client::s_disconnectedConnection);
        CHECK(!error()->resolved.getValue());

        link.getSettingSet()->setI(US("erroronconnectionlost"), 0);
        link.setConnection(connected);
        CHECK(error()->resolved.getValue());
        link.getSettingSet()->setI(US("erroronconnectionlost"), 1);
        // Goes straight from connected to lost and disconnected, so raising must not depend on
        // passing the disconnecting state. The same entry is reopened, as the lookup key has not
        // changed.
        link.setConnection(dvrDevice_client::s_lostDisconnectedConnection);
        CHECK(!error()->resolved.getValue());
        link.setConnection(dvrDevice_client::s_disconnectedConnection);
    }

    // The link writes its handshake requests, then reads answers frame by frame: a payload of an
    // unknown id is dropped in step, a bad length reads nothing, an answered-once request leaves the
    // table before its handler runs, a zero-length answer still reaches the handler.
    TEST_FIXTURE(ScriptedPeer, AnswersReachTheirHandlersAndTheStreamStaysInStep)
    {
        CHECK(link.getConnectionState() == State::Handshaking);
        // These two requests take ids 1 and 2, which is why the first request of the test gets id
        // 3. They must be read off first, or the later reads would be out of step.
        CHECK_EQUAL("versioninfo", readRequest());
        CHECK_EQUAL("getserialnumber", readRequest());

        dvrSharedObject<AnswerLog> const once(new AnswerLog);
        dvrSharedObject<AnswerLog> const repeated(new AnswerLog);
        // An interval of -1 asks for a single answer, 0 keeps the request open for more. The text
        // has four characters but five bytes in UTF-8.
        std::uint32_t const onceId = link.processRequest(once, dvr::UString::fromUTF8("t\xC3\xA4st"), -1, true);
        std::uint32_t const repeatedId = link.processRequest(repeated, US("observe"), 0, true);
        CHECK_EQUAL(3u, onceId);
        // The frame counts the bytes of the text, not its characters.
        CHECK_EQUAL("request 3 -1 5", readLine());
        std::string text(7, '\0');
        // No line end follows the text of a request, so exactly the announced number of bytes is
        // taken before the next header line is read.
        CHECK_EQUAL(5, peer->receiveData(text.data(), 5, nullptr));
        CHECK_EQUAL("request 4 0 7", readLine());
        CHECK_EQUAL(7, peer->receiveData(text.data(), 7, nullptr));
        CHECK_EQUAL("observe", text);

        // Capturing starts before the send, because the client thread may log as soon as the bytes
        // arrive.
        dvr::testing::LogCapture const captured;
        // The dropped payload looks like a header for the live id 4: its 15 characters plus CR LF
        // make the 17 bytes, and a reader that did not skip them would take it for one. Payloads
        // are followed directly by the next header, a header may end in a bare LF, and the CR LF
        // after "first" is just an empty line.
        send("100 OK\r\n"
             "response 99 17\r\nresponse 4 junk\r\n" // unknown id: these 17 bytes are dropped
             "response 4 -3\r\n"
             "response 3 2\r\nok"
             "response 4 0\r\n"
             "response 4 5\nfirst\r\n");
        // The second answer to id 4 is last in the stream, so once it is there the earlier ones
        // have been handled too and can be checked without waiting.
        CHECK(eventually([&] { return repeated->taken().size() == 2; }));
        CHECK(once->taken() == std::vector<std::string>({"ok"}));
        CHECK(repeated->taken() == std::vector<std::string>({"", "first"}));
        CHECK(once->terminated && repeated->terminated);
        // Messages logged on another thread are queued by wxLog until the main thread flushes
        // them.
        wxLog::FlushActive();
        CHECK(captured.contains("Invalid data length (-3 bytes), ignoring..."));
        {
            // The inner block frees the table's mutex before deleteRequests changes that same
            // table.
            std::lock_guard lock(link.getRequestsMutex());
            CHECK(link.getRequest(onceId) == nullptr);
            CHECK(link.getRequest(repeatedId) != nullptr);
        }

        CHECK(link.deleteRequests(repeatedId));
        CHECK_EQUAL("delrequest 4 0", readLine());
        // A message goes out as a bare line, without the request header, so one readLine gets all
        // of it.
        CHECK(link.sendMessage(US("console ping")));
        CHECK_EQUAL("console ping", readLine());
    }

    // Closing for good sends "quit" and empties the table.
    TEST_FIXTURE(ScriptedPeer, ClosingForGoodSendsQuitAndDropsTheRequests)
    {
        readRequest();
        readRequest();
        std::uint32_t const id = link.processRequest(dvrSharedObject<dvrResponseHandler>(), US("observe"), 0, true);
        CHECK_EQUAL("observe", readRequest());
        // Writing this setting acts as a command and takes effect before setI returns, so the
        // state can be checked without polling.
        link.getSettingSet()->setI(US("disconnect"), 1);
        CHECK(link.getConnectionState() == State::Disconnected);
        CHECK_EQUAL("quit", readLine());
        std::lock_guard lock(link.getRequestsMutex());
        CHECK(link.getRequest(id) == nullptr);
    }

    // A peer that goes is noticed by the supervision; the lost link keeps its requests for the next
    // login and waits to be opened again.
    TEST_FIXTURE(ScriptedPeer, ALostPeerKeepsTheRequests)
    {
        readRequest();
        readRequest();
        std::uint32_t const id = link.processRequest(dvrSharedObject<dvrResponseHandler>(), US("observe"), 0, true);
        CHECK_EQUAL("observe", readRequest());
        peer.reset();
        // Each try runs the supervision once through refresh and then looks at the state; the loss
        // may take several rounds to show.
        CHECK(eventually([this] {
            link.refresh();
            return link.getConnectionState() == State::LostDisconnected;
        }));
        CHECK_EQUAL("Waiting", link.getSettingSet()->getS(US("connectionstatus")).getUTF8());
        std::lock_guard lock(link.getRequestsMutex());
        // Unlike after closing for good, the entry is still in the table under its old id.
        CHECK(link.getRequest(id) != nullptr);
    }
}
