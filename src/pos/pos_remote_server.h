// POSRemoteServer: a point-of-sale feed of another recorder seen through the protocol link; here the
// versions of the point-of-sale protocol between recorders.
#pragma once

#include "text/ustring.h"

// FIXME: the point-of-sale feeds add the proxies of a remote recorder's feeds (full-receipt and
// plain-receipt), their managers over the remote POS database and their requests over the link.
class POSRemoteServer {
public:
    // "1.0" is version 1, "2.0" version 2; any other text is 0.
    static int toVersion(dvr::UString const& text);
    // The text of version 1 or 2; the empty text for any other.
    static dvr::UString toString(int version);
};
