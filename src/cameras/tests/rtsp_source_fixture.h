// What the RTP and RTSP camera tests share: the local GStreamer RTSP source of the network tests, a
// recording store in a temporary folder that the cameras record into, and the waits.
#pragma once

#include "devices/camera_settings.h"
#include "store/file_system.h"
#include "store/running_store.h"
#include "store/tests/index_fixture.h"
#include "testing/eventually.h"
#include "users/global_state.h"

#include <UnitTest++/UnitTestPP.h>

#include <chrono>
#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <functional>
#include <memory>
#include <string>
#include <thread>

// The RTSP source's script lives with the network tests.
namespace rtsp_source_fixture {
inline std::string const& networkTestData()
{
    static std::string const folder =
        (std::filesystem::path(VORELT_TEST_DATA_DIR).parent_path().parent_path().parent_path() / "network" / "tests" /
         "data")
            .string();
    return folder;
}
} // namespace rtsp_source_fixture
#pragma push_macro("VORELT_TEST_DATA_DIR")
#undef VORELT_TEST_DATA_DIR
#define VORELT_TEST_DATA_DIR rtsp_source_fixture::networkTestData()
#include "network/tests/local_rtsp_source.h"
#pragma pop_macro("VORELT_TEST_DATA_DIR")

namespace rtsp_source_fixture {

class NoGlobals : public dvr::GlobalState {
public:
    dvrSettingSet* globalSettings() override { return nullptr; }
    bool isInitializing() override { return false; }
};

class NoCameraSettings : public dvr::CameraSettings {
public:
    dvrSettingSet const* globalSettings() override { return nullptr; }
};

// The local RTSP source for one test, on a free loopback port, behind the given login ("none",
// "basic" or "digest").
class Source {
public:
    explicit Source(std::string const& auth, std::string const& user = "admin", std::string const& password = "secret")
        : m_source(auth, 0, user, password)
    {
    }

    // False when the source cannot serve: when GStreamer parts are missing the reason is printed and
    // the test passes over what needs the source; a source that did not come up is a failure.
    bool usable(char const* test) const
    {
        if (!m_source.missing().empty()) {
            std::printf("%s skipped: %s\n", test, m_source.missing().c_str());
            return false;
        }
        CHECK(m_source.port() > 0);
        return m_source.port() > 0;
    }

    int port() const { return m_source.port(); }
    std::string url(std::string const& path) const { return m_source.url(path); }
    // Ends the source and its open sessions at once.
    void stop() { m_source.stop(); }

private:
    dvr::testing::LocalRtspSource m_source;
};

// A recording store of one partition in a temporary folder with its index, which is the recorder's
// store while the fixture lives.
class RecordingStore {
public:
    RecordingStore()
        : m_owner(std::make_unique<dvrFileSystem>(partitions(), store_fixture::U(index.folder.path().string()),
                                                  options())),
          store(*m_owner)
    {
    }
    RecordingStore(RecordingStore const&) = delete;
    RecordingStore& operator=(RecordingStore const&) = delete;

    // The camera id under which the index files the frames of a local camera's channel.
    static std::string cameraId(int channel) { return std::to_string((std::int64_t{-1} << 32) + channel); }

    store_fixture::IndexFolder index;

private:
    // On the heap: the thread checker would take the store's locks for those of a later test's
    // objects at the same stack place, and report orders of locks that never nest.
    std::unique_ptr<dvrFileSystem> const m_owner;

public:
    dvrFileSystem& store;

private:
    static dvrFileSystemPointer partitions()
    {
        dvrFileSystemPointer pointer;
        pointer.partitions[0] = {'a', 2};
        pointer.count = 1;
        return pointer;
    }
    static dvrStoreOptions options() { return dvrStoreOptions{64, 533725184, 1, 0, false, {}, 0}; }

    dvr::RunningStoreScope const m_installed{&store};
};

} // namespace rtsp_source_fixture
