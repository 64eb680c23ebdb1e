// The main-loop refresh pass and incoming events.
#include "core/core.h"

#include "core/console.h"
#include "core/log_rotation.h"
#include "core/refresh_tools.h"
#include "core/save_request.h"
#include "core/signal_command.h"
#include "core/system_errors.h"
#include "devices/camera.h"
#include "devices/device.h"
#include "devices/device_container.h"
#include "objects/setting_set.h"
#include "rules/event.h"
#include "rules/rule_set.h"
#include "runtime/task.h"
#include "runtime/task_scheduler.h"
#include "serial/serial_port.h"
#include "store/file_system.h"
#include "store/running_store.h"
#include "store/text_event_task.h"
#include "tools/command.h"
#include "tools/time.h"
#include "users/global_state.h"

#include <wx/log.h>

#include <fstream>

namespace {

// The RAID check runs at most once every 30 minutes (s).
constexpr std::int32_t s_raidCheckPeriod = 1800;
std::int32_t lastRaidCheck = 0;
dvr::UString s_raidStatusPath = dvr::US("/proc/mdstat");

} // namespace

namespace dvr {

void splitSerialEventText(std::string& pending, char const* data, std::size_t count,
                          std::function<void(std::string const&)> const& onLine)
{
    std::size_t lineStart = 0;
    for (std::size_t position = 0; position <= count; ++position) {
        char const c = position < count ? data[position] : '\0';
        if (c == '\0') {
            pending.append(data + lineStart, position - lineStart);
            return;
        }
        if (c == '\r' || c == '\n') {
            pending.append(data + lineStart, position - lineStart);
            if (!pending.empty())
                onLine(pending);
            pending.clear();
            lineStart = position + 1;
        }
    }
}

void checkRaidArrays(UString const& statusPath,
                     std::function<void(UString const& name, std::string const& statusLines)> const& onDegraded)
{
    std::ifstream status(statusPath.getUTF8());
    if (!status)
        return;
    std::string line;
    while (std::getline(status, line)) {
        if (line.compare(0, 2, "md") != 0)
            continue;
        std::string name = line.substr(0, line.find(':'));
        name.erase(name.find_last_not_of(" \t") + 1);
        std::string statusLine;
        if (!std::getline(status, statusLine))
            break;
        if (statusLine.find('_') != std::string::npos)
            onDegraded(UString::fromLegacy(name), line + statusLine);
    }
}

UString raidStatusPath()
{
    return s_raidStatusPath;
}

void setRaidStatusPath(UString const& path)
{
    s_raidStatusPath = path;
}

void setLastRaidCheck(std::int32_t time)
{
    lastRaidCheck = time;
}

} // namespace dvr

// One main-loop pass ("refresh"; the command is not read), on the main thread with the login's
// system flag set by the main loop: queues the signal handler's commands, rotates the log, refreshes
// every device, evaluates the rules, pushes the save task when a save was requested and the task
// is idle, turns event serial port lines into events, checks the RAID state every 1800 s, runs the
// queued commands and notifies DVR_NOTIFY_REFRESH.
void dvrCore::refresh(dvrCommand const&)
{
    // Commands the signal handler left: copy both slots first, clear a slot only after queuing it.
    char slots[dvr::signalCommandSlots][dvr::signalCommandSlotSize];
    for (std::size_t slot = 0; slot < dvr::signalCommandSlots; ++slot)
        for (std::size_t byte = 0; byte < dvr::signalCommandSlotSize; ++byte)
            slots[slot][byte] = g_signalCommand[slot][byte];
    for (std::size_t slot = 0; slot < dvr::signalCommandSlots; ++slot) {
        if (slots[slot][0] == '\0')
            continue;
        std::size_t length = 0;
        while (length < dvr::signalCommandSlotSize && slots[slot][length] != '\0')
            ++length;
        ::parseAndQueue(dvr::UString::fromUTF8(std::string(slots[slot], length)));
        g_signalCommand[slot][0] = '\0';
    }

    checkAndRotateLog(60, 3, 1000);

    if (deviceContainer != nullptr) {
        dvrSharedObject<dvrDeviceContainer::DeviceList const> const devices = deviceContainer->getDevices();
        for (dvrSharedObject<dvrDevice> const& device : *devices)
            if (device)
                device->refresh();
    }

    refreshRules();

    // A request is consumed only while the task is idle, so one made during a save waits for a later
    // pass instead of being lost.
    if (saveTask && !saveTask->executing() && shouldSaveSettings() && scheduler != nullptr)
        scheduler->pushTask(saveTask);

    eventSerialInput.poll();

    std::int32_t const now = dvrTime::now().secs();
    if (now >= lastRaidCheck + s_raidCheckPeriod) {
        lastRaidCheck = now;
        dvr::checkRaidArrays(s_raidStatusPath, [](dvr::UString const& name, std::string const& statusLines) {
            dvr::raiseRaidDegraded(name, dvr::UString::fromLegacy(statusLines));
        });
    }

    ::runQueue();

    notify(DVR_NOTIFY_REFRESH);
}

