// Tests of the plug-in loader and the plug-in folder watcher, on temporary folders with a loader of
// their own, so the process-wide device type registry stays as it is.
//
// The loadable fixture plug-in (tests/plugin_fixture) is found through the environment variable
// VORELT_TEST_PLUGIN; without it the cases that need a loadable plug-in are skipped.
#include "core/plugins.h"

#include "devices/type_registry.h"
#include "testing/log_capture.h"
#include "testing/temp_folder.h"

#include <UnitTest++/UnitTestPP.h>

#include <wx/app.h>
#include <wx/evtloop.h>

#include <dlfcn.h>
#include <unistd.h>

#include <chrono>
#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <optional>
#include <string>

namespace fs = std::filesystem;

namespace {

std::optional<fs::path> fixturePlugin()
{
    char const* const path = std::getenv("VORELT_TEST_PLUGIN");
    // An unset variable, an empty one and a path that does not exist all count as having no
    // fixture, so the caller skips or falls back instead of failing in copy_file. The null test
    // comes first because the next one reads through the pointer.
    if (path == nullptr || *path == '\0' || !fs::exists(path))
        return std::nullopt;
    return fs::path(path);
}

// A library of the system that loads but declares no device type.
fs::path libraryWithoutType()
{
    // Zeroed because the result of dladdr is not looked at: if the lookup finds no library,
    // dli_fname is still null and the caller gets an empty path. The cast below picks the double
    // overload of cos, whose address alone would be ambiguous.
    Dl_info info{};
    ::dladdr(reinterpret_cast<void*>(static_cast<double (*)(double)>(&::cos)), &info);
    return info.dli_fname != nullptr ? fs::path(info.dli_fname) : fs::path();
}

// Two plug-in folders and a loader registering into a list of its own.
struct PluginFolders {
    // The order of the members matters. The two paths are built from root, and the loader is built
    // from the paths and registers into types. On destruction the loader goes first and the folder
    // on disk last.
    dvr::testing::TempFolder root;
    fs::path system = root.file("system");
    fs::path user = root.file("user");
    DeviceTypeList types;
    // The callback holds this, so an object of this type must stay where it was constructed; a
    // copy's loader would still register into the list of the original.
    dvr::PluginLoader loader{dvr::UString::fromUTF8(system.string()), dvr::UString::fromUTF8(user.string()),
                             [this](PeripheralFactory<dvrDevice> record) { dvr::addDeviceType(types, record); }};

    PluginFolders()
    {
        fs::create_directories(system);
        fs::create_directories(user);
    }

    // Returns the path in the form in which triedPluginPaths() is searched. copy_file throws if
    // the target exists, so a name can be used once per folder.
    wxString put(fs::path const& folder, std::string const& name, fs::path const& library) const
    {
        fs::copy_file(library, folder / name);
        return wxString::FromUTF8((folder / name).string());
    }
};

// Standard error of the process while alive, read by text().
class StderrCapture {
public:
    StderrCapture() : m_file(m_folder.file("stderr"))
    {
        // Text still buffered belongs to the old destination and is flushed before descriptor 2 is
        // switched. The switch is made on the descriptor, not the stream, so output that bypasses
        // stdio is captured as well.
        std::fflush(stderr);
        m_saved = ::dup(2);
        FILE* const target = std::fopen(m_file.c_str(), "w");
        ::dup2(::fileno(target), 2);
        // Descriptor 2 keeps the file open by itself after dup2, so closing the stream loses
        // nothing.
        std::fclose(target);
    }
    ~StderrCapture() { restore(); }
    // A copy would hold the same saved descriptor, and both objects would restore and close it.
    StderrCapture(StderrCapture const&) = delete;
    StderrCapture& operator=(StderrCapture const&) = delete;

    // Ends the capture: whatever is written to standard error after this call goes to the real one
    // again and is missing from later results.
    std::string text()
    {
        restore();
        return dvr::testing::TempFolder::read(m_file);
    }

private:
    void restore()
    {
        // A negative value means already restored, which makes the destructor harmless after
        // text().
        if (m_saved < 0)
            return;
        // Flushed while descriptor 2 still points at the file; later, the buffered text would land
        // on the real standard error and text() would miss it.
        std::fflush(stderr);
        ::dup2(m_saved, 2);
        ::close(m_saved);
        m_saved = -1;
    }

