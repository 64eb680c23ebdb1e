// Entity change outputs and remote links: which changes become rows for a peer (rights, echoes,
// additions, the watched node going), how a link sends rows as commands and follows its connection,
// and two recorders in one process mirroring each other's subtrees through an in-memory pipe.
#include "objects/entity_link.h"
#include "objects/entity_synchronizer_output.h"

#include "objects/entity_manager.h"
#include "objects/entity_parser.h"
#include "objects/entity_serializer.h"
#include "objects/response_handler.h"
#include "objects/session_maker.h"
#include "objects/tests/recorder_fixture.h"
#include "testing/case_check.h"
#include "testing/log_capture.h"

#include <UnitTest++/UnitTestPP.h>

#include <cstring>
#include <deque>
#include <map>
#include <sstream>
#include <vector>

namespace {

using dvr::UString;
using recorder_fixture::dump;
using recorder_fixture::Login;
using recorder_fixture::Recorder;
using recorder_fixture::Rights;

dvrEntityPath path(char const* text)
{
    return dvrEntityPath(UString::fromUTF8(text));
}

// Empty prefixes leave the paths in the rows as they stand. Without an origin the rows count as a
// change made here; Server passes the client's host and checked access instead, which is how a row
// from a peer is told from the tests' own setup.
void apply(std::string const& rows, boost::optional<UString> origin = boost::none,
           dvrEntityAccess access = dvrEntityAccess::trusted)
{
    parseEntityCmd(rows.c_str(), static_cast<unsigned>(rows.size()), origin, dvrEntityPath(), dvrEntityPath(), nullptr,
                   access);
}

// An output whose peer has a host id the test chooses and whose texts are kept.
class RecordingOutput : public dvrEntitySynchronizerOutput {
public:
    // The same path serves as both prefixes, so rows carry the names the local tree uses and the
    // expected texts can be read directly.
    RecordingOutput(char const* local, boost::optional<UString> peer, bool sendAdditions = true,
                    boost::optional<dvr::LoginState> const& user = boost::none)
        : dvrEntitySynchronizerOutput(path(local), path(local), sendAdditions, user), m_peer(std::move(peer))
    {
    }

    boost::optional<UString> getRemoteId() const override { return m_peer; }
    void sendData(char const* rows, UString const& key) override
    {
        // The key is joined on behind a bar only when there is one. A value change therefore ends
        // in "|errors/e@9/description", while an addition or removal, sent without a key, ends in
        // its newline.
        sent.push_back(std::string(rows) + (key.empty() ? "" : "|" + key.getUTF8()));
    }

    // Emptying the list on each read means a check covers only what was sent since the previous
    // take, so a forgotten take would carry old rows into the next check.
    std::vector<std::string> take() { return std::exchange(sent, {}); }

