// The registers dialog of one panel device: its rows and the rewrite of their meanings.
#include "devicewindows/mervica_device_registers_dialog.h"

#include "fieldio/device_mervicacruise.h"
#include "window/window_containers.h"
#include "window/window_text_input.h"

#include <optional>

namespace {

// What the latest value of the register means, or "No value" while none has been read.
dvr::UString registerMeaning(dvrDevice_mervicacruise const& panel, MervicaData const& entry)
{
    std::optional<std::uint16_t> const value = panel.getLatestRegisterValue(entry.modbus_register);
    if (!value)
        return WindowElement::usa_(dvr::US("No value"));
    return dvrDevice_mervicacruise::getDescription(entry.tag_type, *value);
}

} // namespace

MervicaDeviceRegistersDialog::MervicaDeviceRegistersDialog(dvrSharedObject<dvrDevice_mervicacruise> const& device,
                                                           std::int32_t deviceId)
    : Window(dvr::US("mervicadeviceregistersdialog"), usa_(dvr::US("Device registers")), {440, 220}), m_device(device),
      m_deviceId(deviceId)
{
    if (!m_device)
        return;
    std::optional<MervicaDevice> const record = m_device->getDeviceByDeviceId(m_deviceId);
    if (!record)
        return;
    WindowContent* const content = addContent(dvr::UString(), dvr::US("mervicadeviceregisters"));
    WindowList* const list = content->addList(dvr::UString(), -1);
    for (MervicaData const& entry : record->m_data) {
        WindowRow* const option = list->addRow(dvr::UString());
        option->optionRow = true;
        WindowRow* const fields = option->addRow(dvr::UString());
        WindowTextInput* const kind = fields->addTextInput(dvr::UString::format(dvr::US("mervica-%s"), entry.tag_type),
                                                           dvr::UString(), true, true, 20, entry.tag_type);
        kind->setStyle(WindowElement::StyleBorderless);
        WindowTextInput* const meaning =
            fields->addTextInput(dvr::UString::format(dvr::US("mervicadesc-%s"), entry.tag_type), dvr::UString(), false,
                                 true, 20, registerMeaning(*m_device, entry));
        m_rows.emplace_back(entry, meaning);
    }
    m_device->addObserver(this, DVR_NOTIFY_CHANGED);
}

MervicaDeviceRegistersDialog::~MervicaDeviceRegistersDialog()
{
    detachNotifiers();
}

Window::AccessRights MervicaDeviceRegistersDialog::rightsRequired() const
{
    return {Window::Setup};
}

void MervicaDeviceRegistersDialog::receiveNotify(dvrNotifier*, dvrNotifyFlag flag, dvrNotifyData* data)
{
    auto const* const news = dynamic_cast<MervicaNotify const*>(data);
    if (flag == DVR_NOTIFY_CHANGED && news != nullptr && news->code == MervicaNotify::RegistersChanged)
        call([this] { refreshRegisterValues(); });
}

void MervicaDeviceRegistersDialog::refreshRegisterValues()
{
    if (!m_device || !m_device->getDeviceByDeviceId(m_deviceId))
        return;
    for (auto const& [entry, meaning] : m_rows)
        meaning->setValue(registerMeaning(*m_device, entry));
}
