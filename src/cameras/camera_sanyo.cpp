// The Sanyo camera: its fixed stream templates.
#include "cameras/camera_sanyo.h"

using dvr::US;
using dvr::UString;

dvrCamera_sanyo::dvrCamera_sanyo() : dvrObject(nullptr), dvrCamera_RTP(nullptr), dvrURLTemplate(), dvrCamera_RTSP()
{
    UString const none;
    addTemplate(US("rtsp_uri"), US("rtsp://[host]:[rtsp_port]/VideoInput/1/h264/1"), none, none);
    addTemplate(US("rtsp_setup_uri"), US("[#rtsp_uri]/trackID=1"), none, none);
    modifyTemplate(US("rtsp_transport"), US("RTP/AVP;unicast;client_port=[uniportbegin]-[uniportend]"), none, none);
}

dvrCamera_sanyo::~dvrCamera_sanyo()
{
    deinit();
}

UString dvrCamera_sanyo::getType() const
{
    return US("sanyo");
}
