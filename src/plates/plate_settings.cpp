// The global settings of licence-plate recognition.
#include "plates/plate_settings.h"

#include "objects/setting_set.h"

void initANPRSettings(dvrSettingSet&)
{
    // FIXME: filled in with the plate settings group.
}
