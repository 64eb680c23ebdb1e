// Tests of the MJPEG stream camera's picture cutting: reads of a scripted stream are handed to the
// camera's capture step, and the pictures it hands to the frame ring are compared with those sent.
#include "cameras/camera_mjpeg.h"

#include "devices/tests/camera_fixture.h"
#include "objects/tests/core_services_fake.h"
#include "testing/case_check.h"
#include "testing/log_capture.h"
#include "users/global_state.h"

#include <UnitTest++/UnitTestPP.h>

#include <string>
#include <vector>

namespace {

using dvr::US;

// Past start-up, without global settings.
class IdleGlobals : public dvr::GlobalState {
public:
    dvrSettingSet* globalSettings() override { return nullptr; }
    bool isInitializing() override { return false; }
};

// A stream camera without device or URL: the test hands it the bytes of each read.
class StepCamera : public dvrCamera_mjpeg {
public:
    explicit StepCamera(dvrMjpegCutter::Limits limits = {})
        : dvrObject(nullptr), dvrCamera_mjpeg(nullptr, nullptr, limits)
    {
        init();
        // Nothing captures or decodes: the test runs the steps itself.
        viewers().setRecordingAllowed(false);
    }
    ~StepCamera() override { deinit(); }
    dvr::UString getType() const override { return US("mjpegstep"); }
    using dvrCamera_mjpeg::cutter;

    // One capture step after a read that delivered bytes; with `ended`, the transfer ended after them.
    // Answers the step's result and appends a picture the step delivered to `pictures`.
    int step(std::string const& bytes, bool ended, std::vector<std::string>& pictures)
    {
        cutter().buffer().append(reinterpret_cast<unsigned char const*>(bytes.data()), unsigned(bytes.size()));
        if (ended)
            streamInterrupted(0);
        int const result = takePicture();
        std::vector<dvrCompressedFrameHandle> const frames = frameRing().frames();
        if (!frames.empty() && frames.back()->sequence != m_lastSequence) {
            m_lastSequence = frames.back()->sequence;
            pictures.emplace_back(reinterpret_cast<char const*>(frames.back()->data), frames.back()->size);
        }
        return result;
    }

private:
    std::int64_t m_lastSequence = 0;
};

// A picture as the cutter sees one: start marker, body, end marker.
std::string picture(char body, std::size_t length)
{
    return std::string("\xFF\xD8", 2) + std::string(length, body) + std::string("\xFF\xD9", 2);
}

std::string const part = "--myboundary\r\nContent-Type: image/jpeg\r\nContent-Length: 12\r\n\r\n";

struct Read {
    std::string bytes;
    bool ended = false;
};

struct Case {
    char const* name;
    std::vector<Read> reads;
    std::vector<int> results; // one per read
    std::vector<std::string> pictures;
};

} // namespace

SUITE(MjpegCutting)
{
    // Every step takes out at most one picture, found by its markers alone, and never glues bytes of
    // an ended transfer to those of the next one.
    TEST(PicturesAreCutAtTheirMarkers)
    {
        std::string const a = picture('a', 8);
        std::string const b = picture('b', 8);
        std::string const c = picture('c', 300);
        std::vector<Case> const cases = {
            {"stream starting inside a picture", {{"aaaa\xFF\xD9" + part + a}}, {1}, {a}},
            {"start marker split between reads", {{part + "\xFF"}, {a.substr(1)}}, {2, 1}, {a}},
            {"two pictures in one read", {{part + a + part + b}, {""}, {""}}, {1, 1, 2}, {a, b}},
            {"picture over many reads", {{c.substr(0, 100)}, {c.substr(100, 100)}, {c.substr(200)}}, {2, 2, 1}, {c}},
            {"end marker split between reads", {{a.substr(0, a.size() - 1)}, {a.substr(a.size() - 1)}}, {2, 1}, {a}},
            {"garbage and headers between pictures",
             {{"\r\n\x01\xFF\x00junk" + part + a + "\r\n\xFF\xFF" + part + b}, {""}},
             {1, 1},
             {a, b}},
            {"first end marker ends the picture",
             {{std::string("\xFF\xD8xx\xFF\xD9yy\xFF\xD9", 10)}},
             {1},
             {std::string("\xFF\xD8xx\xFF\xD9", 6)}},
            {"transfer ended inside a picture", {{part + a.substr(0, 6), true}, {part + b}}, {2, 1}, {b}},
            {"transfer ended after a whole picture",
             {{part + a + part + b.substr(0, 3), true}, {part + c}, {""}},
             {1, 2, 1},
             {a, c}},
            {"partial picture outliving two ended transfers",
             {{a + a + "\xFF\xD8xx", true}, {"\xFF\xD9" + part, true}, {""}, {part + b}},
             {1, 1, 2, 1},
             {a, a, b}},
            {"transfer ended inside a start marker",
             {{a + "\xFF", true}, {"\xD8" + part + b}, {""}},
             {1, 2, 1},
             {a, b}},
        };
        for (Case const& test : cases) {
            camera_fixture::Services services;
            objects_fixture::MainLoopFake mainLoop;
            dvr::Installed<dvr::GlobalState, IdleGlobals> globals;
            StepCamera camera;
            std::vector<std::string> pictures;
            std::vector<int> results;
            for (Read const& read : test.reads)
                results.push_back(camera.step(read.bytes, read.ended, pictures));
            dvr::testing::checkCaseEqual(__LINE__, test.name, test.results.size(), results.size());
            for (std::size_t i = 0; i < results.size() && i < test.results.size(); ++i)
                dvr::testing::checkCaseEqual(__LINE__, test.name, test.results[i], results[i]);
            CHECK_CASE(test.name, pictures == test.pictures);
        }
    }

    // A picture that outgrows the bound without an end marker is dropped with a warning; the stream
    // picks up at the next start, and the buffer never holds more than its bound.
    TEST(OversizedPictureIsDropped)
    {
        camera_fixture::Services services;
        objects_fixture::MainLoopFake mainLoop;
        dvr::Installed<dvr::GlobalState, IdleGlobals> globals;
        dvr::testing::LogCapture log;
        StepCamera camera(dvrMjpegCutter::Limits{64, 256});
        std::string const big = picture('x', 100);
        std::string const small = picture('s', 10);
        std::vector<std::string> pictures;
        CHECK_EQUAL(2, camera.step(big.substr(0, 40), false, pictures));
        CHECK_EQUAL(2, camera.step(big.substr(40, 40), false, pictures));
        CHECK(log.contains("without end marker"));
        CHECK_EQUAL(1u, camera.cutter().buffer().getSize());
        CHECK_EQUAL(2, camera.step(big.substr(80), false, pictures));
        CHECK_EQUAL(1, camera.step(part + small, false, pictures));
        CHECK(pictures == std::vector<std::string>{small});

        std::string many;
        for (int i = 0; i < 30; ++i)
            many += part + small;
        camera.cutter().buffer().append(reinterpret_cast<unsigned char const*>(many.data()), unsigned(many.size()));
        CHECK_EQUAL(0u, camera.cutter().room());
    }
}
