// Recorded frames read across a recorder link on loopback, beside reading the same page files locally.
//
// Usage: bench_link_read [frames [batch [in-flight]]]   (default 4000 frames, 32 per request, 4 requests
//                                                       in flight)
//
// A store in a temporary folder is filled with the frames of a 4 Mbit/s 25 fps H.264 stream (a
// 60,000-byte keyframe every 25 frames, 18,000 bytes between) by the store's own writer. The local
// baseline reads every frame by its place (partition, page, offset from the index) with the reader the
// server uses, one reader for the whole pass (so it keeps its page file open throughout, as the server
// does within one request). Two links read the same places with "readframes" requests of `batch`
// places each, keeping `in-flight` requests open: this recorder's own client device logged in over TLS
// (as every password login is) to a server device on a loopback port, and a second one that logs in
// with its key and runs without encryption (a key login may, where the policies allow; the key is
// granted for the run by an administrator's connection). Each reads the whole store three times,
// taking turns with the local reader, and the best pass counts; the page files are in the page cache
// for all. The local reader is also set beside its floor, one plain pread per record of the bytes
// it answered, each page file opened once (ten passes of each per round). Printed: frames/s and MB/s
// of each, the local reader's share of the preads' rate (goal: at least 0.8), the TLS link's share of
// a TLS stream of the same bytes through the connection's filter (bench_tls_stream's measure; goal:
// at least 0.7), and each link's share of the local rate (goal for the link without encryption: at
// least 0.7), with a plain TCP stream of the same bytes beside them.
#include "tls_stream.h"

#include "store/stored_frame_reader.h"
#include "store/tests/recorded_store.h"
#include "server/tests/request_fixture.h"

#include "database/db_query.h"
#include "devices/device_services.h"
#include "link/client_key.h"
#include "link/device_client.h"
#include "network/server_certificate.h"
#include "objects/tests/core_services_fake.h"
#include "testing/temp_folder.h"
#include "tools/serializable_parameters.h"
#include "users/passwords.h"

#include <wx/init.h>
#include <wx/log.h>

