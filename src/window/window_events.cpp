// The values of the window model's event types, made in one unit so that their order is fixed.
#include "window/window_events.h"

// Gives each event type its own number through a wxNewEventType call during static initialisation.
// Within one unit these calls run in the order of the definitions, so the numbers follow the lines
// below. Static objects in other units have no fixed order relative to these, so their
// constructors must not read the constants.
wxEventType const KEVT_CLICKED = wxNewEventType();
wxEventType const KEVT_CHANGED = wxNewEventType();
wxEventType const KEVT_MODIFIED = wxNewEventType();
wxEventType const KEVT_CAMERA_MASK_MODIFIED = wxNewEventType();
wxEventType const KEVT_CALL_REQUESTED = wxNewEventType();

wxEventType const KEVT_NOTICE_REQUESTED = wxNewEventType();
wxEventType const KEVT_BUSY_REQUESTED = wxNewEventType();
wxEventType const KEVT_UNBUSY_REQUESTED = wxNewEventType();
wxEventType const KEVT_OPEN_DIALOG_REQUESTED = wxNewEventType();
wxEventType const KEVT_OPEN_LINK_REQUESTED = wxNewEventType();
wxEventType const KEVT_SAVE_AS_REQUESTED = wxNewEventType();
wxEventType const KEVT_COOKIE_REQUESTED = wxNewEventType();
wxEventType const KEVT_COMMAND_REQUESTED = wxNewEventType();
wxEventType const KEVT_CLOSE_REQUESTED = wxNewEventType();
wxEventType const KEVT_HIDE_REQUESTED = wxNewEventType();
wxEventType const KEVT_SHOW_REQUESTED = wxNewEventType();
wxEventType const KEVT_MENU_UPDATE_REQUESTED = wxNewEventType();

// A const at namespace scope is local to its unit unless it was declared extern before; the
// declarations in the included header make these visible elsewhere, so a new type needs one there
// too.
wxEventType const KEVT_SUBMITTED = wxNewEventType();
wxEventType const KEVT_ELEMENT_MODIFIED = wxNewEventType();

wxEventType const KEVT_CONFIRMED = wxNewEventType();
wxEventType const KEVT_VIDEO_CONFIG_SUBMITTED = wxNewEventType();
wxEventType const KEVT_LOGIN_SUCCESSFUL = wxNewEventType();
wxEventType const KEVT_UNDO_CLICKED = wxNewEventType();
wxEventType const KEVT_GRID_CHANGED = wxNewEventType();
wxEventType const KEVT_MULTICHOICE_CHANGED = wxNewEventType();

wxEventType const KEVT_MENU_OPEN_WINDOW_REQUEST = wxNewEventType();
wxEventType const KEVT_MENU_OPEN_FRAME_REQUEST = wxNewEventType();
