// The camera search: the type, brand and merge rules, the answer parsers, both searches over a
// scripted multicaster against local fake devices, the task, and (in a private network namespace)
// the whole search over real multicast.
#include "camerasearch/camera_search_task.h"
#include "camerasearch/lan_camera_searchers.h"

#include "network/fetch.h"
#include "network/tests/local_http_server.h"
#include "testing/case_check.h"
#include "tools/clock.h"

#include <UnitTest++/UnitTestPP.h>

#include <cstdlib>
#include <regex>
#include <string>

namespace {

// Checks the camera search from its single rules up to whole runs of the task. Scripted overrides
// createMulticaster, so the real findCameras code runs while its answers come from a map and its
// HTTP requests go to a local server. Send counts, the server's fetch count and the logged
// progress lines show what a search did besides filling its results. Answers are keyed by sender
// in a sorted map, which fixes the order of results that the tests index. The last test uses real
// multicast and runs only when an environment variable is set.
dvrCameraSearchResult record(char const* address, char const* maker, char const* model, char const* protocol)
{
    dvrCameraSearchResult r;
    r.address = dvr::UString::fromUTF8(address);
    r.manufacturer = dvr::UString::fromUTF8(maker);
    r.model = dvr::UString::fromUTF8(model);
    r.protocol = dvr::UString::fromUTF8(protocol);
    return r;
}

// Answers one window with the given texts per sender, counting the sends.
class ScriptedMulticaster : public dvrLanMulticaster {
public:
    ScriptedMulticaster(dvrIPAddress const& group, std::string const& message, std::map<std::string, std::string> answers,
                        int& sends, std::string& sent)
        : dvrLanMulticaster(group, message, dvr::UString()), m_answers(std::move(answers)), m_sends(sends), m_sent(sent)
    {
    }
    void doMulticast(std::map<std::string, std::string>& answers, dvrAbortChecker* abort) override
    {
        // Counted and recorded before the abort check, so an aborted search still shows one send
        // and its message but receives no answers.
        ++m_sends;
        m_sent = m_message;
        if (abort != nullptr && abort->checkForAbort())
            return;
        // Appends rather than assigns, so text already held for a sender stays in front.
        for (auto const& [sender, text] : m_answers)
            answers[sender] += text;
    }

private:
    std::map<std::string, std::string> m_answers;
    // Refers to a counter in the Scripted searcher. That searcher's base class owns this object
    // and is destroyed after the counter, so a destructor here must not touch the reference.
    int& m_sends;
    std::string& m_sent;
};

// Wraps either searcher without changing its findCameras. The public fields record what the search
// handed to the multicaster, and sends adds up over repeated searches.
template <typename Searcher>
class Scripted : public Searcher {
public:
    explicit Scripted(std::map<std::string, std::string> answers) : m_answers(std::move(answers)) {}
    int sends = 0;
    std::string sent;
    int port = 0;

protected:
    dvrLanMulticaster* createMulticaster(dvrIPAddress const& group, std::string const& message, dvr::UString const&) override
    {
        // The port is the visible sign of which protocol's group was asked for.
        port = group.getPort();
        // The caller takes ownership, as the base keeps its multicaster in a unique_ptr. The
        // answers are passed as a copy, so a second search gets the same ones.
        return new ScriptedMulticaster(group, message, m_answers, sends, sent);
    }

private:
    std::map<std::string, std::string> m_answers;
};

// Ends with an empty line, so answers joined into one text can be split again by the search.
std::string ssdpAnswer(std::string const& location)
{
    return "HTTP/1.1 200 OK\r\nST: upnp:rootdevice\r\nLOCATION: " + location + "\r\n\r\n";
}

// Begins with an XML declaration, which is what stripMultipleXMLtags looks for when two of these
// are joined. The search's paths name the elements without the e: and d: prefixes.
std::string probeMatch(std::string const& xaddrs, std::string const& scopes)
{
    return "<?xml version=\"1.0\"?><e:Envelope><e:Body><d:ProbeMatches><d:ProbeMatch><d:XAddrs>" + xaddrs +
           "</d:XAddrs><d:Scopes>" + scopes + "</d:Scopes></d:ProbeMatch></d:ProbeMatches></e:Body></e:Envelope>";
}

// atoi turns an empty or unreadable reply into 0, so a server that does not respond fails a check
// that expects 1.
int fetchCount(std::string const& base)
{
    return std::atoi(fetchUrl(dvr::UString::fromUTF8(base + "/count"), nullptr, {}, {}).getUTF8().c_str());
}

// Collects the progress texts of notification 13.
class ProgressLog : public dvrObserver {
public:
    std::vector<std::string> lines;
    void receiveNotify(dvrNotifier*, dvrNotifyFlag flag, dvrNotifyData* data) override
    {
        // The cast gives null for other data and for a null pointer, so both are ignored. The text
        // is copied into the line because the data does not outlive the call.
        if (auto* progress = dynamic_cast<dvrCameraSearchNotify*>(data); flag == DVR_NOTIFY_CAMERA_SEARCH && progress != nullptr)
            lines.push_back(std::to_string(progress->kind) + " " + progress->text.getUTF8());
    }
};

} // namespace

