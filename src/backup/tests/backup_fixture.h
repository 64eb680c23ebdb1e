// What the backup and clip tests share: recordings written into a folder by the recording store's own
// writer, and the rights of the test's login.
#pragma once

#include "database/record_source_database.h"
#include "database/tests/database_rights_fake.h"
#include "devices/tests/device_services_fake.h"
#include "objects/tests/core_services_fake.h"
#include "records/frame_link.h"
#include "records/record_indexes.h"
#include "records/record_source.h"
#include "store/file_system.h"
#include "store/tests/index_fixture.h"

#include <cstdint>
#include <functional>
#include <memory>
#include <set>
#include <string>
#include <vector>

namespace backup_fixture {

using dvr::US;

// The recordings begin at this second.
constexpr std::int32_t kStart = 1'700'000'000;

inline dvrTime at(std::int64_t ms)
{
    return dvrTime(kStart, 0) + dvrTime::convertMillis(ms);
}

// One frame to record: when (ms after kStart), whether it is a keyframe, whether its motion grid
// shows motion, and its payload.
struct Frame {
    std::int64_t ms;
    bool key;
    bool motion = false;
    std::string payload = std::string(40, 'v');
    char const* codec = "H264";
    int width = 64;
    int height = 48;
};

// Frames of one camera every stepMs over [fromMs, toMs), a keyframe every keyEvery frames (counted from
// fromMs), with motion where the function says so.
inline std::vector<Frame> frames(std::int64_t fromMs, std::int64_t toMs, std::int64_t stepMs, int keyEvery,
                                 std::function<bool(std::int64_t)> const& motion = {})
{
    std::vector<Frame> made;
    int n = 0;
    for (std::int64_t ms = fromMs; ms < toMs; ms += stepMs, ++n)
        made.push_back({ms, n % keyEvery == 0, motion && motion(ms)});
    return made;
}

// A recording store in a temporary folder ("index.db" and partition "a"), written by the store's
// writer and committed before the constructor returns: a folder record source reads it back.
struct Recording {
    Recording() = default;
    void record(dvrCameraID const& camera, std::vector<Frame> const& frames)
    {
        std::unique_ptr<dvrFileSystem> const store = index.smallStore();
        for (Frame const& frame : frames) {
            dvrFileQueueData data;
            data.head.length = static_cast<std::uint32_t>(frame.payload.size());
            data.head.width = static_cast<std::uint32_t>(frame.width);
            data.head.height = static_cast<std::uint32_t>(frame.height);
            data.head.flags = frame.key ? dvrImageHeader::KEY : 0;
            std::copy(frame.codec, frame.codec + 4, data.head.codec.begin());
            data.head.motion[0] = frame.motion ? 0xFF : 0;
            data.time = at(frame.ms);
            data.camera = camera;
            store->tryPushFile(reinterpret_cast<unsigned char const*>(frame.payload.data()), data, 2000);
        }
        store->stopFileWrite();
    }
    dvr::UString root() const { return store_fixture::U(index.folder.path().string()); }
    dvrRecordSource source() const { return dvrRecordSource(dvr::UString(), root()); }

    store_fixture::IndexFolder index;
};

// The login holds the rights in `held` and sees every camera but those in `hidden`.
class Rights final : public objects_fixture::CoreServicesFake, public dvr::FrameReadingServices {
public:
    bool hasRights(dvr::UString const& right) override { return held.count(right.getUTF8()) != 0; }
    bool hasCamRights(dvr::UString const&) override { return true; }
    dvr::TaskScheduler* taskScheduler() override { return scheduler; }

    std::unique_ptr<dvr::FrameLink> findLink(dvr::UString const&) override { return nullptr; }
    std::optional<int> getPermittedSeconds(dvr::UString const&) override { return std::nullopt; }
    bool hasCamRights(dvr::UString const&, dvrCameraID camera) override
    {
        return hidden.count(camera.createIdOfType(dvr::MediaType::VIDEO).toInt64()) == 0;
    }

    std::set<std::string> held = {"c_rec"};
    std::set<std::int64_t> hidden;
    dvr::TaskScheduler* scheduler = nullptr;

private:
    dvr::ScopedService<dvr::CoreServices> const m_core{this};
    dvr::ScopedService<dvr::FrameReadingServices> const m_reading{this};
};

// The services a backup or clip runs with in a test: a source recording, the login's rights, the
// database's rights and the core's objects (none listed unless a test adds them).
struct Services {
    Recording source;
    dvr::ScopedService<dvr::RecordIndexes> const indexes{&dvr::recordSourceIndexes()};
    database_fixture::DatabaseRightsFake databaseRights{[](dvr::UString const&) { return true; }};
    dvr::Installed<dvr::DeviceServices, devices_fixture::ListedObjects> devices;
    Rights rights;
};

} // namespace backup_fixture
