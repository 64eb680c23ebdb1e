// Permission groups: the list of every right of the system with its label and heading, the camera
// permissions, and the rights and camera checks.
#include "users/group.h"

#include "objects/setting_set.h"
#include "users/camera_permission_filler.h"
#include "users/directory.h"
#include "users/global_state.h"
#include "users/legacy_camera_access_groups.h"
#include "users/translated.h"
#include "users/user.h"

#include <memory>
#include <utility>

namespace {

// How a right is shown.
enum class Shown {
    Check,       // a check box
    Hidden,      // hidden, though stored and tested like the others
    Plate,       // a check box while plate-recognition controls are shown, else hidden
    PlateNumber, // a number of days (0 to 366) while plate-recognition controls are shown, else hidden
};

// One row of the rights table. Rows are written as positional aggregates and trailing fields fall
// back to the initialisers below, so a new field belongs at the end: inserted earlier, it would
// shift the values of rows such as {"c_yraeditgrid", "Edit grid", "", false, Shown::Check, false,
// 1}.
struct Right {
    // Doubles as the setting key under which the right is stored and as the name that canDo is
    // asked for.
    char const* key;
    // Source text, translated when a group adds its settings.
    char const* label;
    char const* tooltip = "";       // the right's own tooltip text, translated when added
    bool forAdministrators = false; // the tooltip ends with the note for system administrators
    Shown shown = Shown::Check;
    bool optional = false; // carried only when the build asks for it (isRequiredSetting)
    // Zero leaves the setting as added; another value is written right after adding it.
    int defaultValue = 0;
};

// A heading with its rights. The key names the settings group and is also the suffix of its two
// buttons, as in "selectall_tasks".
struct Section {
    char const* key;
    char const* heading;
    std::vector<Right> rights;
};

// The table is built on first use and then shared by all groups; the language guarantees that
// concurrent first calls initialise it once. It holds untranslated text, so translation happens
// for each group built. Its order is the order in which the settings are added.
std::vector<Section> const& sections()
{
    static std::vector<Section> const list = {
        {"features",
         "Features",
         {
             {"c_live", "Viewing live video"},
             {"c_rec", "Record viewing"},
             {"c_setup", "Access settings"},
             {"c_gallery", "Using gallery"},
             {"c_remote", "Remote access to this recorder"},
             {"c_cameratreeedit", "Camera selector editing", "", false, Shown::Hidden, true},
             {"c_viewsystemerrors", "Viewing system errors"},
             {"c_viewuserlog", "Viewing user logs"},
             {"c_acksystemerrors", "Acknowledging system errors"},
             {"c_pos", "Point-of-sale data"},
         }},
        {"settings",
         "Settings",
         {
             {"c_devsetup", "Hardware addition/removal",
              "The members of this group may add or remove devices, such as capture boards, joysticks and servers.",
              true},
             {"c_devadjust", "Hardware adjustment"},
             {"c_camsetup", "Cameras addition/removal", "", true},
             {"c_camadjust", "Camera adjustment"},
             {"c_rules", "Rule settings"},
             {"c_users", "User control", "", true},
             {"c_groups", "Group control", "", true},
             {"c_recspaces", "Storage control", "", true},
         }},
        {"tasks",
         "Tasks",
         {
             {"c_img", "Snapshot taking", "", false, Shown::Check, true},
             {"c_mpg", "Video clip creation"},
             {"c_quit", "Quitting the program",
              "The members of this group may quit the program, which stops the recording.", true},
             {"c_preset", "Controlling camera presets"},
             {"c_ptz", "Controlling PTZ cameras"},
             {"c_recimport", "Importing backups", "", true, Shown::Check, true},
         }},
        {"licenseplaterecognition",
         "License plate recognition",
         {
             {"c_anpr_read", "Read access to ANPR-related data", "", false, Shown::Plate},
             {"c_plate_super", "Read access to ANPR-related data created by others", "", false, Shown::Plate},
             {"c_plate_vehicle", "Vehicles management", "", false, Shown::Plate},
             {"c_plate_group", "Permit group management", "", false, Shown::Plate},
             {"c_plate_camerarole", "Camera role management", "", false, Shown::Plate},
             {"c_plate_areastay", "Management of the vehicles in the area", "", false, Shown::Plate},
             {"c_plate_maxpermitdays", "Maximum ANPR permit duration (days)",
              "The maximum duration in days of a permit that the members of this group can grant to a vehicle. "
              "Zero means unlimited.",
              false, Shown::PlateNumber},
         }},
        {"yra",
         "Interface",
         {
             {"c_yraeditgrid", "Edit grid", "", false, Shown::Check, false, 1},
             {"c_yraimportexport", "Import / Export tabs", "", false, Shown::Check, false, 1},
         }},
    };
    return list;
}

// Combines the right's own text with the administrators' note. "c_devadjust" gets an empty
// tooltip, "c_camsetup" the note alone, and "c_quit" its own text, a line break and the note.
dvr::UString tooltipOf(Right const& right)
{
    dvr::UString text = *right.tooltip != '\0' ? dvr::users::translated(right.tooltip) : dvr::UString();
    if (!right.forAdministrators)
        return text;
    // The separator is added only after own text, so a note standing alone does not begin with an
    // empty line.
    if (!text.empty())
        text += '\n';
    return text + dvr::users::translated("Recommended for system administrators only.");
}

// Picks the control from the row and the plate switch. The value type is an integer in every case,
// so hiding a right changes how it is shown and not how it is stored or read.
dvrSetting::Type typeOf(Right const& right, bool plateControlsShown)
{
    switch (right.shown) {
    case Shown::Hidden:
        return {DVR_HIDDEN, DVR_VALUE_INT};
    case Shown::Plate:
        return {plateControlsShown ? DVR_CHECKBOX : DVR_HIDDEN, DVR_VALUE_INT};
    case Shown::PlateNumber:
        return {plateControlsShown ? DVR_NUMBER : DVR_HIDDEN, DVR_VALUE_INT};
    case Shown::Check:
        // Leaves the switch for the final return. Having no default label lets a compiler that
        // checks switches point out an enumerator added later but not handled here.
        break;
    }
    return {DVR_CHECKBOX, DVR_VALUE_INT};
}

// The select and deselect buttons of the settings group key; "Deselect all" starts hidden.
void addButtons(dvrSettingSet& set, dvr::UString const& key)
{
    dvrSetting::Type const button{DVR_BUTTON, DVR_VALUE_INT};
    // Button state is derived from the rights of the group, so it is not saved.
    set.add(dvr::US("selectall_") + key, dvr::users::translated("Select all"), dvr::UString(), button,
            DVR_SETTING_NOSAVE);
    // Starting with only "Select all" visible suits a group whose rights are still off;
    // updateSelectButtons swaps the two later.
    set.add(dvr::US("deselectall_") + key, dvr::users::translated("Deselect all"), dvr::UString(), button,
            DVR_SETTING_NOSAVE | DVR_SETTING_HIDDEN);
}

// Condition under which the camera list and its buttons apply: they matter only while
// "permitallcameras" is 0, because hasAccessTo does not consult the list otherwise.
bool allCamerasOff(dvrSetting const& permitAll)
{
    return permitAll.getI() == 0;
}

} // namespace

