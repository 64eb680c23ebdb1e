// The software button.
#include "devices/internal_button.h"

#include "objects/object_type_registry.h"
#include "objects/setting_set.h"

namespace {

dvrObject::Registrar<dvrInternalButton> const s_buttonRegistrar(dvr::US("internalbutton"));

} // namespace

dvrInternalButton::dvrInternalButton() : dvrObject(nullptr)
{
    getSettingSet()->setType(dvr::US("internalbutton"));
    getSettingSet()->addHidden(dvr::US("name"), DVR_VALUE_STRING);
}

dvr::UString dvrInternalButton::getType() const
{
    return dvr::US("internalbutton");
}

void dvrInternalButton::press()
{
    ++m_presses;
}
