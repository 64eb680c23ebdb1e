// Action verbs: e-mail with camera pictures, URL touches, bookmarks and serial writes.
#include "core/core.h"

bool dvrCore::bookmark(dvrCommand const&)
{
    return false;
}

bool dvrCore::touchurl(dvrCommand const&)
{
    return false;
}

bool dvrCore::serialWrite(dvrCommand const&)
{
    return false;
}

void dvrCore::email(dvrCommand const&)
{
}