// Sets up the empty camera snapshot before the settings, since addSettings may already replace it
// with a legacy one.
dvrGroup::dvrGroup() : dvrObject(nullptr)
{
    // The handle must never be null: hasAccessTo and the legacy grants dereference it without a
    // check.
    m_permittedCameras = dvrSharedObject<CameraSet const>(new CameraSet);
    getSettingSet()->setType(dvr::US("group"));
    setUUID(generateUUID());
    addSettings();
}

dvrGroup::~dvrGroup()
{
    // Users' settings sets deliver to this group; none may arrive while it goes.
    detachNotifiers();
}

// Adds the name and the default mark, then the nested "Permissions" group with one subgroup per
// section and, last, the cameras. The layout matters beyond display: the button code finds its
// rights by walking neighbouring indexes, so each subgroup must hold its buttons first and its
// rights directly after them.
void dvrGroup::addSettings()
{
    dvrSettingSet& set = *getSettingSet();
    // May be null before start-up has made the settings; plate controls then count as not shown.
    dvrSettingSet const* const global = dvr::globalState().globalSettings();
    bool const plateControlsShown = global != nullptr && global->getB(dvr::US("showanprcontrols"));
    bool const initialising = dvr::globalState().isInitializing();

    set.add(dvr::US("name"), dvr::users::translated("Permission group name"), dvr::UString(),
            dvrSetting::Type{DVR_TEXT, DVR_VALUE_STRING}, 0);
    // Not saved with the group, because the lasting choice is the global "defaultgroup" setting;
    // the group manager sets this mark again from it when a group is added.
    set.add(dvr::US("isdefault"), dvr::users::translated("Default group for new users"), dvr::UString(),
            dvrSetting::Type{DVR_CHECKBOX, DVR_VALUE_INT}, DVR_SETTING_NOSAVE);

    // Kept in a variable declared outside the loop so that the outer group spans all sections and
    // the cameras; it is released at the end of the method.
    dvrSharedObject<dvrSettingSet::GroupFinalizer> permissions =
        set.createGroup(dvr::US("grp_permissions"), dvr::users::translated("Permissions"));
    for (Section const& section : sections()) {
        dvr::UString const key = dvr::UString::fromASCII(section.key);
        if (!isRequiredGroup(key))
            continue;
        // Lives for one pass of the loop, so each section ends before the next begins.
        dvrSharedObject<dvrSettingSet::GroupFinalizer> const group =
            set.createGroup(key, dvr::users::translated(section.heading));
        // Must come before the rights: setAll and updateSelectButtons walk forward from the select
        // button, and findSelectButton walks back to it.
        addButtons(set, key);
        for (Right const& right : section.rights) {
            dvr::UString const rightKey = dvr::UString::fromASCII(right.key);
            // Only optional rows are put to isRequiredSetting. "c_img" is optional and refused
            // there, so it is skipped; a row without the mark is added unasked.
            if (right.optional && !isRequiredSetting(rightKey))
                continue;
            dvrSetting::Type const type = typeOf(right, plateControlsShown);
            // A number control needs its range of 0 to 366 passed along. While plate controls are
            // hidden the same right has a hidden control and is added without limits.
            if (type.first == DVR_NUMBER)
                set.add(rightKey, dvr::users::translated(right.label), tooltipOf(right), type,
                        dvrSetting::Limits{0, 366}, 0);
            else
                set.add(rightKey, dvr::users::translated(right.label), tooltipOf(right), type, 0);
            if (right.defaultValue != 0)
                set.setIn(rightKey, right.defaultValue);
        }
    }

    {
        // This block ends the camera group before the outer handle is released.
        dvrSharedObject<dvrSettingSet::GroupFinalizer> const cameras =
            set.createGroup(dvr::US("grp_permittedcameras"), dvr::users::translated("Cameras"));
        set.add(dvr::US("permitallcameras"), dvr::users::translated("Permit all"), dvr::UString(),
                dvrSetting::Type{DVR_CHECKBOX, DVR_VALUE_INT}, 0);
        // A group made in normal running sees all cameras at first. One made while the settings
        // file is replayed starts at 0, so that the cameras it was granted decide; with 1,
        // hasAccessTo would return true before looking at them.
        set.setI(dvr::US("permitallcameras"), initialising ? 0 : 1);

        dvr::UString const key = dvr::US("grp_permittedcameras");
        // The camera group uses the same button scheme, giving "selectall_grp_permittedcameras"
        // and its counterpart.
        addButtons(set, key);
        set.setDepend(dvr::US("selectall_") + key, dvr::US("permitallcameras"), allCamerasOff);
        set.setDepend(dvr::US("deselectall_") + key, dvr::US("permitallcameras"), allCamerasOff);

        // Stored as one string in the form that dvrSetting::serializeList writes and
        // deserializeList reads; the filler supplies the cameras on offer.
        set.add(dvr::US("permittedcameras"), dvr::UString(), dvr::UString(),
                dvrSetting::Type{DVR_MULTICHOICE, DVR_VALUE_STRING}, DVR_SETTING_INLINE | DVR_SETTING_KEEP_VALUES,
                &CameraPermissionFiller::instance());
        set.setDepend(dvr::US("permittedcameras"), dvr::US("permitallcameras"), allCamerasOff);

        // Older settings files gave cameras to legacy access groups; group 0 was everybody's.
        if (initialising) {
            // Looked up with find so that a missing group 0 can be told from an empty one.
            auto const legacy = dvr::legacyCameraAccessGroups.find(0);
            if (legacy != dvr::legacyCameraAccessGroups.end()) {
                // The snapshot and the setting are both written: access checks read the snapshot,
                // while the settings hold the list that is shown and edited. Changing one alone
                // would make them disagree.
                publishPermittedCameras(legacy->second);
                set.setSn(dvr::US("permittedcameras"), dvrSetting::serializeList(legacy->second));
            }
        }
    }
    // Releases the outer handle last, after the camera block has let go of its own, so the groups
    // close from the inside out.
    permissions = dvrSharedObject<dvrSettingSet::GroupFinalizer>();
}

