// dvr::PresetFiller: the choices of a camera's dome presets, numbered and named.
#pragma once

#include "objects/setting.h"
#include "runtime/shared_object.h"
#include "runtime/weak_shared_object.h"

class dvrObject;
class dvrSettingSet;

namespace dvr {

// One choice per preset from 1 to 256, value the number, label the number or "N - name" for a preset
// named by the setting "domepresetname%d". Holds its camera weakly: once the camera is gone it fills
// nothing. Any thread.
class PresetFiller final : public OptionFiller {
public:
    explicit PresetFiller(dvrSharedObject<dvrObject const> const& camera);
    ~PresetFiller() override;

    void fill(ChoiceList& list) const override;

    // Appends the 256 choices read from any settings set.
    static void doFillPresets(dvrSettingSet const& settings, ChoiceList& list);

private:
    dvrWeakSharedObject<dvrObject const> m_camera;
};

} // namespace dvr
