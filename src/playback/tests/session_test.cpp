// Tests of playback sessions, their contexts and session cameras: the text forms peers exchange,
// how each change is published as a new context, and the cameras a session keeps.
#include "playback/playback_context.h"
#include "playback/session.h"
#include "playback/session_camera.h"
#include "playback/tests/playback_fakes.h"

#include "objects/entity_manager.h"
#include "objects/entity_parser.h"
#include "objects/local_host.h"
#include "playback/playback_sessions.h"
#include "runtime/notify_flag.h"
#include "testing/case_check.h"

#include <UnitTest++/UnitTestPP.h>

#include <string>
#include <vector>

namespace {

using dvr::US;

// Records what a notifier announces: the flag and, for entity nodes, the name of the node.
class Recorder final : public dvrObserver {
public:
    // Subscribes to each listed flag with the same log, so entries of different flags keep the
    // order they were announced in. The tests below declare the recorder after the notifier it
    // watches, so it is destroyed before that notifier.
    void watch(dvrNotifier& notifier, std::vector<dvrNotifyFlag> const& flags)
    {
        for (dvrNotifyFlag const flag : flags)
            notifier.addObserver(this, flag);
    }
    using dvrObserver::receiveNotify;
    // An entry is the flag in decimal, followed by ":" and the node's name when the data is an
    // entity node. Properties count as nodes too: an update of "context" is logged as
    // "20:context". A notice whose data is not a node leaves the bare number, as with "16" for the
    // view camera notice. In the expected texts below, 18 is a child added, 19 a child removed and
    // 20 a property updated.
    void receiveNotify(dvrNotifier*, dvrNotifyFlag flag, dvrNotifyData* data) override
    {
        std::string entry = std::to_string(flag);
        if (auto const* const node = dynamic_cast<dvrEntityNode const*>(data))
            entry += ":" + node->getPath().getName().getUTF8();
        seen.push_back(entry);
    }
    // Joins the entries with single spaces in order of arrival. With nothing seen the result is
    // empty, so comparing with "" checks for silence.
    std::string text() const
    {
        std::string out;
        for (std::string const& entry : seen)
            out += (out.empty() ? "" : " ") + entry;
        return out;
    }