TEST(CameraSearch_TypeAndBrandRules)
{
    // type is the expected driver key and brandedMaker the manufacturer expected after the brand
    // rule. The rows also fix precedence and spelling: "axis and sony" gives sony, "VX23423"
    // without the dash is no brand model, and an unknown "Cam" gets onvif or rtsp by its protocol
    // alone.
    struct Case {
        char const* maker;
        char const* model;
        char const* protocol;
        char const* type;
        char const* brandedMaker;
    } const cases[] = {
        {"TARQ", "", "UPnP", "vlxkam", "TARQ"},
        {"tarq cameras", "", "UPnP", "rtsp", "tarq cameras"},
        {"Sony Corporation", "", "UPnP", "sony", "Sony Corporation"},
        {"BRICKCOM", "", "UPnP", "brickcom", "BRICKCOM"},
        {"AXIS", "", "ONVIF", "axis", "AXIS"},
        {"axis and sony", "", "UPnP", "sony", "axis and sony"},
        {"Shany", "", "UPnP", "onvif", "Shany"},
        {"", "VX-23423", "UPnP", "onvif", "Vorelt"},
        {"", "UPNP VX-23423", "UPnP", "onvif", "Vorelt"},
        {"", "VX23423", "UPnP", "rtsp", ""},
        {"Other", "VX-23423", "UPnP", "onvif", "Vorelt"},
        {"", "VEL-\xc3\xa4\xc3\xb6", "UPnP", "onvif", "VELTRIS"},
        {"", "Cam", "ONVIF", "onvif", ""},
        {"", "Cam", "UPnP", "rtsp", ""},
    };
    for (auto const& c : cases) {
        // The type is read before the brand rule changes the record, the same order as in both
        // searches.
        dvrCameraSearchResult r = record("1.2.3.4", c.maker, c.model, c.protocol);
        CHECK_CASE_EQUAL(c.model, std::string(c.type), dvrCameraSearcher::getCameraType(r).getUTF8());
        useBrandHack(r);
        CHECK_CASE_EQUAL(c.model, std::string(c.brandedMaker), r.manufacturer.getUTF8());
    }
    // With no model there is nothing for the brand rule to match, so the maker must stay empty.
    dvrCameraSearchResult empty;
    useBrandHack(empty);
    CHECK(empty.manufacturer.empty());
}

