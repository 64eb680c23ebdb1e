// Tests of a remote recorder's camera on its own: the settings records, the video chunks and sound
// blocks of its answers, the received settings it takes, and its thread.
#include "link/camera_client.h"
#include "devices/tests/camera_fixture.h"
#include "link/client_camera_thread.h"
#include "link/received_settings.h"

#include "audio/local_audio.h"
#include "objects/setting.h"
#include "testing/case_check.h"
#include "testing/eventually.h"

#include <UnitTest++/UnitTestPP.h>

#include <chrono>
#include <cstring>
#include <string>
#include <thread>
#include <tuple>
#include <vector>

using dvr::testing::eventually;

using dvr::US;

namespace {

using Record = std::tuple<std::string, std::string, std::string>;

// Collects what doReceiveSettings reports as a list of plain byte strings, so a test compares
// number, order and content of the records in one step. The callback fills the local list through
// a reference, which is sound because the list is returned only after the call is over.
std::vector<Record> records(std::string const& bytes)
{
    std::vector<Record> found;
    dvr::doReceiveSettings(
        reinterpret_cast<unsigned char const*>(bytes.data()), static_cast<unsigned>(bytes.size()),
        [&found](dvr::UString const& name, dvr::UString const& type, dvr::UString const& value) {
            found.emplace_back(name.getUTF8(), type.getUTF8(), value.getUTF8());
        });
    return found;
}

// One chunk of a video answer: the header line, the payload and a motion mask with byte 5 set.
std::string chunk(std::string const& payload, std::string const& codec = "MJPG", std::string const& size = "")
{
    // The mask follows the payload and is part of the announced size: a payload of 1000 bytes
    // gives the size word 1198. A size given by the caller replaces only that word, not the bytes,
    // which is how a case announces a wrong length.
    std::string mask(198, '\0');
    mask[5] = 0x21;
    std::string const sizeWord = size.empty() ? std::to_string(payload.size() + mask.size()) : size;
    return codec + " 352 288 " + sizeWord + "\r\n" + payload + mask;
}

// The helpers call the camera's receive methods directly on the test's thread, so results can be
// checked right after the call. Only the test that runs dvrClientCameraThread has to wait for
// them.
struct ClientCameraFixture {
    // Hands the bytes to the camera as a video answer (in a buffer of its own, as the link does).
    static void video(dvrCamera_client& camera, std::string bytes)
    {
        // The added NUL stands behind the answer and is not counted in the length passed on. The
        // string is taken by value, so the camera gets a writable buffer that is not shared with
        // the case table.
        bytes.push_back('\0');
        camera.receiveImage(reinterpret_cast<unsigned char*>(bytes.data()), static_cast<unsigned>(bytes.size() - 1), 1);
    }
    static void audio(dvrCamera_client& camera, std::string bytes)
    {
        bytes.push_back('\0');
        camera.receiveAudio(reinterpret_cast<unsigned char*>(bytes.data()), static_cast<unsigned>(bytes.size() - 1), 2);
    }
    static void receivedSettings(dvrCamera_client& camera, std::string bytes)
    {
        // No NUL is added here, since the records bring the NUL of each field themselves and the
        // length must cover exactly those.
        camera.receiveSettings(reinterpret_cast<unsigned char*>(bytes.data()), static_cast<unsigned>(bytes.size()), 3);
    }

    camera_fixture::Services services;
    std::string const picture = camera_fixture::flatJpeg(90);
};

} // namespace

