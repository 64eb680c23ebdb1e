// The daemon's analytics on a camera of the local GStreamer source showing a known scene: rules on
// the motion in an area where the ball passes and in one it never enters, trip wires crossed by a
// bar sweeping one way, and the tamper detector while the picture turns black and back.
#include "daemon_home.h"
#include "daemon_process.h"
#include "picture_source.h"
#include "protocol_session.h"

#include "server/tests/protocol_client.h"

#include <UnitTest++/UnitTestPP.h>

#include <algorithm>
#include <chrono>
#include <csignal>
#include <cstdio>
#include <filesystem>
#include <optional>
#include <string>
#include <thread>
#include <vector>

using namespace std::chrono_literals;
using dvr::e2e::DaemonProcess;
using dvr::e2e::PictureSource;
using servertest::ProtocolClient;

namespace {

// The hexadecimal text of a packed 44 x 36 motion grid whose cells in the columns first to last of
// the rows top to bottom are set (bit i of byte j is cell 8j + i).
std::string areaCells(unsigned first, unsigned last, unsigned top, unsigned bottom)
{
    unsigned char packed[198] = {};
    for (unsigned row = top; row <= bottom; ++row)
        for (unsigned column = first; column <= last; ++column) {
            unsigned const cell = row * 44 + column;
            packed[cell / 8] = static_cast<unsigned char>(packed[cell / 8] | (1u << (cell % 8)));
        }
    std::string text;
    char const* const digits = "0123456789abcdef";
    for (unsigned char const byte : packed) {
        text += digits[byte >> 4];
        text += digits[byte & 15];
    }
    return text;
}

// The texts of the bookmark files in the folder, one per bookmark.
std::vector<std::string> bookmarkTexts(std::filesystem::path const& folder)
{
    std::vector<std::string> texts;
    std::error_code error;
    for (auto const& entry : std::filesystem::directory_iterator(folder, error))
        if (entry.path().extension() == ".kbookmark")
            texts.push_back(dvr::e2e::readFile(entry.path()));
    return texts;
}

long countOf(std::vector<std::string> const& texts, std::string const& text)
{
    return std::count(texts.begin(), texts.end(), text);
}

std::string const userPassword = "Op3n-Sesame";

// The settings lines of an enabled analytics object of the kind on the camera's area 0, with more
// settings of its own ("setting type value" each).
std::string objectLines(std::string const& kind, std::string const& id, std::string const& camera,
                        std::vector<std::string> const& more = {})
{
    std::string const set = "set " + kind + " " + id + " ";
    std::string lines = "add " + kind + " " + id + "\n" + set + "analytic_camera string " + camera + "\n" + set +
                        "analytic_area int 0\n";
    for (std::string const& setting : more)
        lines += set + setting + "\n";
    return lines + set + "analytic_enabled int 1\n";
}

// A daemon with a protocol server, a user and a camera on the source, with more settings lines; a
// client of it observes "analytics_responses" (request 4, every 10 ms so that a result lasting one
// picture is seen).
class ObservedDaemon {
public:
    ObservedDaemon(PictureSource const& source, std::string const& camera, std::string const& lines)
    {
        REQUIRE CHECK(m_port > 0);
        std::string const server = "c0000000-0000-4000-8000-000000000091";
        REQUIRE CHECK(m_home.writeSettings(
            "adduser alice " + userPassword + "\n" + dvr::e2e::recordingSpaceLines() + "adddevice server " + server +
            "\nset device " + server + " port int " + std::to_string(m_port) + "\nset device " + server +
            " broadcastonlan int 0\n" + dvr::e2e::localRtspCameraLines({.id = camera, .port = source.port()}) + lines));
        m_daemon.emplace(m_home.arguments(), m_home.options());
        REQUIRE CHECK(m_daemon->started());
        REQUIRE CHECK(m_daemon->waitForFile(m_daemon->logFile(), dvr::e2e::startedLine, 120s));
        REQUIRE CHECK(dvr::e2e::waitForListener(m_port, 30s));
        m_client.emplace(m_port);
        REQUIRE CHECK(dvr::e2e::encrypt(*m_client));
        REQUIRE CHECK_EQUAL(std::string("login successful", 17),
                            dvr::e2e::passwordLogin(*m_client, "alice", userPassword));
        REQUIRE CHECK(m_client->request(4, 10, "observeentity analytics_responses"));
    }

