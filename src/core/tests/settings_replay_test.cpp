// Tests of the settings file written from a known object tree: the golden file with its companion and
// backup, replay into a fresh core, the safe forms of names and values, the final save with a
// pending import, and the lines kept for things whose type this build cannot make.
#include "core/command_parser.h"
#include "core/console.h"
#include "core/core.h"
#include "core/rule_probes.h"
#include "core/settings_file.h"
#include "core/settings_file_reader.h"
#include "core/system_errors.h"
#include "core/tests/core_device_fixture.h"
#include "core/tests/services_fixture.h"
#include "core/tests/settings_errors_fixture.h"
#include "devices/camera.h"
#include "devices/camera_backup.h"
#include "devices/camera_container.h"
#include "devices/device.h"
#include "devices/device_backup.h"
#include "devices/device_container.h"
#include "link/camera_client.h"
#include "link/device_client.h"
#include "objects/object_type_registry.h"
#include "objects/setting_set.h"
#include "rules/rule_services.h"
#include "rules/rule_set.h"
#include "runtime/login_state.h"
#include "testing/case_check.h"
#include "testing/log_capture.h"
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
    // dvrObject is a virtual base here, so the most derived class has to construct it; that is why
    // the constructors of these test classes name it first. The name setting is registered as a
    // string so that a test can set it and find it in the written file.
    Board() : dvrObject(nullptr), dvrDevice(nullptr) { getSettingSet()->addHidden(dvr::US("name"), DVR_VALUE_STRING); }
    UString getType() const override { return dvr::US("board"); }
    int numCameraInputs() const override { return 2; }
};

class BoardCamera : public dvrCamera {
public:
    // The camera is bound to its board from the start, and it reports the same type name as the
    // board that makes it.
    explicit BoardCamera(dvrDevice* device) : dvrObject(nullptr), dvrCamera(nullptr, device) {}
    UString getType() const override { return dvr::US("board"); }
};

class NetCamera : public dvrDevice, public dvrCamera {
public:
    // The camera half gets a null device, because the object is its own device and there is no
    // other one to point at.
    NetCamera() : dvrObject(nullptr), dvrDevice(nullptr), dvrCamera(nullptr, nullptr)
    {
        getSettingSet()->addHidden(dvr::US("stream"), DVR_VALUE_STRING);
    }
    // Both bases bring a getType and a handleCommand, so one override here gives the object a
    // single answer whichever base it is reached through.
    UString getType() const override { return dvr::US("netcam"); }
    // A device that is also a camera: the device's handling passes the camera's lines on.
    void handleCommand(dvrCommand const& command) override { dvrDevice::handleCommand(command); }
};

// The device types that the running build knows. The files with kept lines also name futureboard,
// futurecam and holodeck, and those are left out here so that their lines cannot be turned into
// objects.
DeviceTypeList testTypes()
{
    using dvr::Cameraness;
    using dvr::DeviceCategory;
    // The first function makes the device and the second makes a camera for a given device. The
    // netcam row leaves the second one null, since the device is already the camera; an addcamera
    // line that names a live netcam therefore cannot be carried out, which a later test builds on.
    return DeviceTypeList{
        {0, "board", "Board", [](char const*, void*) -> dvrDevice* { return new Board; },
         [](dvrDevice* device) -> dvrCamera* { return new BoardCamera(device); }, nullptr, Cameraness::NotCamera,
         DeviceCategory::CaptureBoard},
        {0, "netcam", "Net camera", [](char const*, void*) -> dvrDevice* { return new NetCamera; }, nullptr, nullptr,
         Cameraness::IsCamera, DeviceCategory::IPCamera},
    };
}

// The types of a later build: a capture board, its camera, a network camera and an object kind.
class FutureBoard : public Board {
public:
    // Board's own initialiser for the virtual base is skipped when a FutureBoard is built, so it
    // has to be repeated here. The name setting still comes from Board's constructor.
    FutureBoard() : dvrObject(nullptr) {}
    UString getType() const override { return dvr::US("futureboard"); }
};

