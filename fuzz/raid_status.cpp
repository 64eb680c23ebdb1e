// Fuzzes the reading of the software-RAID status file ("/proc/mdstat") and the cutting of the event
// serial port's bytes into lines: the status file is written whole and checked as the refresh checks
// it; the serial bytes arrive in two reads split where the input says.
#include "core/refresh_tools.h"
#include "fuzz_check.h"
#include "fuzz_init.h"
#include "text/ustring.h"

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <string>
#include <unistd.h>

namespace {

std::string const& statusPath()
{
    static std::string const path = [] {
        std::string pattern = (access("/dev/shm", W_OK) == 0 ? "/dev/shm" : "/tmp") + std::string("/fuzz-mdstat-XXXXXX");
        int const fd = mkstemp(pattern.data());
        if (fd < 0) {
            std::perror("mkstemp");
            std::abort();
        }
        close(fd);
        return pattern;
    }();
    return path;
}

void fuzzStatusFile(std::string const& bytes)
{
    {
        std::ofstream out(statusPath(), std::ios::binary | std::ios::trunc);
        out << bytes;
    }
    dvr::checkRaidArrays(dvr::UString::fromUTF8(statusPath()),
                         [&bytes](dvr::UString const& name, std::string const& statusLines) {
                             // What the refresh raises as the system error of a degraded array.
                             dvr::UString const text = dvr::UString::fromLegacy(statusLines);
                             FUZZ_CHECK(statusLines.find('_') != std::string::npos);
                             FUZZ_CHECK(name.getUTF8().find(':') == std::string::npos);
                             (void)text;
                             (void)bytes;
                         });
}

void fuzzSerialLines(std::string const& bytes)
{
    if (bytes.empty())
        return;
    std::size_t const split = static_cast<unsigned char>(bytes[0]) % bytes.size();
    std::string pending;
    std::string lines;
    auto const onLine = [&lines](std::string const& line) {
        FUZZ_CHECK(!line.empty() && line.find_first_of(std::string("\r\n\0", 3)) == std::string::npos);
        lines += line + '\n';
    };
    dvr::splitSerialEventText(pending, bytes.data(), split, onLine);
    dvr::splitSerialEventText(pending, bytes.data() + split, bytes.size() - split, onLine);
    FUZZ_CHECK(pending.find_first_of("\r\n") == std::string::npos);
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(std::uint8_t const* data, std::size_t size)
{
    std::string const bytes(reinterpret_cast<char const*>(data), size);
    fuzzStatusFile(bytes);
    fuzzSerialLines(bytes);
    return 0;
}