TEST(CameraSearch_RecordsMergeByAddress)
{
    std::vector<dvrCameraSearchResult> list;
    // Starts without maker and model, so the next record of this address can fill them; url,
    // serial and protocol are set to show that they are kept.
    dvrCameraSearchResult first = record("10.0.0.5", "", "", "UPnP");
    first.url = dvr::US("http://10.0.0.5/d.xml");
    first.serial = dvr::US("S");
    first.cameraType = dvr::US("rtsp");
    dvrCameraSearcher::addToList(list, first);
    dvrCameraSearchResult second = record("10.0.0.5", "Maker", "M", "ONVIF");
    second.url = dvr::US("http://10.0.0.5/onvif");
    second.cameraType = dvr::US("onvif");
    dvrCameraSearcher::addToList(list, second);
    // Maker and model are filled by now, so this record must change nothing.
    dvrCameraSearcher::addToList(list, record("10.0.0.5", "Later", "Later", "ONVIF"));
    // Has the earlier address as its prefix, so a comparison of beginnings would wrongly merge the
    // two.
    dvrCameraSearcher::addToList(list, record("10.0.0.50", "", "", "UPnP"));
    CHECK_EQUAL(2u, list.size());
    CHECK_EQUAL("Maker", list[0].manufacturer.getUTF8());
    CHECK_EQUAL("M", list[0].model.getUTF8());
    // The type moved from rtsp to onvif along with the maker, while url, serial and protocol below
    // are still those of the first record.
    CHECK_EQUAL("onvif", list[0].cameraType.getUTF8());
    CHECK_EQUAL("http://10.0.0.5/d.xml", list[0].url.getUTF8());
    CHECK_EQUAL("S", list[0].serial.getUTF8());
    CHECK_EQUAL("UPnP", list[0].protocol.getUTF8());

    dvrCameraSearchResult known;
    CHECK(dvrCameraSearcher::containsIp(list, "10.0.0.5", &known));
    CHECK_EQUAL("Maker", known.manufacturer.getUTF8());
    CHECK(dvrCameraSearcher::containsIp(list, "10.0.0.50", nullptr));
    // Addresses are compared as text: a leading zero or an added port makes a different one.
    CHECK(!dvrCameraSearcher::containsIp(list, "010.0.0.5", &known));
    CHECK(!dvrCameraSearcher::containsIp(list, "10.0.0.5:80", nullptr));
}

TEST(CameraSearch_DeadlinesAndAborts)
{
    // Freezes the time that dvrTime::now() gives, so the deadline can be met exactly and the test
    // does not wait.
    dvr::FixedClock clock(dvrTime(1000000, 0));
    TimerAborter timer;
    timer.setDeadline(dvrTime::now() + dvrTime(5));
    CHECK(!timer.checkForAbort());
    clock.advance(dvrTime(5));
    // At 1000005 seconds the deadline is reached but not passed, which does not count as an abort;
    // the next small step does.
    CHECK(!timer.checkForAbort());
    clock.advance(dvrTime(0, 1));
    CHECK(timer.checkForAbort());
    // A new deadline makes the expired timer usable again. The abort must then win although 5
    // seconds remain.
    timer.setDeadline(dvrTime::now() + dvrTime(5));
    timer.abort();
    CHECK(timer.checkForAbort());
}