SUITE(ClientCamera)
{
    TEST(FieldsAreReadUpToTheirNulOrTheEnd)
    {
        // The length is given because a string made from the bare literal would end at the first
        // NUL.
        std::string const bytes("aa\0bb\0cc", 8);
        auto const* position = reinterpret_cast<unsigned char const*>(bytes.data());
        long remaining = 8;
        char const* const expected[] = {"aa", "bb", "cc"};
        for (char const* field : expected)
            CHECK_EQUAL(field, dvr::fetchSettingsField(position, remaining).value_or(US("-")).getUTF8());
        // The remaining count runs 8, 5, 2, -1: each field takes its two bytes and one for the
        // NUL, also for "cc", which has none. The -1 thus tells an unterminated end from a clean
        // one, which leaves 0.
        CHECK_EQUAL(-1, remaining);
        CHECK(!dvr::fetchSettingsField(position, remaining));
        long empty = 0;
        CHECK(!dvr::fetchSettingsField(position, empty));
        CHECK_EQUAL(0, empty);
    }

    TEST(SettingsRecordsAreTakenThreeFieldsAtATime)
    {
        // The literal is split before the digit because "\00" would be read as a single escape.
        // The length is 16 for the name with its NUL, 4 for the type and 2 for the value, 22 in
        // all.
        std::string const motion("motion_detected\0int\0" "0\0", 22);
        struct Case {
            char const* name;
            std::string bytes;
            std::vector<Record> expected;
        };
        // The explicit lengths decide where an answer ends: 20 bytes stop after the type's NUL and
        // 16 after the name's. In the case of a value without NUL the 7 bytes end on the "5"
        // itself. A lone NUL is an empty name with no type or value after it, so it gives no
        // record.
        Case const cases[] = {
            {"one record", motion, {{"motion_detected", "int", "0"}}},
            {"two records", motion + std::string("abcdef_detected\0string\0a\xC3\xA4" "a\0", 28),
             {{"motion_detected", "int", "0"}, {"abcdef_detected", "string", "a\xC3\xA4" "a"}}},
            {"no value", std::string("motion_detected\0int\0", 20), {}},
            {"name only", std::string("motion_detected\0", 16), {}},
            {"value not UTF-8", std::string("motion_detected\0string\0\xE4\0", 25), {}},
            {"invalid record then a valid one", std::string("a\0string\0\xE4\0", 11) + motion,
             {{"motion_detected", "int", "0"}}},
            {"value without NUL at the end", motion + std::string("x\0int\0" "5", 7), {{"motion_detected", "int", "0"}}},
            {"one NUL", std::string(1, '\0'), {}},
            {"empty", std::string(), {}},
        };
        for (Case const& c : cases)
            CHECK_CASE(c.name, c.expected == records(c.bytes));
    }

    // Chunks are decoded up to the first one that is cut short, has no decoder or no header; a
    // chunk too small for its motion mask is passed over. Only decoded chunks count.
    TEST_FIXTURE(ClientCameraFixture, VideoChunksAreDecodedUntilTheFirstBrokenOne)
    {
        // With an empty picture the chunks would hold only a mask and the frame counts below would
        // mean nothing, so the test ends here.
        REQUIRE CHECK(!picture.empty());
        std::string const good = chunk(picture);
        struct Case {
            char const* name;
            std::string answer;
            int frames;
        };
        // A chunk can be passed over only when its size word leads to the next one. The sizes of
        // the 100-byte chunk and of the 99999-wide picture do, so the good chunk behind them still
        // counts. A header of three words has no size, so the good chunk after it is not reached.
        // The refusal's 14 bytes are 13 letters and spaces plus the literal's own NUL.
        Case const cases[] = {
            {"one chunk", good, 1},
            {"two chunks", good + good, 2},
            {"second chunk cut short", good + good.substr(0, good.size() - 1), 1},
            {"size below the mask, then a good chunk", "MJPG 352 288 100\r\n" + std::string(100, 'x') + good, 1},
            {"unknown codec", chunk(picture, "XXXX") + good, 0},
            {"size not a number", chunk(picture, "MJPG", "12x"), 0},
            {"no line end", std::string("MJPG 352 288 10"), 0},
            {"three words", std::string("MJPG 352 288\r\n") + good, 0},
            {"size beyond the answer", chunk(picture, "MJPG", "99999999"), 0},
            {"picture too large", "MJPG 99999 288 " + std::to_string(picture.size() + 198) + "\r\n" + picture +
                                      std::string(198, '\0') + good, 1},
            {"refusal", std::string("access denied", 14), 0},
            {"empty", std::string(), 0},
        };
        for (Case const& c : cases) {
            // A new camera for each case starts without a picture and with a frame count of 0, so
            // nothing carries over from the case before.
            dvrCamera_client camera(nullptr, nullptr);
            video(camera, c.answer);
            CHECK_CASE(c.name, c.frames == camera.getStatus().framesReceived.get());
            CHECK_CASE(c.name, (c.frames > 0) == camera.getImage().isOk());
            if (c.frames > 0) {
                CHECK_CASE(c.name, 1 == camera.getStatus().streamState.get());
                // The expected size is everything behind the header's line end, payload and mask
                // together. For a size word of 1198 the line end is at 17 and the chunk has 1217
                // bytes: 1217 - 17 - 2 = 1198.
                CHECK_CASE(c.name, static_cast<int>(good.size() - good.find("\r\n") - 2) ==
                                       camera.getStatus().frameSize.get());
                // The value 0x21 is set only by chunk(); the passed-over chunks carry zeros or "x"
                // there. The check therefore shows that the mask belongs to the chunk that was
                // decoded.
                CHECK_CASE(c.name, 0x21 == camera.motion().getMotion()->getPacked()[5]);
            } else {
                // State 4 is expected only when no chunk was decoded. A broken chunk after a good
                // one leaves the state at 1, as the case with the cut second chunk shows.
                CHECK_CASE(c.name, 4 == camera.getStatus().streamState.get());
            }
        }
    }

    TEST_FIXTURE(ClientCameraFixture, SoundBlocksNeedAWholeHeaderAndAllTheirBytes)
    {
        dvr::Installed<dvr::LocalAudio, camera_fixture::HeardAudio> speakers;
        camera_fixture::HeardAudio& heard = speakers;
        std::string const header = "codec=MLAW datalen=800 resolution=1 samplerate=8000 timestamp=1700000000000   ";
        struct Case {
            char const* name;
            std::string answer;
            bool played;
        };
        // The NUL between header and samples is added as a char or a one-character string, because
        // one inside a literal would cut the text there. The short block has 799 of the announced
        // 800 bytes. A length of "+1" is refused although many number parsers would accept it.
        Case const cases[] = {
            {"whole block", header + '\0' + std::string(800, 'U'), true},
            {"one byte short", header + '\0' + std::string(799, 'U'), false},
            {"no NUL", header, false},
            {"unknown codec", "codec=MP3 datalen=1 samplerate=8000" + std::string(1, '\0') + "U", false},
            {"no rate", "codec=MLAW datalen=1" + std::string(1, '\0') + "U", false},
            {"length with a sign", "codec=MLAW datalen=+1 samplerate=8000" + std::string(1, '\0') + "U", false},
            {"zero length", "codec=MLAW datalen=0 samplerate=8000" + std::string(1, '\0'), false},
            {"header not a parameter string", "codec=ML=AW datalen=1 samplerate=8000" + std::string(1, '\0') + "U",
             false},
        };
        // All cases share one camera, so the refused blocks arrive after one that was played.
        dvrCamera_client camera(nullptr, nullptr);
        for (Case const& c : cases) {
            std::size_t const before = heard.clips().size();
            audio(camera, c.answer);
            CHECK_CASE(c.name, c.played == (heard.clips().size() == before + 1));
        }
        // The loop would also pass a refused block that added two clips; the total rules that out.
        // It must hold before the first clip is read below.
        REQUIRE CHECK_EQUAL(1u, heard.clips().size());
        CHECK_EQUAL("800@8000", heard.clips()[0]);
    }

    // Received settings are applied, never the camera's identity on the link, secret, unsaved, local
    // or "textevent" ones; an integer that is no number becomes 0.
    TEST_FIXTURE(ClientCameraFixture, ReceivedSettingsLeaveIdentityAndSecretsAlone)
    {
        dvrCamera_client camera(nullptr, nullptr);
        dvrSettingSet& settings = *camera.getSettingSet();
        settings.setSn(US("original"), US("gate"));
        // The secret, the unsaved and the "textevent" setting are created first, so that their
        // records are refused by flag or name and not merely because the setting is absent. The
        // record "unknown" covers the absent one.
        settings.addHidden(US("secretkey"), DVR_VALUE_STRING, DVR_SETTING_SECRET);
        settings.addHidden(US("live_value"), DVR_VALUE_INT, DVR_SETTING_NOSAVE);
        settings.addHidden(US("textevent_1"), DVR_VALUE_STRING);
        settings.setIn(US("camaspect"), 1);
        auto const record = [](char const* name, char const* type, char const* value) {
            return std::string(name) + '\0' + type + '\0' + value + '\0';
        };
        // The records go in as one answer, with the one to be applied first. The "disabled" record
        // has the type word "blob", and its value 1 must not arrive.
        receivedSettings(camera, record("camaspect", "int", "2") + record("legacyname", "string", "elsewhere") +
                             record("original", "string", "other") + record("client", "int", "0") +
                             record("secretkey", "string", "peer") + record("live_value", "int", "5") +
                             record("textevent_1", "string", "x") + record("unknown", "int", "1") +
                             record("disabled", "blob", "1"));
        CHECK_EQUAL(2, settings.getI(US("camaspect")));
        CHECK_EQUAL("", settings.getS(US("legacyname")).getUTF8());
        CHECK_EQUAL("gate", settings.getS(US("original")).getUTF8());
        // The test never sets "client", so the 1 comes from the camera itself, and the peer's 0
        // must not replace it.
        CHECK_EQUAL(1, settings.getI(US("client")));
        CHECK_EQUAL("", settings.getS(US("secretkey")).getUTF8());
        // The camera takes only saved values here, unlike a proxy that mirrors with
        // ReceivedValues::Live.
        CHECK_EQUAL(0, settings.getI(US("live_value")));
        CHECK_EQUAL("", settings.getS(US("textevent_1")).getUTF8());
        CHECK(!settings.has(US("unknown")));
        CHECK_EQUAL(0, settings.getI(US("disabled")));

        // The setting holds 2 at this point, so reading 0 shows that the bad number was stored and
        // the record not just skipped.
        receivedSettings(camera, record("camaspect", "int", "many"));
        CHECK_EQUAL(0, settings.getI(US("camaspect")));
    }

    // Answers queued by the link reach the camera on its thread; 30 s without video mark the stream
    // as silent, and the thread then still ends at once.
    TEST_FIXTURE(ClientCameraFixture, TheThreadHandsOverAnswersAndMarksASilentStream)
    {
        // The thread works on a pointer to the camera, so the camera is declared first: should the
        // test end early, the thread is destroyed before it.
        dvrCamera_client camera(nullptr, nullptr);
        auto thread = std::make_unique<dvrClientCameraThread>(&camera);
        REQUIRE CHECK(thread->run());
        std::string const answer = chunk(picture);
        // This handle of the test's own keeps the handler alive past thread.reset(), as a link
        // would.
        dvrSharedObject<dvrQueuedResponseHandler> const handler = thread->videoHandler();
        void* const room = handler->getBuffer(static_cast<unsigned>(answer.size() + 1), 7);
        std::memcpy(room, answer.data(), answer.size());
        handler->dataReceived(room, static_cast<unsigned>(answer.size()), 7);
        // The count goes up before the picture is made current and the stream marked as running.
        CHECK(eventually([&] {
            return camera.getStatus().framesReceived.get() == 1 && camera.getStatus().streamState.get() == 1;
        }));

        // The fixture's clock is moved just past the 30 s limit, so the silence is reached without
        // really waiting.
        services.clock.advance(dvrTime(31));
        CHECK(eventually([&] { return camera.getStatus().streamState.get() == 2; }));
        // The time is taken from the real steady clock, which the fixture's clock does not move.
        // The bound of 2 s would fail if ending the thread had to sit out a long wait.
        auto const start = std::chrono::steady_clock::now();
        thread.reset();
        CHECK(std::chrono::steady_clock::now() - start < std::chrono::seconds(2));
        // A handler the link still holds drops what comes after the thread.
        void* const late = handler->getBuffer(4, 7);
        // The test does not write to the late buffer, so this step does not depend on getBuffer
        // still giving room.
        handler->dataReceived(late, 3, 7);
        unsigned id = 0;
        unsigned char* data = nullptr;
        unsigned length = 0;
        CHECK(!handler->peekResponse(id, data, length));
    }
}
