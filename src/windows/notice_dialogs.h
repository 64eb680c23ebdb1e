// The notice dialogs of the web pages: ConnectionLostDialog, which the browser shows by itself when
// its connection to the recorder breaks, and ProgressDialog, an indeterminate progress bar.
#pragma once

#include "window/window.h"

// A 400 x 150 dialog "connectionlost" titled with the translated "Connection error.", without close
// button: the error text "errorText" (the translated "Connection to %s server was lost." filled with
// the product name) and a button row with "retry" ("Retry", control type refresh), which the browser
// handles alone. Every page builds one when it opens, writes it and sends it along, then deletes it;
// it is never opened as a window. Made on the page's thread.
class ConnectionLostDialog : public Window {
public:
    ConnectionLostDialog();
    ~ConnectionLostDialog() override;
};

// A 400 x 120 dialog with the given id and title holding one indeterminate progress bar without id.
// Nothing opens it at present.
class ProgressDialog : public Window {
public:
    ProgressDialog(dvr::UString const& id, dvr::UString const& title);
    ~ProgressDialog() override;
};