// Evaluates every rule of g_ruleset and runs its action when its truth value changed since the
// last pass (a rule seen for the first time counts as false before). Rules removed meanwhile are
// skipped. Main thread.
void dvrCore::refreshRules()
{
    if (dvrRuleSet const* const rules = g_ruleset)
        ruleStates.evaluate(*rules, *this);
}

// Opens the serial port named by the global setting "eventserialport" once; true when a port is
// open afterwards. Called once near the end of the start-up.
bool dvrCore::openEventSerialPort()
{
    return eventSerialInput.open(settings);
}

// An event handed over by a plate reader or the HTTP handler, on the caller's thread: a plate event
// starts an 8 s user recording on its camera and sets the camera's text overlay; a text event is
// queued for the recording index (or raises "recordingconf" outside the start-up when there is no
// store); then eventSignal is emitted.
void dvrCore::processEvent(dvrSharedObject<dvr::Event const> const& event)
{
    if (!event)
        return;
    if (auto const* const plate = dynamic_cast<dvr::PlateEvent const*>(&*event)) {
        dvrSharedObject<dvrCamera> const camera = lookups.getCamera(plate->getCameraName());
        if (camera) {
            camera->startUserRecord(8);
            if (dvrSettingSet* const cameraSettings = camera->getSettingSet()) {
                std::string corners;
                for (int corner = 1; corner <= 4; ++corner) {
                    math::Point const point = plate->getCoord(static_cast<unsigned>(corner));
                    corners += (corner == 1 ? "" : " ") + std::to_string(point.x) + " " + std::to_string(point.y);
                }
                cameraSettings->setSn(dvr::US("visualtextevent"), plate->get());
                cameraSettings->setIn(dvr::US("visualtexteventtime"), static_cast<int>(plate->getTime()));
                cameraSettings->setIn(dvr::US("visualtexteventhilight"), 1);
                cameraSettings->setSn(dvr::US("visualtexteventcoords"), dvr::UString::fromUTF8(corners));
            }
        }
    }
    if (auto const* const text = dynamic_cast<dvr::TextEvent const*>(&*event)) {
        if (dvrFileSystem* const store = dvr::runningStore()) {
            auto const* const plain = dynamic_cast<dvr::PlainTextEvent const*>(text);
            store->pushTextEvent(text->getTime(), text->get(), plain != nullptr ? plain->getExtraText() : dvr::UString(),
                                 text->getLink());
            if (auto const* const plate = dynamic_cast<dvr::PlateEvent const*>(text))
                store->pushPlateReading(
                    dvrPlateReading{plate->getTime(), plate->get(), plate->getCameraName(), plate->generateQuery()});
            dvr::resolveRecordingConfigurationError();
        } else if (!dvr::globalState().isInitializing()) {
            dvr::raiseRecordingConfigurationError();
        }
    }
    eventSignal.signal(event);
}
