// The web server's login gate, one decision for every road into the server.
#include "web/server/web_gate.h"

#include <string>

namespace dvr {

bool isLoopbackHost(UString const& host)
{
    std::string const text = host.getUTF8();
    return text.starts_with("127.") || text == "::1" || text.starts_with("::ffff:127.") || text == "localhost";
}

GateAnswer webGate(bool hasAccounts, UString const& peerHost, bool loginRequired, WebRoad road, bool proven)
{
    if (!hasAccounts)
        return isLoopbackHost(peerHost) ? GateAnswer::AsSystem : GateAnswer::Refuse;
    if (!loginRequired && road == WebRoad::Viewing)
        return GateAnswer::AsSystem;
    return proven ? GateAnswer::AsUser : GateAnswer::Login;
}

} // namespace dvr
