// The built-in resource files and the frames cut from their picture sheets, as global objects in
// namespace resources named after their files. They exist (registered, still empty) before main runs.
//
// dvr.ico is resources::dvr, which hides the namespace dvr inside namespace resources: code in that
// namespace that includes this header writes ::dvr.
#pragma once

#include "resources/resources.h"

namespace resources {

// Pictures (".png", ".jpg"): single pictures and picture sheets.
extern ImageFile admin;
extern ImageFile analyzer;
extern ImageFile area;
extern ImageFile button;
extern ImageFile camera;
extern ImageFile device;
extern ImageFile disabled;
extern ImageFile group;
extern ImageFile line;
extern ImageFile locked;
extern ImageFile off;
extern ImageFile on;
extern ImageFile opened;
extern ImageFile ptz;
extern ImageFile rule;
extern ImageFile saved;
extern ImageFile server;
extern ImageFile speaker;
extern ImageFile storage;
extern ImageFile storage_db;
extern ImageFile user;
extern ImageFile button_sprite_16;
extern ImageFile button_sprite_32;
extern ImageFile sprite_16;
extern ImageFile sprite_32;
extern ImageFile sprite_64;
extern ImageFile logo;
extern ImageFile record_continuous;
extern ImageFile record_motion;
extern ImageFile tahoma;
extern ImageFile add;
extern ImageFile brush;
extern ImageFile brushplus;
extern ImageFile condition_false;
extern ImageFile condition_true;
extern ImageFile down_arrow;
extern ImageFile help_active;
extern ImageFile help_passive;
extern ImageFile left_arrow;
extern ImageFile mouseover;
extern ImageFile right_arrow;
extern ImageFile trashbin;
extern ImageFile up_arrow;

// The brand configuration "brand.json" in the resources folder itself.
extern TextFile brand;

// Frames of the picture sheets.
extern Sprite button_sprite_16_30;
extern Sprite sprite_16_6;
extern Sprite sprite_16_56;
extern Sprite sprite_16_62;
extern Sprite sprite_16_70;
extern Sprite sprite_32_75;
extern Sprite sprite_32_76;
extern Sprite sprite_32_77;
extern Sprite sprite_32_78;
extern Sprite sprite_32_79;
extern Sprite sprite_32_80;
extern Sprite sprite_32_81;
extern Sprite sprite_32_82;
extern Sprite sprite_32_83;
extern Sprite sprite_32_84;
extern Sprite sprite_32_85;
extern Sprite sprite_32_86;
extern Sprite sprite_32_87;

// Files kept as bytes only.
extern File dvr;
extern File voreltrec;
extern File loading_16;
extern File processing;

} // namespace resources
