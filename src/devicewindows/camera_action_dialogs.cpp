// The least camera action dialogs.
#include "devicewindows/camera_action_dialogs.h"

#include "devices/camera.h"

#include <utility>

namespace {

// The dialog's one text and its OK button.
void fillActionDialog(Window& window, dvr::UString const& contentId, dvr::UString const& text)
{
    window.addContent(dvr::UString(), contentId);
    window.addText(text, dvr::UString());
    window.addOkRow();
}

} // namespace

ReplaceCameraDialog::ReplaceCameraDialog(dvrSharedObject<dvrCamera> camera)
    : Window(dvr::US("replacecameradialog"), usa_(dvr::US("Select camera type")), {400, 150}),
      m_camera(std::move(camera))
{
    fillActionDialog(*this, dvr::US("replacecamera"),
                     usa_(dvr::US("The camera's driver type cannot be replaced here yet.")));
}

ReplaceCameraDialog::~ReplaceCameraDialog() = default;

AddAnalyzerDialog::AddAnalyzerDialog(dvrSharedObject<dvrCamera> camera)
    : Window(dvr::US("addanalyzerdialog"), usa_(dvr::US("Select analyzer type.")), {400, 150}),
      m_camera(std::move(camera))
{
    fillActionDialog(*this, dvr::US("addanalyzer"), usa_(dvr::US("Analyzers cannot be added here yet.")));
}

AddAnalyzerDialog::~AddAnalyzerDialog() = default;

KSelectButtonsDialog::KSelectButtonsDialog(dvrSharedObject<dvrCamera> const& camera)
    : Window(dvr::US("linkbuttonsdialog"), usa_(dvr::US("Select Cameras")), {400, 350}), m_camera(camera)
{
    fillActionDialog(*this, dvr::US("linkbuttons"),
                     usa_(dvr::US("Internal buttons cannot be linked to the camera here yet.")));
}

KSelectButtonsDialog::~KSelectButtonsDialog() = default;