    std::vector<std::string> seen;
};

// The name must be that of a property member of the entity: the result of the cast is dereferenced
// without a check.
dvrPropertyInterface& propertyOf(dvrEntity& entity, char const* name)
{
    return *dynamic_cast<dvrPropertyInterface*>(entity.getMember(dvrEntityId(dvr::UString::fromUTF8(name))));
}

// Each case writes a text, then checks three things: the text form read back, the number of update
// notices, and that the written form survives a trip through a second context. A rejected text has
// to leave the former value in place and announce nothing.
TEST(ContextPropertiesReadAndWriteTheirTextForms)
{
    // The cases fix the limits of the parser: leading blanks are skipped but trailing characters
    // reject the whole text, "dragging" takes just 0 and 1, and the states must fit a signed
    // 32-bit integer, so 2147483647 passes and 2147483648 does not. For rejected texts the last
    // field is not used.
    struct Case {
        char const* property;
        char const* text;
        bool accepted;
        char const* written; // the text form afterwards
    } const cases[] = {
        {"time", "12345", true, "12345"},
        {"time", " 12345", true, "12345"},
        {"time", "-1500", true, "-1500"},
        {"time", "12345 ", false, ""},
        {"time", "12x", false, ""},
        {"time", "", false, ""},
        {"dragging", "1", true, "1"},
        {"dragging", "0", true, "0"},
        {"dragging", "2", false, ""},
        {"dragging", "true", false, ""},
        {"playbackstate", "-3", true, "-3"},
        {"playbackstate", "32", true, "32"},
        {"playbackstate", "-32", true, "-32"},
        {"playbackstate", "2147483647", true, "2147483647"},
        {"playbackstate", "2147483648", false, ""},
        {"playbackstate", "-2147483649", false, ""},
        {"playbackstate", "1.5", false, ""},
        {"previousPlaybackstate", "0", true, "0"},
        {"seeknext", "-1", true, "-1"},
        {"seeknext", "one", false, ""},
    };
    for (Case const& c : cases) {
        dvrPlaybackContext context(dvrEntityPath(US("tempctx")), true);
        // Gives the time a known value of seven seconds that no case writes, so an accepted time
        // always counts as a change and a rejected one has something definite to fall back to.
        context.m_time.setValue(dvrTime(7, 0));
        dvrPropertyInterface& property = propertyOf(context, c.property);
        // Has to be read after the time is set above and before the text is applied, since it is
        // the expected value of every rejected case. The recorder also starts after that setup, so
        // the setup's own notice is not counted.
        std::string const before = property.serialize().getUTF8();
        Recorder recorder;
        recorder.watch(property, {DVR_NOTIFY_PROPERTY_UPDATED});
        property.deserialize(dvr::UString::fromUTF8(c.text));
        std::string const name = std::string(c.property) + " <- '" + c.text + "'";
        CHECK_CASE_EQUAL(name, c.accepted ? std::string(c.written) : before, property.serialize().getUTF8());
        // A value equal to the present one announces nothing, so count only real changes.
        bool const changed = c.accepted && before != c.written;
        // "dragging" <- "0" shows the difference between accepted and changed: the text is valid,
        // but 0 is already the default, so zero notices are expected. "playbackstate" <-
        // "2147483647" is the same.
        CHECK_CASE_EQUAL(name, changed ? 1u : 0u, recorder.seen.size());
        // What is written reads back unchanged.
        dvrPlaybackContext other(dvrEntityPath(US("tempctx")), true);
        // The second context starts from its own defaults, so the value can match only if the
        // serialized text carried it over.
        propertyOf(other, c.property).deserialize(property.serialize());
        CHECK_CASE_EQUAL(name, property.serialize().getUTF8(), propertyOf(other, c.property).serialize().getUTF8());
    }

    dvrPlaybackContext context(dvrEntityPath(US("tempctx")), true);
    // The text form of a time is a count of milliseconds: 12345 splits into 12 seconds and a
    // millisecond part of 345.
    context.m_time.deserialize(US("12345"));
    CHECK_EQUAL(12, context.m_time.getValue().secs());
    CHECK_EQUAL(345, context.m_time.getValue().ms_part());
    // The defaults of a new context.
    CHECK_EQUAL("0", context.m_dragging.serialize().getUTF8());
    // This largest int is the live state: a context added with its defaults makes its session
    // report dvrSession::liveState, which a later test checks.
    CHECK_EQUAL("2147483647", context.m_playbackState.serialize().getUTF8());
    CHECK_EQUAL("2147483647", context.m_previousPlaybackState.serialize().getUTF8());
    CHECK_EQUAL("0", context.m_seekNext.serialize().getUTF8());
}

// Works like the context table but with a new session for each case, so a rejected number shows up
// as the untouched default -1. A context id keeps its escaped form, "a%20b@1001", and two ids in
// one text end up as no id at all.
TEST(SessionPropertiesReadAndWriteTheirTextForms)
{
    struct Case {
        char const* property;
        char const* text;
        char const* after;
    } const cases[] = {
        {"quicklayout", "7", "7"},
        {"quicklayout", "  -2", "-2"},
        {"quicklayout", "7 ", "-1"},
        {"quicklayout", "2147483648", "-1"},
        {"context", "5@1001", "5@1001"},
        {"context", "a%20b@1001", "a%20b@1001"},
        {"context", "5@1001 6@1001", ""},
        {"context", "", ""},
    };
    for (Case const& c : cases) {
        dvrSession session;
        dvrPropertyInterface& property = propertyOf(session, c.property);
        property.deserialize(dvr::UString::fromUTF8(c.text));
        std::string const name = std::string(c.property) + " <- '" + c.text + "'";
        CHECK_CASE_EQUAL(name, c.after, property.serialize().getUTF8());
        dvrSession other;
        propertyOf(other, c.property).deserialize(property.serialize());
        CHECK_CASE_EQUAL(name, c.after, propertyOf(other, c.property).serialize().getUTF8());
    }
}

// A context is named by a running number plus the host id in force on the thread. The first number
// is not fixed here, so just the step is checked: if the first were 41@1001, the second would have
// to be 42@1001.
TEST(NewContextsAreNumberedWithThisRecordersHostId)
{
    // Must be in force before the contexts are created, because their ids are built from the host
    // id. It lasts until the end of the scope.
    dvr::LocalHost::ThreadOverride const host(1001);
    dvrSession session;
    dvrSharedObject<dvrPlaybackContext> const first = dvrPlaybackContext::create(session);
    dvrSharedObject<dvrPlaybackContext> const second = dvrPlaybackContext::create(session);
    CHECK_EQUAL("1001", first->getPath().getHost().getUTF8());
    long long const n = std::stoll(first->getPath().getName().getUTF8());
    CHECK_EQUAL(std::to_string(n + 1) + "@1001", second->getPath().str().getUTF8());
    CHECK_EQUAL("session/contexts/" + first->getPath().str().getUTF8(), first->getPath().getPathText().getUTF8());
    CHECK(first->isInitialized());
    // Not added to the group.
    CHECK(session.contexts().getElements()->empty());
}

TEST(AFreshSessionIsLiveOnItsFallbackContext)
{
    // Taken before the session exists, so that its time can be checked as lying between two
    // readings of the clock; an exact value could not be predicted.
    dvrTime const before = dvrTime::now();
    dvrSession session;
    CHECK_EQUAL(dvrSession::liveState, session.getPlaybackState());
    CHECK_EQUAL(dvrSession::liveState, session.getPreviousPlaybackState());
    CHECK_EQUAL(1, session.getSpeed());
    CHECK(session.getLiveMode());
    CHECK(!session.isDragging());
    CHECK(before <= session.getTime() && session.getTime() <= dvrTime::now());
    // The fallback context is current without being a member of the group or being named by the
    // "context" property, which is why both of those are empty below.
    CHECK_EQUAL("tempctx", session.getContext()->getPath().getPathText().getUTF8());
    CHECK_EQUAL("", session.m_context.serialize().getUTF8());
    CHECK_EQUAL("-1", session.m_quickLayout.serialize().getUTF8());
    CHECK(session.contexts().getElements()->empty());
}

// Follows the notices through several changes: the added context must be announced before the
// property that names it, so that an observer reacting to "context" can already find the member.
TEST(ASetterPublishesOneNewContextAndNothingWhenTheValueIsCurrent)
{
    dvrSession session;
    Recorder recorder;
    recorder.watch(session, {DVR_NOTIFY_CHILD_ADDED, DVR_NOTIFY_CHILD_REMOVED, DVR_NOTIFY_PROPERTY_UPDATED});
    // Read before the change, since the new context must carry over the time of the one it
    // replaces.
    dvrTime const time = session.getTime();
    session.setPlaybackState(0);
    dvrSharedObject<dvrPlaybackContext> const first = session.getContext();
    CHECK_EQUAL(1u, session.contexts().getElements()->size());
    CHECK_EQUAL(first->getPath().str().getUTF8(), session.m_context.serialize().getUTF8());
    CHECK_EQUAL(0, first->m_playbackState.getValue());
    CHECK_EQUAL(dvrSession::liveState, first->m_previousPlaybackState.getValue());
    CHECK(first->m_time.getValue() == time);
    // There is no 19 here: the fallback context was never a member, so the first change has
    // nothing to remove.
    CHECK_EQUAL("18:" + first->getPath().getName().getUTF8() + " 20:context", recorder.text());

    recorder.seen.clear();
    session.setPlaybackState(0);
    CHECK_EQUAL("", recorder.text());
    CHECK(session.getContext() == first);

    // The old context leaves first, then the new one comes, then "context" names it.
    session.setPlaybackState(1);
    // Two changes in a row, so the previous state must be 1, the one just replaced, and not the 0
    // from the start. The group still holds a single context afterwards.
    session.setPlaybackState(2);
    dvrSharedObject<dvrPlaybackContext> const third = session.getContext();
    CHECK_EQUAL(1, session.getPreviousPlaybackState());
    CHECK_EQUAL(1u, session.contexts().getElements()->size());
    CHECK_EQUAL("19:" + first->getPath().getName().getUTF8(), recorder.seen.at(0));
    CHECK_EQUAL("20:context", recorder.seen.back());
    // Other setters leave the previous state live again.
    session.seekNext(FORWARD);
    CHECK_EQUAL(dvrSession::liveState, session.getPreviousPlaybackState());
    // The jump published a new context, yet the state of 2 was carried into it; just the previous
    // state was reset.
    CHECK_EQUAL(2, session.getSpeed());
}

TEST(SetTimeDraggingAndJumpsFollowTheLiveRules)
{
    // One reading serves the whole first table, where the offsets of an hour and a minute make the
    // time that passes between cases irrelevant.
    dvrTime const now = dvrTime::now();
    struct Case {
        char const* name;
        int stateBefore;
        std::int64_t offsetMs;
        int stateAfter;
    } const cases[] = {
        {"an hour ago while live plays forward", dvrSession::liveState, -3600000, 1},
        {"the future while live stays live", dvrSession::liveState, 60000, dvrSession::liveState},
        {"an hour ago while paused stays paused", 0, -3600000, 0},
    };
    for (Case const& c : cases) {
        dvrSession session;
        // For the live cases this sets the value a new session already has, so the session stays
        // on its fallback context until setTime.
        session.setPlaybackState(c.stateBefore);
        session.setTime(now + dvrTime::convertMillis(c.offsetMs));
        CHECK_CASE_EQUAL(c.name, c.stateAfter, session.getPlaybackState());
    }

    // What happens on release depends on how far the time lies behind the clock and on the state
    // before dragging. 500 ms snaps to live even from a paused state, while 10000 ms leaves live
    // for speed 1 and keeps a pause. The exact limit between the two is not tested.
    struct Release {
        char const* name;
        int stateBefore;
        std::int64_t behindMs;
        int stateAfter;
    } const releases[] = {
        {"half a second behind goes live", 0, 500, dvrSession::liveState},
        {"ten seconds behind from live plays", dvrSession::liveState, 10000, 1},
        {"ten seconds behind when paused stays paused", 0, 10000, 0},
    };
    for (Release const& c : releases) {
        dvrSession session;
        session.setPlaybackState(c.stateBefore);
        session.setDragging(true);
        // Taken after dragging starts, so that the comparison below covers the move in time alone.
        // The recorder is attached later for the same reason.
        dvrSharedObject<dvrPlaybackContext> const dragged = session.getContext();
        Recorder recorder;
        recorder.watch(session, {DVR_NOTIFY_CHILD_ADDED, DVR_NOTIFY_CHILD_REMOVED, DVR_NOTIFY_PROPERTY_UPDATED});
        // While dragging the time moves in place: no new context.
        session.setTime(dvrTime::now() - dvrTime::convertMillis(c.behindMs));
        CHECK_CASE(c.name, session.getContext() == dragged);
        CHECK_CASE_EQUAL(c.name, "20:time", recorder.text());
        // All the cases lie behind the clock, so live mode must be off during the drag, even in
        // the case that started live and in the one that returns to live on release.
        CHECK_CASE_EQUAL(c.name, c.behindMs <= 0, session.getLiveMode());
        session.setDragging(false);
        CHECK_CASE_EQUAL(c.name, c.stateAfter, session.getPlaybackState());
    }

    // A jump in a direction already pending publishes nothing; the other direction does.
    dvrSession session;
    session.seekNext(FORWARD);
    dvrSharedObject<dvrPlaybackContext> const pending = session.getContext();
    session.seekNext(FORWARD);
    CHECK(session.getContext() == pending);
    session.seekNext(BACKWARD);
    CHECK_EQUAL(-1, session.getSeekNext());
    CHECK(session.getContext() != pending);
}

TEST(TheCurrentContextIsTheNamedMemberOrTheLastOneFound)
{
    dvrSession session;
    session.setPlaybackState(0);
    dvrSharedObject<dvrPlaybackContext> const published = session.getContext();
    // A peer names an id that is no member: the last context found answers.
    session.m_context.deserialize(US("99@1"));
    CHECK(session.getContext() == published);
    // A peer adds a context and names it: it becomes current.
    dvrSharedObject<dvrEntity> const added = session.contexts().add(US("7"), US("5"), true);
    session.m_context.deserialize(US("7@5"));
    // The two handles have different element types, so the objects behind them are compared by
    // address.
    CHECK(session.getContext().operator->() == added.operator->());
    // The added context still has its defaults, so the session reads as live although the context
    // it replaced was paused with state 0.
    CHECK_EQUAL(dvrSession::liveState, session.getPlaybackState());
}

// The notice is handed to the session directly, as the panel is not attached to it. "width" under
// session/panel resets the quick layout, while "depth" leaves it alone.
TEST(ALayoutPropertyBelowTheSessionResetsTheQuickLayout)
{
    dvrSession session;
    session.m_quickLayout.setValue(4);
    Recorder recorder;
    // Attached after the quick layout was set to 4, so that setup does not appear in the log.
    recorder.watch(session, {DVR_NOTIFY_PROPERTY_UPDATED});
    dvrEntity panel(dvrEntityPath(US("session/panel")), true);
    dvrProperty<int> width(&panel, US("width"), 0);
    session.receiveNotify(&width, DVR_NOTIFY_PROPERTY_UPDATED, &width);
    CHECK_EQUAL(-1, session.m_quickLayout.getValue());
    // The session first passes the notice of the panel on to its own observers and then announces
    // the reset. The second notice below finds the value already at -1, so just the passed-on part
    // remains.
    CHECK_EQUAL("20:width 20:quicklayout", recorder.text());
    recorder.seen.clear();
    session.receiveNotify(&width, DVR_NOTIFY_PROPERTY_UPDATED, &width);
    CHECK_EQUAL("20:width", recorder.text());
    dvrProperty<int> other(&panel, US("depth"), 0);
    session.m_quickLayout.setValue(3);
    session.receiveNotify(&other, DVR_NOTIFY_PROPERTY_UPDATED, &other);
    CHECK_EQUAL(3, session.m_quickLayout.getValue());
}

TEST(TheSessionKeepsOneCameraPerLocalCamera)
{
    dvr::LocalHost::ThreadOverride const host(1001);
    playback_fixture::SessionCamerasFake cameras;
    // Added before the session is made, so "front" has to be picked up on construction, whereas
    // "back" further down arrives while the session is running.
    cameras.add("front", 3, 0);
    cameras.add("remote", 9, 0, "peer");
    dvrSession session;
    auto const names = [&session] {
        std::string out;
        for (auto const& [id, camera] : *session.cameras().getElements())
            out += (out.empty() ? "" : " ") + id.str().getUTF8();
        return out;
    };
    // The camera registered with "peer" gets no session camera; just the local one does, under
    // this recorder's host id.
    CHECK_EQUAL("front@1001", names());

    Recorder recorder;
    // Attached after construction, so the addition of "front" is not in the log and the expected
    // text starts with "back".
    recorder.watch(session, {DVR_NOTIFY_CHILD_ADDED, DVR_NOTIFY_CHILD_REMOVED});
    cameras.add("back", 4, 0);
    CHECK_EQUAL("back@1001 front@1001", names());
    cameras.remove("front");
    CHECK_EQUAL("back@1001", names());
    CHECK_EQUAL("18:back 19:front", recorder.text());

    // One a peer added goes at the next refresh.
    session.cameras().add(US("stray"), US("2002"), true);
    session.refreshCameras();
    CHECK_EQUAL("back@1001", names());
}

// Without a bound camera, an all-digit name is read as a 64-bit number with the device in the
// upper and the channel in the lower 32 bits: 4294967297 is 1 * 4294967296 + 1, so device 1 and
// channel 1. In 4294967295 all the lower bits are set, which reads as channel -1. Names that are
// empty, signed, not purely digits or above 9223372036854775807 give -1 for both.
TEST(ASessionCameraAnswersFromItsCameraOrItsNumberName)
{
    dvr::LocalHost::ThreadOverride const host(1001);
    struct Case {
        char const* name;
        int device;
        int channel;
    } const cases[] = {
        {"4294967297", 1, 1},
        {"12", 0, 12},
        {"4294967295", 0, -1},
        {"9223372036854775807", 2147483647, -1},
        {"9223372036854775808", -1, -1},
        {"", -1, -1},
        {"12a", -1, -1},
        {"-12", -1, -1},
        {"1-2", -1, -1},
    };
    // Stays empty during the table, so none of the names finds a camera and the numbers alone
    // decide the answers.
    playback_fixture::SessionCamerasFake cameras;
    for (Case const& c : cases) {
        dvrSessionCamera camera(dvrEntityPath(dvrEntityPath(US("cameras")), dvrEntityId(dvr::UString::fromUTF8(c.name),
                                                                                         US("1001"))),
                                true);
        CHECK_CASE_EQUAL(c.name, c.device, camera.getDeviceID());
        CHECK_CASE_EQUAL(c.name, c.device, camera.getRecordDeviceID());
        CHECK_CASE_EQUAL(c.name, c.channel, camera.getChannel());
        CHECK_CASE_EQUAL(c.name, c.channel, camera.getRecordChannel());
        CHECK_CASE(c.name, camera.getRecordSource().isLocal());
        CHECK_CASE_EQUAL(c.name, "", camera.getCameraName().getUTF8());
    }

    // Bound: the camera's ids; destroyed: unbound without a notice; added again: bound with one.
    cameras.add("12", 5, 2).source = dvrRecordSource(US("peer"), dvr::UString());
    dvrSessionCamera camera(dvrEntityPath(dvrEntityPath(US("cameras")), dvrEntityId(US("12"), US("1001"))), true);
    CHECK_EQUAL(5, camera.getDeviceID());
    // The bound camera's record device id differs from its device id, so the two answers cannot be
    // confused here; in the table above they were equal.
    CHECK_EQUAL(1005, camera.getRecordDeviceID());
    CHECK_EQUAL("peer", camera.getRecordSource().getLocation().getUTF8());
    Recorder recorder;
    recorder.watch(camera, {DVR_NOTIFY_VIEW_CAMERAS});
    cameras.remove("12");
    CHECK_EQUAL("", recorder.text());
    // The source was "peer" while bound; after the removal the camera falls back to the local one,
    // as in the unbound cases.
    CHECK(camera.getRecordSource().isLocal());
    cameras.add("12", 6, 2);
    // Device 6 instead of the earlier 5 proves that the session camera is bound to the new object
    // and does not keep old answers.
    CHECK_EQUAL(6, camera.getDeviceID());
    CHECK_EQUAL("16", recorder.text());

    // Another recorder's camera is found through the client device of that recorder.
    cameras.addClient(2002, "link-2002");
    cameras.add("cam", 7, 1, "link-2002");
    dvrSessionCamera remote(dvrEntityPath(dvrEntityPath(US("cameras")), dvrEntityId(US("cam"), US("2002"))), true);
    // "cam" is not a number, so 7 can come only from the bound camera, reached through host id
    // 2002 of the path and the client "link-2002".
    CHECK_EQUAL(7, remote.getDeviceID());
    CHECK_EQUAL("cam", remote.getCameraName().getUTF8());
}

// Feeds a peer's commands through the parser and checks that the result is a working dvrSession
// with contexts and cameras, not a plain entity.
TEST(SessionsPeersAddAreFullPlaybackSessions)
{
    dvr::LocalHost::ThreadOverride const host(1001);
    // The order of these locals matters on the way out: the manager and its sessions are destroyed
    // while the maker is still installed, and the maker goes after its registration.
    dvr::PlaybackSessions maker;
    dvr::ScopedService<dvr::SessionMaker> const installed(&maker);
    auto const manager = std::make_unique<dvrEntityManager>();
    dvr::EntityManagerOverride const scope(manager.get());
    // "+" adds an entity and "=" sets a property, so a parent has to come before its children and
    // a context before the values written to it. In the "context" value, %40 stands for "@",
    // giving the id 4@2002. The quick layout is one above the int range and must be refused, which
    // leaves -1.
    std::string const rows = "+sessions/s1@2002\n"
                             "+sessions/s1@2002/contexts/4@2002\n"
                             "=sessions/s1@2002/contexts/4@2002/playbackstate=-32\n"
                             "=sessions/s1@2002/contexts/4@2002/time=12345\n"
                             "=sessions/s1@2002/context=4%402002\n"
                             "=sessions/s1@2002/quicklayout=2147483648\n"
                             "+sessions/s1@2002/cameras/4294967297@2002\n";
    parseEntityCmd(rows.c_str(), static_cast<unsigned>(rows.size()), US("2002"), dvrEntityPath(), dvrEntityPath(),
                   nullptr);
    dvrSharedObject<dvrSession> const session =
        manager->sessions.getGenericMember(dvrEntityId(US("s1@2002"))).dynamicCast<dvrSession>();
    // Ends the test when the session is absent or of another type, since the lines below
    // dereference it.
    REQUIRE CHECK(session.isValid());
    CHECK_EQUAL(-32, session->getPlaybackState());
    CHECK_EQUAL(12, session->getTime().secs());
    CHECK_EQUAL(-1, session->m_quickLayout.getValue());
    auto const camera = session->cameras().getElements()->begin()->second;
    // The name of the camera row is 4294967296 + 1 and no camera is bound to it, so the device
    // comes from the upper half of the number.
    CHECK_EQUAL(1, camera->getDeviceID());
    // A change made here publishes a context of this recorder's own.
    session->setPlaybackState(0);
    // The session and its first context came from host 2002, but a context published here takes
    // the id of the local host.
    CHECK_EQUAL("1001", session->getContext()->getPath().getHost().getUTF8());
}

} // namespace
