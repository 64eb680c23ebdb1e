// System errors: raising and resolving by id with the text events of each transition, and the rights
// that decide who sees and acknowledges an error.
#include "objects/error.h"

#include "objects/entity_manager.h"
#include "objects/object.h"
#include "objects/tests/recorder_fixture.h"
#include "testing/case_check.h"
#include "tools/clock.h"

#include <UnitTest++/UnitTestPP.h>

#include <vector>

namespace {

using dvr::UString;
using recorder_fixture::EventStore;
using recorder_fixture::Login;
using recorder_fixture::Recorder;
using recorder_fixture::Rights;
using recorder_fixture::TextEvent;

// A camera object named by a fixed UUID.
class Camera : public dvrObject {
public:
    Camera() : dvrObject(nullptr) { parseId("11111111-2222-3333-4444-555555555555"); }
    UString getType() const override { return "camera"; }
};

// The id and the host go in as two separate parts, so "a" with "777" meets the entity whose path
// ends in a@777. An error that is not there gives an empty holder, which callers have to test
// before they use it. A found one stays alive through the holder even after the group has dropped
// it.
dvrSharedObject<dvr::Error> findError(dvrEntityManager& manager, char const* id, char const* host = "12345")
{
    // One result of getElements() serves both find() and end(), because iterators may only be
    // compared within the same container.
    auto const elements = manager.errors.getElements();
    auto const found = elements->find(dvrEntityId(UString::fromUTF8(id), UString::fromUTF8(host)));
    return found == elements->end() ? dvrSharedObject<dvr::Error>() : found->second;
}

// One error goes through raise, raise again, resolve, reappear and removal. The events are
// collected once at the end, so the list proves their order and also that the silent steps added
// none.
TEST(SystemErrorTransitionsAndTheirEvents)
{
    Recorder recorder(12345);
    Recorder::Scope const scope(recorder);
    Login const system(true);
    EventStore store;
    // The error's time comes from this clock: 1000 for the first raise, 1005 after the step below,
    // which is how a refresh shows.
    dvr::FixedClock clock(dvrTime(1000));
    Camera camera;

    dvr::systemError("conf-corruption", "Disk full", "first", &camera);
    // This one holder is used to the end of the test, so the later checks also prove that raising
    // again changes the same entity and does not put a new one in its place.
    auto const error = findError(*recorder.manager, "conf-corruption");
    REQUIRE CHECK(error);
    CHECK(error->isInitialized());
    CHECK_EQUAL("errors/conf-corruption@12345", error->getPath().getPathText().getUTF8());
    CHECK_EQUAL(1000L, error->time.getValue());
    CHECK_EQUAL(camera.getName(), error->objectid.getValue());
    std::string const link = camera.getName().getUTF8();

    // An active error raised again is refreshed, not announced again; its objectid stays.
    clock.set(dvrTime(1005));
    dvr::systemError("conf-corruption", "Disk full", "second");
    CHECK_EQUAL(1u, recorder.manager->errors.getElements()->size());
    CHECK_EQUAL(1005L, error->time.getValue());
    CHECK_EQUAL("second", error->details.getValue().getUTF8());
    CHECK_EQUAL(camera.getName(), error->objectid.getValue());

    dvr::resolveSystemError("conf-corruption");
    // The second call finds the error already resolved and must stay silent: the expected list has
    // a single "Error resolved" entry.
    dvr::resolveSystemError("conf-corruption");
    CHECK(error->resolved.getValue());
    dvr::systemError("conf-corruption", "Disk still full", "third");
    CHECK(!error->resolved.getValue());
    // An id that was never raised is ignored and leaves no event.
    dvr::resolveSystemError("never-raised");
    // Removing an error from the group is what acknowledges it, and the event carries the
    // description and details it had last.
    recorder.manager->errors.remove(error->getPath(), false);

    // The second column follows the details: the refresh replaced "first" by "second" without an
    // event, so "second" first appears when the error is resolved. The link stays the camera's
    // although the later calls name no object.
    std::vector<TextEvent> const expected = {
        {"New error detected: Disk full", "first", link},
        {"Error resolved: Disk full", "second", link},
        {"Error reappeared: Disk still full", "third", link},
        {"Error acknowledged: Disk still full", "third", link},
    };
    CHECK(expected == store.take());
}

TEST(SystemErrorEventsOnlyForThisRecordersErrorsWithAStore)
{
    Recorder recorder(12345);
    Recorder::Scope const scope(recorder);
    Login const system(true);
    {
        // No recording store: the transitions pass without events, and nothing breaks.
        dvr::systemError("a", "one", "");
        dvr::resolveSystemError("a");
    }
    // Created only after "a" was raised and resolved, so the check below covers just the mirrored
    // error's init and removal.
    EventStore store;
    // An error mirrored from recorder 77, as a link adds it.
    auto const mirrored = recorder.manager->add(dvrEntityPath(UString("errors/a@77")), false);
    REQUIRE CHECK(mirrored);
    // For an error of this recorder, becoming initialised and being removed would each give an
    // event. The host part 77 differs from 12345, so both pass silently.
    mirrored->init();
    recorder.manager->remove(mirrored->getPath(), false);
    CHECK(store.take().empty());

    // The same id on two recorders gives two entities.
    Recorder other(777);
    {
        Recorder::Scope const otherScope(other);
        dvr::systemError("a", "one", "");
    }
    // The inner scope has ended, so recorder 12345 is current again while the manager argument
    // names the other one. The argument decides where the error is stored, the current recorder
    // gives the host part: a@12345 ends up beside a@777 in the same manager.
    dvr::systemError("a", "one", "", nullptr, other.manager.get());
    CHECK(findError(*other.manager, "a", "777"));
    CHECK(findError(*other.manager, "a", "12345"));
}

TEST(SystemErrorWithoutManagerDoesNothing)
{
    // There is nothing to check afterwards: the test passes when both calls return with no manager
    // in place.
    dvr::EntityManagerOverride const none(nullptr);
    dvr::systemError("x", "y", "z");
    dvr::resolveSystemError("x");
}

TEST(SystemErrorPermissions)
{
    Recorder recorder(12345);
    Recorder::Scope const scope(recorder);
    Camera camera;
    std::string const cameraName = camera.getName().getUTF8();
    {
        // The system login covers only the set-up and ends with this block, so that the cases
        // below run under the user login alone.
        Login const system(true);
        dvr::systemError("plain", "d", "");
        dvr::systemError("videolost_cam", "Video lost on camera", "", &camera);
        dvrEntityManager& m = *recorder.manager;
        // Same id and same camera as the local error above. Only the host part differs, so a
        // different result in the table can only come from that.
        m.add(dvrEntityPath(UString("errors/videolost_cam@77")), true)
            .dynamicCast<dvr::Error>()
            ->objectid.setValue(camera.getName());
        m.add(dvrEntityPath(UString("errors/frozen@77")), true)->setReadOnly();
    }

    struct Case {
        char const* name;
        std::set<std::string> rights;
        bool seesCamera;
        char const* error;
        int expected;
    };
    std::set<std::string> const both = {"c_viewsystemerrors", "c_acksystemerrors"};
    std::set<std::string> const viewOnly = {"c_viewsystemerrors"};
    // The view right is tested first, and without it even a read-only error is hidden. Then a
    // local error needs its camera to be visible. Last, the acknowledge right makes it changeable
    // unless it is marked read-only. For example, with both rights and an unseen camera,
    // videolost_cam@12345 is hidden while videolost_cam@77 can be changed.
    std::vector<Case> const cases = {
        {"no view right hides", {"c_acksystemerrors"}, true, "plain@12345", DVR_ENTITY_HIDDEN},
        {"view and ack change", both, true, "plain@12345", DVR_ENTITY_CHANGEABLE},
        {"view only reads", viewOnly, true, "plain@12345", DVR_ENTITY_READ_ONLY},
        {"unseen camera hides", both, false, "videolost_cam@12345", DVR_ENTITY_HIDDEN},
        {"seen camera changes", both, true, "videolost_cam@12345", DVR_ENTITY_CHANGEABLE},
        {"remote error skips the camera test", both, false, "videolost_cam@77", DVR_ENTITY_CHANGEABLE},
        {"read-only mark wins over ack", both, true, "frozen@77", DVR_ENTITY_READ_ONLY},
        {"read-only mark still needs view", {"c_acksystemerrors"}, true, "frozen@77", DVR_ENTITY_HIDDEN},
    };
    Login const user(false);
    for (Case const& c : cases) {
        // The rights last for one pass of the loop, so no case inherits those of the case before.
        Rights const rights(c.rights, c.seesCamera ? std::set<std::string>{cameraName} : std::set<std::string>{});
        dvrSharedObject<dvrEntity> holder;
        dvrEntityNode* const node =
            recorder.manager->findChild(dvrEntityPath(UString("errors/") + UString::fromUTF8(c.error)), holder);
        // Lookup does not depend on rights: a hidden error is found too, and only its permissions
        // tell the difference.
        REQUIRE CHECK_CASE(c.name, node != nullptr);
        CHECK_CASE_EQUAL(c.name, c.expected, node->permissions());
    }

    // A login that may only read cannot acknowledge; one that may acknowledge can.
    dvrEntityPath const plain(UString("errors/plain@12345"));
    {
        Rights const rights(viewOnly);
        CHECK(!recorder.manager->remove(plain, false));
    }
    {
        Rights const rights(both);
        // Success here also shows that the refused removal above left the error in place.
        CHECK(recorder.manager->remove(plain, false));
    }
    // Without the rights hook a login without the system flag sees no error at all.
    CHECK_EQUAL(DVR_ENTITY_HIDDEN, findError(*recorder.manager, "videolost_cam")->permissions());
}

} // namespace
