// Tests of the choice fillers of user accounts, permission groups and remote-recorder links.
#include "core/choice_fillers.h"

#include "core/tests/core_object_fixture.h"
#include "devices/device_container.h"
#include "devices/tests/container_fixture.h"
#include "link/device_client.h"
#include "users/abstract_user_manager.h"
#include "users/group.h"
#include "users/group_manager.h"
#include "users/user.h"

#include <UnitTest++/UnitTestPP.h>

#include <utility>

using core_object_fixture::TestCore;
using dvr::ChoiceList;

namespace {

using Choice = std::pair<dvr::UString, dvr::UString>;

// Checks that the user, group and remote-link fillers append this "none" entry and then a label
// and name pair for each matching object, in the order the objects were added. Each test builds
// its own TestCore, adds objects to it and compares the whole list, so a missing, extra or
// misplaced entry fails.
Choice const s_none{dvr::US("---"), dvr::US("--none--")};

// A link to another recorder with a fixed label.
class LabelledLink : public dvrDevice_client {
public:
    // dvrObject is a virtual base, so the most derived class has to construct it itself.
    LabelledLink(dvrCore* core, dvr::UString label)
        : dvrObject(core), dvrDevice_client(core, Mode::Ordinary), m_label(std::move(label))
    {
    }
    dvr::UString getLabel() const override { return m_label; }

private:
    dvr::UString m_label;
};

} // namespace

SUITE(ChoiceFillers)
{
    TEST(UsersInTheManagersOrderAfterNone)
    {
        TestCore core;
        ChoiceList list;
        core->getUserFiller()->fill(list);
        CHECK(list == ChoiceList{s_none});

        // "boss" is added before "anna", so a filler that sorted by name would fail.
        dvrSharedObject<dvrUser> const admin = core->getUserManager()->addUser(dvr::US("boss"), dvr::UString(), boost::none);
        dvrSharedObject<dvrUser> const anna = core->getUserManager()->addUser(dvr::US("anna"), dvr::UString(), boost::none);
        // The list starts with an entry and is filled twice to show that a fill appends and
        // neither clears nor merges: 1 + 3 + 3 = 7 entries.
        list = {{dvr::US("kept"), dvr::US("kept")}};
        core->getUserFiller()->fill(list);
        core->getUserFiller()->fill(list);
        Choice const adminChoice{admin->getLabel(), admin->getName()};
        Choice const annaChoice{anna->getLabel(), anna->getName()};
        ChoiceList const expected{Choice{dvr::US("kept"), dvr::US("kept")}, s_none, adminChoice, annaChoice,
                                  s_none, adminChoice, annaChoice};
        CHECK(expected == list);
    }

    TEST(GroupsInTheManagersOrderAfterNone)
    {
        TestCore core;
        auto const first = core->getGroupManager()->createGroup(dvr::US("Staff"));
        auto const second = core->getGroupManager()->createGroup(dvr::US("Guests"));
        ChoiceList list;
        core->getGroupFiller()->fill(list);
        ChoiceList const expected{s_none, Choice{first->getLabel(), first->getName()},
                                  Choice{second->getLabel(), second->getName()}};
        CHECK(expected == list);
    }

    TEST(RemoteRecorderLinksOnly)
    {
        TestCore core;
        dvrSharedObject<dvrDevice> const named(new LabelledLink(core.core.get(), dvr::US("Branch office")));
        dvrSharedObject<dvrDevice> const unnamed(new LabelledLink(core.core.get(), dvr::UString()));
        core->getDeviceContainer()->addDevice(named);
        // An ordinary device between the two links must be left out without disturbing their
        // order.
        core->getDeviceContainer()->addDevice(dvrSharedObject<dvrDevice>(new container_fixture::TestDevice("io")));
        core->getDeviceContainer()->addDevice(unnamed);
        ChoiceList list;
        core->getRemoteFiller()->fill(list);
        // A link with an empty label is listed under its name, so the name stands in both halves
        // of its pair.
        ChoiceList const expected{s_none, Choice{dvr::US("Branch office"), named->getName()},
                                  Choice{unnamed->getName(), unnamed->getName()}};
        CHECK(expected == list);
    }
}
