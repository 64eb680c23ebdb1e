// The dewarper base with the fisheye kind: texts, output sizes, position and its limits, the per-frame
// path and the registry over a fake object tree.
#include "dewarp/dewarper_fisheye.h"
#include "dewarp/fisheye_camera_interface.h"
#include "dewarp/object_tree_services.h"

#include "objects/setting_set.h"
#include "objects/tests/core_services_fake.h"
#include "testing/case_check.h"
#include "tools/command.h"
#include "tools/steady_clock.h"

#include <UnitTest++/UnitTestPP.h>

#include <chrono>
#include <cstring>

namespace {

// A steady clock the test moves on, and no core.
struct DewarperFixture {
    objects_fixture::WithoutCore core;
    dvr::ManualSteadyClock clock;
    // Takes seconds as a double so that tests can write steps such as 0.1. The cast is explicit
    // because a clock counting whole ticks accepts no fractional duration by itself; what is left
    // below one tick is dropped.
    void advance(double seconds)
    {
        clock.advance(std::chrono::duration_cast<dvrSteadyClock::duration>(std::chrono::duration<double>(seconds)));
    }
};

// An object tree holding what the console's "add" made; "del" removes by name.
class TreeFake : public dvr::DewarperObjectTree {
public:
    // Hands out a copy of the list, so a caller can go on walking it while a "del" run by the
    // console erases from the tree. The copied handles also keep the objects alive meanwhile.
    std::vector<dvrSharedObject<dvrObject>> objects() override { return tree; }
    dvrSharedObject<dvrObject> object(dvr::UString const& name) override
    {
        // The first object that matches wins, in the order of addition; without a match the caller
        // gets an empty handle.
        for (auto const& object : tree)
            if (object->nameMatches(name))
                return object;
        return {};
    }
    std::vector<dvrSharedObject<dvrObject>> tree;
};

// The console of the fake tree.
class ConsoleFake : public objects_fixture::CoreServicesFake {
public:
    // Keeps only a reference to the tree, so the tree has to outlive the console. The registry
    // test gets this by declaring the tree first.
    explicit ConsoleFake(TreeFake& tree) : m_tree(tree) {}
    void runCommand(dvrCommand const& command) override
    {
        // Recorded before the command acts, and also for commands that are neither "add" nor
        // "del". The entry is the command word, a blank and the first parameter, such as "del"
        // followed by a name; further parameters are not kept.
        commands.push_back(command.command + dvr::US(" ") + command.param[0]);
        if (command.command == dvr::US("add")) {
            // When create gives null nothing joins the tree, so a failed "add" shows up as an
            // object that cannot be found later.
            if (dvrObject* object = dvrObject::create(command.param[0], command.param[1]))
                m_tree.tree.emplace_back(object);
        } else if (command.command == dvr::US("del")) {
            // Compares the whole name with getName, unlike the lookup in the tree, which asks
            // nameMatches. An unknown name erases nothing.
            std::erase_if(m_tree.tree, [&](auto const& object) { return object->getName() == command.param[0]; });
        }
    }
    std::vector<dvr::UString> commands;

private:
    TreeFake& m_tree;
};

// A picture of one flat colour: 200 throughout the luma plane and 90 in both chroma planes.
// Wherever the dewarper samples inside it, the result is the same value, so tests can compare
// rendered pixels exactly without knowing the lens geometry.
dvrImage grayYUV(unsigned width, unsigned height)
{
    dvrImage picture(width, height, dvr::YUV420P, std::nullopt, 1);
    // Each plane is filled over its full line size, padding included, and over its own height,
    // which in YUV420P is half the picture's for planes 1 and 2. The const_cast is needed because
    // getPlane gives read-only data here.
    for (unsigned plane = 0; plane < 3; ++plane)
        std::memset(const_cast<std::uint8_t*>(picture.getPlane(plane)), plane == 0 ? 200 : 90,
                    static_cast<std::size_t>(picture.getLinesize(plane) * picture.getPlaneHeight(plane)));
    return picture;
}

} // namespace

