// Recorded frames read across a recorder link on loopback, beside reading the same page files locally.
//
// Usage: bench_link_read [frames [batch [in-flight]]]   (default 4000 frames, 32 per request, 4 requests
//                                                       in flight)
//
// A store in a temporary folder is filled with the frames of a 4 Mbit/s 25 fps H.264 stream (a
// 60,000-byte keyframe every 25 frames, 18,000 bytes between) by the store's own writer. The local
// baseline reads every frame by its place (partition, page, offset from the index) with the reader the
// server uses. The link is this recorder's own client device, logged in over TLS (as every password
// login is) to a server device on a loopback port; it reads the same places with "readframes"
// requests of `batch` places each, keeping `in-flight` requests open. Both read the whole store three
// times and the best pass counts; the page files are in the page cache for both. Printed: frames/s
// and MB/s of each, and the link's share of the local rate (goal: at least 0.7).
#include "server/stored_frame_reader.h"
#include "server/tests/recorded_store.h"
#include "server/tests/request_fixture.h"

#include "database/db_query.h"
#include "devices/device_client.h"
#include "devices/device_services.h"
#include "objects/tests/core_services_fake.h"
#include "users/passwords.h"

#include <wx/init.h>
#include <wx/log.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

using dvr::US;

namespace {

using Clock = std::chrono::steady_clock;

constexpr int framesPerSecond = 25;
constexpr std::uint32_t keyframeBytes = 60000;
constexpr std::uint32_t frameBytes = 18000;

struct Place {
    char partition;
    std::uint32_t page;
    std::uint32_t offset;
};

struct Pass {
    double seconds = 0;
    std::size_t frames = 0;
    std::size_t bytes = 0;
};

// Counts the answers of the link's requests and the record bytes they carry.
class Answers : public dvrResponseHandler {
public:
    void* getBuffer(unsigned length, unsigned) override
    {
        m_buffer.resize(std::max<std::size_t>(m_buffer.size(), length));
        return m_buffer.data();
    }
    void dataReceived(void* data, unsigned length, unsigned) override
    {
        // The reply starts with the record lengths, separated by spaces and ended by NUL.
        char const* const text = static_cast<char const*>(data);
        std::size_t const end = std::string_view(text, length).find('\0');
        std::size_t frames = 0;
        if (end != std::string_view::npos && end > 0)
            frames = static_cast<std::size_t>(std::count(text, text + end, ' ')) + 1;
        std::lock_guard lock(m_lock);
        ++m_answers;
        m_frames += frames;
        m_bytes += end == std::string_view::npos ? 0 : length - end - 1;
        m_changed.notify_all();
    }
    // Waits until `answers` answers have come in; false after 60 s without one.
    bool waitFor(std::size_t answers)
    {
        std::unique_lock lock(m_lock);
        return m_changed.wait_for(lock, std::chrono::seconds(60), [&] { return m_answers >= answers; });
    }
    void totals(std::size_t& frames, std::size_t& bytes)
    {
        std::lock_guard lock(m_lock);
        frames = m_frames;
        bytes = m_bytes;
    }

private:
    std::vector<char> m_buffer; // the link's thread only
    std::mutex m_lock;
    std::condition_variable m_changed;
    std::size_t m_answers = 0;
    std::size_t m_frames = 0;
    std::size_t m_bytes = 0;
};

struct Bench : servertest::RequestFixture {
    Bench()
    {
        rights.grant("c_rec");
        link.init();
        link.setUUID(dvrObject::generateUUID());
    }
    ~Bench()
    {
        link.getSettingSet()->setI(US("disconnect"), 1);
        server.deinit();
    }

    bool fill(std::size_t frames)
    {
        std::vector<unsigned char> const payload(keyframeBytes, 0x5a);
        std::int32_t const start =
            static_cast<std::int32_t>(std::time(nullptr)) - static_cast<std::int32_t>(frames / framesPerSecond) - 60;
        for (std::size_t i = 0; i < frames; ++i) {
            bool const key = i % framesPerSecond == 0;
            dvrFileQueueData data;
            data.head.length = key ? keyframeBytes : frameBytes;
            data.head.width = 1920;
            data.head.height = 1080;
            data.head.flags = key ? dvrImageHeader::KEY : 0;
            data.head.codec = {'H', '2', '6', '4'};
            data.time = dvrTime(start + static_cast<std::int32_t>(i / framesPerSecond),
                                static_cast<int>(i % framesPerSecond) * 40);
            data.camera = dvrCameraID(3, 1);
            if (!recorded.write(data, payload.data()))
                return false;
        }
        recorded.finish();
        recorded.install();
        return true;
    }

    // The places of the video frames in the index, in time order.
    std::vector<Place> places() const
    {
        auto const db = dvrDB_sql::doCreate(dvrDBPurpose::BackupIndex, dvr::UString(SQLITE3_DATABASE_TYPE),
                                            recorded.index, false, false);
        dvrDBCustomQuery query{US("SELECT phys_partition AS p, phys_fn AS f, phys_offset AS o FROM Datum ORDER BY id")};
        std::vector<Place> found;
        if (!db || !db->executeQuery(query))
            return found;
        for (dvrDBRow const& row : query.getRows()) {
            std::string const partition = row.get(US("p")).getUTF8();
            found.push_back({partition.empty() ? 'a' : partition[0],
                             static_cast<std::uint32_t>(std::stoul(row.get(US("f")).getUTF8())),
                             static_cast<std::uint32_t>(std::stoul(row.get(US("o")).getUTF8()))});
        }
        return found;
    }

