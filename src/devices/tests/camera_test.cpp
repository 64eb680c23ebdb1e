// Tests of the camera base: its common settings as "set" lines, the cheap path of per-frame settings,
// identity, aspect ratio and the picture users see, the statistics on a fixed clock, the motion masks
// in their setting texts, and motion measured on pictures made here.
#include "devices/camera.h"

#include "devices/camera_settings.h"
#include "image/image_settings.h"
#include "image/tests/picture_settings.h"
#include "objects/setting_set.h"
#include "objects/tests/core_services_fake.h"
#include "runtime/service.h"
#include "testing/case_check.h"
#include "tools/clock.h"
#include "tools/command.h"

#include <UnitTest++/UnitTestPP.h>

#include <cstring>
#include <string>
#include <vector>

namespace {

// A camera without device that counts the "set" lines reaching it.
class PlainCamera : public dvrCamera {
public:
    // dvrObject is a virtual base, so the most derived class has to construct it here; whatever
    // dvrCamera's own constructor passes to it is ignored for this object.
    PlainCamera() : dvrObject(nullptr), dvrCamera(nullptr, nullptr) {}
    dvr::UString getType() const override { return dvr::US("plaincamera"); }
    void handleCommand(dvrCommand const& command) override
    {
        // Counts before passing the command on, so a line is counted whatever the base then does
        // with it. The count does not look at the command's kind.
        ++setLines;
        dvrCamera::handleCommand(command);
    }
    int setLines = 0;
};

// Answers null for the global settings, so the tests run a camera that has only its own setting
// set to work with.
class NoCameraSettings : public dvr::CameraSettings {
public:
    dvrSettingSet const* globalSettings() override { return nullptr; }
};

// Member order matters: the services are installed before the camera is constructed and, as
// members die in reverse order, outlive it. The settings reference is bound through the camera, so
// it has to stay below it.
struct CameraFixture {
    dvr::Installed<dvr::ImageSettings, image_test::PictureSettings> imageSettings;
    dvr::Installed<dvr::CameraSettings, NoCameraSettings> cameraSettings;
    objects_fixture::InstalledCoreServices<> core;
    PlainCamera camera;
    dvrSettingSet& settings = *camera.getSettingSet();

    // Builds the same line that saving writes, "set camera <camera> <setting> <kind> <value>", and
    // hands it straight to handleCommand. Each call therefore also raises setLines.
    void set(std::string const& name, std::string const& kind, std::string const& value)
    {
        dvrCommand command(dvr::US("set"));
        command << dvr::US("camera") << camera.getName() << dvr::UString::fromUTF8(name)
                << dvr::UString::fromUTF8(kind) << dvr::UString::fromUTF8(value);
        camera.handleCommand(command);
    }
    std::string text(char const* name) const { return settings.getS(dvr::UString::fromUTF8(name)).getUTF8(); }
};

// A grey YUV420P picture of the motion grid's size in 8 x 8 cells, all dark but the given cells.
dvrImage grayPicture(std::vector<unsigned> const& brightCells, unsigned width = 352, unsigned height = 288)
{
    dvrImage picture(width, height, dvr::YUV420P, std::nullopt, 16);
    // Fills both chroma planes with the neutral value 128, padding included, so that pictures from
    // this helper differ in brightness alone.
    for (unsigned plane = 1; plane < 3; ++plane)
        std::memset(const_cast<std::uint8_t*>(picture.getPlane(plane)), 128,
                    static_cast<std::size_t>(picture.getLinesize(plane)) * picture.getPlaneHeight(plane));
    auto* const pixels = const_cast<std::uint8_t*>(picture.getPlane(0));
    // Goes row by row through the line size because a row in memory may be longer than the visible
    // width. 16 is black in limited-range video, and 235 below is white.
    for (unsigned y = 0; y < height; ++y)
        std::memset(pixels + y * static_cast<unsigned>(picture.getLinesize(0)), 16, width);
    // Cell numbers count along rows of 44 whatever the picture's width. Cell 460 is row 10, column
    // 20, which covers x 160 to 167 and y 80 to 87, so it also fits the 176 x 144 picture used
    // below. Nothing checks the range: a cell has to lie inside the picture.
    for (unsigned cell : brightCells) {
        unsigned const row = cell / 44;
        unsigned const column = cell % 44;
        for (unsigned y = row * 8; y < row * 8 + 8; ++y)
            std::memset(pixels + y * static_cast<unsigned>(picture.getLinesize(0)) + column * 8, 235, 8);
    }
    return picture;
}

// Reduces any non-zero cell value to 1, so that a run of cells can be compared with a plain list.
// The caller keeps first + count within the grid and passes a grid that is not null.
std::vector<int> cells(dvrMotion const& grid, unsigned first, unsigned count)
{
    std::vector<int> result;
    for (unsigned i = first; i < first + count; ++i)
        result.push_back(grid->getData()[i] != 0 ? 1 : 0);
    return result;
}

// Counts the set cells of the whole grid. It reads through the handle unchecked, so each mask test
// using it also relies on getting a grid and not null.
unsigned setCells(dvrMotion const& grid)
{
    unsigned count = 0;
    for (unsigned i = 0; i < dvrMotionBuffer::s_cells; ++i)
        count += grid->getData()[i] != 0 ? 1 : 0;
    return count;
}

} // namespace

