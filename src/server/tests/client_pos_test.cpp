// Tests of a link's mirror of the point-of-sale feeds of the recorder at its other end: one proxy of
// the right kind per listed feed, found again after a reconnect, dropped when the feed goes, and the
// answers a peer may send instead of a list.
#include "server/tests/link_fixture.h"

#include "link/remote_pos_servers.h"
#include "pos/pos_abstract_server.h"
#include "pos/pos_manager.h"
#include "pos/pos_remote_server.h"
#include "testing/case_check.h"
#include "testing/eventually.h"
#include "testing/temp_folder.h"

#include <UnitTest++/UnitTestPP.h>

#include <algorithm>
#include <mutex>
#include <string>
#include <vector>

using dvr::testing::eventually;

using dvr::US;

namespace {

class MirroredFeedManager : public POSAbstractManager {
public:
    dvrSharedObject<dvrDB_sql> database() override { return {}; }
    dvrSharedObject<dvrDB_sql> peerDatabase(dvrAbortChecker*) override { return {}; }
};

// A feed device of the plain-receipt kinds, or of any type key the test names.
class MirroredFeed : public POSAbstractServer {
public:
    explicit MirroredFeed(char const* type)
        : dvrObject(nullptr), POSAbstractServer(nullptr, dvrSharedObject<POSAbstractManager>(new MirroredFeedManager)),
          m_type(dvr::UString::fromUTF8(type))
    {
    }
    ~MirroredFeed() override { deinit(); }
    dvr::UString getType() const override { return m_type; }

private:
    dvr::UString const m_type;
};

// What the link announces of its proxies: "+" or "-", the proxy's type and its remote name.
class ProxyNotices : public dvrObserver {
public:
    ~ProxyNotices() override { detachNotifiers(); }
    using dvrObserver::receiveNotify;
    void receiveNotify(dvrNotifier*, dvrNotifyFlag flag, dvrNotifyData* data) override
    {
        auto const* const notice = dynamic_cast<dvrPosServerNotice const*>(data);
        if (notice == nullptr)
            return;
        std::string const line = std::string(flag == DVR_NOTIFY_POSSERVER_ADDED ? "+" : "-") + describe(notice->server);
        std::lock_guard lock(m_lock);
        m_seen.push_back(line);
    }
    std::vector<std::string> seen()
    {
        std::lock_guard lock(m_lock);
        return m_seen;
    }
    void clear()
    {
        std::lock_guard lock(m_lock);
        m_seen.clear();
    }

    static std::string describe(dvrSharedObject<dvrDevice> const& proxy)
    {
        auto const* const remote = dynamic_cast<POSRemoteServer const*>(proxy.operator->());
        return remote != nullptr ? proxy->getType().getUTF8() + " " + remote->remoteServerName().getUTF8()
                                 : std::string("not a proxy");
    }

private:
    std::mutex m_lock;
    std::vector<std::string> m_seen;
};

// The link fixture with the served recorder offering a full-receipt feed "till" and a plain-receipt
// feed "shelf", and a watcher of the link's proxy notices.
struct PosLink : servertest::LinkFixture {
    PosLink()
    {
        till->setLegacyName(US("till"));
        shelf->setLegacyName(US("shelf"));
        serverServices.addDevice("till", dvrSharedObject<dvrDevice>(till));
        serverServices.addDevice("shelf", dvrSharedObject<dvrDevice>(shelf));
        link.addObserver(&notices, DVR_NOTIFY_POSSERVER_ADDED);
        link.addObserver(&notices, DVR_NOTIFY_POSSERVER_REMOVED);
    }
    ~PosLink()
    {
        link.getSettingSet()->setI(US("disconnect"), 1);
        server.deinit();
    }

    std::vector<std::string> proxies()
    {
        std::vector<std::string> described;
        for (dvrSharedObject<dvrDevice> const& proxy : link.posServers())
            described.push_back(ProxyNotices::describe(proxy));
        return described;
    }

    dvr::testing::TempFolder posFolder;
    dvrSharedObject<POSServer> till{new POSServer(
        nullptr, dvrSharedObject<POSManager>(new POSManager(dvr::UString::fromUTF8(posFolder.file("pos.db").string()))))};
    dvrSharedObject<MirroredFeed> shelf{new MirroredFeed("genericposserver")};
    ProxyNotices notices;
};

} // namespace

