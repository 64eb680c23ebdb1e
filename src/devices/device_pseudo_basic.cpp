// The simulated capture board.
#include "devices/device_pseudo_basic.h"

#include "objects/setting_set.h"

dvrDevice_pseudo_basic::dvrDevice_pseudo_basic(dvrCore* core) : dvrObject(core), dvr::AnalogVideoCapturingDevice(core)
{
    // The label is used as written: it is a developer's switch, not translated.
    getSettingSet()->add(dvr::US("signalloss"), dvr::US("Lose all camera signals!"), dvr::UString(),
                         {DVR_CHECKBOX, DVR_VALUE_INT});
}

dvrDevice_pseudo_basic::~dvrDevice_pseudo_basic()
{
    deinit();
}

dvr::UString dvrDevice_pseudo_basic::getType() const
{
    return dvr::US("pseudobasic");
}

int dvrDevice_pseudo_basic::getInputSignalStatus(int) const
{
    return getSettingSet()->getI(dvr::US("signalloss")) == 0 ? 1 : 0;
}
