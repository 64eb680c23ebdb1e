// The preset choices of a camera's dome.
#include "serial/preset_filler.h"

#include "objects/object.h"
#include "objects/setting_set.h"

#include <string>

namespace dvr {

// Builds the choice list of a camera's dome presets: fill turns the weak camera reference into a
// strong one and passes the camera's settings to doFillPresets.
PresetFiller::PresetFiller(dvrSharedObject<dvrObject const> const& camera) : m_camera(camera)
{
}

PresetFiller::~PresetFiller() = default;

void PresetFiller::fill(ChoiceList& list) const
{
    // The strong reference keeps the camera alive while its settings are read.
    dvrSharedObject<dvrObject const> const camera = m_camera.get();
    if (camera && camera->getSettingSet() != nullptr)
        doFillPresets(*camera->getSettingSet(), list);
}

void PresetFiller::doFillPresets(dvrSettingSet const& settings, ChoiceList& list)
{
    for (int preset = 1; preset <= 256; ++preset) {
        std::string const number = std::to_string(preset);
        UString const key = UString::fromUTF8("domepresetname" + number);
        std::string const name = settings.has(key) ? settings.getS(key).getUTF8() : std::string();
        // A missing and an empty name look alike: 5 shows "5", or "5 - Gate" when named.
        std::string const label = name.empty() ? number : number + " - " + name;
        list.emplace_back(UString::fromUTF8(label), UString::fromUTF8(number));
    }
}

} // namespace dvr