TEST(TextsOfViewsAndMounts)
{
    CHECK_EQUAL(DEWARPER_VIEW_PANORAMIC, DewarperViewFromString(dvr::US("panoramic")));
    // A text that names no view falls back to single instead of failing; the empty mount text
    // below falls back to ceiling in the same way.
    CHECK_EQUAL(DEWARPER_VIEW_SINGLE, DewarperViewFromString(dvr::US("Quad")));
    CHECK_EQUAL(DEWARPER_MOUNT_WALL, DewarperMountFromString(dvr::US("wall")));
    CHECK_EQUAL(DEWARPER_MOUNT_CEILING, DewarperMountFromString(dvr::UString()));
    // Numbers outside the enumerations must give a text too: 7 reads as "single", -1 as "ceiling"
    // and 5 as "panomorph".
    CHECK(DewarperViewToString(static_cast<DewarperView>(7)) == dvr::US("single"));
    CHECK(DewarperMountToString(static_cast<DewarperMount>(-1)) == dvr::US("ceiling"));
    CHECK(DewarperTypeToString(static_cast<DewarperType>(5)) == dvr::US("panomorph"));
}

// The sizes are rounded up to a multiple of eight, so they can exceed the bounds: a width of 500
// becomes 504, and the height of about 283 that belongs to it becomes 288. The last row shows that
// the bounded side is rounded first: 404 becomes 408, and twice that is 816. Rounding 808 by
// itself would have left it at 808.
TEST(OutputSizesAreMultiplesOfEight)
{
    struct Case {
        char const* name;
        float aspect;
        int boundsW, boundsH, width, height;
    } const cases[] = {
        {"4:3 in 640x480", 4.0f / 3, 640, 480, 640, 480}, {"16:9 in 640x480", 16.0f / 9, 640, 480, 640, 360},
        {"16:9 in 640x640", 16.0f / 9, 640, 640, 640, 360}, {"1 in 640x640", 1, 640, 640, 640, 640},
        {"16:9 in 500x500", 16.0f / 9, 500, 500, 504, 288}, {"2 in 1000x404", 2, 1000, 404, 816, 408},
    };
    for (Case const& c : cases) {
        auto const size = dvrDewarper::getOutputSize(c.aspect, {c.boundsW, c.boundsH});
        CHECK_CASE_EQUAL(c.name, c.width, size.GetWidth());
        CHECK_CASE_EQUAL(c.name, c.height, size.GetHeight());
    }
}

TEST_FIXTURE(DewarperFixture, NewDewarperDefaultsAndInit)
{
    dvrDewarper_fisheye dewarper;
    CHECK_EQUAL(DEWARPER_VIEW_SINGLE, dewarper.getDewarperView());
    CHECK_EQUAL(DEWARPER_MOUNT_CEILING, dewarper.getDewarperMount());
    // The lens stays empty until init has run, which then fills in "Equidistant".
    CHECK(dewarper.getLens().empty());
    CHECK_EQUAL(100, dewarper.getRadius());
    CHECK_EQUAL(100, dewarper.getFocal());
    CHECK_EQUAL(50, dewarper.getCenter().y);
    CHECK(dewarper.isEnabled());
    dewarper.init();
    CHECK(dewarper.getLens() == dvr::US("Equidistant"));
    int pan = 0, tilt = 0, zoom = 0;
    dewarper.getPanTiltZoom(pan, tilt, zoom);
    CHECK_EQUAL(180, zoom);
}

