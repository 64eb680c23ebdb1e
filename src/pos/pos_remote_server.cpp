// The point-of-sale protocol versions.
#include "pos/pos_remote_server.h"

int POSRemoteServer::toVersion(dvr::UString const& text)
{
    if (text == dvr::US("1.0"))
        return 1;
    if (text == dvr::US("2.0"))
        return 2;
    return 0;
}

dvr::UString POSRemoteServer::toString(int version)
{
    switch (version) {
    case 1:
        return dvr::US("1.0");
    case 2:
        return dvr::US("2.0");
    default:
        return {};
    }
}
