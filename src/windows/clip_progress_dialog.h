// KClipProgressDialog: the dialog that runs a clip export, shows its progress and offers the clip.
#pragma once

#include "runtime/mutex.h"
#include "window/window.h"

#include <cstdint>

class WindowButton;
class WindowLink;
class WindowProgressBar;
class WindowText;

namespace dvr {
class MultiClipTask;
} // namespace dvr

// "clipprogress", "The clip is being encoded.", 400 x 350: the text "progresstext", the bar
// "videoprogress", the link "cliplink" (opens in a new tab) and the button "cancel" in the row
// "confirmrow". It queues the initialised export task on the core's scheduler, which owns and deletes
// it; after each frame the text says "Compressing clip, frame <n> / <total> (<percent> %)". When the
// frames written equal the total exactly it says "Video clip creation complete.", the button becomes
// "Close" and the link "Click here to download" points to "/webvideoclip/<file name>". Cancel while
// the export runs aborts it with the notice "Clip creation cancelled."; otherwise it only closes. A
// task no scheduler takes is deleted at once and the dialog stays bare until closed. Destroying the
// dialog aborts an export still running.
//
// Threads: made, closed and destroyed on the page's thread; the task's frame notices arrive on the
// scheduler's worker and its destruction notice on the thread that deletes it. The task pointer is
// used only under the task mutex, and the destruction notice clears it there, so the dialog never
// reaches a task that is gone. Element changes are handed to the page's thread through call.
class KClipProgressDialog : public Window {
public:
    explicit KClipProgressDialog(dvr::MultiClipTask* task);
    ~KClipProgressDialog() override;

    using Window::receiveNotify;
    void receiveNotify(dvrNotifier* notifier, dvrNotifyFlag flag, dvrNotifyData* data) override;

    // The running text for progress frames of maximum; the percentage is truncated and 0 when the
    // maximum is 0.
    static dvr::UString progressText(std::int32_t progress, std::int32_t maximum);

private:
    void onCancelClicked(wxEvent& event);

    WindowText* m_progressText = nullptr;
    WindowProgressBar* m_progressBar = nullptr;
    WindowButton* m_cancelButton = nullptr;
    WindowLink* m_link = nullptr;
    dvr::MultiClipTask* m_task = nullptr; // under m_taskMutex; null once finished, cancelled or gone
    dvrMutex m_taskMutex{true};
};