TEST(CameraSearch_AnswerParsers)
{
    dvrCameraSearcher_upnp upnp;
    // The empty results come from a missing header, a URL without ".xml", one cut short at ".x",
    // and the all-lowercase "location:", which is not among the two accepted spellings.
    struct UrlCase {
        char const* answer;
        char const* url;
    } const urls[] = {
        {"HTTP/1.1 200 OK\r\nST: x\r\n", ""},
        {"Location: http://10.0.0.1/device\r\n", ""},
        {"LOCATION: http://10.0.0.1/desc.x", ""},
        {"LOCATION:http://10.0.0.1/desc.xml", "http://10.0.0.1/desc.xml"},
        {"LOCATION:    http://10.0.0.1/a.xml trailing words\r\n", "http://10.0.0.1/a.xml"},
        {"Location: http://10.0.0.1/b.xml", "http://10.0.0.1/b.xml"},
        {"location: http://10.0.0.1/c.xml", ""},
    };
    for (auto const& c : urls)
        CHECK_CASE_EQUAL(c.answer, std::string(c.url), upnp.parseUrl(c.answer, static_cast<unsigned>(std::strlen(c.answer))));
    // The text would match, but a length of 0 must win over it.
    CHECK_EQUAL("", upnp.parseUrl("LOCATION: a.xml", 0));

    dvrCameraSearchResult found;
    // Text that is no XML gives true and a foreign root gives false; the check after them shows
    // that neither wrote into the record.
    CHECK(upnp.getResultFromXml(wxString("not xml"), found));
    CHECK(!upnp.getResultFromXml(wxString("<other><device><manufacturer>x</manufacturer></device></other>"), found));
    CHECK(found.manufacturer.empty());
    // The inner device holds a second modelName. The model must stay the outer one, as only direct
    // children of the outer device are read.
    CHECK(upnp.getResultFromXml(wxString::FromUTF8("<root><device><manufacturer>A</manufacturer><modelName>M\xc3\xa4</modelName>"
                                                   "<serialNumber>7</serialNumber><device><modelName>inner</modelName></device>"
                                                   "</device></root>"),
                                found));
    CHECK_EQUAL("A", found.manufacturer.getUTF8());
    CHECK_EQUAL("M\xc3\xa4", found.model.getUTF8());
    CHECK_EQUAL("7", found.serial.getUTF8());

    // Tabs before the second Profile scope and after the hardware scope test the trimming, and the
    // last scope ends in "/" to give an empty value.
    std::string const scopes = "onvif://www.onvif.org/type/NetworkVideoTransmitter onvif://www.onvif.org/Profile/Streaming "
                               "\t\tonvif://www.onvif.org/Profile/G onvif://www.onvif.org/hardware/HW-1\t "
                               "onvif://www.onvif.org/name/Cam onvif://www.onvif.org/location/";
    // "location" expects "|", one empty value, while "FAIL" and the empty category expect no value
    // at all. Ending each value with "|" keeps these two outcomes apart.
    struct ScopeCase {
        char const* category;
        char const* values;
    } const scopeCases[] = {{"Hardware", "HW-1|"}, {"HardWare", "HW-1|"}, {"Profile", "Streaming|G|"},
                            {"prOFile", "Streaming|G|"}, {"FAIL", ""}, {"", ""}, {"location", "|"}};
    for (auto const& c : scopeCases) {
        std::string joined;
        for (dvr::UString const& value : parseScope(dvr::UString::fromUTF8(scopes), dvr::UString::fromUTF8(c.category)))
            joined += value.getUTF8() + "|";
        CHECK_CASE_EQUAL(c.category, std::string(c.values), joined);
    }

    // With three declarations the cut comes at the second and takes the third with it, so "<?xml "
    // with its blank remains.
    struct StripCase {
        char const* text;
        char const* after;
        bool cut;
    } const strips[] = {{"<?xml <?xml <?xml", "<?xml ", true}, {"<?xml akdmalkdmakldma", "<?xml akdmalkdmakldma", false},
                        {"no declaration", "no declaration", false}};
    for (auto const& c : strips) {
        std::string text = c.text;
        CHECK_CASE_EQUAL(c.text, c.cut, stripMultipleXMLtags(text));
        CHECK_CASE_EQUAL(c.text, std::string(c.after), text);
    }

    // Pins the exact lengths, so an accidental edit of either request text shows up here.
    CHECK_EQUAL(94u, dvrCameraSearcher_upnp::searchRequest().size());
    CHECK_EQUAL(778u, dvrCameraSearcher_onvif::probeTemplate().size());
    // The leading [89a-f] of each group follows from the lowest number, 32769 = 0x8001, whose
    // first hex digit is already 8.
    std::string const id = dvrCameraSearcher_onvif::makeMessageId();
    CHECK(std::regex_match(id, std::regex("[89a-f][0-9a-f]{7}-[89a-f][0-9a-f]{3}-[89a-f][0-9a-f]{3}-[89a-f][0-9a-f]{3}-"
                                          "[89a-f][0-9a-f]{11}")));
    // Covers the seeds makeMessageId can use: a millisecond part up to 999 plus an index up to 7
    // gives 1006.
    for (int seed = 0; seed < 1010; ++seed) {
        int const n = getSimpleRandom(seed, 32768, 65535);
        // The remainder runs from 0 to 32748, so the bounds are 32768 + 1 = 32769 and 32769 +
        // 32748 = 65517.
        CHECK(n >= 32769 && n <= 65517);
    }

    // Each URL is tested against the sender 10.0.0.7. Another port or an upper-case scheme is
    // accepted. Another host, another or missing scheme, a user part, and a "#" or blank inside
    // the host are refused, even where the sender's address appears in the text.
    struct OwnCase {
        char const* url;
        bool belongs;
    } const own[] = {
        {"http://10.0.0.7/onvif/device_service", true},
        {"HTTPS://10.0.0.7:8443/x.xml", true},
        {"http://10.0.0.8/onvif", false},
        {"ftp://10.0.0.7/x.xml", false},
        {"file:///etc/passwd", false},
        {"http://10.0.0.7@evil.example/x.xml", false},
        {"http://evil.example#@10.0.0.7/x.xml", false},
        {"http://10.0.0.7 /x", false},
        {"//10.0.0.7/x.xml", false},
    };
    for (auto const& c : own)
        CHECK_CASE_EQUAL(c.url, c.belongs, dvr::camerasearch::urlBelongsToSender(dvr::UString::fromUTF8(c.url), "10.0.0.7"));
}

