// Tests of the adding dialogs over a real core: their XML, the types each family offers, and what a
// submission queues: one device of an offered type, a clamped number of cameras, and nothing for a key
// the dialog did not offer or a login that lost its right; and the capture-board dialog's count, held
// to the board's free inputs, and the cameras it reports.
#include "devicewindows/add_device_windows.h"

#include "core/device_commands.h"
#include "devices/camera.h"
#include "devices/type_registry.h"
#include "devicewindows/tests/device_windows_fixture.h"
#include "testing/case_check.h"
#include "tools/brand.h"
#include "window/tests/window_fixture.h"
#include "window/window_inputs.h"
#include "window/window_select.h"
#include "window/window_text.h"

#include <UnitTest++/UnitTestPP.h>

#include <algorithm>
#include <memory>

#include <string>
#include <vector>

namespace {

using device_windows_fixture::allRights;
using device_windows_fixture::CoreAndPage;
using device_windows_fixture::u;
using dvr::UString;

// Drives the adding dialogs the way a page would and compares what the core holds before and
// after. A test opens a dialog with the rights it needs, may then narrow the rights in core.held,
// submits the form's values by input id and reads the closing flag, the notices and the device or
// camera counts. Expected choices come from the type registry, so a newly registered type needs no
// change here. Tests on CoreAndPage share one core across their table rows and therefore count
// differences; the capture-board submissions that need an exact number of free inputs build a new
// BoardFixture for each row.
std::vector<std::string> choiceIds(WindowSelect const& select)
{
    std::vector<std::string> ids;
    for (WindowSelect::Choice const& choice : select.choices())
        ids.push_back(choice.id.getUTF8());
    return ids;
}

// Compares whole keys, so "netcam" is not found merely because "netcam2" is offered.
bool offers(WindowSelect const& select, char const* key)
{
    for (WindowSelect::Choice const& choice : select.choices())
        if (choice.id == u(key))
            return true;
    return false;
}

// A core with a four-input board holding one camera.
struct BoardFixture : CoreAndPage {
    // One camera on a four-input board leaves 4 - 1 = 3 free inputs, the number the limits and
    // counts in the board tests rest on. The name set here returns word for word in the expected
    // notices.
    BoardFixture()
    {
        board = core.addDevice(dvr::US("devwinboard"), UString());
        board->getSettingSet()->setSn(dvr::US("name"), dvr::US("Hall board"));
        core.addCamerasToDevice(board, 1);
    }
    // Walks the core's camera list anew at each call and matches by the address of the device, so
    // cameras on a second board of the same type are not counted.
    int camerasOnBoard() const
    {
        int count = 0;
        for (dvrSharedObject<dvrCamera> const& camera : *core.devices().getCameras())
            if (camera->getDevice() == &*board)
                ++count;
        return count;
    }
    // The cast is to a reference, so a board made by another driver throws std::bad_cast instead
    // of giving a null pointer.
    device_windows_fixture::FourInputBoard& boardDriver() const
    {
        return dynamic_cast<device_windows_fixture::FourInputBoard&>(*board);
    }

    // This shared reference keeps the board object alive after the core has removed it, which the
    // removed-board case needs to read its name and compare its address.
    dvrSharedObject<dvrDevice> board;
};

} // namespace

