// The point-of-sale page's dialogs: adding a cash register and choosing its cameras.
#include "devicewindows/cash_register_dialogs.h"

#include "core/core.h"
#include "devices/camera.h"
#include "objects/core_services.h"
#include "objects/setting_set.h"
#include "pos/pos_abstract_manager.h"
#include "pos/pos_abstract_server.h"
#include "pos/pos_device.h"
#include "pos/pos_udp_server.h"
#include "window/window_containers.h"
#include "window/window_element_container_event.h"
#include "window/window_events.h"
#include "window/window_inputs.h"
#include "window/window_multi_choice.h"
#include "window/window_text.h"

#include <algorithm>
#include <string>

namespace {

dvr::UString const cashRegisterSetupRight = dvr::US("c_setup");
dvr::UString const cashRegisterNameInput = dvr::US("cashregistername");

// What the id of a cash register is for the feed: a UDP feed that says how it knows its cash
// registers asks for their IP address or their port; any other feed for a name.
dvr::UString cashRegisterHint(POSAbstractManager const& manager)
{
    dvrSharedObject<POSUDPServer> const feed = manager.server().dynamicCast<POSUDPServer>();
    dvr::UString const idType = dvr::US("idtype");
    if (!feed || feed->getSettingSet()->getNum(idType) == -1)
        return WindowElement::usa_(dvr::US("Enter cash register name"));
    if (feed->getSettingSet()->getS(idType) == dvr::US("port"))
        return WindowElement::usa_(
            dvr::US("The name should be the UDP port where the cash register is sending its data."));
    return WindowElement::usa_(dvr::US("The name should be the IP address of the cash register."));
}

// A character below the blank or DEL: a cash register's id is an address or a port, and one holding
// such a character could not be stored and shown as it was typed.
bool holdsControlCharacter(dvr::UString const& text)
{
    std::string const bytes = text.getUTF8();
    return std::any_of(bytes.begin(), bytes.end(), [](char c) {
        auto const byte = static_cast<unsigned char>(c);
        return byte < 0x20 || byte == 0x7f;
    });
}

} // namespace

AddCashRegisterDialog::AddCashRegisterDialog(dvrSharedObject<POSAbstractManager> const& manager)
    : Window(dvr::US("addcashregisterdialog"), usa_(dvr::US("Add cash register")), {400, 200}), m_manager(manager)
{
    if (!m_manager)
        return;
    WindowContent* const content = addContent(dvr::UString(), dvr::US("addcashregister"));
    WindowList* const list = content->addList(dvr::UString(), -1);
    list->addText(cashRegisterHint(*m_manager), dvr::UString());
    list->addTextInput(cashRegisterNameInput, dvr::UString(), true, false, 20, dvr::UString());
    addOkCancelRow();
    content->Bind(wxEventTypeTag<wxEvent>(KEVT_SUBMITTED), &AddCashRegisterDialog::onSubmitted, this);
}

AddCashRegisterDialog::~AddCashRegisterDialog() = default;

Window::AccessRights AddCashRegisterDialog::rightsRequired() const
{
    return {Window::Setup};
}

void AddCashRegisterDialog::onSubmitted(wxEvent& event)
{
    if (!m_manager)
        return;
    auto const* const submission = dynamic_cast<KWindowElementContainerEvent const*>(&event);
    dvr::UString typed;
    if (submission != nullptr) {
        auto const found = submission->values().find(cashRegisterNameInput);
        if (found != submission->values().end())
            typed = found->second;
    }
    // The right the dialog was opened with is asked again now that the cash register would be added.
    if (dvr::loginHasRights(cashRegisterSetupRight)) {
        dvr::UString const exists =
            dvr::UString::format(usa_(dvr::US("A cash register with name %s already exists.")), typed);
        if (typed.empty())
            requestNegativeNotice(usa_(dvr::US("A cash register must have a name.")));
        else if (holdsControlCharacter(typed))
            requestNegativeNotice(usa_(dvr::US("A cash register name cannot contain a control character.")));
        else if (m_manager->device(typed) || !m_manager->addDevice(new POSDevice(typed)))
            requestNegativeNotice(exists);
    }
    requestClose();
}

EditPOSCamerasDialog::EditPOSCamerasDialog(dvrSharedObject<POSDevice> device)
    : Window(dvr::US("editposdevicecamerasdialog"), usa_(dvr::US("Set cameras")), {400, 350}),
      m_device(std::move(device))
{
    WindowContent* const content = addContent(dvr::UString(), dvr::US("editposdevicecameras"));
    if (!m_device)
        return;
    m_cameras = m_device->cameras();
    m_choice = new WindowMultiChoice(this, dvr::US("posdevicecameras"), 200);
    if (g_core != nullptr)
        for (dvrSharedObject<dvrCamera> const& camera : *g_core->devices().getCameras()) {
            // A camera the login may not see is not offered; its link stays as it is.
            if (!camera || !dvr::loginHasCamRights(camera->getName()))
                continue;
            bool const linked =
                std::any_of(m_cameras.begin(), m_cameras.end(),
                            [&camera](dvrWeakSharedObject<dvrCamera> const& held) { return held.get() == camera; });
            m_choice->addChoice({camera->getName(), camera->getLabel(), linked});
        }
    addChild(m_choice, Append);
    m_choice->Bind(wxEventTypeTag<wxEvent>(KEVT_MULTICHOICE_CHANGED), &EditPOSCamerasDialog::onPOSCamerasChanged, this);
    WindowRow* const buttons = content->addRow(dvr::UString());
    buttons->buttonRow = true;
    buttons->addButton(dvr::US("ok"), usa_(dvr::US("OK")))->setControlType(WindowButton::Submit);
    content->Bind(wxEventTypeTag<wxEvent>(KEVT_SUBMITTED), &EditPOSCamerasDialog::onSubmitted, this);
}

EditPOSCamerasDialog::~EditPOSCamerasDialog() = default;

Window::AccessRights EditPOSCamerasDialog::rightsRequired() const
{
    return {Window::Setup};
}

void EditPOSCamerasDialog::onPOSCamerasChanged(wxEvent& event)
{
    auto const* const tick = dynamic_cast<KWindowMultiChoiceEvent const*>(&event);
    if (tick == nullptr || m_choice == nullptr)
        return;
    std::vector<WindowMultiChoice::Choice> const offered = m_choice->choices();
    bool const isOffered = std::any_of(offered.begin(), offered.end(), [tick](WindowMultiChoice::Choice const& choice) {
        return choice.id == tick->choiceId;
    });
    dvrSharedObject<dvrCamera> const camera =
        isOffered && g_core != nullptr ? g_core->devices().getCamera(tick->choiceId) : dvrSharedObject<dvrCamera>();
    if (!camera) {
        requestNegativeNotice(usa_(dvr::US("This choice is not offered.")));
        return;
    }
    if (tick->selected) {
        m_cameras.emplace_back(camera);
        return;
    }
    auto const first =
        std::find_if(m_cameras.begin(), m_cameras.end(),
                     [&camera](dvrWeakSharedObject<dvrCamera> const& held) { return held.get() == camera; });
    if (first != m_cameras.end())
        m_cameras.erase(first);
}

void EditPOSCamerasDialog::onSubmitted(wxEvent&)
{
    if (m_device && dvr::loginHasRights(cashRegisterSetupRight)) {
        std::vector<dvrWeakSharedObject<dvrCamera>> living;
        for (dvrWeakSharedObject<dvrCamera> const& held : m_cameras)
            if (held.get())
                living.push_back(held);
        m_device->setCameras(living);
    }
    requestClose();
}
