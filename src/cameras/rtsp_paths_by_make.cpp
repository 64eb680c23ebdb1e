// The table of typical RTSP stream paths by camera make.
#include "cameras/rtsp_paths_by_make.h"

#include "objects/setting_set.h"

#include <cstddef>

namespace {

// Turns a fixed table of make and path pairs into choices of a camera setting. The function walks
// the table once, front to back, and joins each pair into a label while keeping the bare path
// apart. A row's position doubles as the integer value of its choice, so a row inserted in the
// middle shifts the integers of the rows after it. The table is constant and is the one piece of
// state here.
struct MakePath {
    char const* make;
    char const* path;
};

// Alphabetical by make (ignoring case), the paths of one make in their usual order. The paths are
// stored as cameras expect them, trailing blanks and parameter lists included.
constexpr MakePath typicalPaths[] = {
    {"4XEM", "live.sdp"},
    {"ACTi", "track1"},
    {"ACTi", "track2"},
    {"Acumen", "mpg4/rtsp.amp"},
    {"Airlink101", "mpeg4"},
    {"Airlive", "video.mp4"},
    {"ALinking", "cam1/mjpeg"},
    {"ALinking", "cam1/mpeg4"},
    {"ALinking", "cam1/h264"},
    {"Alliede", "0/1:1/main"},
    {"Aviosys", "mpeg4"},
    {"AVS Uriel", "mpeg4"},
    {"Axis", "axis-media/media.amp"},
    {"Axis", "mpeg4/media.amp"},
    {"Basler", "h264"},
    {"Basler", "mpeg4"},
    {"BlueJay", "mpeg4"},
    {"Brickcom", "channel1 "},
    {"CNB", "mpeg4"},
    {"Dahua", "cam/realmonitor?channel=1&subtype=0"},
    {"Dahua", "cam/realmonitor?channel=1&subtype=1"},
    {"Dahua", "h264"},
    {"Dynacolor", "h264"},
    {"Dynacolor", "mpeg4"},
    {"Edimax", "ipcam.sdp"},
    {"Hunt Electr", "video1+audio1"},
    {"Infinova", "1.AMP"},
    {"IOimage", "ioImage/1"},
    {"IQinVision", "now.mp4"},
    {"Linksys", "img/video.sav"},
    {"Lorex", "video.mp4"},
    {"Merit Li-Lin", "rtsph264"},
    {"Messoa", "livestream"},
    {"Moxa", "multicaststream"},
    {"MultiPix", "video1"},
    {"Onix", "cam0_0"},
    {"Optelecom", "mpeg4"},
    {"Panasonic", "nphMpeg4/g720-640x480"},
    {"Panasonic", "MediaInput/mpeg4"},
    {"Panasonic", "MediaInput/h264"},
    {"Samsung", "mpeg4unicast"},
    {"Sanyo", "VideoInput/1/h264/1"},
    {"Sentry", "mpeg4"},
    {"Seyeon Tech", "cam0_1"},
    {"Shany", "PSIA/Streaming/channels/2?videoCodecType=H.264"},
    {"Sharx", "live_mpeg4.sdp"},
    {"Siemens", "img/video.asf"},
    {"Siemens", "livestream"},
    {"Sony", "media/video1"},
    {"Sparklan", "mpeg4"},
    {"Swann", "mpeg4"},
    {"TCLink", "live.sdp"},
    {"TP-Link", "video.mp4"},
    {"TRENDnet", "mpeg4"},
    {"Truen", "video1"},
    {"Videolam", "mpeg4/1/media.amp"},
    {"Vivotek", "live.sdp"},
    {"XSB", "user=admin&password=&channel=1&stream=0.sdp"},
    {"Y-cam", "live_mpeg4.sdp"},
    {"Zavio", "video.mp4"},
};

} // namespace

// Makes no check for earlier choices, so it relies on the caller for the setting's existence and
// for calling it once.
void rtspPathsByMake(dvrSettingSet& settings, dvr::UString const& name)
{
    for (std::size_t i = 0; i < std::size(typicalPaths); ++i) {
        // The table holds narrow literals, so make and path are converted separately; the path is
        // needed again without its label.
        dvr::UString const make = dvr::UString::fromUTF8(typicalPaths[i].make);
        dvr::UString const path = dvr::UString::fromUTF8(typicalPaths[i].path);
        // The third row, at index 2, gives the label "ACTi: track2", the integer 2 and the text
        // "track2". Several makes share a path such as "mpeg4", so the text alone does not
        // identify a row.
        settings.addOption(name, make + dvr::US(": ") + path, static_cast<int>(i), path);
    }
}
