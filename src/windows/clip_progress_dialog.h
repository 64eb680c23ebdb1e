// KClipProgressDialog: the dialog that runs a clip export and offers the finished clip.
#pragma once

#include "runtime/shared_object.h"
#include "window/window.h"

class WindowProgressBar;
class WindowText;

namespace dvr {
class MultiClipTask;
class Task;
} // namespace dvr

// "clipprogress": a progress bar of the frames written and a state text. It takes the export task
// over and hands it to the core's scheduler; when the export has ended with every frame written it
// says so and asks the page to open the clip's address ("/webvideoclip/" and the file's name), where
// the HTTP server offers it while a page keeps it; an export that ended early, or that no scheduler
// takes, says it failed. Closing the dialog aborts an export still running. Made and used on the
// page's thread; the task's notices arrive on the scheduler's worker and reach the elements through
// call.
class KClipProgressDialog : public Window {
public:
    explicit KClipProgressDialog(dvr::MultiClipTask* task);
    // Aborts the export when it still runs; the scheduler then ends it.
    ~KClipProgressDialog() override;

    using Window::receiveNotify;
    void receiveNotify(dvrNotifier* notifier, dvrNotifyFlag flag, dvrNotifyData* data) override;

private:
    void onCloseClicked(wxEvent& event);
    // On the page's thread.
    void showProgress(int written, int total);
    void showEnd(bool complete, dvr::UString const& fileName);

    dvrSharedObject<dvr::Task> m_task;
    dvr::MultiClipTask* m_export = nullptr; // the task's export part; valid while m_task is held
    WindowProgressBar* m_progress = nullptr;
    WindowText* m_state = nullptr;
    bool m_ended = false;
};
