// The windows the system menu of the web pages opens: about, feedback, logs, gallery, system errors
// and the restart confirmation.
//
// FIXME: least forms: each is a dialog with its title, one line saying what it is for and an OK
// button; the system windows give them their contents (the about information, the feedback link
// and QR code, the logs, the gallery, the unacknowledged system errors, the restart).
#pragma once

#include "window/window.h"

// Each is made by the page that opens it, on the page's thread, and owned by that page; none states
// a right.
class AboutWindow : public Window {
public:
    AboutWindow();
    ~AboutWindow() override;
};

class FeedbackWindow : public Window {
public:
    FeedbackWindow();
    ~FeedbackWindow() override;
};

class LogsWindow : public Window {
public:
    LogsWindow();
    ~LogsWindow() override;
};

class GalleryWindow : public Window {
public:
    GalleryWindow();
    ~GalleryWindow() override;
};

class SystemErrorsDialog : public Window {
public:
    SystemErrorsDialog();
    ~SystemErrorsDialog() override;
};

class ConfirmRestartDialog : public Window {
public:
    ConfirmRestartDialog();
    ~ConfirmRestartDialog() override;
};
