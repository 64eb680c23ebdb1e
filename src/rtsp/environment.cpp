// The RTSP server's shared environment.
#include "rtsp/environment.h"

#include <arpa/inet.h>
#include <ifaddrs.h>
#include <net/if.h>
#include <netinet/in.h>

#include <wx/log.h>
#include <wx/string.h>

namespace rtsp {

// Walks the interface list once, keeping the first loopback address apart from the first other
// one, so the fallback does not depend on the interfaces' order.
std::string Environment::ourIPAddress()
{
    ifaddrs* list = nullptr;
    if (::getifaddrs(&list) != 0) {
        m_result = "no interface addresses";
        return {};
    }
    std::string found;
    std::string loopback;
    for (ifaddrs* entry = list; entry != nullptr; entry = entry->ifa_next) {
        // An entry may carry no address at all, so the null test must come before the family is
        // read.
        if (entry->ifa_addr == nullptr || entry->ifa_addr->sa_family != AF_INET || (entry->ifa_flags & IFF_UP) == 0)
            continue;
        char text[INET_ADDRSTRLEN] = {};
        ::inet_ntop(AF_INET, &reinterpret_cast<sockaddr_in const*>(entry->ifa_addr)->sin_addr, text, sizeof text);
        if ((entry->ifa_flags & IFF_LOOPBACK) != 0) {
            if (loopback.empty())
                loopback = text;
        } else if (found.empty()) {
            found = text;
        }
    }
    ::freeifaddrs(list);
    if (found.empty())
        found = loopback;
    if (found.empty())
        m_result = "no IPv4 interface is up";
    return found;
}

void Environment::log(std::string const& text)
{
    // The text is passed as an argument, so a percent sign in it is not taken as a format
    // directive.
    wxLogMessage("[RTSP SERVER] %s", wxString::FromUTF8(text));
}

} // namespace rtsp