    std::vector<std::string> sent;

private:
    boost::optional<UString> const m_peer;
};

TEST(EntityOutputRows)
{
    Recorder recorder(9);
    Recorder::Scope const scope(recorder);
    Login const system(true);
    // These nodes are made before the outputs exist, so their additions are not among the recorded
    // rows.
    apply("+errors/e@9\n+analytics_responses/r");
    RecordingOutput output("", UString("43"));
    RecordingOutput peer42("", UString("42"));
    RecordingOutput errorsOnly("errors", UString("42"), false);
    dvrEntityManager& m = *recorder.manager;

    m.setValue(path("errors/e@9/description"), "Disk full");
    // The value is percent-encoded in the row, the space becoming %20, and the first line names
    // the hosts the change has been to, here only this recorder's 9.
    std::string const row = "@visitedhosts=9\n=errors/e@9/description=Disk%20full\n|errors/e@9/description";
    // at(0) throws when nothing was sent, so a silent output fails the test instead of reading
    // past the end of the vector.
    CHECK_EQUAL(row, output.take().at(0));
    CHECK_EQUAL(row, peer42.take().at(0));
    CHECK_EQUAL(row, errorsOnly.take().at(0));

    // Rows that came from host 42 are not sent back to 42; another peer learns where they have been.
    apply("=errors/e@9/details=x\n+errors/n@42\n=errors/n@42/details=y\n-analytics_responses/r", UString("42"));
    CHECK(peer42.take().empty());
    // The addition of n@42 is reported after its details change and carries the whole node with
    // every property, so details=y shows up in both. The visited list has grown from 9 to [9][42]
    // because the rows came from 42.
    std::vector<std::string> const toOthers = {
        "@visitedhosts=[9][42]\n=errors/e@9/details=x\n|errors/e@9/details",
        "@visitedhosts=[9][42]\n=errors/n@42/details=y\n|errors/n@42/details",
        "@visitedhosts=[9][42]\n+errors/n@42\n=errors/n@42/description=\n=errors/n@42/details=y\n"
        "=errors/n@42/objectid=\n=errors/n@42/resolved=0\n=errors/n@42/time=0\n",
        "@visitedhosts=[9][42]\n-analytics_responses/r\n",
    };
    CHECK(toOthers == output.take());
    // The errors link sends no additions; these changes all came from 42.
    CHECK(errorsOnly.take().empty());

    // A value read back in another text form is not an echo: "01" is applied as "1".
    apply("=errors/e@9/resolved=01", UString("42"));
    // Host 42 sent "01" but this recorder now holds "1", so the two texts differ and the row goes
    // back even to the host it came from.
    CHECK_EQUAL(1u, peer42.take().size());
    CHECK_EQUAL(1u, errorsOnly.take().size());
    // Drops the row this output also got, so that it holds nothing from the step above.
    output.take();
    // A change made locally reaches every peer.
    m.remove(path("errors/n@42"), false);
    // The visited list belongs to the change and not to the node: n@42 came from host 42, yet its
    // removal here lists only 9 and so is sent to 42 as well.
    CHECK_EQUAL("@visitedhosts=9\n-errors/n@42\n", peer42.take().at(0));
    CHECK_EQUAL("@visitedhosts=9\n-errors/n@42\n", errorsOnly.take().at(0));
}

TEST(EntityOutputRights)
{
    Recorder recorder(9);
    Recorder::Scope const scope(recorder);
    Login const system(true);
    apply("+errors/e@9\n+analytics_responses/r");
    dvr::LoginState user;
    user.forceAdminMode = true; // the output clears it: a peer with a user never works as the system
    RecordingOutput output("", UString("43"), true, user);
    dvrEntityManager& m = *recorder.manager;

    {
        // With an empty set of rights, the three changes under errors are withheld and only the
        // one under analytics_responses comes out. The set applies until the end of this block.
        Rights const none(std::set<std::string>{});
        m.setValue(path("errors/e@9/description"), "hidden");
        m.add(path("errors/f@9"), true);
        m.remove(path("errors/e@9"), true);
        m.setValue(path("analytics_responses/r/areaId"), "a");
        std::vector<std::string> const visible = {
            "@visitedhosts=9\n=analytics_responses/r/areaId=a\n|analytics_responses/r/areaId"};
        CHECK(visible == output.take());
    }
    // Node f@9 was added while the peer could not see errors, so the peer got no row for it; a
    // later change of its value is sent all the same once the right is there.
    Rights const view({"c_viewsystemerrors"});
    m.setValue(path("errors/f@9/description"), "seen");
    CHECK_EQUAL(1u, output.take().size());
    // The thread's own login is back after each change.
    CHECK(dvr::LoginState::current().forceAdminMode);
}

TEST(EntityOutputStopsWithItsNode)
{
    Recorder recorder(9);
    Recorder::Scope const scope(recorder);
    Login const system(true);
    dvrEntityManager& m = *recorder.manager;
    {
        // A missing node at the local prefix is made when its parent is a group; when it is
        // destroyed the output goes silent.
        RecordingOutput session("sessions/5", UString("43"));
        // Nothing but the output's constructor has asked for this session, so finding it proves
        // that the constructor made it.
        CHECK(m.sessions.getGenericMember(dvrEntityId(UString("5"))));
        dvr::testing::LogCapture log;
        m.remove(path("sessions/5"), false);
        CHECK(log.contains("Entity destroyed, detaching from server"));
        // A new node at the same path does not revive the output: it let go of the old node and
        // stays silent.
        m.add(path("sessions/5"), true);
        CHECK(session.take().empty());
    }
    {
        // A node that cannot be made: the output stays silent.
        RecordingOutput nowhere("nothing/here", UString("43"));
        m.add(path("errors/x"), true);
        CHECK(nowhere.take().empty());
    }
    {
        // The watched node itself reported added or removed stops the output.
        RecordingOutput errors("errors", UString("43"));
        // A separate object with the watched path stands in for the node, and the notification is
        // delivered by hand. This reaches the case where the output hears of its own node without
        // destroying the real errors group, which is still used below.
        dvrEntity itself(path("errors"), true);
        dvr::testing::LogCapture log;
        errors.receiveNotify(&m.errors, DVR_NOTIFY_CHILD_REMOVED, &itself);
        CHECK(log.contains("Entity synchronizer (server) stopped"));
        m.add(path("errors/y"), true);
        CHECK(errors.take().empty());
    }
    // A second manager can be destroyed while the recorder's own lives on. The override makes it
    // the current one, so the output below attaches to its errors group.
    auto manager = std::make_unique<dvrEntityManager>();
    dvr::EntityManagerOverride const other(manager.get());
    RecordingOutput watching("errors", UString("43"));
    dvr::testing::LogCapture log;
    // The manager goes before the output that watches it, so the output has to detach now; its own
    // destructor runs later, when the nodes are gone.
    manager.reset();
    CHECK(log.contains("Entity destroyed, detaching from server"));
}

// A client device standing in for the recorder link: requests, commands and responses go through
// queues the test pumps.
class FakeDevice : public dvrEntityLinkDevice {
public:
    // Holding the handler by shared reference keeps it usable for as long as the request is in the
    // map.
    struct Request {
        dvrSharedObject<dvrResponseHandler> handler;
        std::string text;
    };
    struct Message {
        std::string text;
        std::string key;
    };