class FutureBoardCamera : public BoardCamera {
public:
    explicit FutureBoardCamera(dvrDevice* device) : dvrObject(nullptr), BoardCamera(device) {}
    UString getType() const override { return dvr::US("futureboard"); }
};

// Inherits the stream setting and the command routing from NetCamera; the type name is what makes
// it unknown to testTypes().
class FutureCamera : public NetCamera {
public:
    FutureCamera() : dvrObject(nullptr) {}
    UString getType() const override { return dvr::US("futurecam"); }
};

// An object kind that is neither device nor camera. It is found through the object registry, not
// through a DeviceTypeList, so it needs HolodeckKind to become known.
class Holodeck : public dvrObject {
public:
    Holodeck() : dvrObject(nullptr)
    {
        getSettingSet()->setType(dvr::US("object"));
        getSettingSet()->addHidden(dvr::US("depth"), DVR_VALUE_INT);
    }
    UString getType() const override { return dvr::US("holodeck"); }
};

// Appends to the caller's list. The core under test was given the address of that list, so the
// types can be added after the core is built, but this must happen before the replay that needs
// them.
void addFutureTypes(DeviceTypeList& types)
{
    using dvr::Cameraness;
    using dvr::DeviceCategory;
    types.push_back({0, "futureboard", "Future board", [](char const*, void*) -> dvrDevice* { return new FutureBoard; },
                     [](dvrDevice* device) -> dvrCamera* { return new FutureBoardCamera(device); }, nullptr,
                     Cameraness::NotCamera, DeviceCategory::CaptureBoard});
    types.push_back({0, "futurecam", "Future camera", [](char const*, void*) -> dvrDevice* { return new FutureCamera; },
                     nullptr, nullptr, Cameraness::IsCamera, DeviceCategory::IPCamera});
}

// While alive, objects of the kind "holodeck" can be made.
struct HolodeckKind {
    // The registry is reached through static calls and outlives a test, so the destructor puts a
    // null creator under the same name. Copying is deleted because the end of a copy would take
    // the kind away while the first holder still relies on it.
    HolodeckKind() { dvrObject::registerType(dvr::US("holodeck"), &dvrObject::Registrar<Holodeck>::create); }
    ~HolodeckKind() { dvrObject::registerType(dvr::US("holodeck"), nullptr); }
    HolodeckKind(HolodeckKind const&) = delete;
    HolodeckKind& operator=(HolodeckKind const&) = delete;
};

fs::path dataFile(char const* name)
{
    return fs::path(VORELT_TEST_DATA_DIR) / name;
}

