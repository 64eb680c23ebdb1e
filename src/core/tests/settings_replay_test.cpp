// Tests of the settings file written from a known object tree: the golden file with its companion and
// backup, replay into a fresh core, the safe forms of names and values, and the final save with a
// pending import.
#include "core/core.h"
#include "core/settings_file.h"
#include "core/settings_file_reader.h"
#include "core/tests/core_device_fixture.h"
#include "core/tests/services_fixture.h"
#include "devices/camera.h"
#include "devices/camera_backup.h"
#include "devices/camera_client.h"
#include "devices/camera_container.h"
#include "devices/device.h"
#include "devices/device_backup.h"
#include "devices/device_client.h"
#include "devices/device_container.h"
#include "objects/setting_set.h"
#include "rules/rule_set.h"
#include "runtime/login_state.h"
#include "testing/temp_folder.h"
#include "text/checksum_file.h"
#include "tools/clock.h"
#include "tools/command.h"

#include <UnitTest++/UnitTest++.h>

#include <filesystem>
#include <fstream>
#include <sstream>

using dvr::UString;
namespace fs = std::filesystem;

namespace {

// A capture board with two inputs and its cameras, and a network camera that is its own device.
class Board : public dvrDevice {
public:
    Board() : dvrObject(nullptr), dvrDevice(nullptr) { getSettingSet()->addHidden(dvr::US("name"), DVR_VALUE_STRING); }
    UString getType() const override { return dvr::US("board"); }
    int numCameraInputs() const override { return 2; }
};

class BoardCamera : public dvrCamera {
public:
    explicit BoardCamera(dvrDevice* device) : dvrObject(nullptr), dvrCamera(nullptr, device) {}
    UString getType() const override { return dvr::US("board"); }
};

class NetCamera : public dvrDevice, public dvrCamera {
public:
    NetCamera() : dvrObject(nullptr), dvrDevice(nullptr), dvrCamera(nullptr, nullptr)
    {
        getSettingSet()->addHidden(dvr::US("stream"), DVR_VALUE_STRING);
    }
    UString getType() const override { return dvr::US("netcam"); }
};

DeviceTypeList testTypes()
{
    using dvr::Cameraness;
    using dvr::DeviceCategory;
    return DeviceTypeList{
        {0, "board", "Board", [](char const*, void*) -> dvrDevice* { return new Board; },
         [](dvrDevice* device) -> dvrCamera* { return new BoardCamera(device); }, nullptr, Cameraness::NotCamera,
         DeviceCategory::CaptureBoard},
        {0, "netcam", "Net camera", [](char const*, void*) -> dvrDevice* { return new NetCamera; }, nullptr, nullptr,
         Cameraness::IsCamera, DeviceCategory::IPCamera},
    };
}

fs::path dataFile(char const* name)
{
    return fs::path(VORELT_TEST_DATA_DIR) / name;
}

std::string readBytes(fs::path const& file)
{
    std::ifstream in(file, std::ios::binary);
    std::ostringstream bytes;
    bytes << in.rdbuf();
    return bytes.str();
}

UString path(fs::path const& file)
{
    return UString::fromUTF8(file.string());
}

// A core with the test device types, a rule set and the system flag, installed as g_core; the
// settings file's header shows a fixed version and the clock stands at 10 July 2012.
struct TreeFixture : private core_fixture::CoreServicesInstalled {
    TreeFixture() : previousCore(g_core), previousRules(g_ruleset)
    {
        dvr::setSettingsVersionText(UString::fromUTF8("9.8.7"));
        globals.addHidden(dvr::US("sitenumber"), DVR_VALUE_INT);
        device_fixture::useDeviceTypes(core, deviceTypes);
        g_core = &core;
        g_ruleset = &rules;
        login.forceAdminMode = true;
    }
    ~TreeFixture()
    {
        login.forceAdminMode = wasSystem;
        g_ruleset = previousRules;
        g_core = previousCore;
    }
    TreeFixture(TreeFixture const&) = delete;
    TreeFixture& operator=(TreeFixture const&) = delete;

