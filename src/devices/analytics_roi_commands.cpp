// The console commands that change a camera's areas.
#include "devices/analytics_roi_commands.h"

namespace analytics {

namespace {

// Builds the console commands that change one area of a camera. The three generators pass only a
// setting suffix and a value to the shared helper, which fixes the word order, so N = 3 with
// "_name" gives "set camera <camera> area3_name string <title>". Nothing is run here; the command
// is returned.
dvrCommand areaSetCommand(dvr::UString const& camera, int N, char const* suffix, dvr::UString const& value)
{
    dvrCommand command(dvr::US("set"));
    command << dvr::US("camera") << camera << dvr::UString::format("area%d%s", N, suffix) << dvr::US("string") << value;
    return command;
}

} // namespace

dvrCommand generateRoiDataSetCommand(dvr::UString const& camera, int N, ROI const& area)
{
    return areaSetCommand(camera, N, "", area.serializePoints());
}

dvrCommand generateRoiNameSetCommand(dvr::UString const& camera, int N, dvr::UString const& title)
{
    return areaSetCommand(camera, N, "_name", title);
}

dvrCommand generateRoiTypeSetCommand(dvr::UString const& camera, int N, RoiType type)
{
    return areaSetCommand(camera, N, "_drawtype", type == RoiType::Closed ? dvr::US("closed") : dvr::US("line"));
}

} // namespace analytics
