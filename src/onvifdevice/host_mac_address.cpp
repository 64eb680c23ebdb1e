// The host's network hardware address from the kernel's interface folder.
#include "onvifdevice/host_mac_address.h"

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <system_error>
#include <vector>

namespace dvr {

namespace {

// The address in an "address" file's first line, written canonically; "" when it holds no six bytes.
std::string readAddress(std::filesystem::path const& file)
{
    std::ifstream in(file);
    std::string line;
    if (!in || !std::getline(in, line))
        return {};
    unsigned bytes[6] = {};
    char tail = 0;
    if (std::sscanf(line.c_str(), "%2x:%2x:%2x:%2x:%2x:%2x%c", &bytes[0], &bytes[1], &bytes[2], &bytes[3], &bytes[4],
                    &bytes[5], &tail) != 6)
        return {};
    char text[18];
    std::snprintf(text, sizeof text, "%02x:%02x:%02x:%02x:%02x:%02x", bytes[0], bytes[1], bytes[2], bytes[3], bytes[4],
                  bytes[5]);
    return text;
}

} // namespace

UString hostMacAddress(std::string const& netFolder)
{
    std::error_code error;
    std::vector<std::string> names;
    for (std::filesystem::directory_iterator entries(netFolder, error), end; !error && entries != end;
         entries.increment(error))
        names.push_back(entries->path().filename().string());
    // Name order, so that the same host always reports the same interface.
    std::sort(names.begin(), names.end());
    for (std::string const& name : names) {
        if (name == "lo" || name.rfind("ppp", 0) == 0)
            continue;
        std::string const address = readAddress(std::filesystem::path(netFolder) / name / "address");
        if (address.empty() || address.rfind("00:00:00", 0) == 0 || address.rfind("ff:ff:ff", 0) == 0)
            continue;
        return UString::fromASCII(address);
    }
    return US("00:00:00:00:00:00");
}

} // namespace dvr
