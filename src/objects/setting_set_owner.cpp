// Where a setting set meets its owner object: the id of its "set" lines and where they go.
#include "objects/setting_set.h"

#include "objects/core_services.h"
#include "objects/object.h"

// A set with an owner is named by the owner and hands its "set" commands to it; a set without one
// is the global set, whose commands go to the console.
dvr::UString dvrSettingSet::getID() const
{
    if (m_object != nullptr)
        return m_object->getName();
    return dvr::US("global");
}

void dvrSettingSet::issueCommand(dvrCommand const& command)
{
    if (m_object != nullptr)
        m_object->handleCommand(command);
    else
        dvr::coreServices().runCommand(command);
}