TEST(CameraSearch_UpnpFetchesEachNewDescriptionOnceFromItsOwnSender)
{
    dvr::testing::LocalHttpServer server("search_test_server.py");
    REQUIRE CHECK(server.port() > 0);
    // The port is only known once the server runs, so the addresses in the answers are built from
    // it.
    std::string const base = "http://127.0.0.1:" + std::to_string(server.port());
    Scripted<dvrCameraSearcher_upnp> searcher({
        // The same location twice in one text: one fetch.
        {"127.0.0.1", ssdpAnswer(base + "/desc.xml") + ssdpAnswer(base + "/desc.xml")},
        // A location on another host than the sender: listed, never fetched.
        {"127.0.0.3", ssdpAnswer(base + "/desc.xml")},
        // A description that cannot be fetched: listed without maker and model.
        {"127.0.0.4", ssdpAnswer("http://127.0.0.4:1/other.xml")},
        {"127.0.0.9", "HTTP/1.1 200 OK\r\nST: x\r\n\r\n"},
    });
    ProgressLog progress;
    searcher.addObserver(&progress, DVR_NOTIFY_CAMERA_SEARCH);
    std::vector<dvrCameraSearchResult> results;
    CHECK_EQUAL(3, searcher.findCameras(results, dvr::UString()));
    CHECK_EQUAL(1900, searcher.port);
    CHECK_EQUAL(dvrCameraSearcher_upnp::searchRequest(), searcher.sent);
    CHECK_EQUAL(1, fetchCount(base));
    REQUIRE CHECK_EQUAL(3u, results.size());
    CHECK_EQUAL("Upnp Maker", results[0].manufacturer.getUTF8());
    CHECK_EQUAL("U-1", results[0].model.getUTF8());
    CHECK_EQUAL("S1", results[0].serial.getUTF8());
    CHECK_EQUAL("rtsp", results[0].cameraType.getUTF8());
    CHECK_EQUAL("UPnP", results[0].protocol.getUTF8());
    CHECK_EQUAL(base + "/desc.xml", results[0].url.getUTF8());
    CHECK_EQUAL("127.0.0.3", results[1].address.getUTF8());
    CHECK(results[1].manufacturer.empty());
    // Without maker and model the type rests on the protocol, which for UPnP gives rtsp.
    CHECK_EQUAL("rtsp", results[2].cameraType.getUTF8());
    // One line for the start and one for each listed device, those without details included.
    REQUIRE CHECK_EQUAL(4u, progress.lines.size());
    CHECK_EQUAL("1 UPnP", progress.lines[0]);
    CHECK_EQUAL("0 Upnp Maker, 127.0.0.1", progress.lines[1]);
    // An empty maker leaves nothing between the kind and the comma.
    CHECK_EQUAL("0 , 127.0.0.3", progress.lines[2]);
    searcher.removeObservers(&progress);

    // A second search skips the device listed with maker and model.
    CHECK_EQUAL(3, searcher.findCameras(results, dvr::UString()));
    // All three senders are in results by now, so the first pass collects no URL and the server's
    // count stays at 1.
    CHECK_EQUAL(1, fetchCount(base));
}