TEST_FIXTURE(DewarperFixture, SavedPositionIsTruncated)
{
    dvrDewarper_fisheye dewarper;
    dewarper.setPanTiltZoom(10, -3, 179);
    // getPanTiltZoom reports the position last saved, not the one being worked with, so the save
    // has to come between setting and reading.
    dewarper.savePosition();
    int pan = 0, tilt = 0, zoom = 0;
    dewarper.getPanTiltZoom(pan, tilt, zoom);
    CHECK_EQUAL(10, pan);
    CHECK_EQUAL(-3, tilt);
    CHECK_EQUAL(179, zoom);
}

TEST_FIXTURE(DewarperFixture, SpeedsMoveThePositionBySteadyTime)
{
    dvrDewarper_fisheye dewarper;
    // Speeds are in degrees per second: 10 for half a second moves the pan from its initial 0 to
    // 5. The clock stands still except in advance, so the result does not depend on how fast the
    // test runs.
    dewarper.setPanTiltZoomSpeeds(10, 0, 0);
    advance(0.5);
    // setPosition applies the time passed to the position; savePosition then makes the result
    // visible to getPanTiltZoom.
    dewarper.setPosition();
    dewarper.savePosition();
    int pan = 0, tilt = 0, zoom = 0;
    dewarper.getPanTiltZoom(pan, tilt, zoom);
    CHECK_EQUAL(5, pan);
}

TEST_FIXTURE(DewarperFixture, PicturesItCannotWorkOnComeBackUnchanged)
{
    dvrDewarper_fisheye dewarper;
    dvrImage const picture = grayYUV(640, 480);
    CHECK(dewarper.dewarp(picture) == picture); // no output yet
    dewarper.setOutput({320, 240}, dvr::RGB24);
    CHECK(dewarper.dewarp(picture) == picture); // formats differ
    dewarper.setOutput({320, 240}, dvr::YUV420P);
    // Only the width differs from the picture that works, 642 instead of 640, and that is enough
    // for dewarp to hand the input back.
    dvrImage const odd = grayYUV(642, 480);
    CHECK(dewarper.dewarp(odd) == odd);
    // The same dewarper renders after three refusals, so a picture it cannot work on leaves no
    // lasting state behind.
    CHECK(dewarper.dewarp(picture) != picture);
}

TEST_FIXTURE(DewarperFixture, SetOutputClearsToBlack)
{
    dvrDewarper_fisheye dewarper;
    dewarper.setOutput({64, 48}, dvr::YUV420P);
    dvrImage const first = dewarper.dewarp(grayYUV(640, 480));
    // Row 24 and column 32 are the middle of the 64x48 output. The row is multiplied by the line
    // size, not by the width, because lines may be padded.
    CHECK_EQUAL(200, first.getPlane(0)[24 * first.getLinesize(0) + 32]);
    // Setting the same size and format again clears the buffer that the earlier result still
    // refers to, so the picture held in first turns black. A caller that keeps a result across
    // setOutput must reckon with this.
    dewarper.setOutput({64, 48}, dvr::YUV420P);
    CHECK_EQUAL(0, first.getPlane(0)[24 * first.getLinesize(0) + 32]);
    // Black means luma 0 but chroma 0x7F, about the middle of the range; zeros in the chroma
    // planes would show as green.
    CHECK_EQUAL(0x7F, first.getPlane(1)[0]);
    CHECK_EQUAL(0x7F, first.getPlane(2)[100]);
}

