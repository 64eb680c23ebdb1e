// Permission groups: the rights they carry, implied rights, select and deselect buttons, camera
// permissions and their choices, legacy grants, membership and the permission-change signal.
#include "users/group.h"

#include "testing/case_check.h"
#include "tools/command.h"
#include "users/camera_permission_filler.h"
#include "users/tests/users_fixture.h"

#include <UnitTest++/UnitTestPP.h>

#include <algorithm>

namespace {

using dvr::UString;
using users_fixture::Environment;

// Takes the path of a settings line, "set group <name> <key> <type> <value>", through
// handleCommand. The tests use it where the group's reaction to a line matters, and write to the
// setting set directly for mere preparation.
void setLine(dvrGroup& group, UString const& key, UString const& type, UString const& value)
{
    dvrCommand command(dvr::US("set"));
    command << dvr::US("group") << group.getName() << key << type << value;
    group.handleCommand(command);
}

void setInt(dvrGroup& group, UString const& key, int value)
{
    setLine(group, key, dvr::US("int"), UString::fromASCII(std::to_string(value)));
}

// Looks at the setting's flag, which comes and goes as buttons are shown and hidden. The control
// type DVR_HIDDEN, checked for the plate-recognition rights, is a separate property.
bool hidden(dvrGroup const& group, UString const& key)
{
    return (group.getSettingSet()->getFlags(key) & DVR_SETTING_HIDDEN) != 0;
}

TEST(NewGroupGrantsNothingButSeesEveryCamera)
{
    Environment environment;
    dvrGroup const group;
    dvrSettingSet const& set = *group.getSettingSet();
    CHECK(group.getType() == dvr::US("group"));
    CHECK(group.hasUUID());
    // "nonsense" is no right at all and "c_img" is not in this build; both are answered like a
    // right that is switched off.
    for (char const* right : {"c_live", "c_rec", "c_setup", "c_users", "c_quit", "c_anpr_read", "c_img", "nonsense"})
        CHECK_CASE(right, !group.canDo(UString::fromASCII(right)));
    CHECK(group.hasAccessTo(*users_fixture::camera(dvr::US("any"))));

    // This build leaves out some rights and the interface group.
    for (char const* absent : {"c_cameratreeedit", "c_img", "c_recimport", "yra", "c_yraeditgrid"})
        CHECK_CASE(absent, !set.has(UString::fromASCII(absent)));
    for (char const* present : {"c_live", "c_viewuserlog", "c_recspaces", "c_ptz", "c_plate_maxpermitdays",
                                "selectall_features", "deselectall_licenseplaterecognition", "permittedcameras"})
        CHECK_CASE(present, set.has(UString::fromASCII(present)));

    // With no right granted there is nothing to deselect, so only the select button is offered.
    CHECK(!hidden(group, dvr::US("selectall_features")) && hidden(group, dvr::US("deselectall_features")));
    CHECK(set.get(dvr::US("c_users"))->tooltip == dvr::US("Recommended for system administrators only."));
    // The general warning is added on a new line after the right's own explanation, whereas
    // "c_users" has the warning as its whole tooltip.
    CHECK(set.get(dvr::US("c_quit"))
              ->tooltip.endsWith(dvr::US("stops the recording.\nRecommended for system administrators only.")));
    CHECK(set.get(dvr::US("c_live"))->tooltip.empty());
    // Plate-recognition rights are hidden unless their controls are shown.
    CHECK_EQUAL(DVR_HIDDEN, set.get(dvr::US("c_anpr_read"))->control_type);
    environment.globals.setIn(dvr::US("showanprcontrols"), 1);
    // A second group is built after the global setting changed, and the visible controls are
    // expected in that one.
    dvrGroup const shown;
    CHECK_EQUAL(DVR_CHECKBOX, shown.getSettingSet()->get(dvr::US("c_anpr_read"))->control_type);
    CHECK_EQUAL(DVR_NUMBER, shown.getSettingSet()->get(dvr::US("c_plate_maxpermitdays"))->control_type);
    // Zero is a permitted value, and 366 covers a leap year's days.
    CHECK(shown.getSettingSet()->get(dvr::US("c_plate_maxpermitdays"))->limits == dvrSetting::Limits(0, 366));
}

TEST(RightsImplyEachOther)
{
    Environment environment;
    struct Case {
        char const* name;
        char const* start; // rights on before the line
        char const* key;
        int value;
        char const* expectOn; // rights on afterwards, in list order
    };
    // The implication runs one way each time: switching on the dependent right brings the basic
    // one, and switching off the basic one takes the dependent one along. Starting with both and
    // clearing "c_rec" leaves "c_live" on, so a removal does not spread back.
    Case const cases[] = {
        {"recordings need live video", "", "c_rec", 1, "c_live c_rec"},
        {"no live video, no recordings", "c_live c_rec", "c_live", 0, ""},
        {"acknowledging needs viewing", "", "c_acksystemerrors", 1, "c_viewsystemerrors c_acksystemerrors"},
        {"no viewing, no acknowledging", "c_viewsystemerrors c_acksystemerrors", "c_viewsystemerrors", 0, ""},
        {"live video alone", "", "c_live", 1, "c_live"},
        {"recordings off keep live video", "c_live c_rec", "c_rec", 0, "c_live"},
        {"viewing alone", "", "c_viewsystemerrors", 1, "c_viewsystemerrors"},
        {"acknowledging off keeps viewing", "c_viewsystemerrors c_acksystemerrors", "c_acksystemerrors", 0,
         "c_viewsystemerrors"},
    };
    char const* const watched[] = {"c_live", "c_rec", "c_viewsystemerrors", "c_acksystemerrors"};
    for (Case const& c : cases) {
        dvrGroup group;
        // Splitting an empty start text may yield an empty part, which must not be set as a right.
        for (UString const& right : UString::fromASCII(c.start).split(' '))
            if (!right.empty())
                group.getSettingSet()->setIn(right, 1);
        setInt(group, UString::fromASCII(c.key), c.value);
        std::string on;
        // The result is joined in the order of watched, so expectOn has to list its rights in that
        // order too.
        for (char const* right : watched)
            if (group.canDo(UString::fromASCII(right)))
                on += (on.empty() ? "" : " ") + std::string(right);
        CHECK_CASE_EQUAL(c.name, std::string(c.expectOn), on);
    }
}

TEST(SelectAndDeselectButtonsFollowTheirGroup)
{
    Environment environment;
    dvrGroup group;
    // Holds the rights of the "features" section as the two buttons see it; a right added to that
    // section belongs here as well.
    char const* const features[] = {
        "c_live",           "c_rec", "c_setup", "c_gallery", "c_remote", "c_viewsystemerrors", "c_viewuserlog",
        "c_acksystemerrors"};
    // Only the key counts: a value of 0 still selects.
    setInt(group, dvr::US("selectall_features"), 0);
    for (char const* right : features)
        CHECK_CASE(right, group.canDo(UString::fromASCII(right)));
    // A right of another section stays off, so the button does not reach beyond its own.
    CHECK(!group.canDo(dvr::US("c_devsetup")));
    CHECK(hidden(group, dvr::US("selectall_features")) && !hidden(group, dvr::US("deselectall_features")));

    setInt(group, dvr::US("c_gallery"), 0);
    // One missing right is enough to bring the select button back and hide the other, although
    // seven of the eight are still on.
    CHECK(!hidden(group, dvr::US("selectall_features")) && hidden(group, dvr::US("deselectall_features")));

    setInt(group, dvr::US("deselectall_features"), 1);
    for (char const* right : features)
        CHECK_CASE(right, !group.canDo(UString::fromASCII(right)));

    // Hidden rights are left alone.
    setInt(group, dvr::US("selectall_licenseplaterecognition"), 1);
    // The plate-recognition controls are not shown here, so the button must not grant rights that
    // the person pressing it cannot see.
    CHECK(!group.canDo(dvr::US("c_anpr_read")));
}

TEST(CameraPermissions)
{
    Environment environment;
    environment.cameras = {users_fixture::camera(dvr::US("a")), users_fixture::camera(dvr::US("b,c")),
                           users_fixture::camera(dvr::US("remote"), dvr::US("clientcam"))};
    dvrGroup group;
    // Has to be off first, because while it is on the list of permitted cameras makes no
    // difference to access.
    setInt(group, dvr::US("permitallcameras"), 0);
    // The comma separates names, so the one inside "b,c" is written as %2C.
    setLine(group, dvr::US("permittedcameras"), dvr::US("string"), dvr::US("a,b%2Cc"));

    struct Case {
        char const* name;
        char const* type;
        bool access;
    };
    // The list is split first and decoded afterwards: "a,b%2Cc" names "a" and "b,c", but neither
    // "b" nor "c". A camera of type "clientcam" is admitted here without being listed.
    Case const cases[] = {
        {"a", "camera", true},  {"b,c", "camera", true},          {"c", "camera", false},
        {"b", "camera", false}, {"elsewhere", "clientcam", true},
    };
    for (Case const& c : cases)
        CHECK_CASE(c.name, c.access == group.hasAccessTo(*users_fixture::camera(UString::fromUTF8(c.name),
                                                                                UString::fromASCII(c.type))));

    // Select all stores every offered camera and leaves "permitallcameras" alone.
    setLine(group, dvr::US("permittedcameras"), dvr::US("string"), UString());
    CHECK(!group.hasAccessTo(*environment.cameras[0]));
    setInt(group, dvr::US("selectall_grp_permittedcameras"), 1);
    // The remote camera is missing because it is not offered without forwarding, and the comma is
    // now escaped in lower case, unlike the line that was read above.
    CHECK(group.getSettingSet()->getS(dvr::US("permittedcameras")) == dvr::US("a,b%2cc"));
    CHECK(group.hasAccessTo(*environment.cameras[0]));
    CHECK_EQUAL(0, group.getSettingSet()->getI(dvr::US("permitallcameras")));
    setInt(group, dvr::US("permitallcameras"), 1);
    // "c" is not in the stored list, so the access comes from the general permission alone.
    CHECK(group.hasAccessTo(*users_fixture::camera(dvr::US("c"))));
}

TEST(CameraChoicesOfferRemoteCamerasOnlyWithForwarding)
{
    Environment environment;
    environment.cameras = {users_fixture::camera(dvr::US("local")),
                           users_fixture::camera(dvr::US("remote"), dvr::US("clientcam"))};
    dvr::ChoiceList choices;
    CameraPermissionFiller::instance().fill(choices);
    // There is no server object yet, which counts like forwarding switched off: the local camera
    // alone is offered.
    CHECK_EQUAL(1u, choices.size());

    environment.server = dvrSharedObject<dvrObject>(new users_fixture::Device(dvr::US("server"), dvr::US("srv")));
    environment.server->getSettingSet()->setIn(dvr::US("allowconnectionforwarding"), 1);
    // Emptied before the list is filled again, so the count is that of one filling.
    choices.clear();
    CameraPermissionFiller::instance().fill(choices);
    CHECK_EQUAL(2u, choices.size());

    // Without forwarding, a stored remote camera stays as an extra choice and stays stored.
    environment.server->getSettingSet()->setIn(dvr::US("allowconnectionforwarding"), 0);
    dvrGroup group;
    setLine(group, dvr::US("permittedcameras"), dvr::US("string"), dvr::US("local,remote"));
    dvrSettingSet const& set = *group.getSettingSet();
    choices.clear();
    set.fillOptions(static_cast<unsigned>(set.getNum(dvr::US("permittedcameras"))), choices);
    // One choice is the local camera on offer, the other the stored remote one. Without that extra
    // entry, an editor showing the choices could not show what is stored.
    CHECK_EQUAL(2u, choices.size());
    CHECK(set.getS(dvr::US("permittedcameras")) == dvr::US("local,remote"));
}

TEST(LegacyCameraGrants)
{
    Environment environment;
    dvr::legacyCameraAccessGroups[3] = {dvr::US("x"), dvr::US("y")};
    dvrGroup group;
    setLine(group, dvr::US("permittedcameras"), dvr::US("string"), dvr::US("a"));
    setInt(group, dvr::US("group3"), 0);
    // The value counts here, unlike with the select buttons: 0 grants nothing.
    CHECK(group.getSettingSet()->getS(dvr::US("permittedcameras")) == dvr::US("a"));
    setInt(group, dvr::US("group3"), 1);
    // The cameras of access group 3 are added behind those already stored and do not replace them.
    CHECK(group.getSettingSet()->getS(dvr::US("permittedcameras")) == dvr::US("a,x,y"));
    setInt(group, dvr::US("groupx"), 1);
    setInt(group, dvr::US("group7"), 1); // an unknown number grants nothing and is remembered empty
    // "groupx" has no number and changes nothing; "group7" has one, but no cameras are known for
    // it.
    CHECK(group.getSettingSet()->getS(dvr::US("permittedcameras")) == dvr::US("a,x,y"));
    CHECK(dvr::legacyCameraAccessGroups.count(7) == 1);

    // Made while the system initialises: legacy access group 0 gives the cameras.
    dvr::legacyCameraAccessGroups[0] = {dvr::US("p"), dvr::US("q")};
    // Must be set before the group is built, since its initial camera permissions depend on it.
    environment.initializing = true;
    dvrGroup const replayed;
    CHECK_EQUAL(0, replayed.getSettingSet()->getI(dvr::US("permitallcameras")));
    CHECK(replayed.getSettingSet()->getS(dvr::US("permittedcameras")) == dvr::US("p,q"));
    CHECK(replayed.hasAccessTo(*users_fixture::camera(dvr::US("q"))));
    environment.initializing = false;
    dvrGroup const later;
    // Access group 0 is still filled at this point, so it is the end of initialisation that gives
    // a new group the general permission and an empty list again.
    CHECK_EQUAL(1, later.getSettingSet()->getI(dvr::US("permitallcameras")));
    CHECK(later.getSettingSet()->getS(dvr::US("permittedcameras")).empty());
}

TEST(GroupNames)
{
    struct Case {
        char const* name;
        char const* error;
    };
    // Length is counted in UTF-8 bytes: the last name is a single character of two bytes and
    // passes, while "a" with one byte is too short.
    Case const cases[] = {
        {"", "Group name is too short."},
        {"a", "Group name is too short."},
        {"a b", "Group name cannot contain a space character."},
        {"ab", nullptr},
        {"\xC3\xA4", nullptr},
    };
    for (Case const& c : cases) {
        // Preset to a known text, so the test can see that a valid name leaves the caller's error
        // alone.
        UString error = dvr::US("untouched");
        bool const valid = dvrGroup::isValidName(UString::fromUTF8(c.name), error);
        CHECK_CASE_EQUAL(c.name, c.error == nullptr, valid);
        CHECK_CASE_EQUAL(c.name, std::string(c.error == nullptr ? "untouched" : c.error), error.getUTF8());
    }
}

TEST(Membership)
{
    Environment environment;
    std::shared_ptr<dvrGroup> const group = environment.groupManager->createGroup(dvr::US("Team"));
    std::shared_ptr<dvrGroup> const other = environment.groupManager->createGroup(dvr::US("Other"));
    dvrSharedObject<dvrUser> const admin = environment.userManager->addUser(dvr::US("admin"), UString(), boost::none);
    dvrSharedObject<dvrUser> const first = environment.userManager->addUser(dvr::US("first"), UString(), boost::none);
    dvrSharedObject<dvrUser> const second = environment.userManager->addUser(dvr::US("second"), UString(), boost::none);
    // The administrator joins the group in vain below, so this has to hold for that check to mean
    // anything.
    CHECK(admin->isAdmin());

    group->addMember(second);
    group->addMember(admin);
    group->addMember(first);
    // A user has at most one group: joining the other one takes "second" out of the first without
    // a call to removeMember.
    other->addMember(second);
    CHECK(!group->isMember(*admin));
    CHECK(!group->isMember(*second));
    std::vector<dvrSharedObject<dvrUser>> const members = group->members();
    CHECK(members.size() == 1 && members[0] == first);

    group->removeMember(second); // in the other group
    // Removing somebody who is not a member must leave that user's real membership alone.
    CHECK(other->isMember(*second));
    group->removeMember(first);
    CHECK(group->members().empty());
    // Leaving the group clears the user's side too, so the user does not go on pointing to the old
    // group.
    CHECK(!first->getGroup());
}

TEST(RightChangesAreAnnouncedNamingTheGroup)
{
    Environment environment;
    dvrGroup group;
    users_fixture::PermissionChanges changes;
    setLine(group, dvr::US("name"), dvr::US("string"), dvr::US("Renamed"));
    setInt(group, dvr::US("isdefault"), 1);
    // The name and the default mark are no rights, so changing them must not make login states
    // work out their permissions again.
    CHECK(changes.objects.empty());
    setInt(group, dvr::US("c_setup"), 1);
    CHECK(!changes.objects.empty());
    // Several announcements for one line are fine, but each must name this group, so that an
    // observer can tell whose rights changed.
    CHECK(std::all_of(changes.objects.begin(), changes.objects.end(),
                      [&](dvrObject const* object) { return object == &group; }));
}

} // namespace