    dvrNotifier& getDeviceNotifier() override { return device; }
    dvrNotifier& getSettingsNotifier() override { return settings; }
    int getServerSerial() const override { return serial; }
    bool hasReceivedCameras() const override { return cameras; }
    boost::optional<int> getLinkState() const override { return state; }

    unsigned processRequest(dvrSharedObject<dvrResponseHandler> const& handler, UString const& text, int interval,
                            bool once, bool, bool sendNow) override
    {
        // A result of 0 means the request was refused, which is why nextId starts at 1. No state
        // at all is refused too.
        if (!state || (*state != 3 && *state != 4 && *state != 8))
            return 0;
        // The link is expected to ask for a standing request, sent at once, without an interval
        // and not limited to one answer; later changes arrive under the same id.
        CHECK_EQUAL(0, interval);
        CHECK(!once);
        CHECK(sendNow);
        unsigned const id = nextId++;
        requests[id] = Request{handler, text.getUTF8()};
        // The id waits here until the pump delivers it, while the entry in requests stays until it
        // is deleted, because one request is answered many times.
        newRequests.push_back(id);
        return id;
    }

    bool deleteRequests(unsigned id) override
    {
        // Recorded even if the id is unknown, so a test sees each cancel the link attempts.
        deleted.push_back(id);
        return requests.erase(id) != 0;
    }

    bool queueMessage(UString const& message, UString const& key) override
    {
        // An empty optional also compares unequal to 4, so without a connection the message is
        // refused as well.
        if (state != 4)
            return false;
        for (Message& queued : outgoing) {
            // A waiting message with the same key gets the new text and keeps its place in the
            // queue. Messages with an empty key are not merged, so additions and removals all
            // stay.
            if (!key.empty() && queued.key == key.getUTF8()) {
                queued.text = message.getUTF8();
                return true;
            }
        }
        outgoing.push_back({message.getUTF8(), key.getUTF8()});
        return true;
    }

    // Hands a response to the request's handler as the connection thread does.
    void respond(unsigned id, std::string const& rows)
    {
        auto const found = requests.find(id);
        if (found == requests.end())
            return;
        // The copy keeps the handler alive through dataReceived, even if the handling deletes the
        // request and with it the map entry that found points to.
        dvrSharedObject<dvrResponseHandler> const handler = found->second.handler;
        // The handler supplies the buffer. It is asked for one byte more than the rows for the
        // closing zero, but dataReceived is told the length without it: 18 bytes of rows need a
        // buffer of 19 and are reported as 18.
        auto* const buffer = static_cast<char*>(handler->getBuffer(static_cast<unsigned>(rows.size() + 1), id));
        std::memcpy(buffer, rows.data(), rows.size());
        buffer[rows.size()] = '\0';
        handler->dataReceived(buffer, static_cast<unsigned>(rows.size()), id);
    }

    // Changing the fields below tells the link nothing. A test sets state, cameras and serial
    // first and then calls this to make the link look at them.
    void settingsChanged() { settings.notify(DVR_NOTIFY_SETTING_CHANGE); }