TEST_FIXTURE(DewarperFixture, RendersTheCircleAndLeavesTheRestBlack)
{
    dvrDewarper_fisheye dewarper;
    dewarper.init();
    dewarper.setOutput({320, 240}, dvr::YUV420P);
    dvrImage const result = dewarper.dewarp(grayYUV(640, 480));
    CHECK_EQUAL(dvr::YUV420P, result.getPixelFormat());
    CHECK_EQUAL(200, result.getPlane(0)[120 * result.getLinesize(0) + 160]);
    // Chroma planes have half the width and height, so the middle at column 160, row 120 of the
    // luma plane is column 80, row 60 here.
    CHECK_EQUAL(90, result.getPlane(1)[60 * result.getLinesize(1) + 80]);
    CHECK_EQUAL(0, result.getPlane(0)[0]); // beyond the circle: the cleared output
    auto const* camera = dewarper.cameraInterface();
    REQUIRE CHECK(camera != nullptr);
    // A map has one entry for each output pixel: 76800 for the luma size in table 0 and 19200 for
    // the halved chroma size in table 1.
    CHECK_EQUAL(320u * 240u, camera->tables[0]->map.size());
    CHECK_EQUAL(160u * 120u, camera->tables[1]->map.size());

    // Nothing changed: the tables stay; a pan rebuilds them but keeps the lens tables.
    DewarpTable const* table = camera->tables[0].operator->();
    // The address of the values stands for the identity of the lens table: it must be the same
    // after the pan, which shows that the table was not built anew.
    float const* lens = camera->lensTables[0].values->data();
    dewarper.setOutput({320, 240}, dvr::YUV420P);
    dewarper.dewarp(grayYUV(640, 480));
    CHECK(table == camera->tables[0].operator->());
    dewarper.setPanTiltZoom(30, 10, 180);
    dewarper.dewarp(grayYUV(640, 480));
    CHECK(table != camera->tables[0].operator->());
    CHECK(lens == camera->lensTables[0].values->data());
}

// On the ceiling the pan jumps to the opposite end instead of stopping, so 181 gives -180 and -181
// gives 180, while tilt is held to 0..90 and zoom to 25..180. The floor mirrors the tilt to
// -90..0. On the wall the pan stops at 45 either way and the tilt at 90 either way.
TEST_FIXTURE(DewarperFixture, FisheyeLimitsThePositionByMount)
{
    struct Case {
        char const* name;
        DewarperMount mount;
        DewarperView view;
        float in[3];
        float out[3];
    } const cases[] = {
        {"ceiling pan over", DEWARPER_MOUNT_CEILING, DEWARPER_VIEW_SINGLE, {181, -10, 10}, {-180, 0, 25}},
        {"ceiling pan under", DEWARPER_MOUNT_CEILING, DEWARPER_VIEW_SINGLE, {-181, 95, 200}, {180, 90, 180}},
        {"ceiling bounds", DEWARPER_MOUNT_CEILING, DEWARPER_VIEW_SINGLE, {0, 90, 25}, {0, 90, 25}},
        {"floor up", DEWARPER_MOUNT_FLOOR, DEWARPER_VIEW_SINGLE, {30, 10, 60}, {30, 0, 60}},
        {"floor down", DEWARPER_MOUNT_FLOOR, DEWARPER_VIEW_SINGLE, {30, -100, 60}, {30, -90, 60}},
        {"wall over", DEWARPER_MOUNT_WALL, DEWARPER_VIEW_SINGLE, {50, 100, 60}, {45, 90, 60}},
        {"wall under", DEWARPER_MOUNT_WALL, DEWARPER_VIEW_SINGLE, {-50, -100, 60}, {-45, -90, 60}},
        {"panoramic", DEWARPER_MOUNT_CEILING, DEWARPER_VIEW_PANORAMIC, {10, 20, 30}, {10, 20, 30}},
    };
    for (Case const& c : cases) {
        // A new dewarper for each row, because the test needs one without a camera interface and
        // no position may carry over.
        dvrDewarper_fisheye dewarper;
        dewarper.setDewarperMount(c.mount);
        dewarper.setDewarperView(c.view);
        float pan = c.in[0], tilt = c.in[1], zoom = c.in[2];
        dewarper.applyPanTiltZoom(pan, tilt, zoom);
        CHECK_CASE_EQUAL(c.name, c.in[0], pan); // no interface yet: unchanged
        // initialize makes the camera interface, which applies the limits; before it,
        // applyPanTiltZoom passes values through. Mount and view are set earlier so that the
        // interface is made for them.
        dewarper.initialize(grayYUV(64, 48));
        dewarper.applyPanTiltZoom(pan, tilt, zoom);
        CHECK_CASE_EQUAL(c.name, c.out[0], pan);
        CHECK_CASE_EQUAL(c.name, c.out[1], tilt);
        CHECK_CASE_EQUAL(c.name, c.out[2], zoom);
    }
}

