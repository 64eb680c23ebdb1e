// Timing of writing and replaying settings files of growing size, and the memory a replay takes.
//
// Usage: bench_settings_file   prints, for object trees of 10, 100 and 1,000 capture devices, 1,000
// cameras (one per device) and users, the time to build the script, to save it (temporary file,
// flush, rename and checksum companion) and to replay it into a fresh core, beside the file's size,
// each with its cost per object so that linear growth shows as a flat column. The baseline, measured
// in the same run on the same bytes, writes the file with plain buffered output and cuts it into
// lines without running them.
//
// Then, for files of 100,000 and 400,000 "set" lines (about 5 and 20 MB), the peak resident memory
// a replay adds (parse and run), beside the file's size, with two baselines measured in the same run
// on the same bytes: the file's bytes copied once (what reading it costs), and the lines held as the
// replay held them before, each with its text and its command parsed up front.
#include "core/core.h"
#include "core/settings_file.h"
#include "core/settings_file_reader.h"
#include "core/tests/core_device_fixture.h"
#include "core/tests/services_fixture.h"
#include "devices/camera.h"
#include "devices/camera_container.h"
#include "devices/device.h"
#include "devices/device_container.h"
#include "objects/setting_set.h"
#include "rules/rule_set.h"
#include "runtime/login_state.h"
#include "testing/temp_folder.h"
#include "tools/command.h"

#include <wx/init.h>

#include "core/command_parser.h"

#include <chrono>
#include <clocale>
#include <cstdio>
#include <fstream>
#include <malloc.h>
#include <sstream>
#include <string>
#include <vector>

namespace {

using Clock = std::chrono::steady_clock;

volatile std::size_t sink = 0;

class Board : public dvrDevice {
public:
    Board() : dvrObject(nullptr), dvrDevice(nullptr)
    {
        getSettingSet()->addHidden(dvr::US("name"), DVR_VALUE_STRING);
        getSettingSet()->addHidden(dvr::US("address"), DVR_VALUE_STRING);
    }
    dvr::UString getType() const override { return dvr::US("board"); }
};

class BoardCamera : public dvrCamera {
public:
    explicit BoardCamera(dvrDevice* device) : dvrObject(nullptr), dvrCamera(nullptr, device)
    {
        getSettingSet()->addHidden(dvr::US("framerate"), DVR_VALUE_INT);
    }
    dvr::UString getType() const override { return dvr::US("board"); }
};

DeviceTypeList benchTypes()
{
    return DeviceTypeList{
        {0, "board", "Board", [](char const*, void*) -> dvrDevice* { return new Board; },
         [](dvrDevice* device) -> dvrCamera* { return new BoardCamera(device); }, nullptr, dvr::Cameraness::NotCamera,
         dvr::DeviceCategory::CaptureBoard},
    };
}

double msSince(Clock::time_point start)
{
    return std::chrono::duration<double, std::milli>(Clock::now() - start).count();
}

void print(char const* what, std::size_t objects, double ms, std::size_t bytes)
{
    std::printf("%-22s %6zu objects %10.2f ms %9.3f us/object %10zu bytes\n", what, objects, ms,
                ms * 1000.0 / static_cast<double>(objects), bytes);
}

// A core with the benchmark's device types and its services, installed as g_core with a rule set.
struct BenchCore : private core_fixture::CoreServicesInstalled {
    BenchCore()
    {
        g_core = &core;
        g_ruleset = &rules;
    }
    ~BenchCore()
    {
        g_ruleset = nullptr;
        g_core = nullptr;
    }