    dvrNotifier settings;
    dvrNotifier device;
    boost::optional<int> state = 4;
    bool cameras = true;
    int serial = 200;
    unsigned nextId = 1;
    std::map<unsigned, Request> requests;
    std::deque<unsigned> newRequests;
    std::vector<unsigned> deleted;
    std::deque<Message> outgoing;
};

TEST(EntityLinkSendsRowsAsCommands)
{
    dvr::testing::LogCapture const quiet;
    Recorder recorder(100);
    Recorder::Scope const scope(recorder);
    Login const system(true);
    FakeDevice device;
    dvrEntitySynchronizer_client link(&device, path("errors"), path("errors"), false, boost::none);

    // The member queued is the whole queue expected afterwards: {""} means one empty message was
    // queued, {} means none.
    struct Case {
        char const* name;
        std::string rows;
        std::vector<std::string> queued;
    };
    // A single row goes out as a plain command; two or more get a header with their count, and the
    // @visitedhosts row counts as one of them. In the non-ASCII case one of two rows is dropped,
    // so the header goes too.
    std::vector<Case> const cases = {
        {"one row", "=a=1\n", {"alterentity =a=1\r\n"}},
        {"three rows",
         "@visitedhosts=1\n+a\n=a/b=2\n",
         {"entitytransaction cmdcount=3\r\nalterentity @visitedhosts=1\r\nalterentity +a\r\nalterentity =a/b=2\r\n"}},
        {"trimmed, blank lines neither sent nor counted",
         "  =a=1 \n\n \t\n-b\n",
         {"entitytransaction cmdcount=2\r\nalterentity =a=1\r\nalterentity -b\r\n"}},
        {"a row that is not ASCII is not counted",
         "@visitedhosts=1\n=errors/\xc3\xa4=1\n",
         {"alterentity @visitedhosts=1\r\n"}},
        {"the count is of the rows sent",
         "+a\n+b\n+\xc3\xa4\n",
         {"entitytransaction cmdcount=2\r\nalterentity +a\r\nalterentity +b\r\n"}},
        {"no rows left", "\n \n", {""}},
        {"empty text", "", {}},
    };
    for (Case const& c : cases) {
        // The link is shared by all cases, so whatever it queued earlier must go before the next
        // comparison.
        device.outgoing.clear();
        link.sendData(c.rows.c_str(), UString());
        std::vector<std::string> queued;
        for (auto const& message : device.outgoing)
            queued.push_back(message.text);
        CHECK_CASE(c.name, c.queued == queued);
        // CHECK_CASE only says that the lists differ; this adds the first texts, with guards so
        // that neither empty list is indexed.
        if (c.queued != queued && !queued.empty())
            CHECK_CASE_EQUAL(c.name, c.queued.empty() ? "" : c.queued[0], queued[0]);
    }

    // Two changes of one property while the first waits are sent as one message with the later value.
    device.outgoing.clear();
    // This link was made with additions off, so making the node queues nothing and the count below
    // is of the two value changes alone.
    apply("+errors/e@100");
    recorder.manager->setValue(path("errors/e@100/details"), "1");
    // Both changes carry the key errors/e@100/details, so this one replaces the text of the
    // message still waiting, and details=1 is not sent.
    recorder.manager->setValue(path("errors/e@100/details"), "2");
    // REQUIRE ends the test on failure; going on would index an empty queue.
    REQUIRE CHECK_EQUAL(1u, device.outgoing.size());
    CHECK_EQUAL(
        "entitytransaction cmdcount=2\r\nalterentity @visitedhosts=100\r\nalterentity =errors/e@100/details=2\r\n",
        device.outgoing[0].text);
}

// Records the master changes of a node.
class MasterLog : public dvrObserver {
public:
    explicit MasterLog(dvrNotifier& node) { node.addObserver(this, DVR_NOTIFY_MASTER_CHANGED); }
    // The node outlives this log, so the log must take itself off the node's list before it is
    // gone.
    ~MasterLog() override { detachNotifiers(); }
    using dvrObserver::receiveNotify;
    // It is registered for one flag only, so each call is a master change and the flag need not be
    // looked at.
    void receiveNotify(dvrNotifier*, dvrNotifyFlag) override { ++changes; }
    int changes = 0;
};

TEST(EntityLinkFollowsItsConnection)
{
    Recorder recorder(100);
    Recorder::Scope const scope(recorder);
    Login const system(true);
    dvrEntityManager& m = *recorder.manager;
    MasterLog master(m.errors);
    FakeDevice device;
    // The link starts with no connection, no cameras and serial 0, so each later step can bring in
    // one condition at a time.
    device.state = boost::none;
    device.cameras = false;
    device.serial = 0;
    auto link =
        std::make_unique<dvrEntitySynchronizer_client>(&device, path("errors"), path("errors"), false, boost::none);
    CHECK(m.errors.isMaster());
    CHECK(!link->getRemoteId());

    // Connected, but the camera list has not arrived: no request, and the remote copy rules.
    device.state = 4;
    device.settingsChanged();
    CHECK(!m.errors.isMaster());
    CHECK(device.newRequests.empty());

    device.cameras = true;
    device.serial = 200;
    device.settingsChanged();
    // The second notification brings no news. It must not lead to a second request, which the
    // count of 1 below checks.
    device.settingsChanged();
    REQUIRE CHECK_EQUAL(1u, device.requests.size());
    CHECK_EQUAL("observeentity errors", device.requests.begin()->second.text);
    CHECK_EQUAL(1u, link->getRequestId());
    CHECK_EQUAL("200", link->getRemoteId()->getUTF8());

    // Losing the connection hands authority back; reconnecting asks anew.
    device.state = 3;
    device.settingsChanged();
    CHECK(m.errors.isMaster());
    // The fake would still accept a request in state 3, so the 0 here is the link's own decision
    // not to ask.
    CHECK_EQUAL(0u, link->getRequestId());
    device.state = 4;
    device.settingsChanged();
    CHECK_EQUAL(2u, link->getRequestId());
    // The three changes are: authority given up on connecting, taken back when the connection was
    // lost, given up again on reconnecting. The notifications that changed nothing added none.
    CHECK_EQUAL(3, master.changes);

    // A response for a link that is gone is dropped; the link's end cancels its request.
    dvrSharedObject<dvrResponseHandler> const handler = device.requests.at(2).handler;
    dvr::testing::LogCapture log;
    link.reset();
    CHECK(log.contains("Entity synchronizer (client) stopped"));
    // Only request 2 is cancelled. Request 1 was forgotten when its connection went, without a
    // call to deleteRequests.
    CHECK(device.deleted == std::vector<unsigned>{2});
    std::string const rows = "+errors/late@200\n";
    void* buffer = handler->getBuffer(static_cast<unsigned>(rows.size() + 1), 2);
    std::memcpy(buffer, rows.c_str(), rows.size() + 1);
    handler->dataReceived(buffer, static_cast<unsigned>(rows.size()), 2);
    // The late rows would have added errors/late@200; an empty group shows that they were not
    // applied.
    CHECK_EQUAL(0u, m.errors.getElements()->size());
}

TEST(EntityLinkWithoutDevice)
{
    dvr::testing::LogCapture const quiet;
    Recorder recorder(100);
    Recorder::Scope const scope(recorder);
    Login const system(true);
    // Starting without authority makes the checks for isMaster below mean something, since the
    // link must hand it back itself.
    recorder.manager->errors.setMaster(false);
    {
        auto device = std::make_unique<FakeDevice>();
        dvrEntitySynchronizer_client link(device.get(), path("errors"), path("errors"), false, boost::none);
        CHECK(!recorder.manager->errors.isMaster());
        // The device dies before the link here. Sending and following the connection must then
        // work without it, and the errors group becomes master again.
        device.reset();
        link.sendData("=a=1\n", UString());
        link.connectionStateChanged();
        CHECK(recorder.manager->errors.isMaster());
    }
    dvrEntitySynchronizer_client alone(nullptr, path("errors"), path("errors"), false, boost::none);
    alone.sendData("=a=1\n", UString());
    CHECK(recorder.manager->errors.isMaster());
}

// The server side of the recorder link on recorder B, serving recorder A's link: "observeentity"
// requests answered with the subtree and then with each change, "alterentity" rows applied (checked,
// under the connection's login) alone or as "entitytransaction" batches.
class Server {
public:
    Server(Recorder& recorder, UString clientHost) : m_recorder(recorder), m_clientHost(std::move(clientHost)) {}