dvr::UString dvrGroup::getType() const
{
    return dvr::US("group");
}

// Reads the stored value only. Implied rights are not worked out here; handleCommand writes them
// into their own settings when a right changes.
bool dvrGroup::canDo(dvr::UString const& right) const
{
    return getSettingSet()->getB(right);
}

// Membership is kept on the user's side alone, and the group holds no list. The comparison uses
// the object name, not the display name in the "name" setting.
bool dvrGroup::isMember(dvrUser const& user) const
{
    return user.getSettingSet()->getS(dvr::US("group")) == getName();
}

void dvrGroup::addMember(dvrSharedObject<dvrUser> const& user)
{
    if (!user || user->isAdmin())
        return;
    // A user has one "group" setting, so joining this group also replaces any earlier membership.
    user->getSettingSet()->setS(dvr::US("group"), getName());
}

void dvrGroup::removeMember(dvrSharedObject<dvrUser> const& user)
{
    if (!user)
        return;
    // The last argument is the value the setting must still hold for the change to apply. Removing
    // a user of group A from group B therefore leaves A in place.
    user->getSettingSet()->setS(dvr::US("group"), dvr::UString(), getName());
}

// Scans all users on each call, since no member list is stored. The result holds its own handles,
// so it stays usable when the directory changes.
std::vector<dvrSharedObject<dvrUser>> dvrGroup::members() const
{
    std::vector<dvrSharedObject<dvrUser>> result;
    for (dvrSharedObject<dvrUser> const& user : dvr::directory().users())
        if (user && isMember(*user))
            result.push_back(user);
    return result;
}