// Binary mode keeps line endings as they are on disk, so that comparisons are byte for byte and a
// \r\n differs from a \n. A file that cannot be opened gives an empty string, not an error.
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
    // The globals in place before are remembered, so that fixtures can follow one another in one
    // process without leaving a pointer to a core that is gone.
    TreeFixture() : previousCore(g_core), previousRules(g_ruleset)
    {
        // The golden files hold this text, so a version taken from the build would make them
        // differ after each version change.
        dvr::setSettingsVersionText(UString::fromUTF8("9.8.7"));
        // Registers the setting with its type before any replay, so that the sitenumber lines in
        // the test data have a global setting to land in.
        globals.addHidden(dvr::US("sitenumber"), DVR_VALUE_INT);
        g_core = &core;
        g_ruleset = &rules;
        // Lifts the check of rights for replaying, saving and console commands. Tests of a refusal
        // clear the flag themselves after their tree is set up.
        login.forceAdminMode = true;
    }
    // The body runs before the members are destroyed, so g_core and g_ruleset no longer point at
    // core and rules by the time those two go.
    ~TreeFixture()
    {
        login.forceAdminMode = wasSystem;
        g_ruleset = previousRules;
        g_core = previousCore;
    }
    TreeFixture(TreeFixture const&) = delete;
    TreeFixture& operator=(TreeFixture const&) = delete;

    // Takes the same two steps as a start from disk, parsing and then replaying, but from bytes in
    // memory. replaySettings is not told which core to use; it works on the installed one, so the
    // fixture must be alive.
    void replay(std::string const& bytes)
    {
        SettingsFileLines lines;
        parseSettingsFile(bytes, lines);
        replaySettings(lines);
    }

    // The settings file's text as the core would write it now.
    std::string script() const
    {
        // Without an import the text comes from the live tree alone. The result of createSettings
        // is not looked at: a refusal leaves the text untouched, so the caller would get an empty
        // string.
        UString text;
        core.createSettings(text, std::nullopt);
        return text.getUTF8();
    }

    // 1341909605 seconds is 08:40:05 UTC on that day. The order of these members matters: the core
    // takes the addresses of globals and deviceTypes, so both must be built before it and
    // destroyed after it.
    dvr::FixedClock clock{dvrTime(1341909605)};
    DeviceTypeList deviceTypes = testTypes();
    dvrSettingSet globals;
    dvrRuleSet rules;
    core_fixture::HeapHeld<dvrCore> const heldCore{&globals, std::nullopt, &deviceTypes};
    dvrCore& core = heldCore.object();
    dvrCore* const previousCore;
    dvrRuleSet* const previousRules;
    dvr::LoginState& login = dvr::LoginState::current();
    // Read by the member initialiser, which runs before the constructor's body sets the flag, so
    // it holds the value from before the fixture. It has to stay below login, through which it
    // reads.
    bool const wasSystem = login.forceAdminMode;
};

} // namespace