    // An output per observed subtree, answering one request.
    class Observer : public dvrEntitySynchronizerOutput {
    public:
        // Additions are on, and the output works under the connection's login, so what A is sent
        // depends on the rights in force and not on the system login.
        Observer(Server& server, char const* local, unsigned request, dvr::LoginState const& login)
            : dvrEntitySynchronizerOutput(path(local), path(local), true, login), m_server(server), m_request(request)
        {
        }
        // Naming A as the peer is what keeps A's own changes from being answered with an echo.
        boost::optional<UString> getRemoteId() const override { return m_server.m_clientHost; }
        // The key is dropped: responses are not merged, so A receives each change as a response of
        // its own.
        void sendData(char const* rows, UString const&) override { m_server.responses.push_back({m_request, rows}); }

    private:
        Server& m_server;
        unsigned const m_request;
    };

    void request(unsigned id, std::string const& text)
    {
        Recorder::Scope const scope(m_recorder);
        Login const user(false);
        // The text must start with "observeentity "; the rest is the path, so "observeentity
        // errors" gives "errors".
        std::string const target = text.substr(std::strlen("observeentity "));
        // The holder keeps a found entity alive while its node is being read.
        dvrSharedObject<dvrEntity> holder;
        dvrEntityNode const* node = m_recorder.manager->findChild(path(target.c_str()), holder);
        std::ostringstream first;
        if (node != nullptr) {
            dvrRemoteEntitySerializer serializer(first, "+", "=", "\n", node->getPath(), node->getPath());
            node->for_each(serializer);
            // The observer is made once the subtree has been written, so the first answer holds
            // the state so far and the observer reports only what changes from then on, under the
            // same request id.
            observers.push_back(std::make_unique<Observer>(*this, target.c_str(), id, connectionLogin));
        }
        // A path that is not found still gets an answer, with no rows, but no observer.
        responses.push_back({id, first.str()});
    }