    dvr::testing::TempFolder m_folder;
    fs::path m_file;
    int m_saved = -1;
};

} // namespace

SUITE(Plugins)
{
    TEST(OnlyPlainFilesMatchingThePatternAreTried)
    {
        PluginFolders folders;
        // Each entry breaks one condition: no "lib" prefix, a suffix after ".so", a leading dot,
        // and a folder whose name does match the pattern.
        folders.root.write("user/VlxPlug_nolibprefix.so", "x");
        folders.root.write("user/libVlxPlug_x.so.1", "x");
        folders.root.write("user/.libVlxPlug_hidden.so", "x");
        fs::create_directories(folders.user / "libVlxPlug_folder.so");
        dvr::testing::LogCapture log;
        folders.loader.refresh();
        CHECK(folders.loader.triedPluginPaths().empty());
        CHECK(!log.contains("Plug-in path:"));

        // Missing folders are skipped without complaint.
        dvr::PluginLoader nowhere(dvr::US("/nonexistent/system"), dvr::US("/nonexistent/user"),
                                  [](PeripheralFactory<dvrDevice>) {});
        nowhere.refresh();
        CHECK(nowhere.triedPluginPaths().empty());
    }

    TEST(AFileThatDoesNotLoadIsReportedAndNeverTriedAgain)
    {
        PluginFolders folders;
        fs::path const broken = folders.root.write("user/libVlxPlug_broken.so", "not a library");
        dvr::testing::LogCapture log;
        {
            StderrCapture errors;
            folders.loader.refresh();
            // Position 0 means that nothing else was written to standard error before the message.
            CHECK(errors.text().find("plugin load failed: ") == 0);
        }
        CHECK(log.contains("Plug-in path: " + folders.user.string() + "/libVlxPlug_broken.so"));
        CHECK_EQUAL(1u, folders.loader.triedPluginPaths().count(wxString::FromUTF8(broken.string())));

        // Fixed in place: still not tried before a restart.
        std::optional<fs::path> const fixture = fixturePlugin();
        // copy_file refuses to overwrite, so the broken file has to go first. The path stays the
        // same, and it is the path that the loader remembers, not the content.
        fs::remove(broken);
        fs::copy_file(fixture.value_or(libraryWithoutType()), broken);
        StderrCapture errors;
        folders.loader.refresh();
        CHECK_EQUAL("", errors.text());
        CHECK(folders.types.empty());
    }

    TEST(ALibraryWithoutADeviceTypeIsNotRegistered)
    {
        PluginFolders folders;
        fs::path const library = libraryWithoutType();
        // CHECK records a failure and carries on, so the return below is what keeps an empty path
        // away from copy_file.
        CHECK(!library.empty());
        if (library.empty())
            return;
        wxString const path = folders.put(folders.system, "libVlxPlug_math.so", library);
        dvr::testing::LogCapture log;
        folders.loader.refresh();
        CHECK_EQUAL(1u, folders.loader.triedPluginPaths().count(path));
        CHECK(folders.types.empty());
        CHECK(folders.loader.loadedPluginTypes().empty());
        CHECK(log.contains("declares no usable device type"));
    }

    TEST(APluginRegistersItsTypeOnceAndFirstComeWins)
    {
        std::optional<fs::path> const fixture = fixturePlugin();
        if (!fixture)
            return;
        PluginFolders folders;
        // Two copies of one library under different paths: both are tried, but they declare the
        // same type key, so only one can be registered.
        wxString const first = folders.put(folders.system, "libVlxPlug_a.so", *fixture);
        wxString const second = folders.put(folders.user, "libVlxPlug_b.so", *fixture);
        dvr::testing::LogCapture log;
        folders.loader.refresh();

        CHECK_EQUAL(1u, folders.types.size());
        // front() on an empty list would be undefined, and the failed check above does not stop
        // the test.
        if (folders.types.size() != 1)
            return;
        PeripheralFactory<dvrDevice> const& record = folders.types.front();
        CHECK_EQUAL("vlxfixture", record.typeKey.getUTF8());
        CHECK_EQUAL("Fixture plug-in device", record.displayName);
        CHECK_EQUAL(0, record.sortKey);
        CHECK(record.creator == &dvr::createPluginDevice);
        CHECK(record.cameraCreator == nullptr);
        CHECK(!record.isCamera);
        CHECK(record.category == dvr::DeviceCategory::IODevice);
        // The user data is a function pointer carried as void*. Calling it shows that it arrived
        // intact, as the fixture's function returns 7.
        CHECK(record.userData != nullptr && reinterpret_cast<int (*)()>(record.userData)() == 7);
        // No creator is connected yet, so the call yields null instead of a device.
        CHECK(record.creator("vlxfixture", record.userData) == nullptr);
        // Static so that the lambda can write to it without a capture; only a lambda without
        // captures converts to a plain function pointer.
        static void* s_userData = nullptr;
        dvr::connectPluginDeviceCreator([](char const*, void* userData) -> dvrDevice* {
            s_userData = userData;
            return nullptr;
        });
        record.creator("vlxfixture", record.userData);
        // The connection outlives this test unless it is taken back here.
        dvr::connectPluginDeviceCreator(nullptr);
        CHECK(s_userData == record.userData);

        CHECK(log.contains("A plug-in by the same type (vlxfixture) is already loaded."));
        CHECK_EQUAL(2u, folders.loader.triedPluginPaths().size());

        // Nothing new: nothing happens.
        folders.loader.refresh();
        CHECK_EQUAL(1u, folders.types.size());
    }

    TEST(OneFolderForBothIsScannedOnce)
    {
        dvr::testing::TempFolder root;
        fs::create_directories(root.file("plugins"));
        root.write("plugins/libVlxPlug_x.so", "x");
        dvr::UString const folder = dvr::UString::fromUTF8(root.file("plugins").string());
        // The trailing "/." spells the same folder differently, so comparing the two strings would
        // not reveal that they are one.
        dvr::PluginLoader loader(folder, dvr::UString::fromUTF8(root.file("plugins/.").string()),
                                 [](PeripheralFactory<dvrDevice>) {});
        dvr::testing::LogCapture log;
        StderrCapture errors;
        loader.refresh();
        int lines = 0;
        for (auto const& message : log.messages())
            lines += message.text.find("Plug-in path:") != std::string::npos ? 1 : 0;
        CHECK_EQUAL(1, lines);
    }

    TEST(TheWatcherLoadsFilesArrivingInAWatchedFolder)
    {
        PluginFolders folders;
        // The loop is active before the watcher is created. Nothing runs it by itself; the test
        // dispatches its events by hand below.
        wxEventLoop loop;
        wxEventLoopActivator active(&loop);
        NewPluginWatcher watcher(folders.loader);
        watcher.watchPluginFolders();

        std::optional<fs::path> const fixture = fixturePlugin();
        // Prepared outside both watched folders and then renamed into one, so the watcher meets a
        // complete file and never a half-written copy.
        fs::path const arriving = folders.root.file("libVlxPlug_new.so");
        if (fixture)
            fs::copy_file(*fixture, arriving);
        else
            folders.root.write("libVlxPlug_new.so", "not a library");
        dvr::testing::LogCapture log;
        StderrCapture errors;
        fs::rename(arriving, folders.user / "libVlxPlug_new.so");

        wxString const expected = wxString::FromUTF8((folders.user / "libVlxPlug_new.so").string());
        // The wait ends as soon as the path has been tried. Five seconds is only the limit for a
        // failing run, measured on a clock that does not jump.
        auto const end = std::chrono::steady_clock::now() + std::chrono::seconds(5);
        while (folders.loader.triedPluginPaths().count(expected) == 0 && std::chrono::steady_clock::now() < end) {
            loop.DispatchTimeout(50);
            if (wxTheApp != nullptr)
                wxTheApp->ProcessPendingEvents();
        }
        CHECK_EQUAL(1u, folders.loader.triedPluginPaths().count(expected));
        CHECK(log.contains("New file detected in plug-in folder " + folders.user.string()));
        if (fixture)
            CHECK_EQUAL(1u, folders.types.size());
    }
}