// The two general grants come first, so the camera set is searched only when the name really
// decides.
bool dvrGroup::hasAccessTo(dvrObject const& camera) const
{
    if (getSettingSet()->getB(dvr::US("permitallcameras")))
        return true;
    if (camera.getType() == dvr::US("clientcam"))
        return true;
    // The local handle keeps this set alive even if a command publishes another one during the
    // lookup.
    dvrSharedObject<CameraSet const> const snapshot = permittedCameras();
    return snapshot->count(camera.getName()) != 0;
}

// The length is tested first, so a single space is reported as too short, while "a b" gets the
// message about spaces.
bool dvrGroup::isValidName(dvr::UString const& name, dvr::UString& error)
{
    if (name.length() < 2) {
        error = dvr::users::translated("Group name is too short.");
        return false;
    }
    if (name.find(' ') != dvr::UString::npos) {
        error = dvr::users::translated("Group name cannot contain a space character.");
        return false;
    }
    return true;
}

// Builds a fresh set instead of editing the current one. Readers that already hold the old handle
// go on with an unchanged set.
void dvrGroup::publishPermittedCameras(CameraSet cameras)
{
    m_permittedCameras = dvrSharedObject<CameraSet const>(new CameraSet(std::move(cameras)));
}

dvrSharedObject<dvrGroup::CameraSet const> dvrGroup::permittedCameras() const
{
    return m_permittedCameras;
}

// This service leaves out the camera selector editing, snapshot and backup import rights, the
// desktop interface's settings group and the users' default layout.
bool dvrGroup::isRequiredSetting(dvr::UString const& key)
{
    // A list of exclusions: any key not named here counts as required, so a new optional right is
    // carried unless it is added to this line.
    return key != dvr::US("c_cameratreeedit") && key != dvr::US("c_img") && key != dvr::US("c_recimport") &&
           key != dvr::US("deflayout");
}

// Also an exclusion. Refusing "yra" drops the whole section, buttons included.
bool dvrGroup::isRequiredGroup(dvr::UString const& key)
{
    return key != dvr::US("yra");
}
