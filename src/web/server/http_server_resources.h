// The pictures of the web server's own pages (icons, buttons, the page background and the waiting
// picture), built-in resource files that register by name before main runs.
#pragma once

#include "resources/resources.h"

namespace resources {

extern ImageFile arrow_left;
extern ImageFile arrow_right;
extern ImageFile close;
extern ImageFile end;
extern ImageFile plussab;
extern ImageFile save;
extern ImageFile start;
extern ImageFile background;
extern ImageFile waiting;
extern ImageFile delete_;
extern ImageFile error;
extern ImageFile fast_forward;
extern ImageFile gallery;
extern ImageFile live;
extern ImageFile log;
extern ImageFile menu;
extern ImageFile menu_close;
extern ImageFile menu_open;
extern ImageFile multiplexer;
extern ImageFile pause;
extern ImageFile play;
extern ImageFile play_back;
extern ImageFile restart;
extern ImageFile rewind;
extern ImageFile settomgs_web;
extern ImageFile step_back;
extern ImageFile step_forward;
extern ImageFile view;

} // namespace resources
