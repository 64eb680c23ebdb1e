// The object tree: the generic object verbs "add", "addparent", "del", "set" and "get", and the user and group verbs.
#include "core/core.h"

void dvrCore::set(dvrCommand const&)
{
}

void dvrCore::get(dvrCommand const&) const
{
}

bool dvrCore::add(dvrCommand const&)
{
    return false;
}

bool dvrCore::addParent(dvrCommand const&)
{
    return false;
}

bool dvrCore::del(dvrCommand const&)
{
    return false;
}

bool dvrCore::addUser(dvrCommand const&)
{
    return false;
}

bool dvrCore::delUser(dvrCommand const&)
{
    return false;
}

bool dvrCore::delUsers(dvrCommand const&)
{
    return false;
}

bool dvrCore::addGroup(dvrCommand const&)
{
    return false;
}

bool dvrCore::delGroup(dvrCommand const&)
{
    return false;
}