TEST(CameraSearch_OnvifAsksTheSendersOwnServiceAndFallsBackToTheHardwareScope)
{
    dvr::testing::LocalHttpServer server("search_test_server.py");
    REQUIRE CHECK(server.port() > 0);
    std::string const port = std::to_string(server.port());
    std::string const hardware = "onvif://www.onvif.org/hardware/HW-7";
    Scripted<dvrCameraSearcher_onvif> searcher({
        // A foreign address first, then the sender's own: the own one is asked.
        {"127.0.0.1", probeMatch("http://10.9.9.9/onvif/device_service http://127.0.0.1:" + port + "/onvif/device_service", hardware)},
        // Two matches appended into one text: the first document counts.
        {"127.0.0.2", probeMatch("http://127.0.0.2:1/onvif/anonymous", hardware) + probeMatch("http://x/", "")},
        // Only foreign addresses: listed without asking.
        {"127.0.0.3", probeMatch("http://10.9.9.9:" + port + "/onvif/device_service", "")},
        {"127.0.0.4", "<not xml"},
    });
    std::vector<dvrCameraSearchResult> results;
    CHECK_EQUAL(3, searcher.findCameras(results, dvr::UString()));
    CHECK_EQUAL(3702, searcher.port);
    // The mark must be gone from the message sent, while the type asked for below is still in it.
    CHECK(searcher.sent.find("uuid:[MESSAGEID]") == std::string::npos);
    CHECK(searcher.sent.find("<Types>dn:NetworkVideoTransmitter</Types>") != std::string::npos);
    REQUIRE CHECK_EQUAL(3u, results.size());
    CHECK_EQUAL("Onvif Maker", results[0].manufacturer.getUTF8());
    CHECK_EQUAL("O-1", results[0].model.getUTF8());
    CHECK_EQUAL("onvif", results[0].cameraType.getUTF8());
    // The record keeps the address that was asked, not the first one in the list.
    CHECK_EQUAL("http://127.0.0.1:" + port + "/onvif/device_service", results[0].url.getUTF8());
    CHECK(results[1].manufacturer.empty());
    // The service on port 1 gives no details, so the model comes from the hardware scope of the
    // first document while the maker stays empty.
    CHECK_EQUAL("HW-7", results[1].model.getUTF8());
    CHECK_EQUAL("onvif", results[1].cameraType.getUTF8());
    CHECK(results[2].manufacturer.empty());
    // Its scopes are empty, so the fallback has no value to offer and the model stays empty too.
    CHECK(results[2].model.empty());
}

