// Timing of the text type's hot operations beside the same work on std::string and snprintf.
//
// Usage: bench_ustring   prints, per operation, nanoseconds per call for the text type and for its
// baseline measured in the same run, and their ratio.
#include "text/ustring.h"

#include <chrono>
#include <cstdio>
#include <string>
#include <vector>

namespace {

// Keeps the optimiser from dropping work whose result is otherwise unused.
volatile std::size_t sink = 0;

// The best of three rounds, so that neither side of a pair gains from running second on warm caches.
template <typename Work> double nanosecondsPerCall(std::size_t calls, Work&& work)
{
    double best = 0;
    for (int round = 0; round < 3; ++round) {
        auto const start = std::chrono::steady_clock::now();
        for (std::size_t i = 0; i < calls; ++i)
            work(i);
        auto const elapsed = std::chrono::steady_clock::now() - start;
        double const perCall = std::chrono::duration<double, std::nano>(elapsed).count() / static_cast<double>(calls);
        if (round == 0 || perCall < best)
            best = perCall;
    }
    return best;
}

void print(char const* operation, double measured, char const* baselineName, double baseline)
{
    std::printf("%-22s %9.1f ns   %-22s %9.1f ns   x%.2f\n", operation, measured, baselineName, baseline,
                baseline > 0 ? measured / baseline : 0.0);
}

// Names like the keys of the system's maps: a shared prefix, a varying tail, some non-ASCII text.
std::vector<std::string> makeKeys(std::size_t count)
{
    std::vector<std::string> keys;
    for (std::size_t i = 0; i < count; ++i)
        keys.push_back("camera/kamera-äänitys/" + std::to_string(i * 7919 % 100003));
    return keys;
}

} // namespace

int main()
{
    std::size_t const keyCount = 1024;
    std::size_t const calls = 1'000'000;
    std::vector<std::string> const keys = makeKeys(keyCount);
    std::vector<dvr::UString> ukeys;
    for (auto const& key : keys)
        ukeys.push_back(dvr::UString::fromUTF8(key));

    double const equalU = nanosecondsPerCall(
        calls, [&](std::size_t i) { sink = sink + (ukeys[i % keyCount] == ukeys[(i * 31 + 1) % keyCount] ? 1 : 0); });
    double const equalS = nanosecondsPerCall(
        calls, [&](std::size_t i) { sink = sink + (keys[i % keyCount] == keys[(i * 31 + 1) % keyCount] ? 1 : 0); });
    print("equality", equalU, "std::string ==", equalS);

    double const lessU = nanosecondsPerCall(
        calls, [&](std::size_t i) { sink = sink + (ukeys[i % keyCount] < ukeys[(i * 31 + 1) % keyCount] ? 1 : 0); });
    double const lessS = nanosecondsPerCall(
        calls, [&](std::size_t i) { sink = sink + (keys[i % keyCount] < keys[(i * 31 + 1) % keyCount] ? 1 : 0); });
    print("ordering", lessU, "std::string <", lessS);

    dvr::UString const needleU = dvr::UString::fromUTF8("äänitys/9");
    std::string const needleS = needleU.getUTF8();
    double const findU =
        nanosecondsPerCall(calls, [&](std::size_t i) { sink = sink + ukeys[i % keyCount].find(needleU); });
    double const findS =
        nanosecondsPerCall(calls, [&](std::size_t i) { sink = sink + keys[i % keyCount].find(needleS); });
    print("find", findU, "std::string::find", findS);

    std::size_t const appendCalls = calls / 10;
    dvr::UString const pieceU = dvr::UString::fromUTF8("kala, ");
    std::string const pieceS = pieceU.getUTF8();
    double const appendU = nanosecondsPerCall(appendCalls, [&](std::size_t) {
        dvr::UString text;
        for (int n = 0; n < 8; ++n)
            text += pieceU;
        sink = sink + text.size();
    });
    double const appendS = nanosecondsPerCall(appendCalls, [&](std::size_t) {
        std::string text;
        for (int n = 0; n < 8; ++n)
            text += pieceS;
        sink = sink + text.size();
    });
    print("append x8", appendU, "std::string += x8", appendS);

    std::size_t const formatCalls = calls / 20;
    dvr::UString const formatU = dvr::UString::fromUTF8("Kamera %d: %s (%5.1f%%)");
    double const formatUT = nanosecondsPerCall(formatCalls, [&](std::size_t i) {
        sink = sink + dvr::UString::format(formatU, static_cast<int>(i), ukeys[i % keyCount], 42.5).size();
    });
    double const formatS = nanosecondsPerCall(formatCalls, [&](std::size_t i) {
        char buffer[128];
        int const written = std::snprintf(buffer, sizeof buffer, "Kamera %d: %s (%5.1f%%)", static_cast<int>(i),
                                          keys[i % keyCount].c_str(), 42.5);
        sink = sink + std::string(buffer, static_cast<std::size_t>(written)).size();
    });
    print("format", formatUT, "snprintf", formatS);
    return 0;
}