TEST_FIXTURE(DewarperFixture, SavedFloorTiltSurvivesTheFirstFrame)
{
    dvrDewarper_fisheye dewarper;
    // The default mount is the ceiling, whose tilt range of 0..90 would lift -45 to 0. The saved
    // tilt survives only if the first frame already limits by the floor's range.
    dewarper.setDewarperMount(DEWARPER_MOUNT_FLOOR);
    dewarper.setPanTiltZoom(20, -45, 90);
    dewarper.savePosition();
    dewarper.setOutput({320, 240}, dvr::YUV420P);
    dewarper.dewarp(grayYUV(640, 480));
    int pan = 0, tilt = 0, zoom = 0;
    dewarper.getPanTiltZoom(pan, tilt, zoom);
    CHECK_EQUAL(-45, tilt);
    // The interface made on the first frame must start from the saved tilt as well, not just leave
    // the saved value alone.
    CHECK_EQUAL(-45.0f, dewarper.cameraInterface()->tilt);
}

TEST_FIXTURE(DewarperFixture, MovingPositionIsSavedAtMostOnceASecond)
{
    dvrDewarper_fisheye dewarper;
    dewarper.setDewarperMount(DEWARPER_MOUNT_CEILING);
    dewarper.setPanTiltZoom(0, 0, 90);
    dewarper.savePosition();
    dewarper.setOutput({320, 240}, dvr::YUV420P);
    dewarper.dewarp(grayYUV(640, 480));
    dewarper.setPanTiltZoomSpeeds(10, 0, 0);
    int pan = 0, tilt = 0, zoom = 0;
    // Five frames of 0.1 seconds at 10 degrees per second move the pan by 5 degrees, still within
    // a second of the last save.
    for (int frame = 0; frame < 5; ++frame) {
        advance(0.1);
        dewarper.dewarp(grayYUV(640, 480));
    }
    dewarper.getPanTiltZoom(pan, tilt, zoom);
    CHECK_EQUAL(0, pan); // moved 5 degrees, not saved yet
    // Brings the time since the save to 1.1 seconds, so this frame saves. The pan is then 10 x 1.1
    // = 11, which shows that the movement of the unsaved frames was kept.
    advance(0.6);
    dewarper.dewarp(grayYUV(640, 480));
    dewarper.getPanTiltZoom(pan, tilt, zoom);
    CHECK_EQUAL(11, pan);
    // With all speeds at zero the one-second wait does not apply: the clock is not advanced here,
    // yet the next frame saves the 30.
    dewarper.setPanTiltZoomSpeeds(0, 0, 0);
    dewarper.setPanTiltZoom(30, 0, 90);
    dewarper.dewarp(grayYUV(640, 480));
    dewarper.getPanTiltZoom(pan, tilt, zoom);
    CHECK_EQUAL(30, pan); // at rest: saved at once
}