    void replay(std::string const& bytes)
    {
        std::vector<dvrCommand> commands;
        parseSettingsFile(bytes, commands);
        replaySettings(commands);
    }

    dvr::FixedClock clock{dvrTime(1341909605)};
    DeviceTypeList deviceTypes = testTypes();
    dvrSettingSet globals;
    dvrRuleSet rules;
    dvrCore core{&globals, std::nullopt};
    dvrCore* const previousCore;
    dvrRuleSet* const previousRules;
    dvr::LoginState& login = dvr::LoginState::current();
    bool const wasSystem = login.forceAdminMode;
};

} // namespace

SUITE(SettingsReplay)
{
    TEST(AKnownTreeIsWrittenAsTheGoldenFile)
    {
        dvr::testing::TempFolder folder;
        fs::path const file = folder.file("dvr.conf");
        std::string written;
        {
            TreeFixture tree;
            tree.replay(readBytes(dataFile("settings_tree.in")));
            REQUIRE CHECK(!tree.core.getDevices()->empty());
            // A value that tries to smuggle a command of its own onto the next line.
            tree.core.getDevices()->front()->getSettingSet()->setS(dvr::US("name"), UString::fromUTF8("Hall\r\nquit"));
            CHECK(tree.core.saveSettings(path(file), true, std::nullopt));
            written = readBytes(file);
        }
        CHECK_EQUAL(readBytes(dataFile("settings_tree.expected")), written);
        CHECK_EQUAL(readBytes(dataFile("settings_tree_checksum.expected")),
                    readBytes(folder.file(".dvr.conf.SHA1SUM")));
        CHECK_EQUAL(written, readBytes(folder.file("dvr.09.conf")));
        CHECK(dvr::checkSHA1sumForFile(path(folder.file("dvr.09.conf"))));
    }

    TEST(AWrittenFileReplaysToTheSameTree)
    {
        dvr::testing::TempFolder first;
        dvr::testing::TempFolder second;
        {
            TreeFixture tree;
            tree.replay(readBytes(dataFile("settings_tree.in")));
            CHECK(tree.core.saveSettings(path(first.file("dvr.conf")), false, std::nullopt));
            // Unchanged: nothing is written a second time.
            CHECK(!tree.core.saveSettings(path(first.file("dvr.conf")), false, std::nullopt));
        }
        {
            TreeFixture fresh;
            std::vector<dvrCommand> commands;
            readSettingsFile(path(first.path()), commands);
            replaySettings(commands);
            CHECK(fresh.core.saveSettings(path(second.file("dvr.conf")), false, std::nullopt));
        }
        std::string const original = readBytes(first.file("dvr.conf"));
        CHECK(original.find("adddevice board 0b0a0d00-0000-4000-8000-000000000001\n") != std::string::npos);
        CHECK_EQUAL(original, readBytes(second.file("dvr.conf")));
    }

    TEST(ObjectsOfOtherRecordersAndBackupsAreNotWritten)
    {
        TreeFixture tree;
        auto* const link = new dvrDevice_client(nullptr, dvrDevice_client::Mode::Ordinary);
        link->adHoc = true;
        tree.core.deviceContainer->addDevice(dvrSharedObject<dvrDevice>(link));
        tree.core.addCamera(dvrSharedObject<dvrCamera>(new dvrCamera_client(nullptr, link)));
        auto* const backup = new dvrDevice_backup(nullptr);
        tree.core.deviceContainer->addDevice(dvrSharedObject<dvrDevice>(backup));
        tree.core.addCamera(dvrSharedObject<dvrCamera>(new dvrCamera_backup(nullptr, backup)));
        tree.replay("add internalbutton b0770000-0000-4000-8000-000000000007\n");
        tree.core.getObject(dvr::US("b0770000-0000-4000-8000-000000000007"))->setDevicehost(dvr::US("elsewhere"));

        UString text;
        CHECK(tree.core.createSettings(text, std::nullopt));
        std::string const& script = text.getUTF8();
        CHECK(script.find("adddevice") == std::string::npos);
        CHECK(script.find("addcamera") == std::string::npos);
        CHECK(script.find("b0770000-0000-4000-8000-000000000007") == std::string::npos);
        CHECK(script.find("\n# internalbutton\n") != std::string::npos);
    }

    TEST(WritingNeedsTheSetupRight)
    {
        TreeFixture tree;
        tree.replay("adduser 05e40000-0000-4000-8000-000000000004\n"); // an account: no god mode
        tree.login.forceAdminMode = false;
        UString text = UString::fromUTF8("kept");
        CHECK(!tree.core.createSettings(text, std::nullopt));
        CHECK_EQUAL("kept", text.getUTF8());
    }

    TEST(ImportsReplaceTheChosenSections)
    {
        std::string const import = "adduser 0000000a-0000-4000-8000-00000000000a\r\n"
                                   "set user 0000000a-0000-4000-8000-00000000000a comment string x\rquit\n"
                                   "addgroup 0000000b-0000-4000-8000-00000000000b\n"
                                   "set global global recordingspaceid0 string a\n"
                                   "adddevice board 0000000c-0000-4000-8000-00000000000c\n";
        TreeFixture tree;
        tree.replay(readBytes(dataFile("settings_tree.in")));

        UString users;
        CHECK(tree.core.createSettings(users, dvrCore::SettingsImportDirective{UString::fromUTF8(import), 2}));
        std::string const& text = users.getUTF8();
        // Each imported line keeps its own ending; a carriage return inside a line is dropped, so
        // "quit" stays part of the value and never becomes a command.
        CHECK(text.find("adduser 0000000a-0000-4000-8000-00000000000a\r\n"
                        "set user 0000000a-0000-4000-8000-00000000000a comment string xquit\n\n\n") !=
              std::string::npos);
        CHECK(text.find("addgroup 0000000b-0000-4000-8000-00000000000b\n\n\n") != std::string::npos);
        CHECK(text.find("05e40000-0000-4000-8000-000000000004") == std::string::npos);
        CHECK(text.find("\nquit") == std::string::npos);
        CHECK(text.find("\rquit") == std::string::npos);
        CHECK(text.find("0000000c") == std::string::npos);
        CHECK(text.find("recordingspaceid0") == std::string::npos);

        UString storages;
        CHECK(tree.core.createSettings(storages, dvrCore::SettingsImportDirective{UString::fromUTF8(import), 4}));
        CHECK(storages.getUTF8().find("set global global sitenumber int 7\n"
                                      "set global global recordingspaceid0 string a\n\n\n\n\n\n") != std::string::npos);
        CHECK(storages.getUTF8().find("05e40000-0000-4000-8000-000000000004") != std::string::npos);
    }

    TEST(TheFinalSaveAppliesAPendingImport)
    {
        dvr::testing::TempFolder folder;
        TreeFixture tree;
        tree.replay(readBytes(dataFile("settings_tree.in")));
        dvrCore withFolder(&tree.globals, path(folder.path()));
        withFolder.queueImportSettings(UString::fromUTF8("adduser someone-else\n"), 2);
        withFolder.queueImportSettings(UString::fromUTF8("# imported\nadduser replaced\n"), 1);
        withFolder.saveSettingsAtDestruction();
        CHECK_EQUAL("\xEF\xBB\xBF# imported\nadduser replaced\n", readBytes(folder.file("dvr.conf")));
        CHECK(dvr::checkSHA1sumForFile(path(folder.file("dvr.conf"))));
        CHECK(fs::exists(folder.file("dvr-preimport.conf")));
        CHECK(!fs::exists(folder.file("dvr.09.conf")));

        // Without an import the final save writes the live settings with their backup.
        withFolder.saveSettingsAtDestruction();
        CHECK(fs::exists(folder.file("dvr.09.conf")));
        CHECK(readBytes(folder.file("dvr.conf")).find("set global global sitenumber int 7") != std::string::npos);
    }
}
