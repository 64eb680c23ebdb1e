// The built-in resources of the recorder itself, in the order they register: pictures, the brand
// file, the frames of the picture sheets, then the files kept as bytes.
#include "app/builtin_resources.h"

namespace resources {

// Defines the global resource objects, each tying a folder kind and a file name to one variable
// that other code reaches through the header. Objects in one source file are constructed in the
// order they are written, so moving a definition changes the order of registration, and the sheets
// have to stay above the frames that refer to them. Construction order against globals in other
// source files is not fixed, so their constructors must not rely on these objects. The leading ::
// in ::dvr::Icon is required, because the icon object named dvr hides the namespace of that name
// here.
ImageFile admin(dvrPathWithParams::ResourceIcon, "admin.png", ::dvr::Icon::Style::Single,
                math::Size_template<int>(1, 1));
ImageFile analyzer(dvrPathWithParams::ResourceIcon, "analyzer.png", ::dvr::Icon::Style::Single,
                   math::Size_template<int>(1, 1));
ImageFile area(dvrPathWithParams::ResourceIcon, "area.png", ::dvr::Icon::Style::Single, math::Size_template<int>(1, 1));
ImageFile button(dvrPathWithParams::ResourceIcon, "button.png", ::dvr::Icon::Style::Single,
                 math::Size_template<int>(1, 1));
ImageFile camera(dvrPathWithParams::ResourceIcon, "camera.png", ::dvr::Icon::Style::Single,
                 math::Size_template<int>(1, 1));
ImageFile device(dvrPathWithParams::ResourceIcon, "device.png", ::dvr::Icon::Style::Single,
                 math::Size_template<int>(1, 1));
ImageFile disabled(dvrPathWithParams::ResourceIcon, "disabled.png", ::dvr::Icon::Style::Single,
                   math::Size_template<int>(1, 1));
ImageFile group(dvrPathWithParams::ResourceIcon, "group.png", ::dvr::Icon::Style::Single,
                math::Size_template<int>(1, 1));
ImageFile line(dvrPathWithParams::ResourceIcon, "line.png", ::dvr::Icon::Style::Single, math::Size_template<int>(1, 1));
ImageFile locked(dvrPathWithParams::ResourceIcon, "locked.png", ::dvr::Icon::Style::Single,
                 math::Size_template<int>(1, 1));
ImageFile off(dvrPathWithParams::ResourceIcon, "off.png", ::dvr::Icon::Style::Single, math::Size_template<int>(1, 1));
ImageFile on(dvrPathWithParams::ResourceIcon, "on.png", ::dvr::Icon::Style::Single, math::Size_template<int>(1, 1));
ImageFile opened(dvrPathWithParams::ResourceIcon, "opened.png", ::dvr::Icon::Style::Single,
                 math::Size_template<int>(1, 1));
ImageFile ptz(dvrPathWithParams::ResourceIcon, "ptz.png", ::dvr::Icon::Style::Single, math::Size_template<int>(1, 1));
ImageFile rule(dvrPathWithParams::ResourceIcon, "rule.png", ::dvr::Icon::Style::Single, math::Size_template<int>(1, 1));
ImageFile saved(dvrPathWithParams::ResourceIcon, "saved.png", ::dvr::Icon::Style::Single,
                math::Size_template<int>(1, 1));
ImageFile server(dvrPathWithParams::ResourceIcon, "server.png", ::dvr::Icon::Style::Single,
                 math::Size_template<int>(1, 1));
ImageFile speaker(dvrPathWithParams::ResourceIcon, "speaker.png", ::dvr::Icon::Style::Single,
                  math::Size_template<int>(1, 1));
ImageFile storage(dvrPathWithParams::ResourceIcon, "storage.png", ::dvr::Icon::Style::Single,
                  math::Size_template<int>(1, 1));
ImageFile storage_db(dvrPathWithParams::ResourceIcon, "storage_db.png", ::dvr::Icon::Style::Single,
                     math::Size_template<int>(1, 1));
ImageFile user(dvrPathWithParams::ResourceIcon, "user.png", ::dvr::Icon::Style::Single, math::Size_template<int>(1, 1));
// A sheet holds many small pictures in one file, and the size gives its grid of cells instead of
// the 1 by 1 used for single pictures. This grid has 10 times 10, so 100 cells, and has to match
// the layout of the picture file; with a different grid the frame numbers used further down would
// select other parts of the picture.
ImageFile button_sprite_16(dvrPathWithParams::ResourceIcon, "button_sprite_16.png", ::dvr::Icon::Style::Sheet,
                           math::Size_template<int>(10, 10));
ImageFile button_sprite_32(dvrPathWithParams::ResourceIcon, "button_sprite_32.png", ::dvr::Icon::Style::Sheet,
                           math::Size_template<int>(10, 10));
// The grids differ from sheet to sheet: 10 by 14 makes 140 cells here, enough for the highest
// frame taken from this sheet, 70.
ImageFile sprite_16(dvrPathWithParams::ResourceIcon, "sprite_16.png", ::dvr::Icon::Style::Sheet,
                    math::Size_template<int>(10, 14));
// This sheet has 120 cells against 140 in the 16 sheet, so a frame number that fits there may lie
// outside this one. The highest frame taken from it below is 87.
ImageFile sprite_32(dvrPathWithParams::ResourceIcon, "sprite_32.png", ::dvr::Icon::Style::Sheet,
                    math::Size_template<int>(10, 12));
// With 10 by 2 this sheet has just 20 cells, and no frame object is defined for it below.
ImageFile sprite_64(dvrPathWithParams::ResourceIcon, "sprite_64.png", ::dvr::Icon::Style::Sheet,
                    math::Size_template<int>(10, 2));
// From here the folder kind is ResourceImage instead of ResourceIcon. The kind belongs to the
// location of the file, so moving a picture to another folder means changing this argument too.
ImageFile logo(dvrPathWithParams::ResourceImage, "logo.png", ::dvr::Icon::Style::Single,
               math::Size_template<int>(1, 1));
ImageFile record_continuous(dvrPathWithParams::ResourceImage, "record_continuous.png", ::dvr::Icon::Style::Single,
                            math::Size_template<int>(1, 1));
ImageFile record_motion(dvrPathWithParams::ResourceImage, "record_motion.png", ::dvr::Icon::Style::Single,
                        math::Size_template<int>(1, 1));
ImageFile tahoma(dvrPathWithParams::ResourceImage, "tahoma.png", ::dvr::Icon::Style::Single,
                 math::Size_template<int>(1, 1));
// The pictures from here to the brand file use the folder kind ResourceButton.
ImageFile add(dvrPathWithParams::ResourceButton, "add.png", ::dvr::Icon::Style::Single, math::Size_template<int>(1, 1));
ImageFile brush(dvrPathWithParams::ResourceButton, "brush.png", ::dvr::Icon::Style::Single,
                math::Size_template<int>(1, 1));
ImageFile brushplus(dvrPathWithParams::ResourceButton, "brushplus.png", ::dvr::Icon::Style::Single,
                    math::Size_template<int>(1, 1));
ImageFile condition_false(dvrPathWithParams::ResourceButton, "condition_false.png", ::dvr::Icon::Style::Single,
                          math::Size_template<int>(1, 1));
ImageFile condition_true(dvrPathWithParams::ResourceButton, "condition_true.png", ::dvr::Icon::Style::Single,
                         math::Size_template<int>(1, 1));
ImageFile down_arrow(dvrPathWithParams::ResourceButton, "down_arrow.png", ::dvr::Icon::Style::Single,
                     math::Size_template<int>(1, 1));
ImageFile help_active(dvrPathWithParams::ResourceButton, "help_active.png", ::dvr::Icon::Style::Single,
                      math::Size_template<int>(1, 1));
ImageFile help_passive(dvrPathWithParams::ResourceButton, "help_passive.png", ::dvr::Icon::Style::Single,
                       math::Size_template<int>(1, 1));
ImageFile left_arrow(dvrPathWithParams::ResourceButton, "left_arrow.png", ::dvr::Icon::Style::Single,
                     math::Size_template<int>(1, 1));
ImageFile mouseover(dvrPathWithParams::ResourceButton, "mouseover.png", ::dvr::Icon::Style::Single,
                    math::Size_template<int>(1, 1));
ImageFile right_arrow(dvrPathWithParams::ResourceButton, "right_arrow.png", ::dvr::Icon::Style::Single,
                      math::Size_template<int>(1, 1));
ImageFile trashbin(dvrPathWithParams::ResourceButton, "trashbin.png", ::dvr::Icon::Style::Single,
                   math::Size_template<int>(1, 1));
ImageFile up_arrow(dvrPathWithParams::ResourceButton, "up_arrow.png", ::dvr::Icon::Style::Single,
                   math::Size_template<int>(1, 1));

// The brand flags are parsed from the contents of this object, on the first question about a flag.
// It has to be loaded by then, because the parsed table is kept for the rest of the run.
TextFile brand(dvrPathWithParams::ResourceFile, "brand.json");

// Each frame names its sheet object and the number of a cell, and the variable repeats both: sheet
// button_sprite_16, cell 30. Keep the name and the number in step, since the compiler does not
// compare them.
Sprite button_sprite_16_30(button_sprite_16, 30);
Sprite sprite_16_6(sprite_16, 6);
Sprite sprite_16_56(sprite_16, 56);
Sprite sprite_16_62(sprite_16, 62);
Sprite sprite_16_70(sprite_16, 70);
// Frames 75 to 87 of this sheet are defined without a gap, 13 in all.
Sprite sprite_32_75(sprite_32, 75);
Sprite sprite_32_76(sprite_32, 76);
Sprite sprite_32_77(sprite_32, 77);
Sprite sprite_32_78(sprite_32, 78);
Sprite sprite_32_79(sprite_32, 79);
Sprite sprite_32_80(sprite_32, 80);
Sprite sprite_32_81(sprite_32, 81);
Sprite sprite_32_82(sprite_32, 82);
Sprite sprite_32_83(sprite_32, 83);
Sprite sprite_32_84(sprite_32, 84);
Sprite sprite_32_85(sprite_32, 85);
Sprite sprite_32_86(sprite_32, 86);
Sprite sprite_32_87(sprite_32, 87);

// This object is what hides the namespace dvr inside resources, for every source file that
// includes the header.
File dvr(dvrPathWithParams::ResourceIcon, "dvr.ico");
// The variable name differs from the file name here, so a search for one does not find the other.
File voreltrec(dvrPathWithParams::ResourceIcon, "dvrrec.ico");
File loading_16(dvrPathWithParams::ResourceIcon, "loading_16.gif");
File processing(dvrPathWithParams::ResourceImage, "processing.gif");

} // namespace resources