TEST_FIXTURE(DewarperFixture, RegistryCreatesFindsClonesAndRemovesByTarget)
{
    // The tree comes before the console, which refers to it, and so is destroyed after it.
    dvr::Installed<dvr::DewarperObjectTree, TreeFake> tree;
    objects_fixture::InstalledCoreServices<ConsoleFake> console{tree};
    auto const available = dvrDewarper::getAvailableDewarpers();
    CHECK(std::find(available.begin(), available.end(), DEWARPER_FISHEYE) != available.end());
    // The kind has a creator already, and this second one must not replace it. It returns null, so
    // if it took over, the creation of a below would fail.
    dvrDewarper::registerDewarperCreatorFunc(DEWARPER_FISHEYE, [] { return static_cast<dvrDewarper*>(nullptr); });

    // Creation runs through the console's "add", the only way into the fake tree. The result
    // already has its lens, without a call of init here.
    auto const a = dvrDewarper::createDewarperForTarget(dvr::US("a"), DEWARPER_FISHEYE, DEWARPER_VIEW_SINGLE,
                                                        DEWARPER_MOUNT_WALL);
    REQUIRE CHECK(a);
    CHECK(a->getLens() == dvr::US("Equidistant"));
    CHECK_EQUAL(DEWARPER_MOUNT_WALL, a->getDewarperMount());
    auto const b = dvrDewarper::createDewarperForTarget(dvr::US("b"), DEWARPER_FISHEYE, DEWARPER_VIEW_SINGLE,
                                                        DEWARPER_MOUNT_FLOOR);
    auto const c = dvrDewarper::createDewarperForTarget(dvr::US("c"), DEWARPER_FISHEYE, DEWARPER_VIEW_SINGLE,
                                                        DEWARPER_MOUNT_CEILING);
    // A type that has no creator gives an empty handle.
    CHECK(!dvrDewarper::createDewarperForTarget(dvr::US("x"), static_cast<DewarperType>(9), DEWARPER_VIEW_SINGLE,
                                                DEWARPER_MOUNT_CEILING));
    CHECK(dvrDewarper::findDewarperForTarget(dvr::US("b")) == b);
    CHECK(!dvrDewarper::findDewarperForTarget(dvr::US("none")));

    dvrCameraID const camera(3, 1);
    for (auto const& d : {a, b, c})
        d->setCameraHint(camera);
    // Cloning passes over disabled dewarpers, so b is the first candidate for the camera although
    // a stands before it in the tree.
    a->setEnabled(false);
    // Radius 80 differs from the default 100, so the check on the clone shows that the setting was
    // copied.
    b->setRadius(80);
    b->setPanTiltZoom(12, -30, 70);
    b->savePosition();
    // The second argument lists targets to leave out. The clone takes over target, settings and
    // saved position of its source but gets a name of its own.
    auto const clone = dvrDewarper::cloneDewarperFromCamera(camera, {});
    REQUIRE CHECK(clone);
    CHECK(clone->getTarget() == dvr::US("b"));
    CHECK_EQUAL(80, clone->getRadius());
    CHECK_EQUAL(DEWARPER_MOUNT_FLOOR, clone->getDewarperMount());
    CHECK(clone->getName() != b->getName());
    int pan = 0, tilt = 0, zoom = 0;
    clone->getPanTiltZoom(pan, tilt, zoom);
    CHECK_EQUAL(-30, tilt);
    // With b left out the next match is c; with both left out, or for a camera without a dewarper,
    // the handle is empty.
    auto const next = dvrDewarper::cloneDewarperFromCamera(camera, {dvr::US("b")});
    REQUIRE CHECK(next);
    CHECK(next->getTarget() == dvr::US("c"));
    CHECK(!dvrDewarper::cloneDewarperFromCamera(camera, {dvr::US("b"), dvr::US("c")}));
    CHECK(!dvrDewarper::cloneDewarperFromCamera(dvrCameraID(4, 1), {}));

    // Now b and c share the target "b", and the removal has to delete both.
    c->setTarget(dvr::US("b"));
    dvrDewarper::removeDewarperFromTarget(dvr::US("b"));
    // Only a is left. The count also shows that clones do not join the tree: next, with target
    // "c", would otherwise still be in it.
    CHECK_EQUAL(1u, tree.tree.size());
    // Objects are deleted in tree order, b before c, so the last command names c.
    CHECK(console.commands.back() == dvr::US("del ") + c->getName());
    CHECK(dvrDewarper::findDewarperForTarget(dvr::US("a")) == a);
}