    void message(std::string const& text)
    {
        Recorder::Scope const scope(m_recorder);
        // Commands run under an ordinary login, so the checked access in apply really tests the
        // rights in force.
        Login const user(false);
        std::istringstream lines(text);
        for (std::string line; std::getline(lines, line);) {
            if (!line.empty() && line.back() == '\r')
                line.pop_back();
            if (line.starts_with("entitytransaction ")) {
                // The 9 skips "cmdcount=". The count is a member, so a batch may go on into the
                // next message.
                m_pending = std::stoi(line.substr(line.find("cmdcount=") + 9));
                m_batch.clear();
            } else if (line.starts_with("alterentity ")) {
                // 12 is the length of "alterentity ".
                std::string const row = line.substr(12);
                if (m_pending == 0) {
                    apply(row, m_clientHost, dvrEntityAccess::checked);
                    continue;
                }
                m_batch += (m_batch.empty() ? "" : "\r\n") + row;
                // The rows are held until the announced number has come and are then parsed
                // together, so that @visitedhosts applies to the rows it was sent with. With
                // cmdcount=2 the count goes 2, 1, 0 and the second row triggers the parse.
                if (--m_pending == 0)
                    apply(m_batch, m_clientHost, dvrEntityAccess::checked);
            }
        }
    }

    struct Response {
        unsigned request;
        std::string rows;
    };
    std::deque<Response> responses;
    std::vector<std::unique_ptr<Observer>> observers;
    dvr::LoginState connectionLogin;

private:
    Recorder& m_recorder;
    UString const m_clientHost;
    int m_pending = 0;
    std::string m_batch;
};

// Recorder A (host 100) mirrors a subtree of recorder B (host 200) through a link; pump carries the
// requests, commands and responses until the pipe is quiet and counts what went each way.
class TwoRecorders {
public:
    TwoRecorders() : server(b, a.hostText()) {}

    void pump()
    {
        // If the two sides echoed each other the queues would not run dry; the limit turns that
        // into a failed check instead of an endless loop.
        for (int round = 0; round < 50; ++round) {
            if (device.newRequests.empty() && device.outgoing.empty() && server.responses.empty())
                return;
            while (!device.newRequests.empty()) {
                unsigned const id = device.newRequests.front();
                // The id is taken out before it is served. The loops below do the same, since
                // handling an entry may add new ones to the queues.
                device.newRequests.pop_front();
                server.request(id, device.requests.at(id).text);
            }
            while (!device.outgoing.empty()) {
                std::string const text = device.outgoing.front().text;
                device.outgoing.pop_front();
                ++toServer;
                // Applying a command may queue responses from the observers; the loop below
                // carries them in the same round.
                server.message(text);
            }
            while (!server.responses.empty()) {
                Server::Response const response = server.responses.front();
                server.responses.pop_front();
                ++toClient;
                // The handler applies rows to the current recorder, so A has to be current while
                // the response is delivered.
                Recorder::Scope const scope(a);
                Login const system(true);
                device.respond(response.request, response.rows);
            }
        }
        // The negated text is false, so this check fails whenever it is reached and prints the
        // reason.
        CHECK(!"the recorders keep talking");
    }

