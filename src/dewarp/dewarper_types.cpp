// The key and display texts of the dewarper kinds, views and mountings.
#include "dewarp/dewarper_types.h"

#include <wx/intl.h>

namespace {

// The English text is the lookup key of the message catalogue; wxWidgets returns it unchanged when
// there is no translation.
dvr::UString translated(char const* text)
{
    return dvr::UString::fromWX(wxGetTranslation(wxString::FromUTF8(text)));
}

} // namespace

// These short keys differ from the registry's type keys, such as "panomorphdewarper", and cannot
// replace them in an "add" command.
dvr::UString DewarperTypeToString(DewarperType type)
{
    return type == DEWARPER_FISHEYE ? dvr::US("fisheye") : dvr::US("panomorph");
}

dvr::UString DewarperTypeToVisibleString(DewarperType type)
{
    return translated(type == DEWARPER_FISHEYE ? "Fisheye" : "Panomorph");
}

dvr::UString DewarperViewToString(DewarperView view)
{
    switch (view) {
    case DEWARPER_VIEW_QUAD:
        return dvr::US("quad");
    case DEWARPER_VIEW_PANORAMIC:
        return dvr::US("panoramic");
    default:
        return dvr::US("single");
    }
}

// Reverses DewarperViewToString for the three known views. An unknown value such as 7 is written
// as "single" and comes back as 0.
DewarperView DewarperViewFromString(dvr::UString const& text)
{
    if (text == dvr::US("quad"))
        return DEWARPER_VIEW_QUAD;
    if (text == dvr::US("panoramic"))
        return DEWARPER_VIEW_PANORAMIC;
    return DEWARPER_VIEW_SINGLE;
}

dvr::UString DewarperViewToVisibleString(DewarperView view)
{
    switch (view) {
    case DEWARPER_VIEW_QUAD:
        return translated("Quad");
    case DEWARPER_VIEW_PANORAMIC:
        return translated("Panoramic");
    default:
        return translated("Single");
    }
}

// Falls back to ceiling, unlike panomorphPositionCode, which treats an unknown mount as floor.
dvr::UString DewarperMountToString(DewarperMount mount)
{
    switch (mount) {
    case DEWARPER_MOUNT_FLOOR:
        return dvr::US("floor");
    case DEWARPER_MOUNT_WALL:
        return dvr::US("wall");
    default:
        return dvr::US("ceiling");
    }
}

// Case matters: "Floor" is not "floor" and therefore reads as ceiling.
DewarperMount DewarperMountFromString(dvr::UString const& text)
{
    if (text == dvr::US("floor"))
        return DEWARPER_MOUNT_FLOOR;
    if (text == dvr::US("wall"))
        return DEWARPER_MOUNT_WALL;
    return DEWARPER_MOUNT_CEILING;
}

dvr::UString DewarperMountToVisibleString(DewarperMount mount)
{
    switch (mount) {
    case DEWARPER_MOUNT_FLOOR:
        return translated("Floor");
    case DEWARPER_MOUNT_WALL:
        return translated("Wall");
    default:
        return translated("Ceiling");
    }
}
