// The kinds, views and mountings of dewarpers with their key and display texts, and the description
// of one picture as the dewarpers see it.
#pragma once

#include "image/pixel_format.h"
#include "text/ustring.h"

#include <cstdint>

enum DewarperType : int {
    DEWARPER_PANOMORPH = 0,
    DEWARPER_FISHEYE = 1,
};

// What the output shows; stored in the setting "viewmode" as its key text.
enum DewarperView : int {
    DEWARPER_VIEW_SINGLE = 0,
    DEWARPER_VIEW_QUAD = 1,
    DEWARPER_VIEW_PANORAMIC = 2,
};

// How the camera is mounted; stored in the setting "mounttype" as its key text.
enum DewarperMount : int {
    DEWARPER_MOUNT_FLOOR = 0,
    DEWARPER_MOUNT_WALL = 1,
    DEWARPER_MOUNT_CEILING = 2,
};

// Further options a kind offers; nothing in the system reads their meaning yet.
using DewarperExtras = int;

// One picture as the dewarpers see it. lineWidth is the plane-0 line size in bytes, in pixels for
// packed 24-bit RGB (divided by 3); -1 when there is no picture. The used area always starts at
// (0, 0). pixels is the first byte of plane 0, null without a picture; format PIXFMT_NONE then.
struct DewarperBuffer {
    std::int32_t lineWidth = 0;
    std::int32_t lineCount = 0;
    std::int32_t originX = 0;
    std::int32_t originY = 0;
    std::int32_t width = 0;
    std::int32_t height = 0;
    std::uint8_t* pixels = nullptr;
    dvr::PixelFormat format = dvr::PIXFMT_NONE;
};

// Key texts are compared byte for byte; an unknown value or text falls back as each function says.
// Display texts are translated into the current language when called.

// "fisheye" for the fisheye kind, "panomorph" for every other value.
dvr::UString DewarperTypeToString(DewarperType type);
dvr::UString DewarperTypeToVisibleString(DewarperType type);
// "single", "quad", "panoramic"; an unknown value gives "single".
dvr::UString DewarperViewToString(DewarperView view);
// An unknown text (also "Quad") reads as single.
DewarperView DewarperViewFromString(dvr::UString const& text);
dvr::UString DewarperViewToVisibleString(DewarperView view);
// "floor", "wall", "ceiling"; an unknown value gives "ceiling".
dvr::UString DewarperMountToString(DewarperMount mount);
// An unknown text (also the empty one) reads as ceiling.
DewarperMount DewarperMountFromString(dvr::UString const& text);
dvr::UString DewarperMountToVisibleString(DewarperMount mount);