SUITE(AddDeviceWindows)
{
    TEST_FIXTURE(CoreAndPage, TheDialogsAreBuiltAsTheirFormsSay)
    {
        // The table creates its windows with new and holds bare pointers; the loop below takes
        // ownership of one on each pass.
        struct Case {
            char const* name;
            Window* window;
            char const* head;
            char const* content;
            Window::AccessRight right;
        } const cases[] = {
            {"devices", new AddDeviceWindow(AddDeviceWindow::Devices),
             "<window draggable=\"true\" fullscreen=\"false\" height=\"140\" id=\"adddevicedialog\" resizable=\"true\" "
             "title=\"Select device type\" type=\"dialog\" width=\"400\">",
             "<content id=\"adddevice\" title=\"\"><row buttonrow=\"true\"", Window::DeviceSetup},
            {"connections", new AddDeviceWindow(AddDeviceWindow::NetworkConnections),
             "<window draggable=\"true\" fullscreen=\"false\" height=\"140\" id=\"adddevicedialog\" resizable=\"true\" "
             "title=\"Select device type\" type=\"dialog\" width=\"400\">",
             "<content id=\"adddevice\" title=\"\"><row buttonrow=\"true\"", Window::DeviceSetup},
            {"network cameras", new AddNetworkCameraDialog,
             "<window draggable=\"true\" fullscreen=\"false\" height=\"250\" id=\"addnetworkcameradialog\" "
             "resizable=\"true\" title=\"Add cameras\" type=\"dialog\" width=\"400\">",
             "<content id=\"addnetworkcamera\" title=\"\"><list", Window::CameraSetup},
        };
        for (Case const& c : cases) {
            std::unique_ptr<Window> const held(c.window);
            std::string const xml = window_fixture::xmlOf(*c.window);
            // A find result of 0 means the XML starts with this head, not just that it contains
            // it.
            CHECK_CASE_EQUAL(c.name, 0u, xml.find(c.head));
            CHECK_CASE(c.name, xml.find(c.content) != std::string::npos);
            CHECK_CASE(c.name,
                       xml.find("<button controltype=\"submit\" id=\"ok\" label=\"OK\"/>") != std::string::npos);
            CHECK_CASE(c.name,
                       xml.find("<button controltype=\"close\" id=\"cancel\" label=\"Cancel\"/>") != std::string::npos);
            // The searched text includes the closing content tag, so the error line has to be the
            // last element of the form.
            CHECK_CASE(c.name,
                       xml.find("<text id=\"errorText\" text=\"\" type=\"error\"/></content>") != std::string::npos);
            // Comparing the whole vector demands exactly this one right: an additional right fails
            // the check as much as a missing one.
            CHECK_CASE(c.name, c.window->rightsRequired().rights() == std::vector<Window::AccessRight>{c.right});
        }
    }

    TEST_FIXTURE(CoreAndPage, EachFamilyOffersOnlyItsCategories)
    {
        using dvr::DeviceCategory;
        // The last row casts 7 to the family type and expects the Remote types, the same choices
        // as for network connections.
        struct Case {
            AddDeviceWindow::Type family;
            std::vector<DeviceCategory> categories;
        } const cases[] = {
            {AddDeviceWindow::Devices, {DeviceCategory::CaptureBoard, DeviceCategory::IODevice}},
            {AddDeviceWindow::NetworkConnections, {DeviceCategory::Remote}},
            {static_cast<AddDeviceWindow::Type>(7), {DeviceCategory::Remote}},
        };
        for (Case const& c : cases) {
            std::string const name = "family " + std::to_string(c.family);
            auto& w = open<AddDeviceWindow>(allRights, c.family);
            WindowSelect const* const select = element<WindowSelect>("deviceType");
            // REQUIRE ends the test when the check fails, so the lines below may dereference the
            // pointer.
            REQUIRE CHECK_CASE(name, select != nullptr);
            // Nothing is chosen beforehand here, unlike in the camera dialog, which starts with
            // its first type. A submission without a choice is therefore an ordinary case.
            CHECK_CASE(name, select->selected().empty());
            // The expected keys are gathered in the registry's order and compared as a vector, so
            // the test fixes the order of the choices as well as their set.
            std::vector<std::string> expected;
            for (PeripheralFactory<dvrDevice> const& type : getSupportedDevicesAvailableToUser())
                if (std::find(c.categories.begin(), c.categories.end(), type.category) != c.categories.end())
                    expected.push_back(type.typeKey.getUTF8());
            CHECK_CASE(name, choiceIds(*select) == expected);
            // False for the cast value 7 too, so that row must offer "client" just as the
            // connections row does.
            bool const devices = c.family == AddDeviceWindow::Devices;
            CHECK_CASE_EQUAL(name, devices, offers(*select, "board") && offers(*select, "devwinio"));
            CHECK_CASE_EQUAL(name, !devices, offers(*select, "client"));
            // A camera type and a server type belong to neither family. The submission test below
            // sends these same keys as choices that were not offered.
            CHECK_CASE(name, !offers(*select, "netcam") && !offers(*select, "devwinserver"));
            CHECK_CASE(name, w.isDialog());
        }
        // A display name with the product name's place shows it there.
        open<AddDeviceWindow>(allRights, AddDeviceWindow::NetworkConnections);
        for (WindowSelect::Choice const& choice : element<WindowSelect>("deviceType")->choices())
            if (choice.id == u("client"))
                CHECK_EQUAL(getProductName().getUTF8() + " Server", choice.label.getUTF8());
    }

    // The expected types come from the full registry list filtered by isCamera, not from the list
    // of types available to the user that the device dialog is compared with.
    TEST_FIXTURE(CoreAndPage, TheCameraDialogOffersEveryCameraTypeAndStartsAtOne)
    {
        open<AddNetworkCameraDialog>(allRights);
        WindowSelect const* const select = element<WindowSelect>("cameratype");
        WindowNumber const* const count = element<WindowNumber>("cameraCount");
        REQUIRE CHECK(select != nullptr && count != nullptr);
        std::vector<std::string> expected;
        for (PeripheralFactory<dvrDevice> const& type : getSupportedDevices())
            if (type.isCamera)
                expected.push_back(type.typeKey.getUTF8());
        CHECK(choiceIds(*select) == expected);
        CHECK(offers(*select, "netcam") && offers(*select, "netcam2") && !offers(*select, "board"));
        // front() on an empty vector is undefined, so the test has to stop here if the registry
        // holds no camera type.
        REQUIRE CHECK(!expected.empty());
        CHECK(select->selected() == std::vector<UString>{u(expected.front().c_str())});
        std::string const xml = window_fixture::xmlOf(*count);
        CHECK(xml.find("label=\"Camera count\"") != std::string::npos);
        // The field accepts 0 to 999, while a submitted 0 still adds one camera, as the count test
        // below shows. The lower limit of the form and that of the submission differ.
        CHECK(xml.find("max=\"999\"") != std::string::npos && xml.find("min=\"0\"") != std::string::npos);
        CHECK(xml.find("value=\"1\"") != std::string::npos);
    }

    TEST_FIXTURE(CoreAndPage, ASubmittedDeviceTypeAddsOneDeviceOnlyWhenOfferedAndAllowed)
    {
        // The rows separate three outcomes: an offered key adds one device silently, an empty key
        // or a lost right adds nothing silently, and a key that was not offered adds nothing and
        // leaves one notice.
        struct Case {
            char const* name;
            AddDeviceWindow::Type family;
            char const* key;
            std::set<std::string> rights;
            std::size_t added;
            bool notice;
        } const cases[] = {
            {"an offered I/O type", AddDeviceWindow::Devices, "devwinio", allRights, 1, false},
            {"an offered connection", AddDeviceWindow::NetworkConnections, "client", allRights, 1, false},
            {"no choice", AddDeviceWindow::Devices, "", allRights, 0, false},
            {"the right gone", AddDeviceWindow::Devices, "devwinio", {"c_camsetup"}, 0, false},
            {"a server type", AddDeviceWindow::Devices, "devwinserver", allRights, 0, true},
            {"a camera type", AddDeviceWindow::Devices, "netcam", allRights, 0, true},
            {"the other family's type", AddDeviceWindow::NetworkConnections, "devwinio", allRights, 0, true},
            {"an unknown key", AddDeviceWindow::Devices, "nosuchtype", allRights, 0, true},
        };
        for (Case const& c : cases) {
            // An empty key names no type to count, so that row watches "devwinio" instead.
            char const* const counted = c.key[0] != '\0' ? c.key : "devwinio";
            // The core lives through all rows, so earlier additions are still there; only the
            // difference from this number belongs to the row.
            std::size_t const before = devicesOfTypeAfterQueue(counted);
            auto& w = open<AddDeviceWindow>(allRights, c.family);
            // The dialog was opened with all rights and loses them only now, so it is the
            // submission that has to notice the missing right.
            core.held = c.rights;
            submit({{u("deviceType"), u(c.key)}});
            CHECK_CASE(c.name, w.isCloseRequested());
            // One notice is expected per refused row, not a running total over the rows.
            CHECK_CASE_EQUAL(c.name, c.notice ? 1u : 0u, page.notices.size());
            CHECK_CASE_EQUAL(c.name, before + c.added, devicesOfTypeAfterQueue(counted));
        }
    }

    TEST_FIXTURE(CoreAndPage, TheCameraCountIsReadAsANumberAndHeldToItsRange)
    {
        // Text is read up to the first character that is no digit and then held to 1 to 999: " 3x"
        // gives 3, "abc" and the empty text give 1, "-2" is raised to 1 and 2147483647 is lowered
        // to 999.
        struct Case {
            char const* count;
            std::size_t added;
        } const cases[] = {{"5", 5}, {"0", 1}, {"-2", 1}, {"abc", 1}, {"", 1}, {" 3x", 3}, {"2147483647", 999}};
        for (Case const& c : cases) {
            // Taken anew for each row because the cameras pile up: the rows before the last add 5
            // + 1 + 1 + 1 + 1 + 3 = 12, and the last adds 999 to whatever is there.
            std::size_t const before = devicesOfTypeAfterQueue("netcam2");
            auto& w = open<AddNetworkCameraDialog>(allRights);
            submit({{u("cameratype"), u("netcam2")}, {u("cameraCount"), u(c.count)}});
            CHECK_CASE(c.count, w.isCloseRequested() && page.notices.empty());
            CHECK_CASE_EQUAL(c.count, before + c.added, devicesOfTypeAfterQueue("netcam2"));
        }
    }

    TEST_FIXTURE(CoreAndPage, ACameraSubmissionAddsNothingForAnotherKeyOrWithoutTheRight)
    {
        // Each row submits the valid count 3, so only the key or the missing right can be what
        // keeps cameras from being added. The last row holds two other rights, which must not
        // stand in for camera setup.
        struct Case {
            char const* name;
            char const* key;
            std::set<std::string> rights;
            bool notice;
        } const cases[] = {
            {"an I/O type", "devwinio", allRights, true},
            {"a board", "board", allRights, true},
            {"no choice", "", allRights, false},
            {"the right gone", "netcam", {"c_devsetup", "c_camadjust"}, false},
        };
        for (Case const& c : cases) {
            // Counts devices of every type, since a wrongly accepted key such as "board" would not
            // show up in a count of cameras.
            std::size_t const before = core.devices().getDevices()->size();
            auto& w = open<AddNetworkCameraDialog>(allRights);
            core.held = c.rights;
            submit({{u("cameratype"), u(c.key)}, {u("cameraCount"), u("3")}});
            CHECK_CASE(c.name, w.isCloseRequested());
            CHECK_CASE_EQUAL(c.name, c.notice ? 1u : 0u, page.notices.size());
            // Called for its effect on the queue, with the result dropped: a command queued by
            // mistake has to be carried out before the devices are counted.
            devicesOfTypeAfterQueue("netcam");
            CHECK_CASE_EQUAL(c.name, before, core.devices().getDevices()->size());
        }
    }

    // Calls the static function directly, without a dialog, so the count reaches it as a number
    // and no form parsing is involved.
    TEST_FIXTURE(CoreAndPage, AddDeviceQueuesTheCountAsked)
    {
        PeripheralFactory<dvrDevice> const* const io = getDeviceType(u("devwinio"));
        REQUIRE CHECK(io != nullptr);
        // A count below one still adds one device: 0 and -7 both give 1.
        struct Case {
            int count;
            std::size_t added;
        } const cases[] = {{3, 3}, {1, 1}, {0, 1}, {-7, 1}};
        for (Case const& c : cases) {
            std::size_t const before = devicesOfTypeAfterQueue("devwinio");
            // Filled beforehand so that the check for an empty message proves that a successful
            // call clears it, not that it was empty all along.
            UString message = u("stale");
            CHECK_CASE(std::to_string(c.count), AddDeviceWindow::addDevice(message, io, c.count));
            CHECK_CASE(std::to_string(c.count), message.empty());
            CHECK_CASE_EQUAL(std::to_string(c.count), before + c.added, devicesOfTypeAfterQueue("devwinio"));
        }
    }

    TEST_FIXTURE(BoardFixture, TheCaptureBoardDialogOffersTheFreeInputs)
    {
        // The second board has all four inputs taken, which gives the row with 4 - 4 = 0 free
        // inputs.
        dvrSharedObject<dvrDevice> const full = core.addDevice(dvr::US("devwinboard"), UString());
        core.addCamerasToDevice(full, 4);
        // The maximum follows the free inputs while the minimum stays 1, so a full board shows max
        // 0 below min 1 and no number fits the field. The null number marks the row without a
        // board.
        struct Case {
            char const* name;
            dvrSharedObject<dvrDevice> board;
            char const* number;
        } const cases[] = {
            {"three of four inputs free", board,
             "<number id=\"cameraCount\" label=\"Enter the number of cameras to add (max 3).\" max=\"3\" min=\"1\" "
             "value=\"1\"/>"},
            {"no input free", full,
             "<number id=\"cameraCount\" label=\"Enter the number of cameras to add (max 0).\" max=\"0\" min=\"1\" "
             "value=\"1\"/>"},
            {"no board", {}, nullptr},
        };
        for (Case const& c : cases) {
            auto& w = open<AddCaptureBoardCameraDialog>(allRights, c.board);
            std::string const xml = window_fixture::xmlOf(w);
            // The head stops before the end of the tag, so it also fits the window without
            // children that a missing board gives.
            CHECK_CASE_EQUAL(c.name, 0u,
                             xml.find("<window draggable=\"true\" fullscreen=\"false\" height=\"200\" "
                                      "id=\"addcaptureboardcamdialog\" resizable=\"true\" title=\"Add cameras\" "
                                      "type=\"dialog\" width=\"400\""));
            CHECK_CASE(c.name, w.rightsRequired().rights() == std::vector<Window::AccessRight>{Window::CameraSetup});
            if (c.number == nullptr) {
                // Without a board the window keeps its frame and its required right but has no
                // content, so the checks of the number and the buttons are skipped.
                CHECK_CASE(c.name, w.children().empty());
                continue;
            }
            CHECK_CASE(c.name, xml.find(std::string("<content id=\"addcaptureboardcam\" title=\"\">") + c.number) !=
                                   std::string::npos);
            CHECK_CASE(c.name,
                       xml.find("<button controltype=\"submit\" id=\"ok\" label=\"OK\"/>") != std::string::npos);
            CHECK_CASE(c.name,
                       xml.find("<button controltype=\"close\" id=\"cancel\" label=\"Cancel\"/>") != std::string::npos);
        }
    }

    // Uses no fixture of its own, because each row needs a board with exactly three free inputs
    // and a successful row would use some up.
    TEST(ACaptureBoardCountAddsThatManyCamerasOrNone)
    {
        // A count outside 1 to 3 is refused, not clamped as in the network camera dialog: "4" adds
        // nothing where clamping would add 3. Trailing letters are still dropped, so "2x" adds 2.
        // The first character of a notice tells success (+) from error (-), and the wording
        // changes between one camera and several.
        struct Case {
            char const* count;
            int added;
            char const* notice;
        } const cases[] = {
            {"1", 1, "+1 camera added to device Hall board successfully."},
            {"3", 3, "+3 cameras added to device Hall board successfully."},
            {"2x", 2, "+2 cameras added to device Hall board successfully."},
            {"4", 0, "-Error"},
            {"0", 0, "-Error"},
            {"-2", 0, "-Error"},
            {"", 0, "-Error"},
            {"abc", 0, "-Error"},
            {"99999999999", 0, "-Error"},
        };
        for (Case const& c : cases) {
            BoardFixture fresh;
            auto& w = fresh.open<AddCaptureBoardCameraDialog>(allRights, fresh.board);
            fresh.submit({{u("cameraCount"), u(c.count)}});
            CHECK_CASE(c.count, w.isCloseRequested());
            CHECK_CASE(c.count, fresh.page.notices == std::vector<std::string>{c.notice});
            // The 1 is the camera the fixture put on the board, so a refused count has to leave
            // exactly one.
            CHECK_CASE_EQUAL(c.count, 1 + c.added, fresh.camerasOnBoard());
        }
    }

    TEST_FIXTURE(BoardFixture, TheCaptureBoardDialogReportsTheCamerasTheCoreMade)
    {
        // The driver makes two more cameras, though three inputs are free.
        boardDriver().creatable = 2;
        auto& w = open<AddCaptureBoardCameraDialog>(allRights, board);
        // Three are asked for and two can be made, so the notice has to name the result, not the
        // request. The board then holds 1 + 2 = 3 cameras.
        submit({{u("cameraCount"), u("3")}});
        CHECK(w.isCloseRequested());
        CHECK(page.notices == std::vector<std::string>{"+2 cameras added to device Hall board successfully."});
        CHECK_EQUAL(3, camerasOnBoard());
        // None made at all is an error.
        open<AddCaptureBoardCameraDialog>(allRights, board);
        // One input is still free, as 4 - 3 = 1, so the count passes the range check and the error
        // can only come from the driver making no camera.
        submit({{u("cameraCount"), u("1")}});
        CHECK(page.notices == std::vector<std::string>{"-Error"});
        CHECK_EQUAL(3, camerasOnBoard());
    }

    TEST(ACaptureBoardSubmissionChecksTheRightTheBoardAndTheInputsAgain)
    {
        // takenMeanwhile cameras are added while the dialog is open. Two of them cut the free
        // inputs from 3 to 1, so a submitted 2 no longer fits although the form had offered up to
        // 3, and a submitted 1 still does.
        struct Case {
            char const* name;
            std::set<std::string> rights;
            int takenMeanwhile;
            bool boardRemoved;
            char const* count;
            std::vector<std::string> notices;
        } const cases[] = {
            {"the right gone", {"c_devsetup", "c_camadjust"}, 0, false, "1", {}},
            {"inputs taken meanwhile", allRights, 2, false, "2", {"-Error"}},
            {"what is still free", allRights, 2, false, "1", {"+1 camera added to device Hall board successfully."}},
            {"the board removed", allRights, 0, true, "1", {"-Error"}},
        };
        for (Case const& c : cases) {
            BoardFixture fresh;
            auto& w = fresh.open<AddCaptureBoardCameraDialog>(allRights, fresh.board);
            // Has to come after the opening: the dialog has then already shown its limit, and only
            // a new look at the board can give the right answer.
            fresh.core.addCamerasToDevice(fresh.board, static_cast<unsigned>(c.takenMeanwhile));
            if (c.boardRemoved)
                CHECK_CASE(c.name, removeCameraOrDevice(fresh.board->getName()));
            // Taken after the added cameras and the removal, so the comparison below sees the
            // effect of the submission alone.
            int const before = fresh.camerasOnBoard();
            fresh.core.held = c.rights;
            fresh.submit({{u("cameraCount"), u(c.count)}});
            CHECK_CASE(c.name, w.isCloseRequested());
            CHECK_CASE(c.name, fresh.page.notices == c.notices);
            // The expected count follows from the notice: one more camera for a "+" notice, no
            // change otherwise. The size is tested first because the row without the right has no
            // notice to index.
            CHECK_CASE_EQUAL(c.name, c.notices.size() == 1 && c.notices[0][0] == '+' ? before + 1 : before,
                             fresh.camerasOnBoard());
        }
    }
}