    bool connect()
    {
        dvrSettingSet& settings = *link.getSettingSet();
        settings.setSn(US("host"), US("127.0.0.1"));
        settings.setIn(US("port"), port());
        settings.setSn(US("username"), US("alice"));
        settings.setSn(US("password"), encryptPassword(US("s3cret")));
        settings.setIn(US("encryptionpolicy"), 1);
        settings.setSn(US("peer_fingerprint"), dvr::UString());
        // The certificate is accepted on first contact.
        accept = std::thread([this] {
            for (int i = 0; i < 3000 && link.getConnectionState() != dvrConnection::State::Connected; ++i) {
                std::this_thread::sleep_for(std::chrono::milliseconds(10));
                link.getSettingSet()->setSn(US("certaccept"), US("accept"));
            }
        });
        settings.setI(US("connect"), 1);
        auto const end = Clock::now() + std::chrono::seconds(60);
        while (link.getConnectionState() != dvrConnection::State::Connected && Clock::now() < end) {
            link.refresh();
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
        }
        accept.join();
        return link.getConnectionState() == dvrConnection::State::Connected;
    }

    Pass readLocally(std::vector<Place> const& all) const
    {
        Pass pass;
        std::vector<char> buffer;
        auto const grow = [&buffer](std::size_t count) -> char* {
            std::size_t const before = buffer.size();
            buffer.resize(before + count);
            return buffer.data() + before;
        };
        auto const started = Clock::now();
        for (Place const& place : all) {
            buffer.clear();
            std::size_t const read =
                dvr::readStoredFrames(place.partition, place.page, place.offset, grow, 0, 256u << 20, nullptr,
                                       [](unsigned char const*) { return true; });
            if (read > 0)
                ++pass.frames;
            pass.bytes += read;
        }
        pass.seconds = std::chrono::duration<double>(Clock::now() - started).count();
        return pass;
    }

    Pass readOverLink(std::vector<Place> const& all, std::size_t batch, std::size_t inFlight)
    {
        dvrSharedObject<Answers> const answers(new Answers);
        std::size_t sent = 0;
        auto const started = Clock::now();
        for (std::size_t first = 0; first < all.size(); first += batch) {
            if (sent >= inFlight && !answers->waitFor(sent - inFlight + 1))
                break;
            std::size_t const count = std::min(batch, all.size() - first);
            std::string text = "readframes " + std::to_string(count) + " 0 0";
            for (std::size_t i = first; i < first + count; ++i)
                text += std::string(" ") + all[i].partition + " " + std::to_string(all[i].page) + " " +
                        std::to_string(all[i].offset);
            if (link.processRequest(answers, dvr::UString::fromUTF8(text), -1, true) == 0)
                break;
            ++sent;
        }
        answers->waitFor(sent);
        Pass pass;
        pass.seconds = std::chrono::duration<double>(Clock::now() - started).count();
        answers->totals(pass.frames, pass.bytes);
        return pass;
    }

    servertest::RecordedStore recorded;
    // The link runs without a core: what it would ask the core for is the stand-in's nothing.
    dvr::ScopedDeviceServices const withoutCore{dvr::DeviceServices::standIn()};
    dvrDevice_client link{nullptr, dvrDevice_client::Mode::Ordinary};
    std::thread accept;
};

Pass best(std::vector<Pass> const& passes)
{
    return *std::min_element(passes.begin(), passes.end(),
                             [](Pass const& a, Pass const& b) { return a.seconds < b.seconds; });
}

void print(char const* name, Pass const& pass)
{
    std::printf("| %s | %zu | %.3f | %.0f | %.1f |\n", name, pass.frames, pass.seconds, pass.frames / pass.seconds,
                pass.bytes / pass.seconds / 1e6);
}

} // namespace

int main(int argc, char** argv)
{
    wxInitializer framework;
    wxLog::SetLogLevel(wxLOG_Warning);
    std::size_t const frames = argc > 1 ? std::strtoul(argv[1], nullptr, 10) : 4000;
    std::size_t const batch = std::max<std::size_t>(1, argc > 2 ? std::strtoul(argv[2], nullptr, 10) : 32);
    std::size_t const inFlight = std::max<std::size_t>(1, argc > 3 ? std::strtoul(argv[3], nullptr, 10) : 4);

    Bench bench;
    if (!bench.fill(frames) || !bench.start()) {
        std::fprintf(stderr, "the store or the server did not start\n");
        return 1;
    }
    std::vector<Place> const all = bench.places();
    if (all.size() != frames) {
        std::fprintf(stderr, "the index holds %zu of %zu frames\n", all.size(), frames);
        return 1;
    }
    if (!bench.connect()) {
        std::fprintf(stderr, "the link did not connect\n");
        return 1;
    }
    std::vector<Pass> local;
    std::vector<Pass> remote;
    for (int round = 0; round < 3; ++round) {
        local.push_back(bench.readLocally(all));
        remote.push_back(bench.readOverLink(all, batch, inFlight));
    }
    Pass const l = best(local);
    Pass const r = best(remote);
    std::printf("Recorded frames read: %zu frames of a 4 Mbit/s 25 fps stream, best of 3 passes; link: TLS on loopback, "
                "%zu places per request, %zu requests in flight\n",
                frames, batch, inFlight);
    std::printf("| reader | frames | seconds | frames/s | MB/s |\n|---|---|---|---|---|\n");
    print("local page files", l);
    print("recorder link", r);
    double const share = (r.frames / r.seconds) / (l.frames / l.seconds);
    std::printf("link / local: %.3f (goal >= 0.7: %s)\n", share, share >= 0.7 ? "met" : "MISSED");
    return r.frames == frames ? 0 : 1;
}
