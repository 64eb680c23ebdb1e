// Tests of the pieces of the global start-up that stand alone: the installation and check of the
// services (the global settings they give the serial ports, the start-up state on any thread), the
// conversion of the legacy drive list, the current user's name without a core and the timeline's
// first and last supported dates.
#include "app/globals.h"

#include "app/service_installation.h"
#include "app/settings_migrations.h"
#include "objects/setting.h"
#include "objects/setting_set.h"
#include "serial/serial_port.h"
#include "serial/tests/pseudo_terminal.h"
#include "testing/log_capture.h"
#include "users/directory.h"
#include "users/global_state.h"

#include <UnitTest++/UnitTestPP.h>
#include <wx/datetime.h>

#include <fcntl.h>
#include <termios.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <memory>
#include <string>
#include <thread>
#include <vector>

namespace {

// A service some area would ask for that nobody installs.
class Unwired {
public:
    static constexpr char serviceName[] = "unwired test service";
    static constexpr dvr::ServiceAbsence absence = dvr::ServiceAbsence::Fails;

protected:
    ~Unwired() = default;
};

// A service a program may lack.
class MayBeMissing {
public:
    static constexpr char serviceName[] = "optional test service";
    static constexpr dvr::ServiceAbsence absence = dvr::ServiceAbsence::Allowed;

protected:
    ~MayBeMissing() = default;
};

} // namespace

SUITE(Globals)
{
    TEST(StartUpInstallsEveryServiceAndStopsNamingOneThatIsMissing)
    {
        dvr::testing::LogCapture const log;
        dvr::ServiceRegistration const optional = dvr::ServiceRegistration::of<MayBeMissing>();
        {
            // Every service the program's areas ask for is installed, the optional one aside.
            dvr::ServiceInstallation const installed;
            CHECK(checkServices());
            CHECK(dvr::missingServices().empty());

            // One of them taken away.
            dvr::ScopedService<dvr::Directory> const gone(nullptr);
            CHECK(!checkServices());
            CHECK(log.contains("Start-up stopped: the service \"directory of users, cameras and devices\" is not "
                               "installed."));
        }

        // A service an area asks for and start-up does not install: the start-up step fails.
        dvr::ServiceRegistration const unwired = dvr::ServiceRegistration::of<Unwired>();
        std::unique_ptr<dvr::ServiceInstallation> installation;
        CHECK(!installServices(installation));
        CHECK(installation != nullptr);
        CHECK(log.contains("Start-up stopped: the service \"unwired test service\" is not installed."));
        CHECK(dvr::missingServices() == std::vector<std::string>{"unwired test service"});
    }

    TEST(SerialPortsReadTheGlobalSettingsThroughTheInstalledServices)
    {
        dvr::ServiceInstallation const services;
        dvr::testing::PseudoTerminal terminal(true);
        dvrSettingSet settings;
        settings.add(terminal.path(), dvr::US("Speed"), dvr::UString(), {DVR_NUMBER, DVR_VALUE_INT});
        settings.setIn(terminal.path(), 19200);
        g_settings = &settings;
        dvr::SerialPort* const port = dvr::SerialPort::create(terminal.path());
        g_settings = nullptr;
        REQUIRE CHECK(port != nullptr);
        int const line = ::open(terminal.pathText().c_str(), O_RDWR | O_NOCTTY | O_NONBLOCK);
        termios mode{};
        CHECK(line >= 0 && ::tcgetattr(line, &mode) == 0);
        CHECK(::cfgetospeed(&mode) == B19200);
        if (line >= 0)
            ::close(line);
    }

    TEST(TheStartUpStateIsReadOnAnyThread)
    {
        dvr::ServiceInstallation const services;
        bool const before = g_initializing;
        g_initializing = true;
        std::atomic<bool> seenEnd = false;
        std::thread reader([&seenEnd] {
            for (int i = 0; i < 2000 && !seenEnd; ++i) {
                if (!dvr::globalState().isInitializing())
                    seenEnd = true;
                else
                    std::this_thread::sleep_for(std::chrono::milliseconds(1));
            }
        });
        g_initializing = false;
        reader.join();
        CHECK(seenEnd);
        g_initializing = before;
    }

    TEST(TheLegacyDriveListFillsTheFirstSlotsAndClearsTheRest)
    {
        dvr::ServiceInstallation const services;
        dvrSettingSet settings;
        for (int i = 0; i < 26; ++i) {
            settings.addHidden(dvr::UString::format("recordingspaceid%d", i), DVR_VALUE_STRING);
            settings.addHidden(dvr::UString::format("recordingspacesize%d", i), DVR_VALUE_INT);
            settings.addHidden(dvr::UString::format("recordingspaceisdb%d", i), DVR_VALUE_INT);
        }
        settings.setSn(dvr::UString("recordingspaceid5"), dvr::UString("x"));
        settings.setIn(dvr::UString("recordingspacesize5"), 99);
        convertDrvToRecordingSpaceSettings(settings, {{'a', 123}, {'c', 456}});
        CHECK_EQUAL(78u, settings.getCount());
        CHECK_EQUAL("a", settings.getS(dvr::UString("recordingspaceid0")).getUTF8());
        CHECK_EQUAL(61, settings.getI(dvr::UString("recordingspacesize0")));
        CHECK_EQUAL("c", settings.getS(dvr::UString("recordingspaceid1")).getUTF8());
        CHECK_EQUAL(228, settings.getI(dvr::UString("recordingspacesize1")));
        for (int i = 2; i < 26; ++i) {
            CHECK(settings.getS(dvr::UString::format("recordingspaceid%d", i)).empty());
            CHECK_EQUAL(0, settings.getI(dvr::UString::format("recordingspacesize%d", i)));
            CHECK_EQUAL(0, settings.getI(dvr::UString::format("recordingspaceisdb%d", i)));
        }
    }

    TEST(WithoutACoreNobodyIsNamed)
    {
        CHECK(getCurrentUserName().empty());
    }

    TEST(TheTimelineSpansTheYears2000To2037InLocalTime)
    {
        wxDateTime const first = getFirstSupportedDate();
        wxDateTime const last = getLastSupportedDate();
        CHECK_EQUAL(2000, first.GetYear());
        CHECK(first.GetMonth() == wxDateTime::Jan && first.GetDay() == 1 && first.GetHour() == 0);
        CHECK_EQUAL(2037, last.GetYear());
        CHECK(last.GetMonth() == wxDateTime::Dec && last.GetDay() == 31 && last.GetHour() == 0);
        CHECK_EQUAL(0, last.GetMinute() + last.GetSecond() + last.GetMillisecond());
    }
}
