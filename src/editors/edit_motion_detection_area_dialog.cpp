// EditMotionDetectionAreaDialog: the camera panel painting a condition's area, and the write of each
// painted area into the condition.
#include "editors/edit_motion_detection_area_dialog.h"

#include "devices/camera.h"
#include "editors/motion_area_text.h"
#include "objects/core_services.h"
#include "rules/rule_node.h"
#include "users/directory.h"
#include "window/window_camera_panel.h"
#include "window/window_containers.h"
#include "window/window_element_events.h"
#include "window/window_events.h"
#include "window/window_inputs.h"

namespace {

// The camera of that name the login may watch live; empty otherwise.
dvrSharedObject<dvrCamera> watchableCamera(dvr::UString const& name)
{
    // The first object whose name matches decides the result: if it is no camera, or the login
    // lacks the camera or "c_live" right, the answer is empty and no later object is tried. The
    // rights are asked for the camera's own name, not for the text it was matched by.
    for (dvrSharedObject<dvrObject> const& object : dvr::directory().cameras()) {
        if (!name.empty() && object->nameMatches(name)) {
            dvrSharedObject<dvrCamera> const camera = object.dynamicCast<dvrCamera>();
            if (camera && dvr::loginHasCamRights(camera->getName()) && dvr::loginHasRights(dvr::US("c_live")))
                return camera;
            return {};
        }
    }
    return {};
}

// Cuts at the first "|" only: "yard|00FF" gives "yard" and "00FF", and a further "|" would stay in
// the second part. A value without a bar is all camera name with an empty area.
std::pair<std::string, std::string> splitAtBar(std::string const& value)
{
    std::size_t const bar = value.find('|');
    if (bar == std::string::npos)
        return {value, {}};
    return {value.substr(0, bar), value.substr(bar + 1)};
}

} // namespace

EditMotionDetectionAreaDialog::EditMotionDetectionAreaDialog(dvrRuleNode* node)
    : Window(dvr::US("editmotiondetectionareadialog"), usa_(dvr::US("Select motion area")), {860, 530}), m_node(node)
{
    // Registered before the early return below, so m_node is also cleared on the node's
    // destruction when no camera is shown.
    node->addObserver(this, DVR_NOTIFY_DESTROYED);
    addContent({}, dvr::US("editmotiondetectionarea"));
    auto const [cameraName, stored] = splitAtBar(node->getValueString().getUTF8());
    dvrSharedObject<dvrCamera> const camera = watchableCamera(dvr::UString::fromUTF8(cameraName));
    if (!camera)
        return;
    m_panel = addCameraPanel(dvr::US("editmotiondetectionareacamerapanel"), camera);
    m_panel->setMode(WindowCameraPanel::Brush);
    // An empty area is passed on as an empty mask, because motionMaskOf would turn it into a
    // full-length text of "0" characters.
    m_panel->setCustomMask(stored.empty() ? dvr::UString() : dvr::UString::fromASCII(editors::motionMaskOf(stored)));
    m_panel->Bind(wxEventTypeTag<wxEvent>(KEVT_CAMERA_MASK_MODIFIED),
                  &EditMotionDetectionAreaDialog::onMotionDetectionAreaChanged, this);
    WindowRow* const row = addRow({});
    row->buttonRow = true;
    row->addButton(dvr::US("close"), usa_(dvr::US("Close")))->setControlType(WindowButton::Close);
}

EditMotionDetectionAreaDialog::~EditMotionDetectionAreaDialog()
{
    // Must run here, while m_lock and m_node still exist: receiveNotify uses both, and they are
    // gone by the time the base class destructor runs.
    detachNotifiers();
}

Window::AccessRights EditMotionDetectionAreaDialog::rightsRequired() const
{
    return {Rules};
}

void EditMotionDetectionAreaDialog::receiveNotify(dvrNotifier* notifier, dvrNotifyFlag flag, dvrNotifyData*)
{
    std::lock_guard const lock(m_lock);
    if (flag == DVR_NOTIFY_DESTROYED && notifier == static_cast<dvrNotifier*>(m_node))
        m_node = nullptr;
}

// A mask of another length than the grid's, which the panel never passes on, is ignored too.
void EditMotionDetectionAreaDialog::onMotionDetectionAreaChanged(wxEvent& event)
{
    auto const* const painted = dynamic_cast<KWindowElementModifiedEvent const*>(&event);
    if (painted == nullptr)
        return;
    // An empty result means a mask of the wrong length. A mask with no cell painted still gives
    // 396 digits, so clearing the whole area passes this test and is stored.
    std::string const area = editors::storedMotionArea(painted->attribute.getUTF8());
    if (area.empty())
        return;
    // Held from the null test to the end of the write, so a destruction notice on another thread
    // waits in receiveNotify until the node is no longer used here.
    std::lock_guard const lock(m_lock);
    if (m_node == nullptr)
        return;
    // The camera part is read from the node at each write, not remembered from the constructor, so
    // the write keeps whatever name the condition holds at that moment.
    std::string const camera = splitAtBar(m_node->getValueString().getUTF8()).first;
    m_node->setValueString(dvr::UString::fromUTF8(camera + "|" + area));
}

SetRuleNodeMotionAreaDialog::SetRuleNodeMotionAreaDialog(dvrRule* rule, dvrRuleNode* node)
    : Window(dvr::US("setrulenodemotionarea"), usa_(dvr::US("Select motion area")), {690, 560}), m_rule(rule),
      m_node(node)
{
    addOkCancelRow();
}

SetRuleNodeMotionAreaDialog::~SetRuleNodeMotionAreaDialog() = default;