TEST(CameraSearchTask_RunsUpnpFirstAndMergesByAddress)
{
    dvr::testing::LocalHttpServer server("search_test_server.py");
    REQUIRE CHECK(server.port() > 0);
    std::string const base = "http://127.0.0.1:" + std::to_string(server.port());
    auto* upnp = new Scripted<dvrCameraSearcher_upnp>({{"127.0.0.1", ssdpAnswer(base + "/desc.xml")}});
    // Answers from the same address as the UPnP device, so any second record or found line would
    // show that the skip failed.
    auto* onvif = new Scripted<dvrCameraSearcher_onvif>({{"127.0.0.1", probeMatch(base + "/onvif/device_service", "")}});
    ProgressLog progress;
    {
        // The block ends the task's life; results and onvif->sends are therefore read inside it,
        // and the observer is removed before it closes.
        CameraSearchTask task({upnp, onvif}, dvr::UString());
        task.addObserver(&progress, DVR_NOTIFY_CAMERA_SEARCH);
        task.execute();
        // The WS-Discovery search skips the device UPnP found with maker and model.
        REQUIRE CHECK_EQUAL(1u, task.results.size());
        CHECK_EQUAL("UPnP", task.results[0].protocol.getUTF8());
        CHECK_EQUAL("Upnp Maker", task.results[0].manufacturer.getUTF8());
        // The second search did send its probe; it is only the known device that it passes over.
        CHECK_EQUAL(1, onvif->sends);
        task.removeObservers(&progress);
    }
    // Start of UPnP, the found device, start of ONVIF. There is no fourth line because the second
    // search finds nothing new to announce.
    REQUIRE CHECK_EQUAL(3u, progress.lines.size());
    CHECK_EQUAL("1 UPnP", progress.lines[0]);
    CHECK_EQUAL("1 ONVIF", progress.lines[2]);

    // Aborted before it runs: each searcher still sends once and reads nothing.
    auto* upnp2 = new Scripted<dvrCameraSearcher_upnp>({{"127.0.0.1", ssdpAnswer(base + "/desc.xml")}});
    auto* onvif2 = new Scripted<dvrCameraSearcher_onvif>({{"127.0.0.1", probeMatch(base + "/onvif/device_service", "")}});
    CameraSearchTask aborted({upnp2, onvif2}, dvr::UString());
    // Set before execute, so the check also shows that running the task does not clear the abort.
    aborted.abort();
    aborted.execute();
    CHECK(aborted.results.empty());
    // findCameras sends before it first checks for an abort, hence one send each and no results.
    CHECK_EQUAL(1, upnp2->sends);
    CHECK_EQUAL(1, onvif2->sends);

    // The real searchers by protocol bits; destroyed unrun, they send nothing.
    CameraSearchTask none(0, dvr::UString());
    // With no protocol bit set the run has nothing to search with and must end with an empty list.
    none.execute();
    CHECK(none.results.empty());
    CameraSearchTask both(3, dvr::UString());
}

// The whole search over real multicast; runs only in the private network namespace that the test
// "camerasearch_namespace" makes (see tests/data/run_in_namespace.sh).
TEST(CameraSearchInNamespace_FindsOneUpnpAndOneOnvifFake)
{
    // Without the variable the test returns before its first check and counts as passed, so an
    // ordinary run says nothing about real multicast.
    if (std::getenv("VORELT_IN_SEARCH_NAMESPACE") == nullptr)
        return;
    dvr::testing::LocalHttpServer server("search_test_server.py", {"--responders"});
    REQUIRE CHECK(server.port() > 0);
    CameraSearchTask task(CameraSearchTask::Upnp | CameraSearchTask::Onvif, dvr::UString());
    task.execute();
    // The two devices answer from different addresses, so their records are not merged. The UPnP
    // one comes first because its search runs first.
    REQUIRE CHECK_EQUAL(2u, task.results.size());
    CHECK_EQUAL("127.0.0.1", task.results[0].address.getUTF8());
    CHECK_EQUAL("Upnp Maker", task.results[0].manufacturer.getUTF8());
    CHECK_EQUAL("U-1", task.results[0].model.getUTF8());
    CHECK_EQUAL("127.0.0.2", task.results[1].address.getUTF8());
    CHECK_EQUAL("Onvif Maker", task.results[1].manufacturer.getUTF8());
    CHECK_EQUAL("O-1", task.results[1].model.getUTF8());
    CHECK_EQUAL("onvif", task.results[1].cameraType.getUTF8());
}
