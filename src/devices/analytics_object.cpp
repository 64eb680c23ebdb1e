// The analytics kinds and the common part of the analytics objects.
#include "devices/analytics_object.h"

#include "devices/device.h"
#include "objects/entity_link.h"
#include "objects/local_host.h"
#include "objects/object_type_registry.h"
#include "objects/setting_set.h"

#include <wx/intl.h>

#include <array>

namespace analytics {

namespace {

// Indexed by the kind's number.
constexpr std::array<char const*, 5> s_typeNames{"", "motiondetector", "motionanalyzer", "tripwire", "tamperdetector"};
// The untranslated names shown for the kinds, indexed as s_typeNames.
constexpr std::array<char const*, 5> s_shownNames{"", "Motion detector", "Motion analyzer", "Alert line",
                                                  "Tampering detector"};

dvrObject::Registrar<MotionDetector_Object> const s_motionDetectorRegistrar(dvr::US("motiondetector"));
dvrObject::Registrar<MotionAnalyzer_Object> const s_motionAnalyzerRegistrar(dvr::US("motionanalyzer"));
dvrObject::Registrar<TripWire_Object> const s_tripWireRegistrar(dvr::US("tripwire"));
dvrObject::Registrar<TamperDetector_Object> const s_tamperDetectorRegistrar(dvr::US("tamperdetector"));

} // namespace

Type getType(dvr::UString const& name)
{
    for (std::size_t kind = 1; kind < s_typeNames.size(); ++kind)
        if (name.getUTF8() == s_typeNames[kind])
            return static_cast<Type>(kind);
    return Type::None;
}

dvr::UString getTypeString(Type type)
{
    auto const kind = static_cast<std::int32_t>(type);
    if (kind < 1 || kind >= static_cast<std::int32_t>(s_typeNames.size()))
        return {};
    return dvr::UString::fromUTF8(s_typeNames[static_cast<std::size_t>(kind)]);
}

std::vector<dvr::UString> getAllTypesString()
{
    std::vector<dvr::UString> names;
    for (std::size_t kind = 1; kind < s_typeNames.size(); ++kind)
        names.push_back(dvr::UString::fromUTF8(s_typeNames[kind]));
    return names;
}

dvr::UString getShowableTypeString(dvr::UString const& name)
{
    auto const kind = static_cast<std::size_t>(getType(name));
    if (kind == 0)
        return {};
    return dvr::UString::fromWX(wxGetTranslation(s_shownNames[kind]));
}

BaseObject::BaseObject(dvrCore* core, Type type) : dvrObject(core), m_type(type)
{
    getSettingSet()->setType(getTypeString(type));
    getSettingSet()->addHidden(dvr::US("name"), DVR_VALUE_STRING);
    getSettingSet()->addHidden(dvr::US("analytic_camera"), DVR_VALUE_STRING);
    getSettingSet()->addHidden(dvr::US("analytic_area"), DVR_VALUE_INT);
    getSettingSet()->setIn(dvr::US("analytic_area"), -1);
}

std::int32_t BaseObject::getDeviceSerial() const
{
    dvrDevice* const client = getClientDevice();
    if (client == nullptr)
        return dvr::LocalHost::getNumber();
    auto const* const link = dynamic_cast<dvrEntityLinkDevice const*>(client);
    return link != nullptr ? link->getServerSerial() : 0;
}

int BaseObject::getLinkedAreaId() const
{
    return getSettingSet()->getI(dvr::US("analytic_area"));
}

} // namespace analytics
