// Tests of the typical RTSP paths offered as choices of the stream path setting.
#include "cameras/rtsp_paths_by_make.h"

#include "objects/setting_set.h"

#include <UnitTest++/UnitTestPP.h>

#include <set>
#include <string>
#include <vector>

SUITE(RTSPPathsByMake)
{
    TEST(ChoicesCarryTheBarePathsExactly)
    {
        dvrSettingSet settings;
        settings.add(dvr::US("rtsp_path"), dvr::US("Path"), dvr::UString(), {DVR_TEXT, DVR_VALUE_STRING});
        rtspPathsByMake(settings, dvr::US("rtsp_path"));
        std::vector<dvrOption> const options = settings.get(dvr::US("rtsp_path"))->options;
        REQUIRE CHECK_EQUAL(60u, options.size());
        CHECK_EQUAL("4XEM: live.sdp", options.front().getLabel().getUTF8());
        CHECK_EQUAL("live.sdp", options.front().getValue().getUTF8());
        CHECK_EQUAL(0, options.front().getIntValue());
        CHECK_EQUAL("Zavio: video.mp4", options.back().getLabel().getUTF8());
        CHECK_EQUAL(59, options.back().getIntValue());
        CHECK_EQUAL("Axis: mpeg4/media.amp", options[13].getLabel().getUTF8());

        std::set<std::string> labels;
        int liveSdp = 0;
        for (std::size_t i = 0; i < options.size(); ++i) {
            CHECK_EQUAL(int(i), options[i].getIntValue());
            labels.insert(options[i].getLabel().getUTF8());
            std::string const path = options[i].getValue().getUTF8();
            CHECK(!path.empty() && path[0] != '/');
            liveSdp += path == "live.sdp" ? 1 : 0;
        }
        CHECK_EQUAL(options.size(), labels.size());
        CHECK_EQUAL(3, liveSdp);
        // Stored as cameras expect them: a trailing blank, a parameter list without "?".
        CHECK_EQUAL("channel1 ", options[17].getValue().getUTF8());
        CHECK_EQUAL("user=admin&password=&channel=1&stream=0.sdp", options[57].getValue().getUTF8());
    }
}
