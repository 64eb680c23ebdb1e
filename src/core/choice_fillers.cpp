// The user, group and remote-recorder choice fillers.
#include "core/choice_fillers.h"

#include "core/core.h"
#include "link/device_client.h"
#include "users/abstract_user_manager.h"
#include "users/group.h"
#include "users/group_manager.h"
#include "users/user.h"

namespace {

// Turns the core's users, groups and remote links into choice entries. Each fill takes the current
// list from the core, appends the "none" entry and then adds a label and name for each item that
// is not null, so an empty list still offers "none".
void appendNone(dvr::ChoiceList& list)
{
    list.emplace_back(dvr::US("---"), dvr::US("--none--"));
}

} // namespace

void UserFiller::fill(dvr::ChoiceList& list) const
{
    // Without a user manager the list stays empty and only the "none" entry is offered.
    std::vector<dvrSharedObject<dvrUser>> const users =
        m_core->getUserManager() != nullptr ? m_core->getUserManager()->getUsers() : std::vector<dvrSharedObject<dvrUser>>();
    appendNone(list);
    for (dvrSharedObject<dvrUser> const& user : users)
        if (user)
            list.emplace_back(user->getLabel(), user->getName());
}

void GroupFiller::fill(dvr::ChoiceList& list) const
{
    // The shared pointer keeps the manager alive while its groups are read.
    std::shared_ptr<dvrGroupManager> const manager = m_core->getGroupManager();
    std::vector<std::shared_ptr<dvrGroup>> const groups =
        manager ? manager->groups() : std::vector<std::shared_ptr<dvrGroup>>();
    appendNone(list);
    for (std::shared_ptr<dvrGroup> const& group : groups)
        if (group)
            list.emplace_back(group->getLabel(), group->getName());
}

void RemoteFiller::fill(dvr::ChoiceList& list) const
{
    std::vector<dvrSharedObject<dvrDevice_client>> const links = m_core->devices().getClientDevices();
    appendNone(list);
    for (dvrSharedObject<dvrDevice_client> const& link : links) {
        if (!link)
            continue;
        dvr::UString const name = link->getName();
        dvr::UString const label = link->getLabel();
        // A link named "link1" labelled "Gate" gives ("Gate", "link1"); without a label it gives
        // ("link1", "link1").
        list.emplace_back(label.empty() ? name : label, name);
    }
}
