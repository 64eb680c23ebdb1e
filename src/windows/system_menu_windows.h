// The windows the system menu of the web pages opens: about, feedback, logs, gallery, system errors
// and the restart confirmation.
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

class WindowGrid;

// The dialog "systemerrors" (800 x 420): one grid row per error of the error group that the login may
// see, in the group's order (by the text of the entity id), with its local time and its description
// (led by "On server <label>: " for an error mirrored from a connected recorder); a row is disabled
// when the login may only view it and marked as an error while it is unresolved. Acknowledge removes
// the selected errors the login may change from the group. States no right: the rows follow the
// login's rights instead, asked again at every refresh and for every acknowledged row.
//
// It observes the error group of the constructing thread's entity manager: additions, removals and
// changes arrive on the thread that made them and only post a refresh to the page's thread.
class SystemErrorsDialog : public Window {
public:
    SystemErrorsDialog();
    ~SystemErrorsDialog() override;

    void onReady() override;
    // Rebuilds every row from a snapshot of the group; leaves the rows as they are when the login
    // lacks "c_viewsystemerrors" or there is no entity manager. Page thread.
    void refreshErrors();
    WindowGrid const* grid() const { return m_grid; }

    using dvrObserver::receiveNotify;
    void receiveNotify(dvrNotifier* notifier, dvrNotifyFlag flag, dvrNotifyData* data) override;

private:
    void onAcknowledgeClicked(wxEvent& event);
    void onCloseClicked(wxEvent& event);

    WindowGrid* m_grid = nullptr; // "systemerrorsgrid", owned by the tree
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
