// The notice dialogs: their element trees.
#include "windows/notice_dialogs.h"

#include "tools/brand.h"
#include "window/window_containers.h"
#include "window/window_inputs.h"
#include "window/window_progress_bar.h"
#include "window/window_text.h"

ConnectionLostDialog::ConnectionLostDialog()
    : Window(dvr::US("connectionlost"), usa_(dvr::US("Connection error.")), {400, 150})
{
    setShowCloseButton(false);
    addErrorText(dvr::US("errorText"),
                 dvr::UString::format(usa_(dvr::US("Connection to %s server was lost.")), getProductName()));
    WindowRow* const row = addRow(dvr::UString());
    row->buttonRow = true;
    row->addButton(dvr::US("retry"), usa_(dvr::US("Retry")))->setControlType(WindowButton::Refresh);
}

ConnectionLostDialog::~ConnectionLostDialog() = default;

ProgressDialog::ProgressDialog(dvr::UString const& id, dvr::UString const& title) : Window(id, title, {400, 120})
{
    addProgressBar(dvr::UString(), true);
}

ProgressDialog::~ProgressDialog() = default;
