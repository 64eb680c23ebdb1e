// The clip export's progress dialog.
#include "windows/clip_progress_dialog.h"

#include "backup/multi_clip_task.h"
#include "objects/core_services.h"
#include "runtime/notify_flag.h"
#include "runtime/task_scheduler.h"
#include "window/window_containers.h"
#include "window/window_events.h"
#include "window/window_inputs.h"
#include "window/window_link.h"
#include "window/window_progress_bar.h"
#include "window/window_text.h"

#include <wx/filename.h>

KClipProgressDialog::KClipProgressDialog(dvr::MultiClipTask* task)
    : Window(dvr::US("clipprogress"), usa_(dvr::US("The clip is being encoded.")), {400, 350})
{
    WindowList* const list = addList(dvr::UString(), -1);
    m_progressText = list->addText(dvr::UString(), dvr::US("progresstext"));
    m_progressBar = list->addProgressBar(dvr::US("videoprogress"), true);
    m_link = list->addLink(dvr::UString(), dvr::UString(), true, dvr::US("cliplink"));
    WindowRow* const row = addRow(dvr::US("confirmrow"));
    row->buttonRow = true;
    m_cancelButton = row->addButton(dvr::US("cancel"), usa_(dvr::US("Cancel")));
    m_cancelButton->Bind(wxEventTypeTag<wxEvent>(KEVT_CLICKED), &KClipProgressDialog::onCancelClicked, this);
    if (task == nullptr)
        return;
    // Set before the task can notify: nothing runs it yet.
    m_task = task;
    task->addObserver(this, DVR_NOTIFY_CHANGED);
    task->addObserver(this, DVR_NOTIFY_DESTROYED);
    dvr::TaskScheduler* const scheduler = dvr::coreServices().taskScheduler();
    if (scheduler != nullptr && scheduler->pushTask(static_cast<dvr::Task*>(task)))
        return;
    // Not queued: the task is still the dialog's, and no worker notifies it.
    task->removeObserver(this, DVR_NOTIFY_CHANGED);
    task->removeObserver(this, DVR_NOTIFY_DESTROYED);
    {
        dvrMutexLocker const lock(m_taskMutex);
        m_task = nullptr;
    }
    delete task;
}

KClipProgressDialog::~KClipProgressDialog()
{
    // Aborted while still observed, so that a task ending meanwhile waits for the mutex before it
    // goes; detached afterwards, outside the mutex, so that a frame notice waiting for it can finish.
    {
        dvrMutexLocker const lock(m_taskMutex);
        if (m_task != nullptr) {
            m_task->abort();
            m_task = nullptr;
        }
    }
    detachNotifiers();
}

dvr::UString KClipProgressDialog::progressText(std::int32_t progress, std::int32_t maximum)
{
    std::int64_t const percent = maximum != 0 ? std::int64_t(progress) * 100 / maximum : 0;
    return dvr::UString::format(usa_(dvr::US("Compressing clip, frame %d / %d (%d %%)")), progress, maximum, percent);
}

void KClipProgressDialog::receiveNotify(dvrNotifier*, dvrNotifyFlag flag, dvrNotifyData*)
{
    dvrMutexLocker const lock(m_taskMutex);
    if (flag == DVR_NOTIFY_DESTROYED) {
        // The only notifier the dialog observes is its task.
        m_task = nullptr;
        return;
    }
    if (m_task == nullptr)
        return;
    std::int32_t const progress = m_task->getProgress();
    std::int32_t const maximum = m_task->getProgressMax();
    if (progress != maximum) {
        call([this, progress, maximum] {
            m_progressBar->setMax(maximum);
            m_progressBar->setValue(progress);
            m_progressText->setText(progressText(progress, maximum));
        });
        return;
    }
    dvr::UString const url =
        dvr::US("/webvideoclip/") + dvr::UString::fromWX(wxFileName(m_task->getFileName()).GetFullName());
    // Complete: later notices change nothing, and Close leaves the task alone.
    m_task = nullptr;
    call([this, progress, maximum, url] {
        m_progressBar->setMax(maximum);
        m_progressBar->setValue(progress);
        m_progressText->setText(usa_(dvr::US("Video clip creation complete.")));
        m_cancelButton->setLabel(usa_(dvr::US("Close")));
        m_link->setUrl(url);
        m_link->setLabel(usa_(dvr::US("Click here to download")));
    });
}

void KClipProgressDialog::onCancelClicked(wxEvent&)
{
    bool cancelled = false;
    {
        dvrMutexLocker const lock(m_taskMutex);
        if (m_task != nullptr) {
            m_task->abort();
            m_task = nullptr;
            cancelled = true;
        }
    }
    if (cancelled)
        requestNegativeNotice(usa_(dvr::US("Clip creation cancelled.")));
    requestClose();
}