SUITE(Camera)
{
    TEST_FIXTURE(CameraFixture, SavedSettingsAreTheDefaultsWithoutLiveState)
    {
        dvr::UString saved;
        settings.collectSettings(saved, dvr::US("cam"));
        std::string const lines = saved.getUTF8();
        struct Case {
            char const* line;
            bool present;
        };
        // Lines expected to be present end in a newline, which pins the whole value, even an empty
        // one. Lines expected to be absent are only beginnings, so they would be found with
        // whatever value was saved. The space after domepresetname1 keeps names such as
        // domepresetname10 from matching.
        Case const cases[] = {
            {"set camera cam colorcode string 000000\n", true},
            {"set camera cam camaspect int 4\n", true},
            {"set camera cam mot_decisens1 int 50\n", true},
            {"set camera cam mot_sens2 int 8\n", true},
            {"set camera cam receiving_images int 0\n", true},
            {"set camera cam dcstologtime int 60\n", true},
            {"set camera cam dometype string --none--\n", true},
            {"set camera cam ptz_patrol_name3 string Patrol 3\n", true},
            {"set camera cam area9_drawtype string \n", true},
            {"set camera cam motionmask string \n", true},
            {"set camera cam md_top int", false},
            {"set camera cam show_rec_settings", false},
            {"set camera cam domepresetname1 ", false},
            {"set camera cam user_recording", false},
        };
        for (Case const& c : cases)
            CHECK_CASE_EQUAL(c.line, c.present, lines.find(c.line) != std::string::npos);
        // Settings left out of the saved text still exist in the set with their defaults. Preset
        // names go up to 100 and do not start at 0, and 43 is the last column of the 44-column
        // grid.
        CHECK(settings.has(dvr::US("domepresetname100")));
        CHECK(!settings.has(dvr::US("domepresetname0")));
        CHECK(!settings.has(dvr::US("ptz_patrol9")));
        CHECK_EQUAL(1, settings.getI(dvr::US("show_rec_settings")));
        CHECK_EQUAL(43, settings.getI(dvr::US("md_right")));
    }

    TEST_FIXTURE(CameraFixture, SetLinesChangeTheSettingsAndDependantsFollow)
    {
        // Visibility depends on other settings: domecom appears once serial_ptz_enabled is 1, and
        // receiving_images_timeout disappears once erroronvideoloss is 0.
        CHECK(!settings.isVisible(dvr::US("domecom")));
        set("serial_ptz_enabled", "int", "1");
        CHECK(settings.isVisible(dvr::US("domecom")));
        set("erroronvideoloss", "int", "0");
        CHECK(!settings.isVisible(dvr::US("receiving_images_timeout")));
        set("name", "string", "Gate");
        CHECK_EQUAL("Gate", text("name"));
        // The real-time adjustments stay out of the ordinary editor.
        CHECK(!settings.isVisible(dvr::US("rt_flipH")));
    }

    TEST_FIXTURE(CameraFixture, PerFrameSettingsIssueNoSetLineWhenUnchanged)
    {
        // Starts from zero so that lines issued while the fixture was being built cannot disturb
        // the counts.
        camera.setLines = 0;
        camera.setLiveI(dvr::US("motion_detected"), 0);
        CHECK_EQUAL(0, camera.setLines);
        // A changed value does go out as a "set" line, and it is this line, passed on to the base
        // by handleCommand, that must leave the new value in the settings.
        camera.setLiveI(dvr::US("motion_detected"), 1);
        CHECK_EQUAL(1, camera.setLines);
        CHECK_EQUAL(1, settings.getI(dvr::US("motion_detected")));
        // A saved setting keeps its "set" line even when nothing changes.
        camera.setLiveI(dvr::US("mot_tol"), 7);
        CHECK_EQUAL(2, camera.setLines);
    }

    TEST_FIXTURE(CameraFixture, IdentityAndEnabledFlag)
    {
        CHECK_EQUAL(-1, camera.getDeviceID());
        CHECK_EQUAL(-1, camera.getChannel());
        CHECK(camera.enabled());
        set("disabled", "int", "7");
        // The value 7 disables the camera just as 1 would be expected to, so the flag is not
        // compared with 1.
        CHECK(!camera.enabled());
    }

    TEST_FIXTURE(CameraFixture, AspectRatioFollowsTheSetting)
    {
        struct Case {
            char const* name;
            int setting;
            int width;
            int height;
            float expected;
        };
        // Settings 0 to 3 name a fixed ratio, and 4 takes it from the size passed in. A width of 0
        // gives 1.0 in that mode, and the number 9, which names no ratio, falls back to 4:3.
        Case const cases[] = {
            {"4:3", 0, 640, 480, 4.0F / 3.0F},      {"5:4", 1, 640, 480, 1.25F},
            {"16:9", 2, 640, 480, 16.0F / 9.0F},    {"16:10", 3, 640, 480, 1.6F},
            {"auto", 4, 640, 480, 640.0F / 480.0F}, {"auto without width", 4, 0, 480, 1.0F},
            {"unknown is 4:3", 9, 640, 480, 4.0F / 3.0F},
        };
        for (Case const& c : cases) {
            settings.setIn(dvr::US("camaspect"), c.setting);
            CHECK_CASE_EQUAL(c.name, c.expected, camera.getAspect(math::Size_template<int>(c.width, c.height)));
        }
    }

    TEST_FIXTURE(CameraFixture, ShowableImageGrowsToTheRatioAndTurns)
    {
        // Before the first picture the call has to return an image that is not ok, rather than
        // fail.
        CHECK(!camera.getShowableImage().isOk());
        camera.setImage(grayPicture({}, 640, 480));
        struct Case {
            char const* name;
            int aspect;
            int rotation;
            unsigned width;
            unsigned height;
        };
        // For 16:9 the height stays and the width grows: 480 * 16 / 9 is 853.3, cut to 853. A
        // quarter turn swaps the sides. Angles of 100 and -90 keep the size, so only an exact 90
        // is seen to swap them here.
        Case const cases[] = {
            {"16:9 widens", 2, 0, 853, 480},   {"4:3 stays", 0, 0, 640, 480},   {"quarter turn", 0, 90, 480, 640},
            {"half turn", 0, 180, 640, 480},   {"100 turns twice", 0, 100, 640, 480},
            {"negative stays", 0, -90, 640, 480},
        };
        for (Case const& c : cases) {
            settings.setIn(dvr::US("camaspect"), c.aspect);
            settings.setIn(dvr::US("rt_imagerotation"), c.rotation);
            dvrImage const shown = camera.getShowableImage();
            CHECK_CASE_EQUAL(c.name, c.width, shown.getWidth());
            CHECK_CASE_EQUAL(c.name, c.height, shown.getHeight());
        }
        dvrCamera::Picture const picture = camera.getShowablePicture();
        CHECK(picture.isOk());
    }

    TEST(StatusMeasuresTheFrameRateEveryFiveSeconds)
    {
        dvr::FixedClock clock(dvrTime(1000000, 0));
        dvrCamStatus status;
        status.frameSize.set(20000);
        status.update();
        // The average moves a twentieth of the way to the new size on each update. From 0 it
        // becomes 20000 / 20 = 1000, then 1000 * 0.95 + 1000 = 1950.
        CHECK_EQUAL(1000, status.averageFrameSize.get());
        status.update();
        CHECK_EQUAL(1950, status.averageFrameSize.get());

        // 130 frames of 40 ms make 5.2 seconds, just enough to complete one measuring period: 125
        // frames in 5 seconds are 25 per second. The frame is counted before update() so that it
        // belongs to the period that update() closes.
        for (int frame = 0; frame < 130; ++frame) {
            clock.advance(dvrTime(0, 40));
            status.framesReceived.increment();
            status.update();
        }
        CHECK_CLOSE(25.0F, status.fps.get(), 0.01F);
        // Calls within the next 4994 ms leave the rate alone.
        for (int frame = 0; frame < 10; ++frame) {
            clock.advance(dvrTime(0, 40));
            status.update();
        }
        CHECK_CLOSE(25.0F, status.fps.get(), 0.01F);
    }

    TEST(MaskNamesAndLegacyKeys)
    {
        CHECK_EQUAL("Area where motion detection is disabled", dvr::maskModeToString(MaskMode::Motion).getUTF8());
        // A mode number without a name gives an empty text.
        CHECK_EQUAL("", dvr::maskModeToString(static_cast<MaskMode>(2)).getUTF8());
        // The six names mask0 to mask5 each stand for a slice of 264 cells, together the 44 x 36 =
        // 1584 cells of the grid. The match is exact, including case.
        for (char const* name : {"mask0", "mask5"})
            CHECK_CASE(name, dvr::isLegacyMaskSettingName(dvr::UString::fromUTF8(name)));
        for (char const* name : {"", "...", "framerate", "Mask0", "mask", "mask6"})
            CHECK_CASE(name, !dvr::isLegacyMaskSettingName(dvr::UString::fromUTF8(name)));
    }

    TEST(LegacySliceValuesSetTheirCellsOnly)
    {
        struct Case {
            char const* value;
            std::vector<int> first;
        };
        // One letter stands for one cell from the start of the slice: B sets it, and A, C and D
        // leave it clear. The length of the expected list decides how many cells are compared.
        Case const cases[] = {
            {"", {0, 0, 0, 0}},         {"AAAA", {0, 0, 0, 0}}, {"BAAB", {1, 0, 0, 1}},
            {"BBBB", {1, 1, 1, 1}},     {"ABCD", {0, 1, 0, 0}},
            {"AAAAABBBBBBB", {0, 0, 0, 0, 0, 1, 1, 1, 1, 1, 1, 1}},
        };
        for (Case const& c : cases) {
            dvrMotion const mask =
                dvr::motionMaskFromSettingValue(0, dvr::UString::fromUTF8(c.value), dvrMotion(new dvrMotionBuffer()));
            CHECK_CASE(c.value, c.first == cells(mask, 0, static_cast<unsigned>(c.first.size())));
        }
        std::vector<unsigned char> all(dvrMotionBuffer::s_packedSize, 0xFF);
        dvrMotion const full(new dvrMotionBuffer(all.data(), true));
        // Slice 2 covers cells 528 to 791. The one-letter text clears all 264 of them, so cells
        // beyond the end of the text count as clear and do not keep their old value. Cell 527, the
        // last of slice 1, has to stay set.
        dvrMotion const sliced = dvr::motionMaskFromSettingValue(2, dvr::US("A"), full);
        CHECK_EQUAL(dvrMotionBuffer::s_cells - 264, setCells(sliced));
        CHECK_EQUAL(1u, static_cast<unsigned>(sliced->getData()[527]));
        CHECK_EQUAL(0u, static_cast<unsigned>(sliced->getData()[528]));
    }

    TEST(Base64MasksDecode)
    {
        dvrMotion const known = dvr::motionMaskFromBase64Value(
            dvr::US("ATwBAAEBAgAB0AEDATwDAAEfAcABAwIAAfABAQF+BAAB4AEPBAAB/gQAAeABDwQAAe4FAAEPBAAB+AQAAYABBwQAAXiHAA=="));
        CHECK(std::vector<int>({0, 0, 1, 1, 1, 1, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 1, 0}) == cells(known, 0, 18));
        CHECK_EQUAL(78u, setCells(known));
        CHECK_EQUAL(0u, setCells(known) - setCells(dvr::motionMaskFromBase64Value(dvr::US("ATwBAAEBAgAB0AEDATwDAAEfAc"
                                                                                          "ABAwIAAfABAQF+BAAB4AEPBAAB/"
                                                                                          "gQAAeABDwQAAe4FAAEPBAAB+AQ"
                                                                                          "AAYABBwQAAXiHAA=="))));
        // (1, 0x0F) then a run of 255 set bytes that would pass the end: only the first run stays.
        CHECK_EQUAL(4u, setCells(dvr::motionMaskFromBase64Value(dvr::US("AQ///w=="))));
        // Empty, malformed and cut-off texts decode to an empty grid, not to null, so callers can
        // read the result without a check.
        for (char const* broken : {"", "not base64!", "AQ"})
            CHECK_CASE_EQUAL(broken, 0u, setCells(dvr::motionMaskFromBase64Value(dvr::UString::fromUTF8(broken))));
        CHECK_EQUAL("xgA=", dvr::motionMaskToBase64Value(dvrMotion(new dvrMotionBuffer())).getUTF8());
        // The initialiser sets the first byte and zeroes the rest. Bits count from the lowest, so
        // this grid has only cell 0 set.
        unsigned char packed[dvrMotionBuffer::s_packedSize] = {1};
        CHECK_EQUAL("AQHFAA==", dvr::motionMaskToBase64Value(dvrMotion(new dvrMotionBuffer(packed, true))).getUTF8());
    }

    TEST_FIXTURE(CameraFixture, MasksTravelThroughTheirSettings)
    {
        CHECK_EQUAL(0u, setCells(camera.motion().getMotionMask(MaskMode::Motion)));
        // 0x0F sets cells 0 to 3, and 0x80 in byte 4 sets cell 4 * 8 + 7 = 39, which makes the
        // five cells counted below.
        unsigned char packed[dvrMotionBuffer::s_packedSize] = {0x0F, 0, 0, 0, 0x80};
        camera.motion().setMotionMask(MaskMode::AlternativeSensitivity, dvrMotion(new dvrMotionBuffer(packed, true)));
        std::string const stored = text("altsenszone");
        // Setting a mask stores it as text in its own setting. The same text is then given to
        // motionmask, which shows that both masks share one format.
        CHECK_EQUAL(5u, setCells(dvr::motionMaskFromBase64Value(dvr::UString::fromUTF8(stored))));

        set("motionmask", "string", stored);
        CHECK_EQUAL(5u, setCells(camera.motion().getMotionMask(MaskMode::Motion)));

        // A legacy slice merges into the motion mask, which is written back whole.
        set("mask3", "string", "BB");
        // Slice 3 starts at cell 3 * 264 = 792, so "BB" adds cells 792 and 793. The five earlier
        // cells lie in slice 0 and survive, which gives seven.
        dvrMotion const merged = camera.motion().getMotionMask(MaskMode::Motion);
        CHECK_EQUAL(7u, setCells(merged));
        CHECK_EQUAL(1u, static_cast<unsigned>(merged->getData()[3 * 264 + 1]));
        CHECK_EQUAL(dvr::motionMaskToBase64Value(merged).getUTF8(), text("motionmask"));
    }

    TEST_FIXTURE(CameraFixture, MotionIsMeasuredAgainstTheReference)
    {
        dvr::FixedClock clock(dvrTime(2000000, 0));
        CHECK_EQUAL(0, camera.motionDetect()); // no picture: nothing changes
        CHECK(!camera.motion().getMotion());

        camera.setImage(grayPicture({}));
        CHECK_EQUAL(0, camera.motionDetect()); // the first picture becomes the reference
        CHECK(!camera.motion().getMotion());
        // While no motion has been found the rectangle spans the whole grid, rows 0 to 35.
        CHECK_EQUAL(0, settings.getI(dvr::US("md_top")));
        CHECK_EQUAL(35, settings.getI(dvr::US("md_bottom")));

        unsigned const moving = 10 * 44 + 20;
        camera.setImage(grayPicture({moving}));
        CHECK(camera.motionDetect() > 0);
        CHECK(camera.motion().getMotion()->getData()[moving] != 0);

        // A picture of another size restarts with a new reference.
        camera.setImage(grayPicture({moving}, 176, 144));
        // The bright cell is in this picture too, yet the result is 0, because pictures of
        // different sizes are not compared.
        CHECK_EQUAL(0, camera.motionDetect());

        // The masked cell is not evaluated.
        camera.setImage(grayPicture({}));
        // The size changes back here, so this call only makes the dark picture the new reference.
        // Without it the next result would be 0 even if the mask had no effect.
        camera.motionDetect();
        unsigned char packed[dvrMotionBuffer::s_packedSize] = {};
        // Cell 460 is bit 4 of byte 57. A set bit in this mask switches the cell off, so the
        // bright picture that counted as motion above now gives 0.
        packed[moving / 8] = static_cast<unsigned char>(1U << (moving % 8));
        camera.motion().setMotionMask(MaskMode::Motion, dvrMotion(new dvrMotionBuffer(packed, true)));
        camera.setImage(grayPicture({moving}));
        CHECK_EQUAL(0, camera.motionDetect());
    }

    TEST_FIXTURE(CameraFixture, ReferenceStaysWithoutMotionUnlessEveryPictureCounts)
    {
        camera.setImage(grayPicture({}));
        camera.motionDetect();
        camera.setImage(grayPicture({}));
        camera.motionDetect();
        // md_type 0: the reference is still the first, dark picture, so the bright one moves.
        camera.setImage(grayPicture({5}));
        CHECK(camera.motionDetect() > 0);
        // No new picture has been set, so the same one is measured again. It gives 0 only because
        // the call before made it the reference when it found motion.
        CHECK(camera.motionDetect() == 0); // now the bright one is the reference

        settings.setIn(dvr::US("md_type"), 1);
        camera.setImage(grayPicture({}));
        CHECK(camera.motionDetect() > 0);
        CHECK(camera.motionDetect() == 0);
    }

    TEST_FIXTURE(CameraFixture, RecentMotionRectangleHasMargins)
    {
        dvr::FixedClock clock(dvrTime(3000000, 0));
        // The rate is set by hand, as no status update measures it here. It gives the one-second
        // history its length of 25 frames.
        camera.getStatus().fps.set(25);
        settings.setIn(dvr::US("md_type"), 1);
        struct Case {
            char const* name;
            unsigned cell;
            int top, left, bottom, right;
        };
        // The middle cell, row 10 and column 20, gets four cells on each side: rows 6 to 14 and
        // columns 16 to 24. A corner cell gets no margin at all, not even on the sides that face
        // into the grid.
        Case const cases[] = {
            {"middle", 10 * 44 + 20, 6, 16, 14, 24},
            {"top left corner", 0, 0, 0, 0, 0},
            {"bottom right corner", 35 * 44 + 43, 35, 43, 35, 43},
        };
        for (Case const& c : cases) {
            // Drops the last picture of the case before, so that the dark picture becomes the
            // reference and is not itself measured as motion.
            camera.motion().clearReferenceImage();
            camera.setImage(grayPicture({}));
            camera.motionDetect();
            // Thirty frames that flash the cell fill the history of one second with it.
            for (int frame = 0; frame < 30; ++frame) {
                camera.setImage(grayPicture(frame % 2 == 0 ? std::vector<unsigned>{c.cell} : std::vector<unsigned>{}));
                camera.motionDetect();
            }
            CHECK_CASE_EQUAL(c.name, c.top, settings.getI(dvr::US("md_top")));
            CHECK_CASE_EQUAL(c.name, c.left, settings.getI(dvr::US("md_left")));
            CHECK_CASE_EQUAL(c.name, c.bottom, settings.getI(dvr::US("md_bottom")));
            CHECK_CASE_EQUAL(c.name, c.right, settings.getI(dvr::US("md_right")));
        }
    }
}
