// The event types of the window model: what elements, containers and windows raise on themselves,
// and what a window's own code and the page that presents the window bind.
#pragma once

#include <wx/event.h>

// Every type is made once by the framework while the program starts, before main and before any
// window exists, in the order below; afterwards the values are only read, from any thread. Nothing
// stores or sends the numbers: code relies only on their being distinct.

// Raised by elements.
extern wxEventType const KEVT_CLICKED;              // a browser click; KWindowElementEvent
extern wxEventType const KEVT_CHANGED;              // a browser change of an input; KWindowElementEvent
extern wxEventType const KEVT_MODIFIED;             // a setter changed the element; KWindowElementModifiedEvent
extern wxEventType const KEVT_CAMERA_MASK_MODIFIED; // a painted custom mask; KWindowElementModifiedEvent
extern wxEventType const KEVT_CALL_REQUESTED;       // work for the page's thread; WebCallRequestEvent

// Raised by a window to ask the page that presents it for something; KWindowEvent unless named.
extern wxEventType const KEVT_NOTICE_REQUESTED;
extern wxEventType const KEVT_BUSY_REQUESTED;
extern wxEventType const KEVT_UNBUSY_REQUESTED;
extern wxEventType const KEVT_OPEN_DIALOG_REQUESTED; // KWindowDialogRequestEvent
extern wxEventType const KEVT_OPEN_LINK_REQUESTED;
extern wxEventType const KEVT_SAVE_AS_REQUESTED;
extern wxEventType const KEVT_COOKIE_REQUESTED;
extern wxEventType const KEVT_COMMAND_REQUESTED; // KWindowCommandRequestEvent
extern wxEventType const KEVT_CLOSE_REQUESTED;
extern wxEventType const KEVT_HIDE_REQUESTED;
extern wxEventType const KEVT_SHOW_REQUESTED;
extern wxEventType const KEVT_MENU_UPDATE_REQUESTED;

// Raised by containers; KWindowElementContainerEvent.
extern wxEventType const KEVT_SUBMITTED;        // a content area's form was submitted
extern wxEventType const KEVT_ELEMENT_MODIFIED; // an element below the container was modified

// Raised by particular windows and elements of the user interface built on this model.
extern wxEventType const KEVT_CONFIRMED;
extern wxEventType const KEVT_VIDEO_CONFIG_SUBMITTED;
extern wxEventType const KEVT_LOGIN_SUCCESSFUL;
extern wxEventType const KEVT_UNDO_CLICKED;
extern wxEventType const KEVT_GRID_CHANGED;
extern wxEventType const KEVT_MULTICHOICE_CHANGED;

// Raised by the settings menu's root to ask the page to open a window or a frame; KMenuEvent.
extern wxEventType const KEVT_MENU_OPEN_WINDOW_REQUEST;
extern wxEventType const KEVT_MENU_OPEN_FRAME_REQUEST;
