// Tests of reading stored frame records whose page file was damaged under the index: every read of
// the place fails as for a missing record, and the damage is logged once per page file.
#include "store/stored_frame_reader.h"

#include "store/tests/recorded_store.h"
#include "store/tests/queued_frame.h"
#include "testing/case_check.h"
#include "testing/log_capture.h"
#include "tools/path.h"
#include "users/global_state.h"

#include <UnitTest++/UnitTestPP.h>
#include <wx/log.h>

#include <ctime>
#include <filesystem>
#include <fstream>
#include <string>

namespace {

// The bytes of the records read at (a, 0, offset) by a reader of its own, without a size limit
// that matters.
std::string readAt(std::uint32_t offset)
{
    std::string bytes;
    auto const grow = [&bytes](std::size_t count) {
        std::size_t const at = bytes.size();
        bytes.resize(at + count);
        return bytes.data() + at;
    };
    std::size_t const read = dvr::readStoredFrames('a', 0, offset, grow, 0, 1 << 20, nullptr, {});
    bytes.resize(read);
    return bytes;
}

} // namespace

// Page 0 holds a group of two frames written together (100 and 200 payload bytes, 352 and 452
// bytes as records); each case damages it another way, in a store of its own so that each has a
// page file of its own.
TEST(DamagedPagesFailEveryReadAndAreLoggedOnce)
{
    // No global settings: no two-person authorisation limits how far the reads look back.
    dvr::ScopedService<dvr::GlobalState> const globals{&dvr::GlobalState::standIn()};
    enum class Damage { None, Cut, ZeroHeaders };
    struct Case {
        char const* name;
        Damage damage;
        std::uintmax_t size; // what the page is cut to
        std::size_t answered;
        std::size_t logged;
    } const cases[] = {
        {"sound page", Damage::None, 0, 804, 0},
        {"cut inside the second record", Damage::Cut, 352 + 300, 352, 1},
        {"cut inside the first payload", Damage::Cut, 300, 0, 1},
        {"cut inside the first headers", Damage::Cut, 100, 0, 1},
        {"cut to nothing", Damage::Cut, 0, 0, 1},
        {"first headers zeroed", Damage::ZeroHeaders, 0, 0, 1},
    };
    for (Case const& c : cases) {
        store_fixture::RecordedStore recorded;
        auto const first = store_fixture::countingPayload(100, 1, 3);
        auto const second = store_fixture::countingPayload(200, 2, 5);
        dvrTime const taken(static_cast<std::int32_t>(std::time(nullptr)) - 10, 0);
        REQUIRE CHECK(recorded.write(
            store_fixture::queuedFrame(100, dvrImageHeader::KEY | dvrImageHeader::NEXT_FRAME_FOLLOWS, taken),
            first.data()));
        REQUIRE CHECK(recorded.write(store_fixture::queuedFrame(200, 0, taken), second.data()));
        recorded.finish();
        std::string const page = recorded.page('a', 0);
        REQUIRE CHECK_EQUAL(804u, page.size());
        std::string const path = getCaptureFilePath('a', 0, recorded.root).getUTF8();
        if (c.damage == Damage::Cut)
            std::filesystem::resize_file(path, c.size);
        if (c.damage == Damage::ZeroHeaders) {
            std::fstream file(path, std::ios::binary | std::ios::in | std::ios::out);
            file << std::string(252, '\0');
        }
        recorded.install();

        dvr::testing::LogCapture captured;
        for (int read = 0; read < 2; ++read)
            CHECK_CASE(c.name, page.substr(0, c.answered) == readAt(0));
        wxLog::FlushActive();
        std::size_t logged = 0;
        for (auto const& message : captured.messages())
            logged += message.text.find(path) != std::string::npos ? 1 : 0;
        CHECK_CASE_EQUAL(c.name, c.logged, logged);
    }
}
