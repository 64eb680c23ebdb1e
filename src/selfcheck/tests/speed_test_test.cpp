// Timing runs: the line each run prints, which runs a name selects, and what is timed.
#include "runtime/speed_test.h"

#include "output_capture.h"
#include "testing/case_check.h"

#include <UnitTest++/UnitTestPP.h>
#include <wx/string.h>

#include <chrono>
#include <cstdio>
#include <optional>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

namespace {

// Records the order of its calls; doRun optionally sleeps.
class RecordingRun : public performance::SpeedTest {
public:
    explicit RecordingRun(std::chrono::milliseconds sleep = std::chrono::milliseconds(0)) : m_sleep(sleep) {}

    int inits = 0;
    int runs = 0;
    int deinits = 0;
    bool runOutsideInit = false;

protected:
    void doInit() override { ++inits; }
    void doRun() override
    {
        ++runs;
        if (inits == deinits)
            runOutsideInit = true;
        if (m_sleep.count() > 0)
            std::this_thread::sleep_for(m_sleep);
    }
    void doDeinit() override { ++deinits; }

private:
    std::chrono::milliseconds m_sleep;
};

std::vector<performance::SpeedTest*> g_runs;
RecordingRun g_word;
performance::Adder const g_wordAdder(&g_word, 3, "HalveBuf_word", g_runs);
RecordingRun g_byte;
performance::Adder const g_byteAdder(&g_byte, 0, "HalveBuf_byte", g_runs);
RecordingRun g_sleeping(std::chrono::milliseconds(6));
performance::Adder const g_sleepingAdder(&g_sleeping, 2, "sleeping", g_runs);

// One printed line, read back; nothing unless the line is exactly in the printed form.
struct Line {
    int count = 0;
    std::string name;
    long wallMs = 0;
    long cpuMs = 0;
};

std::optional<Line> readLine(std::string const& text)
{
    Line line;
    char name[64] = {};
    if (std::sscanf(text.c_str(), "Performance %d x [%63[^]]]: %ld ms | %ld ms (CPU)", &line.count, name, &line.wallMs,
                    &line.cpuMs) != 4)
        return std::nullopt;
    line.name = name;
    char again[160];
    std::snprintf(again, sizeof again, "Performance %d x [%s]: %ld ms | %ld ms (CPU)", line.count, name, line.wallMs,
                  line.cpuMs);
    if (text != again)
        return std::nullopt;
    return line;
}

std::vector<std::string> linesOf(std::string const& output)
{
    std::vector<std::string> lines;
    std::istringstream in(output);
    for (std::string line; std::getline(in, line);)
        lines.push_back(line);
    return lines;
}

std::string runWithName(char const* name)
{
    dvr::testing::OutputCapture capture(1);
    performance::runPerformanceTests(wxString(name), g_runs);
    return capture.text();
}

} // namespace

SUITE(SpeedTest)
{
    TEST(EveryRunPrintsOneLineInRegistrationOrder)
    {
        std::string const output = runWithName("");
        CHECK(!output.empty() && output.back() == '\n');
        std::vector<std::string> const lines = linesOf(output);
        CHECK_EQUAL(3u, lines.size());
        if (lines.size() != 3)
            return;
        std::optional<Line> const word = readLine(lines[0]);
        std::optional<Line> const byte = readLine(lines[1]);
        std::optional<Line> const sleeping = readLine(lines[2]);
        CHECK(word && byte && sleeping);
        if (!word || !byte || !sleeping) {
            CHECK_EQUAL("", output);
            return;
        }
        CHECK_EQUAL(3, word->count);
        CHECK_EQUAL("HalveBuf_word", word->name);
        CHECK_EQUAL(0, byte->count);
        CHECK_EQUAL("HalveBuf_byte", byte->name);
        // No call ran: what is left is the measuring itself, a few milliseconds at most on a busy machine.
        CHECK(byte->wallMs >= 0 && byte->wallMs < 2000);
        CHECK(byte->cpuMs >= 0 && byte->cpuMs < 2000);
        // Two calls of 6 ms each: the wall time is in milliseconds, the processor barely ran.
        CHECK_EQUAL(2, sleeping->count);
        CHECK(sleeping->wallMs >= 12 && sleeping->wallMs < 2000);
        CHECK(sleeping->cpuMs < sleeping->wallMs);
    }

    TEST(OnlyTheTimedCallsRunBetweenInitAndDeinit)
    {
        g_word.inits = g_word.runs = g_word.deinits = 0;
        g_byte.inits = g_byte.runs = g_byte.deinits = 0;
        runWithName("");
        CHECK_EQUAL(1, g_word.inits);
        CHECK_EQUAL(3, g_word.runs);
        CHECK_EQUAL(1, g_word.deinits);
        CHECK(!g_word.runOutsideInit);
        // A repeat count of 0 prepares and releases but calls nothing.
        CHECK_EQUAL(1, g_byte.inits);
        CHECK_EQUAL(0, g_byte.runs);
        CHECK_EQUAL(1, g_byte.deinits);
    }

    TEST(ANameSelectsTheRunsOfExactlyThatName)
    {
        struct Case {
            char const* name;
            int lines;
            char const* run;
        };
        Case const cases[] = {
            {"HalveBuf_word", 1, "[HalveBuf_word]"},
            {"halvebuf_word", 0, ""},
            {"HalveBuf", 0, ""},
            {"HalveBuf_word ", 0, ""},
            {"unknown", 0, ""},
        };
        for (Case const& c : cases) {
            std::string const output = runWithName(c.name);
            int lines = 0;
            for (char ch : output)
                lines += ch == '\n';
            CHECK_CASE_EQUAL(c.name, c.lines, lines);
            CHECK_CASE(c.name, output.find(c.run) != std::string::npos);
        }
    }
}