SUITE(ClientPointOfSale)
{
    // After login each feed of the served recorder has a proxy of its kind here. A lost link that
    // comes back keeps the proxies of the feeds still listed, drops the one that went and makes one
    // for the new feed.
    TEST_FIXTURE(PosLink, FeedsAreMirroredAndKeptAcrossAReconnect)
    {
        REQUIRE CHECK(connectUntil(dvrConnection::State::Connected));
        // The link installs a new list before it announces the proxies on it: the test waits for the
        // announcements, since one still under way would land among those of the reconnect.
        REQUIRE CHECK(eventually([&] { return notices.seen().size() == 2; }));
        CHECK(notices.seen() == std::vector<std::string>({"+gorabposserver_client till", "+genericposserver_client shelf"}));
        CHECK(proxies() == std::vector<std::string>({"gorabposserver_client till", "genericposserver_client shelf"}));
        std::vector<dvrSharedObject<dvrDevice>> const before = link.posServers();
        auto const* const tillProxy = dynamic_cast<POSRemoteServer const*>(before[0].operator->());
        REQUIRE CHECK(tillProxy != nullptr);
        CHECK(tillProxy->client() == &link);
        CHECK(dynamic_cast<POSTavoRemoteServer const*>(tillProxy) != nullptr);

        notices.clear();
        server.deinit();
        REQUIRE CHECK(superviseUntil(dvrConnection::State::LostDisconnected));
        serverServices.addDevice("shelf", {});
        dvrSharedObject<dvrDevice> const dock(new MirroredFeed("genericposserver2"));
        dock->setLegacyName(US("dock"));
        serverServices.addDevice("dock", dock);
        REQUIRE CHECK(start());
        linkSettings().setIn(US("port"), port());
        REQUIRE CHECK(superviseUntil(dvrConnection::State::Connected));
        REQUIRE CHECK(eventually([&] { return notices.seen().size() == 2; }));
        CHECK(notices.seen() == std::vector<std::string>({"-genericposserver_client shelf", "+genericposserver_client dock"}));
        std::vector<dvrSharedObject<dvrDevice>> const after = link.posServers();
        REQUIRE CHECK_EQUAL(2u, after.size());
        CHECK(after[0] == before[0]);
        CHECK_EQUAL("genericposserver_client dock", ProxyNotices::describe(after[1]));
    }

    // What a peer may send instead of a list: elements that cannot be read are skipped, and an answer
    // that is no list drops every proxy, each announced. A feed whose type asks for another kind of
    // proxy gets a new one; a type of the same kind keeps its proxy.
    TEST_FIXTURE(PosLink, MalformedListsSkipWhatTheyCannotRead)
    {
        struct Case {
            char const* name;
            std::string answer;
            std::vector<std::string> proxies;
            std::size_t kept; // proxies of the list before that stay
        } const cases[] = {
            {"two kinds",
             R"({"servers":[{"id":"a","type":"gorabposserver"},{"id":"b","type":"genericposserver2"}]})",
             {"gorabposserver_client a", "genericposserver_client b"}, 0},
            {"kinds changed",
             R"({"servers":[{"id":"a","type":"genericposserver"},{"id":"b","type":"genericposserver"}]})",
             {"genericposserver_client a", "genericposserver_client b"}, 1},
            {"skipped elements",
             R"({"servers":[{"id":"a","type":"gorabposserver"},{"id":"a","type":"genericposserver"},)"
             R"({"id":"","type":"gorabposserver"},{"id":7,"type":"gorabposserver"},{"type":"gorabposserver"},)"
             R"({"id":"c","type":"rtspserver"},{"id":"d"},5,{"id":"e","type":"genericposserver"}]})",
             {"gorabposserver_client a", "genericposserver_client e"}, 0},
            {"not an array", R"({"servers":{"id":"a","type":"gorabposserver"}})", {}, 0},
            {"again", R"({"servers":[{"id":"a","type":"gorabposserver"}]})", {"gorabposserver_client a"}, 0},
            {"not json", "servers: a", {}, 0},
            {"cut short", R"({"servers":[{"id":"a","type":"gorab)", {}, 0},
            {"empty", "", {}, 0},
        };
        for (Case const& c : cases) {
            std::vector<dvrSharedObject<dvrDevice>> const before = link.posServers();
            std::string bytes = c.answer;
            bytes.push_back('\0');
            link.receivePOSServerList(reinterpret_cast<unsigned char*>(bytes.data()),
                                      static_cast<unsigned>(c.answer.size()), 1);
            CHECK_CASE(c.name, proxies() == c.proxies);
            std::size_t kept = 0;
            for (dvrSharedObject<dvrDevice> const& proxy : link.posServers())
                kept += static_cast<std::size_t>(std::count(before.begin(), before.end(), proxy));
            CHECK_CASE_EQUAL(c.name, c.kept, kept);
        }
        // Every proxy made was announced, and so was every one dropped.
        std::vector<std::string> const seen = notices.seen();
        auto const added = std::count_if(seen.begin(), seen.end(), [](std::string const& line) { return line[0] == '+'; });
        CHECK_EQUAL(6, added);
        CHECK_EQUAL(seen.size(), 2u * static_cast<std::size_t>(added));
    }
}