    ~ObservedDaemon()
    {
        if (!m_daemon)
            return;
        CHECK(!m_daemon->ended());
        m_daemon->signal(SIGTERM);
        CHECK_EQUAL(1, m_daemon->wait(120s).value_or(-1));
    }

    // How often the observed changes set the property of the object's response (its row ends in
    // "/" property "=" value), counting only rows read since the mark.
    long count(std::string const& object, std::string const& row, std::size_t mark = 0) const
    {
        std::string const prefix = "=analytics_responses/" + object + "@";
        long found = 0;
        for (std::size_t at = m_observed.find(prefix, mark); at != std::string::npos;
             at = m_observed.find(prefix, at + 1)) {
            std::size_t const end = m_observed.find('\n', at);
            std::string const line = m_observed.substr(at, end == std::string::npos ? std::string::npos : end - at);
            if (line.size() >= row.size() && line.compare(line.size() - row.size(), row.size(), row) == 0)
                ++found;
        }
        return found;
    }

    // Reads the observed changes until the object's row has been seen times since the mark, or the time
    // is up; whether it was.
    bool waitFor(std::string const& object, std::string const& row, long times, std::chrono::seconds limit,
                 std::size_t mark = 0)
    {
        auto const deadline = std::chrono::steady_clock::now() + limit;
        while (count(object, row, mark) < times && std::chrono::steady_clock::now() < deadline) {
            std::optional<servertest::Response> const reply = m_client->readResponse(1s);
            if (reply && reply->id == 4)
                m_observed += reply->payload;
        }
        return count(object, row, mark) >= times;
    }

    // The position in the observed text from which later rows count.
    std::size_t mark() const { return m_observed.size(); }

private:
    int const m_port = dvr::e2e::freeLoopbackPort();
    dvr::e2e::DaemonHome m_home;
    std::optional<DaemonProcess> m_daemon;
    std::optional<ProtocolClient> m_client;
    std::string m_observed;
};

} // namespace