SUITE(SettingsReplay)
{
    TEST(AKnownTreeIsWrittenAsTheGoldenFile)
    {
        // The folder is declared outside the inner block so that it outlives the tree, and its
        // files can still be compared after the core is gone.
        dvr::testing::TempFolder folder;
        fs::path const file = folder.file("dvr.conf");
        std::string written;
        {
            TreeFixture tree;
            tree.replay(readBytes(dataFile("settings_tree.in")));
            // Stops the test if the replay made no device, because front() on an empty list is
            // undefined.
            REQUIRE CHECK(!tree.core.devices().getDevices()->empty());
            // A value that tries to smuggle a command of its own onto the next line.
            tree.core.devices().getDevices()->front()->getSettingSet()->setS(dvr::US("name"), UString::fromUTF8("Hall\r\nquit"));
            CHECK(tree.core.saveSettings(path(file), true, std::nullopt));
            written = readBytes(file);
        }
        CHECK_EQUAL(readBytes(dataFile("settings_tree.expected")), written);
        // The companion's own text is compared too, so a change in its format shows up and not
        // just a wrong sum.
        CHECK_EQUAL(readBytes(dataFile("settings_tree_checksum.expected")),
                    readBytes(folder.file(".dvr.conf.SHA1SUM")));
        // The backup must be a byte copy of the saved file, and it must pass the checksum test
        // under its own name.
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
            // A true result means that the file was written.
            CHECK(tree.core.saveSettings(path(first.file("dvr.conf")), false, std::nullopt));
            // Unchanged: nothing is written a second time.
            CHECK(!tree.core.saveSettings(path(first.file("dvr.conf")), false, std::nullopt));
        }
        {
            // The first fixture is gone by now, so what this core holds can have come from the
            // saved file alone.
            TreeFixture fresh;
            SettingsFileLines commands;
            // The reader is given the folder and finds dvr.conf in it.
            readSettingsFile(path(first.path()), commands);
            replaySettings(commands);
            CHECK(fresh.core.saveSettings(path(second.file("dvr.conf")), false, std::nullopt));
        }
        std::string const original = readBytes(first.file("dvr.conf"));
        // Without this line two empty files would also compare equal below.
        CHECK(original.find("adddevice board 0b0a0d00-0000-4000-8000-000000000001\n") != std::string::npos);
        CHECK_EQUAL(original, readBytes(second.file("dvr.conf")));
    }

    TEST(ObjectsOfOtherRecordersAndBackupsAreNotWritten)
    {
        TreeFixture tree;
        // The bare pointers link and backup are used again after the temporary shared object that
        // wrapped them has ended; that works because the container holds the device from addDevice
        // on. The camera must therefore be added after its device.
        auto* const link = new dvrDevice_client(nullptr, dvrDevice_client::Mode::Ordinary);
        link->adHoc = true;
        tree.core.getDeviceContainer()->addDevice(dvrSharedObject<dvrDevice>(link));
        tree.core.addCamera(dvrSharedObject<dvrCamera>(new dvrCamera_client(nullptr, link)));
        auto* const backup = new dvrDevice_backup(nullptr);
        tree.core.getDeviceContainer()->addDevice(dvrSharedObject<dvrDevice>(backup));
        tree.core.addCamera(dvrSharedObject<dvrCamera>(new dvrCamera_backup(nullptr, backup)));
        tree.replay("add internalbutton b0770000-0000-4000-8000-000000000007\n");
        // The button is made here like a local one; the foreign device host is what turns it into
        // an object of another recorder.
        tree.core.getObject(dvr::US("b0770000-0000-4000-8000-000000000007"))->setDevicehost(dvr::US("elsewhere"));

        UString text;
        CHECK(tree.core.createSettings(text, std::nullopt));
        std::string const& script = text.getUTF8();
        CHECK(script.find("adddevice") == std::string::npos);
        CHECK(script.find("addcamera") == std::string::npos);
        CHECK(script.find("b0770000-0000-4000-8000-000000000007") == std::string::npos);
        // The heading of the section is still there, which shows that writing got that far and
        // left out just the button.
        CHECK(script.find("\n# internalbutton\n") != std::string::npos);
    }

    // The account is added while the flag is still set. Its presence matters as well as the
    // cleared flag, since a system without accounts would still grant the right.
    TEST(WritingNeedsTheSetupRight)
    {
        TreeFixture tree;
        tree.replay("adduser 05e40000-0000-4000-8000-000000000004\n"); // an account: no god mode
        tree.login.forceAdminMode = false;
        // The text is filled beforehand to show that a refusal leaves the caller's string alone
        // instead of emptying it.
        UString text = UString::fromUTF8("kept");
        CHECK(!tree.core.createSettings(text, std::nullopt));
        CHECK_EQUAL("kept", text.getUTF8());
    }

    TEST(ImportsReplaceTheChosenSections)
    {
        // The lines mix endings on purpose: the first ends in \r\n, the second has a lone \r
        // before quit and ends in \n. They also touch users, groups, a global setting and a
        // device, so that the checks can tell which sections were taken from the import.
        std::string const import = "adduser 0000000a-0000-4000-8000-00000000000a\r\n"
                                   "set user 0000000a-0000-4000-8000-00000000000a comment string x\rquit\n"
                                   "addgroup 0000000b-0000-4000-8000-00000000000b\n"
                                   "set global global recordingspaceid0 string a\n"
                                   "adddevice board 0000000c-0000-4000-8000-00000000000c\n";
        TreeFixture tree;
        tree.replay(readBytes(dataFile("settings_tree.in")));

        UString users;
        // With 2, the user and group sections come from the import and replace the live ones, so
        // the live account 05e40000 is gone. The import's device line and global setting are not
        // taken over.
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
        // With 4, the imported recordingspaceid0 is placed after the live sitenumber 7, and the
        // live account stays because the user section is not replaced this time.
        CHECK(tree.core.createSettings(storages, dvrCore::SettingsImportDirective{UString::fromUTF8(import), 4}));
        CHECK(storages.getUTF8().find("set global global sitenumber int 7\n"
                                      "set global global recordingspaceid0 string a\n\n\n\n\n\n") != std::string::npos);
        CHECK(storages.getUTF8().find("05e40000-0000-4000-8000-000000000004") != std::string::npos);
    }

    // Queues two imports, lets the final save apply them, then saves once more to show that the
    // import was used up.
    TEST(TheFinalSaveAppliesAPendingImport)
    {
        dvr::testing::TempFolder folder;
        TreeFixture tree;
        tree.replay(readBytes(dataFile("settings_tree.in")));
        // A second core with a settings folder that shares the tree's global settings; this is why
        // sitenumber 7 appears in its file at the end. The installed core stays the one of the
        // tree.
        dvrCore withFolder(&tree.globals, path(folder.path()));
        withFolder.queueImportSettings(UString::fromUTF8("adduser someone-else\n"), 2);
        // The later import takes the place of the earlier one: the file holds the replaced account
        // and nothing of someone-else.
        withFolder.queueImportSettings(UString::fromUTF8("# imported\nadduser replaced\n"), 1);
        withFolder.saveSettingsAtDestruction();
        // The file is the UTF-8 byte order mark followed by the import's text exactly, without a
        // generated header or live sections.
        CHECK_EQUAL("\xEF\xBB\xBF# imported\nadduser replaced\n", readBytes(folder.file("dvr.conf")));
        CHECK(dvr::checkSHA1sumForFile(path(folder.file("dvr.conf"))));
        // The import path leaves its copy under a name of its own and makes no numbered backup;
        // that one appears after the ordinary save below.
        CHECK(fs::exists(folder.file("dvr-preimport.conf")));
        CHECK(!fs::exists(folder.file("dvr.09.conf")));

        // Without an import the final save writes the live settings with their backup.
        withFolder.saveSettingsAtDestruction();
        CHECK(fs::exists(folder.file("dvr.09.conf")));
        CHECK(readBytes(folder.file("dvr.conf")).find("set global global sitenumber int 7") != std::string::npos);
    }
}

