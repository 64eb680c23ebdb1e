// The least system menu windows.
#include "windows/system_menu_windows.h"

#include "tools/brand.h"
#include "window/window_containers.h"
#include "window/window_text.h"

namespace {

// A 400 wide dialog: its title, one text and an OK button.
void fill(Window& window, dvr::UString const& text)
{
    window.addText(text, dvr::UString());
    window.addOkRow();
}

} // namespace

AboutWindow::AboutWindow() : Window(dvr::US("about"), usa_(dvr::US("Info")), {400, 0})
{
    fill(*this, getProductName());
}

AboutWindow::~AboutWindow() = default;

FeedbackWindow::FeedbackWindow() : Window(dvr::US("feedback"), usa_(dvr::US("Send feedback")), {400, 0})
{
    fill(*this, usa_(dvr::US("Feedback is not available on this recorder yet.")));
}

FeedbackWindow::~FeedbackWindow() = default;

LogsWindow::LogsWindow() : Window(dvr::US("logs"), usa_(dvr::US("Log")), {400, 0})
{
    fill(*this, usa_(dvr::US("The logs cannot be shown here yet.")));
}

LogsWindow::~LogsWindow() = default;

GalleryWindow::GalleryWindow() : Window(dvr::US("gallery"), usa_(dvr::US("Gallery")), {400, 0})
{
    fill(*this, usa_(dvr::US("The gallery cannot be shown here yet.")));
}

GalleryWindow::~GalleryWindow() = default;

SystemErrorsDialog::SystemErrorsDialog() : Window(dvr::US("systemerrors"), usa_(dvr::US("System errors")), {400, 0})
{
    fill(*this, usa_(dvr::US("The system errors cannot be shown here yet.")));
}

SystemErrorsDialog::~SystemErrorsDialog() = default;

ConfirmRestartDialog::ConfirmRestartDialog() : Window(dvr::US("restart"), usa_(dvr::US("Restart")), {400, 0})
{
    fill(*this, usa_(dvr::US("The recorder cannot be restarted from here yet.")));
}

ConfirmRestartDialog::~ConfirmRestartDialog() = default;
