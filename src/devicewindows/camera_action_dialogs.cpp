// The camera action dialogs: the driver type, the analytics kinds and the linked internal buttons.
#include "devicewindows/camera_action_dialogs.h"

#include "core/console.h"
#include "core/core.h"
#include "devices/analytics_object.h"
#include "devices/camera.h"
#include "devices/device.h"
#include "devices/type_registry.h"
#include "devicewindows/submitted_value.h"
#include "objects/core_services.h"
#include "objects/setting_set.h"
#include "tools/command.h"
#include "tools/serializable_parameters.h"
#include "window/window_containers.h"
#include "window/window_events.h"
#include "window/window_inputs.h"
#include "window/window_multi_choice.h"
#include "window/window_select.h"

#include <boost/uuid/uuid_io.hpp>

#include <algorithm>
#include <utility>
#include <vector>

namespace {

dvr::UString const cameraActionRight = dvr::US("c_camadjust");

dvr::UString deviceTypeOf(dvrCamera const& camera)
{
    dvrDevice const* const device = camera.getDevice();
    return device != nullptr ? device->getType() : dvr::UString();
}

} // namespace

ReplaceCameraDialog::ReplaceCameraDialog(dvrSharedObject<dvrCamera> camera)
    : Window(dvr::US("replacecameradialog"), usa_(dvr::US("Select camera type")), {400, 150}),
      m_camera(std::move(camera))
{
    WindowContent* const area = addContent(dvr::UString(), dvr::US("replacecamera"));
    WindowSelect* const select = area->addSelect(dvr::US("newType"));
    for (PeripheralFactory<dvrDevice> const& record : getSupportedDevices())
        if (record.category == dvr::DeviceCategory::IPCamera) {
            select->addChoice(record.typeKey, dvr::UString::fromWX(record.getName()), false, m_offered.empty());
            m_offered.insert(record.typeKey);
        }
    addOkCancelRow();
    area->Bind(wxEventTypeTag<wxEvent>(KEVT_SUBMITTED), &ReplaceCameraDialog::onSubmitted, this);
}

ReplaceCameraDialog::~ReplaceCameraDialog() = default;

void ReplaceCameraDialog::onSubmitted(wxEvent& event)
{
    if (!m_camera)
        return;
    dvr::UString const key = devicewindows::submittedValue(event, dvr::US("newType"));
    if (m_offered.count(key) == 0 || getDeviceType(key) == nullptr)
        return;
    if (dvr::loginHasRights(cameraActionRight) && g_core != nullptr && key != deviceTypeOf(*m_camera))
        g_core->replaceCamera(m_camera->getName(), key);
    requestClose();
}

AddAnalyzerDialog::AddAnalyzerDialog(dvrSharedObject<dvrCamera> camera)
    : Window(dvr::US("addanalyzerdialog"), usa_(dvr::US("Select analyzer type.")), {400, 150}),
      m_camera(std::move(camera))
{
    WindowContent* const area = addContent(dvr::UString(), dvr::US("addanalyzer"));
    WindowSelect* const select = area->addSelect(dvr::US("analytictype"));
    std::vector<dvr::UString> const kinds = analytics::getAllTypesString();
    for (dvr::UString const& kind : kinds)
        select->addChoice(kind, analytics::getShowableTypeString(kind), false, &kind == &kinds.front());
    addOkCancelRow();
    area->Bind(wxEventTypeTag<wxEvent>(KEVT_SUBMITTED), &AddAnalyzerDialog::onSubmitted, this);
}

AddAnalyzerDialog::~AddAnalyzerDialog() = default;

void AddAnalyzerDialog::onSubmitted(wxEvent& event)
{
    if (!m_camera)
        return;
    // Only one of the offered kinds: the console would make an object of any registered type.
    dvr::UString const kind = devicewindows::submittedValue(event, dvr::US("analytictype"));
    if (analytics::getType(kind) == analytics::Type::None)
        return;
    if (!dvr::loginHasRights(cameraActionRight) || g_core == nullptr) {
        requestClose();
        return;
    }
    dvr::UString const id = dvr::UString::fromASCII(boost::uuids::to_string(dvrObject::generateUUID()));
    dvrCommand add(dvr::US("add"));
    add << kind << id;
    runCommand(add);
    dvrSharedObject<analytics::BaseObject> const created = g_core->getObject(id).dynamicCast<analytics::BaseObject>();
    if (!created)
        return;
    dvrSettingSet& settings = *created->getSettingSet();
    settings.setS(dvr::US("analytic_camera"), m_camera->getName());
    settings.setS(dvr::US("name"), analytics::getShowableTypeString(kind));
    requestClose();
}

KSelectButtonsDialog::KSelectButtonsDialog(dvrSharedObject<dvrCamera> const& camera)
    : Window(dvr::US("linkbuttonsdialog"), usa_(dvr::US("Select Cameras")), {400, 350}), m_camera(camera)
{
    WindowContent* const area = addContent(dvr::UString(), dvr::US("linkbuttons"));
    WindowList* const list = area->addList(dvr::UString(), -1);
    auto* const buttons = new WindowMultiChoice(list, dvr::US("cameraslist"), 200);
    m_buttons = buttons;
    dvr::SerializableStringVector linked;
    if (camera)
        linked.deserialize(camera->getSettingSet()->getS(dvr::US("linkedinternalbuttons")).getUTF8());
    if (g_core != nullptr)
        if (dvrSharedObject<dvrCore::ObjectList const> const objects = g_core->getObjects(dvr::US("internalbutton")))
            for (dvrSharedObject<dvrObject> const& button : *objects) {
                if (!button)
                    continue;
                bool const selected = std::find(linked.begin(), linked.end(), button->getName()) != linked.end();
                buttons->addChoice({button->getName(), button->getLabel(), selected});
            }
    list->addChild(buttons, WindowElementContainer::Append);
    WindowRow* const row = area->addRow(dvr::UString());
    row->buttonRow = true;
    row->addButton(dvr::US("acceptcertbutton"), usa_(dvr::US("Ok")))
        ->Bind(wxEventTypeTag<wxEvent>(KEVT_CLICKED), &KSelectButtonsDialog::onOk, this);
    row->addButton(dvr::US("declinecertbutton"), usa_(dvr::US("Cancel")))
        ->Bind(wxEventTypeTag<wxEvent>(KEVT_CLICKED), &KSelectButtonsDialog::onCancel, this);
}

KSelectButtonsDialog::~KSelectButtonsDialog() = default;

void KSelectButtonsDialog::onOk(wxEvent&)
{
    dvr::SerializableStringVector selected;
    for (WindowMultiChoice::Choice const& choice : m_buttons->choices())
        if (choice.selected)
            selected.push_back(choice.id);
    dvrSharedObject<dvrCamera> const camera = m_camera.get();
    if (camera && dvr::loginHasRights(cameraActionRight))
        camera->getSettingSet()->setS(dvr::US("linkedinternalbuttons"), dvr::UString::fromUTF8(selected.serialize()));
    requestClose();
}

void KSelectButtonsDialog::onCancel(wxEvent&)
{
    requestClose();
}