    DeviceTypeList types = benchTypes();
    dvrSettingSet globals;
    dvrRuleSet rules;
    dvrCore core{&globals, std::nullopt, &types};
};

std::string uuid(unsigned kind, std::size_t index)
{
    char text[48];
    std::snprintf(text, sizeof text, "%08x-0000-4000-8000-%012zx", kind, index);
    return text;
}

// The script that builds count devices, each with one camera, and count users.
std::string treeScript(std::size_t count)
{
    std::string script;
    for (std::size_t i = 0; i < count; ++i) {
        std::string const device = uuid(1, i);
        std::string const camera = uuid(2, i);
        script += "adddevice board " + device + "\n";
        script += "set device " + device + " name string Board " + std::to_string(i) + "\n";
        script += "set device " + device + " address string 10.0." + std::to_string(i / 250) + "." +
                  std::to_string(i % 250) + "\n";
        script += "addcamera " + device + " 0 " + camera + " 12\n";
        script += "adduser " + uuid(3, i) + "\n";
    }
    return script;
}

std::size_t replay(std::string const& bytes)
{
    SettingsFileLines lines;
    parseSettingsFile(bytes, lines);
    replaySettings(lines);
    return lines.size();
}

void run(std::size_t count, dvr::testing::TempFolder const& folder)
{
    std::size_t const objects = 3 * count;
    dvr::UString text;
    std::string bytes;
    {
        BenchCore tree;
        replay(treeScript(count));

        auto start = Clock::now();
        tree.core.createSettings(text, std::nullopt);
        print("build script", objects, msSince(start), text.getUTF8().size());

        dvr::UString const file = dvr::UString::fromUTF8(folder.file("dvr.conf").string());
        start = Clock::now();
        tree.core.writeSettings(file, text, false);
        double const saved = msSince(start);
        bytes = dvr::testing::TempFolder::read(folder.file("dvr.conf"));
        print("save", objects, saved, bytes.size());
    }
    {
        BenchCore fresh;
        auto const start = Clock::now();
        std::size_t const lines = replay(bytes);
        print("replay", objects, msSince(start), bytes.size());
        sink = sink + lines;
    }

    auto start = Clock::now();
    {
        std::ofstream out(folder.file("plain.conf"), std::ios::binary);
        out << bytes;
    }
    print("baseline: plain write", objects, msSince(start), bytes.size());
    start = Clock::now();
    std::size_t lines = 0;
    for (char c : dvr::testing::TempFolder::read(folder.file("plain.conf")))
        lines += c == '\n' ? 1 : 0;
    sink = sink + lines;
    print("baseline: read, split", objects, msSince(start), bytes.size());
    std::printf("\n");
}

// The process's resident memory now and its peak since the last reset, in KiB (VmRSS and VmHWM).
struct Resident {
    std::size_t now = 0;
    std::size_t peak = 0;
};

Resident resident()
{
    std::ifstream status("/proc/self/status");
    Resident values;
    for (std::string line; std::getline(status, line);) {
        std::istringstream fields(line);
        std::string key;
        std::size_t kib = 0;
        fields >> key >> kib;
        if (key == "VmRSS:")
            values.now = kib;
        if (key == "VmHWM:")
            values.peak = kib;
    }
    return values;
}

// Gives freed memory back to the system and sets the peak back to the resident memory now, so that
// the next peak belongs to what follows.
void resetPeak()
{
    ::malloc_trim(0);
    std::ofstream("/proc/self/clear_refs") << "5";
}

// What the work adds to the peak resident memory, in bytes.
template <typename Work> std::size_t addedPeak(Work const& work)
{
    resetPeak();
    std::size_t const before = resident().now;
    work();
    std::size_t const peak = resident().peak;
    return peak > before ? (peak - before) * 1024 : 0;
}

void printMemory(char const* what, std::size_t lines, std::size_t added, std::size_t bytes)
{
    std::printf("%-30s %7zu lines %10zu bytes added peak %6.2f x file %10zu bytes\n", what, lines, added,
                static_cast<double>(added) / static_cast<double>(bytes), bytes);
}

// A line of the file as the replay held it before: its text and its command, parsed up front.
struct ParsedLine {
    dvr::UString text;
    dvrCommand command;
};

void runMemory(std::size_t count)
{
    std::string bytes = "\xEF\xBB\xBF# Global settings\n";
    for (std::size_t i = 0; i < count; ++i)
        bytes += "set global global benchnote string Note number " + std::to_string(i) + " of the bench file\n";

    {
        BenchCore core;
        core.globals.addHidden(dvr::US("benchnote"), DVR_VALUE_STRING);
        std::size_t lines = 0;
        std::size_t const added = addedPeak([&] { lines = replay(bytes); });
        printMemory("replay", lines, added, bytes.size());
    }
    std::size_t const copied = addedPeak([&] {
        std::string const copy = bytes;
        sink = sink + copy.size();
    });
    printMemory("baseline: the bytes copied", count, copied, bytes.size());
    std::size_t const upFront = addedPeak([&] {
        std::vector<ParsedLine> parsed;
        SettingsFileLines lines;
        parseSettingsFile(bytes, lines);
        for (std::size_t i = 0; i < lines.size(); ++i) {
            dvr::UString text = lines.text(i);
            dvrCommand command = parseCommand(text);
            parsed.push_back(ParsedLine{std::move(text), std::move(command)});
        }
        sink = sink + parsed.size();
    });
    printMemory("baseline: parsed up front", count, upFront, bytes.size());
    std::printf("\n");
}

} // namespace

int main()
{
    // Large blocks always come straight from the system, and go back to it when freed, so that the
    // resident memory follows what is held.
    ::mallopt(M_MMAP_THRESHOLD, 128 * 1024);
    std::setlocale(LC_ALL, "C.UTF-8");
    wxInitializer const framework;
    dvr::LoginState::current().forceAdminMode = true;
    dvr::testing::TempFolder const folder;
    for (std::size_t count : {10, 100, 1000})
        run(count, folder);
    for (std::size_t count : {100000, 400000})
        runMemory(count);
    return 0;
}
