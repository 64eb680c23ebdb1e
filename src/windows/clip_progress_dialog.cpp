// The clip export's progress dialog.
#include "windows/clip_progress_dialog.h"

#include "backup/multi_clip_task.h"
#include "objects/core_services.h"
#include "runtime/notify_flag.h"
#include "runtime/task_scheduler.h"
#include "window/window_containers.h"
#include "window/window_events.h"
#include "window/window_inputs.h"
#include "window/window_progress_bar.h"
#include "window/window_text.h"

#include <wx/filename.h>

KClipProgressDialog::KClipProgressDialog(dvr::MultiClipTask* task)
    : Window(dvr::US("clipprogress"), usa_(dvr::US("Exporting video")), {420, 220}), m_task(task), m_export(task)
{
    WindowContent* const content = addContent(dvr::UString(), dvr::US("clipprogresscontent"));
    m_state = content->addText(usa_(dvr::US("The clip is being written.")), dvr::US("state"));
    m_progress = content->addProgressBar(dvr::US("progress"), false);
    m_progress->setMax(task != nullptr ? task->getProgressMax() : 0);
    WindowRow* const row = content->addRow(dvr::US("buttons"));
    row->buttonRow = true;
    row->addButton(dvr::US("close"), usa_(dvr::US("Close")))
        ->Bind(wxEventTypeTag<wxEvent>(KEVT_CLICKED), &KClipProgressDialog::onCloseClicked, this);
    if (task == nullptr) {
        m_ended = true;
        return;
    }
    task->addObserver(this, DVR_NOTIFY_CHANGED);
    task->addObserver(this, DVR_NOTIFY_TASK_DONE);
    dvr::TaskScheduler* const scheduler = dvr::coreServices().taskScheduler();
    if (scheduler == nullptr || !scheduler->pushTask(m_task)) {
        task->removeObservers(this);
        m_ended = true;
        m_state->setText(usa_(dvr::US("The clip could not be created.")));
    }
}

KClipProgressDialog::~KClipProgressDialog()
{
    detachNotifiers();
    if (m_export != nullptr && !m_ended)
        m_export->abort();
}

void KClipProgressDialog::receiveNotify(dvrNotifier* notifier, dvrNotifyFlag flag, dvrNotifyData* data)
{
    Window::receiveNotify(notifier, flag, data);
    if (notifier != static_cast<dvrNotifier*>(m_export) || m_export == nullptr)
        return;
    int const written = m_export->getProgress();
    int const total = m_export->getProgressMax();
    if (flag == DVR_NOTIFY_CHANGED) {
        call([this, written, total] { showProgress(written, total); });
    } else if (flag == DVR_NOTIFY_TASK_DONE) {
        dvr::UString const name = dvr::UString::fromWX(wxFileName(m_export->getFileName()).GetFullName());
        bool const complete = total > 0 && written == total;
        call([this, complete, name] { showEnd(complete, name); });
    }
}

void KClipProgressDialog::showProgress(int written, int total)
{
    m_progress->setMax(total);
    m_progress->setValue(written);
}

void KClipProgressDialog::showEnd(bool complete, dvr::UString const& fileName)
{
    m_ended = true;
    if (!complete) {
        m_state->setText(usa_(dvr::US("The clip could not be created.")));
        return;
    }
    m_progress->setValue(m_progress->max());
    m_state->setText(usa_(dvr::US("The clip is ready.")));
    requestLink(dvr::US("/webvideoclip/") + fileName);
}

void KClipProgressDialog::onCloseClicked(wxEvent&)
{
    requestClose();
}
