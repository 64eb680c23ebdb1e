// The pictures of the web server's own pages.
#include "web/server/http_server_resources.h"

namespace resources {

// Defines the picture objects at namespace scope, each pairing a resource folder kind with a file
// name, all with the same single style and a 1 by 1 size. The router answers requests under
// /images/ and /buttons/ by searching the built-in files for the last part of the path, so the
// file name given here must match what a page asks for; the variable's name and the folder kind
// play no part in that search. Objects in this file are constructed from top to bottom, but their
// order relative to other files' static objects is not fixed, so no static initializer elsewhere
// may rely on them.
ImageFile arrow_left(dvrPathWithParams::ResourceIcon, "arrow_left.png", ::dvr::Icon::Style::Single,
                     math::Size_template<int>(1, 1));
ImageFile arrow_right(dvrPathWithParams::ResourceIcon, "arrow_right.png", ::dvr::Icon::Style::Single,
                      math::Size_template<int>(1, 1));
// The namespace keeps this name apart from the POSIX function close, as it does for log and pause
// further down; a using-directive for the whole namespace could make such names ambiguous.
ImageFile close(dvrPathWithParams::ResourceIcon, "close.png", ::dvr::Icon::Style::Single,
                math::Size_template<int>(1, 1));
ImageFile end(dvrPathWithParams::ResourceIcon, "end.png", ::dvr::Icon::Style::Single, math::Size_template<int>(1, 1));
ImageFile plussab(dvrPathWithParams::ResourceIcon, "plussab.png", ::dvr::Icon::Style::Single,
                  math::Size_template<int>(1, 1));
ImageFile save(dvrPathWithParams::ResourceIcon, "save.png", ::dvr::Icon::Style::Single, math::Size_template<int>(1, 1));
ImageFile start(dvrPathWithParams::ResourceIcon, "start.png", ::dvr::Icon::Style::Single,
                math::Size_template<int>(1, 1));
// The one JPEG in this list. The router derives the content type from the suffix, image/jpeg for
// .jpg and image/png for everything else, so a picture in a third format would be sent under the
// wrong type.
ImageFile background(dvrPathWithParams::ResourceImage, "background.jpg", ::dvr::Icon::Style::Single,
                     math::Size_template<int>(1, 1));
ImageFile waiting(dvrPathWithParams::ResourceImage, "waiting.png", ::dvr::Icon::Style::Single,
                  math::Size_template<int>(1, 1));
// The underscore is there because delete is a C++ keyword; the file name has none.
ImageFile delete_(dvrPathWithParams::ResourceButton, "delete.png", ::dvr::Icon::Style::Single,
                  math::Size_template<int>(1, 1));
ImageFile error(dvrPathWithParams::ResourceButton, "error.png", ::dvr::Icon::Style::Single,
                math::Size_template<int>(1, 1));
ImageFile fast_forward(dvrPathWithParams::ResourceButton, "fast_forward.png", ::dvr::Icon::Style::Single,
                       math::Size_template<int>(1, 1));
ImageFile gallery(dvrPathWithParams::ResourceButton, "gallery.png", ::dvr::Icon::Style::Single,
                  math::Size_template<int>(1, 1));
ImageFile live(dvrPathWithParams::ResourceButton, "live.png", ::dvr::Icon::Style::Single,
               math::Size_template<int>(1, 1));
ImageFile log(dvrPathWithParams::ResourceButton, "log.png", ::dvr::Icon::Style::Single, math::Size_template<int>(1, 1));
ImageFile menu(dvrPathWithParams::ResourceButton, "menu.png", ::dvr::Icon::Style::Single,
               math::Size_template<int>(1, 1));
ImageFile menu_close(dvrPathWithParams::ResourceButton, "menu_close.png", ::dvr::Icon::Style::Single,
                     math::Size_template<int>(1, 1));
ImageFile menu_open(dvrPathWithParams::ResourceButton, "menu_open.png", ::dvr::Icon::Style::Single,
                    math::Size_template<int>(1, 1));
ImageFile multiplexer(dvrPathWithParams::ResourceButton, "multiplexer.png", ::dvr::Icon::Style::Single,
                      math::Size_template<int>(1, 1));
ImageFile pause(dvrPathWithParams::ResourceButton, "pause.png", ::dvr::Icon::Style::Single,
                math::Size_template<int>(1, 1));
ImageFile play(dvrPathWithParams::ResourceButton, "play.png", ::dvr::Icon::Style::Single,
               math::Size_template<int>(1, 1));
ImageFile play_back(dvrPathWithParams::ResourceButton, "play_back.png", ::dvr::Icon::Style::Single,
                    math::Size_template<int>(1, 1));
ImageFile restart(dvrPathWithParams::ResourceButton, "restart.png", ::dvr::Icon::Style::Single,
                  math::Size_template<int>(1, 1));
ImageFile rewind(dvrPathWithParams::ResourceButton, "rewind.png", ::dvr::Icon::Style::Single,
                 math::Size_template<int>(1, 1));
// Here the variable and the file differ in spelling: pages must ask for settings.png, and a rename
// of the variable has to be made in the header too.
ImageFile settomgs_web(dvrPathWithParams::ResourceButton, "settings.png", ::dvr::Icon::Style::Single,
                       math::Size_template<int>(1, 1));
ImageFile step_back(dvrPathWithParams::ResourceButton, "step_back.png", ::dvr::Icon::Style::Single,
                    math::Size_template<int>(1, 1));
ImageFile step_forward(dvrPathWithParams::ResourceButton, "step_forward.png", ::dvr::Icon::Style::Single,
                       math::Size_template<int>(1, 1));
ImageFile view(dvrPathWithParams::ResourceButton, "view.png", ::dvr::Icon::Style::Single,
               math::Size_template<int>(1, 1));

} // namespace resources