SUITE(DaemonAnalyticsScenes)
{
    // The ball stays in the left half of the picture (columns 0 to 21 of the motion grid). A rule on
    // the top left quarter bookmarks each time the ball moves into it; one on the right half, which
    // the ball never enters, never does.
    TEST(AnAreaMotionRuleFiresOnlyWhileTheBallMovesInItsArea)
    {
        PictureSource source("left-ball", 240);
        if (!source.missing().empty()) {
            std::printf("Analytics scene test skipped: %s\n", source.missing().c_str());
            return;
        }
        REQUIRE CHECK(source.port() > 0);
        dvr::e2e::DaemonHome home;
        std::string const camera = "c0000000-0000-4000-8000-000000000081";
        std::string const rules = "addrule Inside\n"
                                  "addrulenode Inside 12 0 0 0 " +
                                  camera + "|" + areaCells(0, 21, 0, 17) +
                                  "\n"
                                  "addrulenode Inside 30 0 0 0 bookmark Ball_inside\n"
                                  "addrule Outside\n"
                                  "addrulenode Outside 12 0 0 0 " +
                                  camera + "|" + areaCells(25, 43, 0, 35) +
                                  "\n"
                                  "addrulenode Outside 30 0 0 0 bookmark Ball_outside\n";
        REQUIRE CHECK(home.writeSettings(dvr::e2e::recordingSpaceLines() +
                                         dvr::e2e::localRtspCameraLines({.id = camera, .port = source.port()}) +
                                         "# Rules\n" + rules));
        DaemonProcess daemon(home.arguments(), home.options());
        REQUIRE CHECK(daemon.started());
        REQUIRE CHECK(daemon.waitForFile(daemon.logFile(), dvr::e2e::startedLine, 120s));

        // Two bookmarks of the inside rule: the ball went in, came out and went in again.
        std::filesystem::path const folder = home.path() / ".vorelt" / "Bookmarks";
        for (auto const deadline = std::chrono::steady_clock::now() + 120s;
             countOf(bookmarkTexts(folder), "Ball inside\n") < 2 && std::chrono::steady_clock::now() < deadline;)
            std::this_thread::sleep_for(200ms);
        std::vector<std::string> const texts = bookmarkTexts(folder);
        CHECK(countOf(texts, "Ball inside\n") >= 2);
        CHECK_EQUAL(0, countOf(texts, "Ball outside\n"));
        CHECK(dvr::e2e::readFile(daemon.logFile()).find("cannot be true yet") == std::string::npos);

        daemon.signal(SIGTERM);
        CHECK_EQUAL(1, daemon.wait(120s).value_or(-1));
    }

    // The bar sweeps left to right over a line drawn top to bottom down the middle, whose normal points
    // left: it enters from that side, and wraps round at the right edge far from the line. The
    // trip wire that counts motion coming from the normal's side fires at every pass, the one for the
    // other side never does.
    TEST(ATripWireFiresForMotionCrossingInItsDirectionOnly)
    {
        PictureSource source("bar", 300);
        if (!source.missing().empty()) {
            std::printf("Analytics scene test skipped: %s\n", source.missing().c_str());
            return;
        }
        REQUIRE CHECK(source.port() > 0);
        std::string const camera = "c0000000-0000-4000-8000-000000000092";
        std::string const into = "c0000000-0000-4000-8000-000000000093";
        std::string const against = "c0000000-0000-4000-8000-000000000094";
        std::string const any = "c0000000-0000-4000-8000-000000000095";
        // A history of 30 pictures (the bar moves 120 pixels in them, more than its width): the line
        // stays touched from the bar's arrival until well after it has gone.
        std::string const history = "tripwire_historylength int 30";
        ObservedDaemon daemon(
            source, camera,
            "set camera " + camera + " area0_drawtype string line\nset camera " + camera +
                " area0 string 0.50,0.00,0.50,1.00\n" +
                objectLines("tripwire", into, camera, {"tripwire_direction string indirection", history}) +
                objectLines("tripwire", against, camera, {"tripwire_direction string outdirection", history}) +
                objectLines("tripwire", any, camera, {history}));
        // Three passes of the bar.
        CHECK(daemon.waitFor(into, "/detected=1", 3, 120s));
        CHECK(daemon.count(any, "/detected=1") >= 2);
        CHECK(daemon.count(against, "/areaId=0") >= 1);
        CHECK_EQUAL(0, daemon.count(against, "/detected=1"));
    }

    // The detector learns the ball picture from its first 20 analysed pictures (every fifth at 15
    // pictures/s); a black picture that lasts its duration of 4 s is tampering, and the picture's
    // return withdraws it.
    TEST(TheTamperDetectorFiresAfterItsTimeOfBlackAndIsWithdrawnWhenThePictureReturns)
    {
        PictureSource source("ball", 300);
        if (!source.missing().empty()) {
            std::printf("Analytics scene test skipped: %s\n", source.missing().c_str());
            return;
        }
        REQUIRE CHECK(source.port() > 0);
        std::string const camera = "c0000000-0000-4000-8000-000000000096";
        std::string const tamper = "c0000000-0000-4000-8000-000000000097";
        ObservedDaemon daemon(source, camera,
                              objectLines("tamperdetector", tamper, camera, {"tamperdetector_minduration int 4"}));
        // Pictures are analysed from the first response on; the learning takes about 7 s of them.
        REQUIRE CHECK(daemon.waitFor(tamper, "/detectedint=0", 1, 90s));
        CHECK(!daemon.waitFor(tamper, "/detected=1", 1, 12s));

        source.black(true);
        auto const blackened = std::chrono::steady_clock::now();
        CHECK(daemon.waitFor(tamper, "/detected=1", 1, 30s));
        auto const took = std::chrono::steady_clock::now() - blackened;
        CHECK(took >= 4s);
        std::size_t const detected = daemon.mark();
        source.black(false);
        CHECK(daemon.waitFor(tamper, "/detected=0", 1, 10s, detected));
        // It stays withdrawn while the ball is back.
        std::size_t const withdrawn = daemon.mark();
        CHECK(!daemon.waitFor(tamper, "/detected=1", 1, 10s, withdrawn));
    }
}