#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <thread>
#include <utility>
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
        for (dvrDevice_client* const device : {&link, &plainLink}) {
            device->init();
            device->setUUID(dvrObject::generateUUID());
        }
    }
    ~Bench()
    {
        link.getSettingSet()->setI(US("disconnect"), 1);
        plainLink.getSettingSet()->setI(US("disconnect"), 1);
        server.deinit();
        if (previousKey)
            dvr::replaceClientKey(*previousKey);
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

    // The TLS link, logged in with alice's password.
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
        bool const connected = waitConnected(link);
        accept.join();
        return connected;
    }

    // The link without encryption, logged in with this recorder's key, which alice's connection grants
    // to a key-only administrator (who may see the frames of every camera).
    bool connectPlain()
    {
        std::shared_ptr<dvr::ClientKey const> const key = dvr::ClientKey::load(keyFolder.file("client.pem").string());
        granting = std::make_unique<servertest::ProtocolClient>(port());
        if (!key || !logIn(*granting, "alice", "s3cret"))
            return false;
        previousKey = dvr::replaceClientKey(key);
        dvr::SerializableParameters permissions;
        permissions[US("admin")] = dvr::SerializableStringVector(US("1"));
        dvr::SerializableParameters grant;
        grant[US("action")] = dvr::SerializableStringVector(US("add"));
        grant[US("keys")] = dvr::SerializableStringVector(dvr::UString::fromUTF8(key->publicKeyPem()));
        grant[US("permissions")] = dvr::SerializableStringVector(dvr::UString::fromUTF8(permissions.serialize()));
        granting->request(1, -1, "manageauthkeys " + grant.serialize());
        std::optional<servertest::Response> const answer = granting->readResponse();
        dvr::SerializableParameters reply;
        if (!answer || answer->payload.empty() ||
            !reply.deserialize(answer->payload.substr(0, answer->payload.size() - 1)))
            return false;
        boost::optional<dvr::UString const&> const user = reply.try_find_single_value(US("username"));
        if (!user)
            return false;

        dvrSettingSet& settings = *plainLink.getSettingSet();
        settings.setSn(US("host"), US("127.0.0.1"));
        settings.setIn(US("port"), port());
        settings.setSn(US("username"), *user);
        settings.setIn(US("encryptionpolicy"), 2);
        return waitConnected(plainLink);
    }

    static bool waitConnected(dvrDevice_client& device)
    {
        device.getSettingSet()->setI(US("connect"), 1);
        auto const end = Clock::now() + std::chrono::seconds(60);
        while (device.getConnectionState() != dvrConnection::State::Connected && Clock::now() < end) {
            device.refresh();
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
        }
        return device.getConnectionState() == dvrConnection::State::Connected;
    }

    // Reads every place with one reader; sizes, when given, gets the bytes answered for each.
    Pass readLocally(std::vector<Place> const& all, std::vector<std::size_t>* sizes = nullptr) const
    {
        Pass pass;
        // Grown for overwriting, as the server grows its reply: the reader writes every byte it asks for.
        std::vector<char> buffer;
        std::size_t filled = 0;
        auto const grow = [&buffer, &filled](std::size_t count) -> char* {
            if (buffer.size() < filled + count)
                buffer.resize(filled + count);
            filled += count;
            return buffer.data() + filled - count;
        };
        auto const started = Clock::now();
        dvr::StoredFrameReader reader;
        for (Place const& place : all) {
            filled = 0;
            std::size_t const read = reader.read(place.partition, place.page, place.offset, grow, 0, 256u << 20,
                                                 nullptr, [](unsigned char const*) { return true; });
            if (read > 0)
                ++pass.frames;
            pass.bytes += read;
            if (sizes != nullptr)
                sizes->push_back(read);
        }
        pass.seconds = std::chrono::duration<double>(Clock::now() - started).count();
        return pass;
    }

    // The floor of a local read: one plain pread per record of the bytes the reader answered for it
    // (sizes, from a pass of the reader), each page file opened once.
    Pass readWithPlainPreads(std::vector<Place> const& all, std::vector<std::size_t> const& sizes) const
    {
        Pass pass;
        std::vector<char> buffer;
        std::map<std::pair<char, std::uint32_t>, int> files;
        auto const started = Clock::now();
        for (std::size_t i = 0; i < all.size(); ++i) {
            Place const& place = all[i];
            int& fd = files[{place.partition, place.page}];
            if (fd == 0)
                fd = ::open(getCaptureFilePath(place.partition, place.page, recorded.root).getUTF8().c_str(),
                            O_RDONLY | O_CLOEXEC);
            if (buffer.size() < sizes[i])
                buffer.resize(sizes[i]);
            ssize_t const got = ::pread(fd, buffer.data(), sizes[i], place.offset);
            if (got > 0 && static_cast<std::size_t>(got) == sizes[i])
                ++pass.frames;
            pass.bytes += got > 0 ? static_cast<std::size_t>(got) : 0;
        }
        pass.seconds = std::chrono::duration<double>(Clock::now() - started).count();
        for (auto const& [page, fd] : files)
            ::close(fd);
        return pass;
    }

    static Pass readOverLink(dvrDevice_client& link, std::vector<Place> const& all, std::size_t batch,
                             std::size_t inFlight)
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

    store_fixture::RecordedStore recorded;
    // The link runs without a core: what it would ask the core for is the stand-in's nothing.
    dvr::ScopedDeviceServices const withoutCore{dvr::DeviceServices::standIn()};
    dvrDevice_client link{nullptr, dvrDevice_client::Mode::Ordinary};
    dvrDevice_client plainLink{nullptr, dvrDevice_client::Mode::Ordinary};
    std::thread accept;
    dvr::testing::TempFolder keyFolder;
    // The key in place before the run's, put back at the end.
    std::optional<std::shared_ptr<dvr::ClientKey const>> previousKey;
    // The administrator's connection whose grant lets the plain link log in; the grant ends with it.
    std::unique_ptr<servertest::ProtocolClient> granting;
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
    if (!bench.connect() || !bench.connectPlain()) {
        std::fprintf(stderr, "the links did not connect\n");
        return 1;
    }
    std::vector<std::size_t> sizes;
    bench.readLocally(all, &sizes);
    std::vector<Pass> preads;
    std::vector<Pass> local;
    std::vector<Pass> tls;
    std::vector<Pass> plain;
    for (int round = 0; round < 3; ++round) {
        // A local pass takes some ms: ten of each, taking turns, for a steadier best.
        for (int turn = 0; turn < 10; ++turn) {
            preads.push_back(bench.readWithPlainPreads(all, sizes));
            local.push_back(bench.readLocally(all));
        }
        tls.push_back(Bench::readOverLink(bench.link, all, batch, inFlight));
        plain.push_back(Bench::readOverLink(bench.plainLink, all, batch, inFlight));
    }
    // The streams of the same bytes through the connection classes, with and without the TLS filter,
    // on the same cores: what the links' transport costs without their requests and records.
    std::string const credentials = bench.keyFolder.file("stream.pem").string();
    generateServerCertificateIfMissing_impl(dvr::UString::fromUTF8(credentials));
    std::size_t const streamBytes = std::max<std::size_t>(1, best(tls).bytes / bench::chunkBytes) * bench::chunkBytes;
    std::vector<Pass> tlsStreams;
    std::vector<Pass> tcpStreams;
    for (int round = 0; round < 3; ++round) {
        for (auto const& [encrypted, passes] : {std::pair{true, &tlsStreams}, std::pair{false, &tcpStreams}}) {
            bench::Figures const figures = bench::stream(credentials, encrypted, streamBytes);
            passes->push_back({figures.seconds, figures.bytes / (figures.bytes > 0 ? streamBytes / frames : 1),
                               figures.bytes});
        }
    }
    Pass const r = best(preads);
    Pass const l = best(local);
    Pass const t = best(tls);
    Pass const p = best(plain);
    std::printf("Recorded frames read: %zu frames of a 4 Mbit/s 25 fps stream, best of 3 passes; links on loopback, "
                "%zu places per request, %zu requests in flight\n",
                frames, batch, inFlight);
    std::printf("| reader | frames | seconds | frames/s | MB/s |\n|---|---|---|---|---|\n");
    print("one plain pread per record", r);
    print("local page files", l);
    print("link over TLS (password login)", t);
    print("link without encryption (key login)", p);
    Pass const ts = best(tlsStreams);
    Pass const ps = best(tcpStreams);
    print("TLS stream of the same bytes", ts);
    print("TCP stream of the same bytes", ps);
    double const localShare = (l.frames / l.seconds) / (r.frames / r.seconds);
    std::printf("local reader / plain preads: %.3f (goal >= 0.8: %s)\n", localShare,
                localShare >= 0.8 ? "met" : "MISSED");
    double const tlsShare = (t.bytes / t.seconds) / (ts.bytes / ts.seconds);
    std::printf("link over TLS / TLS stream: %.3f (goal >= 0.7: %s)\n", tlsShare, tlsShare >= 0.7 ? "met" : "MISSED");
    std::printf("link without encryption / TCP stream: %.3f; TCP stream / local: %.3f\n",
                (p.bytes / p.seconds) / (ps.bytes / ps.seconds), (ps.bytes / ps.seconds) / (l.bytes / l.seconds));
    std::printf("link over TLS / local: %.3f\n", (t.frames / t.seconds) / (l.frames / l.seconds));
    double const plainShare = (p.frames / p.seconds) / (l.frames / l.seconds);
    std::printf("link without encryption / local: %.3f (goal >= 0.7: %s)\n", plainShare,
                plainShare >= 0.7 ? "met" : "MISSED");
    return t.frames == frames && p.frames == frames ? 0 : 1;
}