    std::string treeOf(Recorder& recorder)
    {
        Recorder::Scope const scope(recorder);
        Login const system(true);
        return dump(*recorder.manager);
    }

    // The order of members matters: server is built from a and b, so they come first, and it is
    // destroyed before them, taking its observers off b while b still exists.
    Recorder a{100};
    Recorder b{200};
    FakeDevice device;
    Server server;
    int toServer = 0;
    int toClient = 0;
};

TEST(TwoRecordersMirrorErrors)
{
    dvr::testing::LogCapture const quiet;
    TwoRecorders r;
    Rights const rights({"c_viewsystemerrors", "c_acksystemerrors"});
    auto const onA = [&](auto&& action) {
        Recorder::Scope const scope(r.a);
        Login const system(true);
        action(*r.a.manager);
    };
    auto const onB = [&](auto&& action) {
        Recorder::Scope const scope(r.b);
        Login const system(true);
        action(*r.b.manager);
    };
    // Both errors exist before the link does, so what is mirrored here comes from the first answer
    // and not from a change report.
    onB([](dvrEntityManager&) { dvr::systemError("disk", "Disk full", "sda"); });
    onA([](dvrEntityManager&) { dvr::systemError("local", "Only here", ""); });

    std::unique_ptr<dvrEntitySynchronizer_client> link;
    onA([&](dvrEntityManager&) {
        link = std::make_unique<dvrEntitySynchronizer_client>(&r.device, path("errors"), path("errors"), false,
                                                              boost::none);
    });
    r.pump();
    // A's own error is not pushed to B, because the link was made with additions off.
    CHECK_EQUAL(0, r.toServer);
    std::string const mirrored =
        "+errors/disk@200\n=errors/disk@200/description=Disk full\n=errors/disk@200/details=sda";
    CHECK(r.treeOf(r.a).find(mirrored) != std::string::npos);
    CHECK(r.treeOf(r.a).find("+errors/local@100") != std::string::npos);
    CHECK(r.treeOf(r.b).find("local") == std::string::npos);
    CHECK(!r.a.manager->errors.isMaster());

    // A change on B appears on A and is not echoed back.
    onB([](dvrEntityManager&) {
        dvr::systemError("fan", "Fan stopped", "");
        dvr::resolveSystemError("disk");
    });
    r.pump();
    CHECK_EQUAL(0, r.toServer);
    CHECK(r.treeOf(r.a).find("+errors/fan@200\n=errors/fan@200/description=Fan stopped") != std::string::npos);
    CHECK(r.treeOf(r.a).find("=errors/disk@200/resolved=1") != std::string::npos);

    // A change on A appears on B and is not echoed back.
    int const responsesBefore = r.toClient;
    onA([](dvrEntityManager& m) {
        m.setValue(path("errors/fan@200/details"), "rear");
        m.remove(path("errors/disk@200"), false);
    });
    r.pump();
    // One message for the value and one for the removal.
    CHECK_EQUAL(2, r.toServer);
    CHECK_EQUAL(responsesBefore, r.toClient);
    CHECK(r.treeOf(r.b).find("=errors/fan@200/details=rear") != std::string::npos);
    CHECK(r.treeOf(r.b).find("disk") == std::string::npos);
    CHECK(r.treeOf(r.a).find("disk") == std::string::npos);

    // A client whose user may only see errors changes nothing on B.
    {
        // Only B's side is held to these rights: A removes its copy as the system and the command
        // is sent, but B applies it under an ordinary login and keeps the node. The two trees
        // differ from here on.
        Rights const viewOnly({"c_viewsystemerrors"});
        onA([](dvrEntityManager& m) { m.remove(path("errors/fan@200"), true); });
        r.pump();
    }
    CHECK(r.treeOf(r.b).find("+errors/fan@200") != std::string::npos);
    // Nor can a client add errors to B.
    onA([](dvrEntityManager& m) { m.add(path("errors/forged@200"), true); });
    // The link sends no additions, so adding the node on A would not test B. The command is put on
    // the queue by hand to reach B's own check.
    r.device.outgoing.push_back({"alterentity +errors/forged@200\r\n", ""});
    r.pump();
    CHECK(r.treeOf(r.b).find("forged") == std::string::npos);
}

// A camera of a session, and a session with a group of them (the playback area's session stands here).
class SessionCamera : public dvrEntity {
public:
    SessionCamera(dvrEntityPath const& p, bool initialized) : dvrEntity(p, initialized) {}
    dvrProperty<int> state{this, "state", 0};
};

class Session : public dvrEntity {
public:
    Session(dvrEntityPath const& p, bool initialized) : dvrEntity(p, initialized) {}
    dvrProperty<dvr::UString> context{this, "context", dvr::UString()};
    dvrEntityGroup<SessionCamera> cameras{this, "cameras"};
};

// The playback area's maker of sessions, installed while it lives.
class PlaybackSessions final : public dvr::SessionMaker {
public:
    std::unique_ptr<dvrEntity> makeSession(dvrEntityPath const& p, bool init) override
    {
        return std::make_unique<Session>(p, init);
    }

private:
    // As a member, the registration begins and ends with this object.
    dvr::ScopedService<dvr::SessionMaker> const m_installed{this};
};

TEST(TwoRecordersShareASessionAndReadOnlyErrors)
{
    dvr::testing::LogCapture const quiet;
    // Declared before the recorders, so the maker is installed before the first session is made
    // and outlives both trees.
    PlaybackSessions maker;
    TwoRecorders r;
    Rights const viewOnly({"c_viewsystemerrors"});
    for (Recorder* recorder : {&r.a, &r.b}) {
        Recorder::Scope const scope(*recorder);
        Login const system(true);
        // Each side writes its own host id into context, 100 on A and 200 on B, so the tree shows
        // later whose value won. The camera "both" exists on either side.
        apply("+sessions/12\n+sessions/12/cameras/both\n=sessions/12/context=" + recorder->hostText().getUTF8());
        dvr::systemError("disk", "Disk full", "");
    }
    {
        Recorder::Scope const scope(r.a);
        Login const system(true);
        // Only A has this camera, which makes it the one thing the session link has to push.
        apply("+sessions/12/cameras/local\n=sessions/12/cameras/local/state=3");
    }
    std::unique_ptr<dvrEntitySynchronizer_client> session;
    std::unique_ptr<dvrEntitySynchronizer_client> errors;
    {
        Recorder::Scope const scope(r.a);
        Login const system(true);
        // The session link sends additions and the errors link does not, so the camera goes to B
        // while A's disk@100 stays at home.
        session = std::make_unique<dvrEntitySynchronizer_client>(&r.device, path("sessions/12"), path("sessions/12"),
                                                                 true, boost::none);
        errors = std::make_unique<dvrEntitySynchronizer_client>(&r.device, path("errors"), path("errors"), false,
                                                                boost::none);
    }
    r.pump();
    // B's values win on A; the entity only A had is pushed to B after the first answer, once.
    CHECK_EQUAL(1, r.toServer);
    // context=200 on both sides shows that B's value replaced A's, and the camera that started on
    // A is found in both trees with its state.
    std::string const shared = "+sessions/12\n=sessions/12/context=200\n+sessions/12/cameras/both\n"
                               "+sessions/12/cameras/local\n=sessions/12/cameras/local/state=3";
    CHECK(r.treeOf(r.a).find(shared) != std::string::npos);
    CHECK(r.treeOf(r.b).find(shared) != std::string::npos);
    // The mirrored error is marked ro because only the viewing right was in force; in
    // TwoRecordersMirrorErrors, with the acknowledging right as well, the same kind of node
    // arrives without the mark.
    CHECK(r.treeOf(r.a).find("+errors/disk@200 ro\n=errors/disk@200/description=Disk full") != std::string::npos);
    CHECK(r.treeOf(r.a).find("+errors/disk@100\n") != std::string::npos);

    {
        Recorder::Scope const scope(r.b);
        Login const system(true);
        r.b.manager->setValue(path("sessions/12/cameras/both/state"), "1");
    }
    r.pump();
    // Still the one message from before: A took over the new state without sending it back.
    CHECK_EQUAL(1, r.toServer);
    CHECK(r.treeOf(r.a).find("=sessions/12/cameras/both/state=1") != std::string::npos);

    // The mirrored error arrived read-only: A cannot acknowledge it, even with every right.
    Rights const both({"c_viewsystemerrors", "c_acksystemerrors"});
    {
        Recorder::Scope const scope(r.a);
        // An ordinary login, so that the refusal is not tested as the system; both rights are
        // granted, which leaves the read-only mark as the reason for it.
        Login const user(false);
        CHECK(!r.a.manager->remove(path("errors/disk@200"), false));
    }
}

} // namespace