SUITE(KeptSettingsLines)
{
    // The names of the four things in settings_kept.in whose types testTypes() lacks. The board
    // camera belongs to the kept device, so it disappears along with it; the other two stand on
    // their own.
    constexpr char s_keptDevice[] = "f0000000-0000-4000-8000-00000000000a";
    constexpr char s_keptBoardCamera[] = "f0000000-0000-4000-8000-00000000000b";
    constexpr char s_keptNetCamera[] = "f0000000-0000-4000-8000-00000000000c";
    constexpr char s_keptObject[] = "f0000000-0000-4000-8000-00000000000d";

    // The search moves on by one character after a hit, so overlapping hits count: "aa" is found
    // twice in "aaa".
    std::size_t count(std::string const& text, std::string const& part)
    {
        std::size_t found = 0;
        for (std::size_t at = text.find(part); at != std::string::npos; at = text.find(part, at + 1))
            ++found;
        return found;
    }

    TEST(LinesOfUnknownTypesSurviveAStartAChangeAndASave)
    {
        dvr::testing::ProcessErrors errors;
        dvr::testing::LogCapture const log;
        dvr::testing::TempFolder first;
        dvr::testing::TempFolder second;
        // The lambda ends the life of this tree before the next one starts, and hands out the
        // saved bytes as a constant for the later comparisons.
        std::string const written = [&] {
            TreeFixture tree;
            tree.replay(readBytes(dataFile("settings_kept.in")));
            // Changes a live setting, so that the save has to build a new text around the kept
            // lines instead of giving back what was read.
            tree.globals.setI(dvr::US("sitenumber"), 8);
            CHECK(tree.core.saveSettings(path(first.file("dvr.conf")), true, std::nullopt));
            // Kept lines do not count as a change: a second save straight after the first writes
            // nothing.
            CHECK(!tree.core.saveSettings(path(first.file("dvr.conf")), true, std::nullopt));
            return readBytes(first.file("dvr.conf"));
        }();
        CHECK_EQUAL(readBytes(dataFile("settings_kept.expected")), written);
        CHECK_EQUAL(written, readBytes(first.file("dvr.09.conf")));

        // Each kept thing is reported once, by name and type, without the values of its lines; a
        // camera on a kept device has no error of its own.
        for (char const* name : {s_keptDevice, s_keptNetCamera, s_keptObject})
            CHECK_CASE_EQUAL(name, "raised: A configured device, camera or object has a type that is not available",
                             errors.state(dvr::unknownTypeErrorId(UString::fromUTF8(name)).getUTF8()));
        CHECK_EQUAL("", errors.state(dvr::unknownTypeErrorId(UString::fromUTF8(s_keptBoardCamera)).getUTF8()));
        std::string warnings;
        for (auto const& message : log.messages())
            warnings += message.text + "\n";
        CHECK_EQUAL(1u, count(warnings, std::string("adds the device ") + s_keptDevice + " of the type futureboard"));
        CHECK_EQUAL(1u, count(warnings, std::string("adds the camera ") + s_keptBoardCamera));
        CHECK_EQUAL(1u, count(warnings, std::string("adds the object ") + s_keptObject + " of the kind holodeck"));
        CHECK(warnings.find("c2VjcmV0") == std::string::npos);

        // The next start of the same build writes the same file again.
        {
            TreeFixture tree;
            SettingsFileLines lines;
            readSettingsFile(path(first.path()), lines);
            replaySettings(lines);
            CHECK(tree.core.saveSettings(path(second.file("dvr.conf")), false, std::nullopt));
        }
        CHECK_EQUAL(written, readBytes(second.file("dvr.conf")));

        // A build that knows the types makes everything from the saved file, and resolves the errors.
        HolodeckKind const holodecks;
        TreeFixture tree;
        addFutureTypes(tree.deviceTypes);
        SettingsFileLines lines;
        readSettingsFile(path(first.path()), lines);
        replaySettings(lines);
        // Once the types are known, each line is carried out and no group of kept lines is left
        // over.
        CHECK(tree.core.keptSettingsLines().groups().empty());
        dvrSharedObject<dvrDevice> const board = tree.core.devices().getDevice(UString::fromUTF8(s_keptDevice));
        REQUIRE CHECK(board);
        // The double blanks and the blank at the end must come through unchanged, so a kept line
        // has to be stored as written and not put together again from its words.
        CHECK_EQUAL("Gate  with  blanks ", board->getSettingSet()->getS(dvr::US("name")).getUTF8());
        dvrSharedObject<dvrCamera> const camera = tree.core.devices().getCamera(UString::fromUTF8(s_keptBoardCamera));
        REQUIRE CHECK(camera);
        CHECK(camera->getDevice() == board.operator->());
        CHECK_EQUAL(3, camera->getSettingSet()->getI(dvr::US("number")));
        // The futurecam was added as a device, yet it is found as a camera too, because one object
        // is both.
        dvrSharedObject<dvrCamera> const netCamera = tree.core.devices().getCamera(UString::fromUTF8(s_keptNetCamera));
        REQUIRE CHECK(netCamera);
        CHECK_EQUAL("rtsp://10.0.0.9/live?a=1&b=2", netCamera->getSettingSet()->getS(dvr::US("stream")).getUTF8());
        dvrSharedObject<dvrObject> const holodeck = tree.core.getObject(UString::fromUTF8(s_keptObject));
        REQUIRE CHECK(holodeck);
        CHECK_EQUAL(9, holodeck->getSettingSet()->getI(dvr::US("depth")));
        dvrSharedObject<dvrCamera> const liveCamera =
            tree.core.devices().getCamera(dvr::US("ca3e0a00-0000-4000-8000-000000000002"));
        // The holodeck hangs below a camera that was live all along. The cast brings both sides to
        // dvrObject, so that the same base part of the object is compared.
        CHECK(holodeck->getParent().operator->() == static_cast<dvrObject*>(liveCamera.operator->()));
        // The opposite case: a button of a known kind whose parent was the kept camera. The link
        // survived the saves made while that parent could not be built.
        dvrSharedObject<dvrObject> const button = tree.core.getObject(dvr::US("b0770000-0000-4000-8000-000000000006"));
        REQUIRE CHECK(button);
        CHECK(button->getParent().operator->() == static_cast<dvrObject*>(camera.operator->()));
        CHECK_EQUAL("resolved: A configured device, camera or object has a type that is not available",
                    errors.state(dvr::unknownTypeErrorId(UString::fromUTF8(s_keptDevice)).getUTF8()));
    }

    // The vehicles in an area are not kept yet: a rule that asks for one past its stay says so when it
    // is read, and not again when it is written. Motion in an area is answered.
    TEST(ARuleWithAConditionThatCannotBeTrueYetSaysSoOnce)
    {
        dvr::testing::LogCapture const log;
        dvr::testing::TempFolder folder;
        TreeFixture tree;
        // Installs the core's rule services for this test, so that the conditions are judged as
        // they would be by the core.
        dvr::ScopedService<dvr::RuleServices> const probes{&dvr::coreRuleServices()};
        // Two nodes carry the condition that cannot be true yet and one carries the motion
        // condition; a single report is expected for the whole rule.
        tree.replay("addrule Hall\naddrulenode Hall 22 0 0 0 Staff\naddrulenode Hall 22 1 0 0 Visitors\n"
                    "addrulenode Hall 12 1 0 0 cam|ff\n");
        CHECK(tree.core.saveSettings(path(folder.file("dvr.conf")), false, std::nullopt));
        // Changes a node's value so that the second save has something to write; otherwise it
        // would return false and the rule would not be written again.
        tree.rules.getRuleByName(dvr::US("Hall"))->getNode(1)->setValueString(dvr::US("Guests"));
        CHECK(tree.core.saveSettings(path(folder.file("dvr.conf")), false, std::nullopt));
        std::size_t reports = 0;
        for (auto const& message : log.messages())
            reports += message.text.find("cannot be true yet") != std::string::npos ? 1 : 0;
        CHECK_EQUAL(1u, reports);
        CHECK(log.contains("Rule Hall: the condition \"Exceeded time in area\" cannot be true yet"));
    }

    TEST(DeletingOrReplacingAKeptThingDropsItsLines)
    {
        std::string const device = s_keptDevice;
        std::string const boardCamera = s_keptBoardCamera;
        std::string const netCamera = s_keptNetCamera;
        std::string const object = s_keptObject;
        // One console command with what it must remove and what it must leave alone. Where a
        // command puts a live thing under the kept name, the entry includes the old type: after
        // "adddevice board" the name is still in the file, but "futureboard" in front of it is
        // not.
        struct Case {
            std::string line;
            std::vector<std::string> gone; // the kept names no longer in the file
            std::vector<std::string> left;
        } const cases[] = {
            {"deldevice " + device, {device, boardCamera}, {netCamera, object}},
            {"adddevice board " + device, {"futureboard " + device, boardCamera}, {netCamera, object}},
            {"deldevice " + netCamera, {netCamera}, {device, boardCamera, object}},
            {"delcamera " + boardCamera, {boardCamera}, {device, netCamera, object}},
            {"deldevices", {device, boardCamera, netCamera}, {object}},
            {"del " + object, {object}, {device, boardCamera, netCamera}},
            {"add internalbutton " + object, {"holodeck " + object}, {device, boardCamera, netCamera}},
            // A deleted live child no longer waits for its kept parent.
            {"del b0770000-0000-4000-8000-000000000006", {"b0770000"}, {device, boardCamera, netCamera, object}},
        };
        // Each case starts from a new tree, because its command changes the kept lines.
        for (Case const& test : cases) {
            dvr::testing::ProcessErrors errors;
            TreeFixture tree;
            tree.replay(readBytes(dataFile("settings_kept.in")));
            runCommand(parseCommand(UString::fromUTF8(test.line)));
            std::string const script = tree.script();
            for (std::string const& name : test.gone)
                CHECK_CASE_EQUAL(test.line + " drops " + name, 0u, count(script, name));
            for (std::string const& name : test.left)
                CHECK_CASE(test.line + " keeps " + name, count(script, name) > 0);
        }

        // The errors of what went are resolved.
        dvr::testing::ProcessErrors errors;
        TreeFixture tree;
        tree.replay(readBytes(dataFile("settings_kept.in")));
        runCommand(parseCommand(UString::fromUTF8("deldevice " + device)));
        CHECK_EQUAL("resolved: A configured device, camera or object has a type that is not available",
                    errors.state(dvr::unknownTypeErrorId(UString::fromUTF8(device)).getUTF8()));
    }

    TEST(ACameraItsLiveDeviceCannotMakeIsKeptUntilTheDeviceGoes)
    {
        dvr::testing::ProcessErrors errors;
        TreeFixture tree;
        // The error's name is spelled out here rather than built by unknownTypeErrorId, so a
        // change in how it is formed makes this test fail.
        std::string const id = "conf-unknown-type-f0000000-0000-4000-8000-00000000000e";
        std::string const lines =
            "addcamera 9e7ca300-0000-4000-8000-000000000003 1 f0000000-0000-4000-8000-00000000000e 5\n"
            "set camera f0000000-0000-4000-8000-00000000000e number int 2\n";
        // The device is live and of a known type, but netcam has no function for making cameras,
        // so the two camera lines are kept.
        tree.replay("adddevice netcam 9e7ca300-0000-4000-8000-000000000003\n" + lines);
        // The kept lines stand at the end of the camera section, word for word and in their order,
        // ahead of the user section.
        CHECK(tree.script().find("# Camera settings\n" + lines + "\n\n\n\n# User settings\n") != std::string::npos);
        CHECK_EQUAL("raised: A configured device, camera or object has a type that is not available", errors.state(id));

        // The kept camera goes with its device, even though that device was a live one and not
        // itself kept.
        runCommand(parseCommand(dvr::US("deldevice 9e7ca300-0000-4000-8000-000000000003")));
        CHECK(tree.script().find("f0000000-0000-4000-8000-00000000000e") == std::string::npos);
        CHECK_EQUAL("resolved: A configured device, camera or object has a type that is not available",
                    errors.state(id));
    }

    TEST(OnlyTheSettingsFileAddsKeptLines)
    {
        TreeFixture tree;
        tree.replay(readBytes(dataFile("settings_kept.in")));
        // The whole text is compared before and after, so a line that changed a kept group or
        // added a new one would show.
        std::string const before = tree.script();
        // Console lines never join the kept lines, also under the system flag.
        for (char const* line : {"adddevice futureboard f0000000-0000-4000-8000-0000000000ee",
                                 "set device f0000000-0000-4000-8000-00000000000a name string Other",
                                 "add holodeck f0000000-0000-4000-8000-0000000000ef"})
            runCommand(parseCommand(UString::fromUTF8(line)));
        CHECK_EQUAL(before, tree.script());

        // Deleting a kept device needs the right that deleting a device needs.
        tree.replay("adduser 05e40000-0000-4000-8000-000000000004\n"); // an account: no god mode
        tree.login.forceAdminMode = false;
        // The command is run without the right, so the device must still be among the kept lines
        // afterwards.
        runCommand(parseCommand(UString::fromUTF8(std::string("deldevice ") + s_keptDevice)));
        tree.login.forceAdminMode = true;
        CHECK(tree.core.keptSettingsLines().has(dvr::KeptSettingsLines::Kind::Device, UString::fromUTF8(s_keptDevice)));
    }
}
