// The windows the system menu of the web pages opens: about, feedback, logs, gallery, system errors
// and the restart confirmation.
//
// FIXME: least form of the system errors window: a dialog with its title, one line saying what it is
// for and an OK button; the system windows give it its contents (the unacknowledged system errors).
#pragma once

#include "window/window.h"
#include "windows/confirm_dialog.h"

#include <cstddef>

// Each is made by the page that opens it, on the page's thread, and owned by that page.

// The dialog "info" (450 x 600): the about page's items of the running program (its title item as the
// dialog's title, text lines, line breaks and document links opened in the same tab). States no right.
class AboutWindow : public Window {
public:
    AboutWindow();
    ~AboutWindow() override;
};

// The dialog "feedback" (550 x 310): the feedback link, which carries the version, the operating
// system, the build and the language in use, as a QR code and as a link opened in a new tab, beside
// the invitation's texts. States no right.
class FeedbackWindow : public Window {
public:
    FeedbackWindow();
    ~FeedbackWindow() override;

    // The address of the feedback page, ending in "/": one value for the process.
    static dvr::UString feedbackAddress();
    // The feedback address with "?rel=...&os=...&bld=..." and, when known, "&lng=...".
    static dvr::UString feedbackLink();
};

// The dialog "logs" (700 x 610): the end of the log file (its last million bytes at most) in a
// read-only text area, as it was when the dialog was made. States no right.
class LogsWindow : public Window {
public:
    LogsWindow();
    ~LogsWindow() override;

    // How much of the log's end the dialog shows, in bytes.
    static constexpr std::size_t shownBytes = 1000000;
};

// The dialog "gallery" (400 x 450): a link "/gallery/<name>" for each entry of the gallery folder, in
// the file system's order, for a login with "c_gallery"; an empty list for any other. States no right.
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

// The question "restart" whose "Yes" writes "Restarted program" to the user action log, tells the
// user to wait and refresh, and ends the program with the restart status. States "c_quit", which it
// asks again when confirmed.
class ConfirmRestartDialog : public ConfirmDialog {
public:
    ConfirmRestartDialog();
    ~ConfirmRestartDialog() override;

    AccessRights rightsRequired() const override;

private:
    void onConfirmed(wxEvent& event);
};
