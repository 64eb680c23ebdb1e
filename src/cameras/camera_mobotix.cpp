// The Mobotix camera: its connection settings, stream address and form, the audio segments of its
// stream, and its registration.
#include "cameras/camera_mobotix.h"

#include "audio/audio_clip.h"
#include "audio/microphone.h"
#include "audio/sample_idx.h"
#include "cameras/mobotix_segment.h"
#include "devices/type_registry.h"
#include "objects/setting_set.h"
#include "tools/command.h"
#include "tools/time.h"
#include "users/passwords.h"

#include <wx/intl.h>

#include <string>

namespace {

using dvr::US;
using dvr::UString;

constexpr unsigned int mobotixSamples = 0x40000;
constexpr int mobotixRate = 8000;
unsigned char const s_audioStart[2] = {0xFF, 0xED};

UString mobotixLabel(char const* text)
{
    return UString::fromWX(wxGetTranslation(text));
}

} // namespace

dvrCamera_mobotix::dvrCamera_mobotix() : dvrObject(nullptr), dvrDevice(nullptr), dvrCamera_mjpeg(nullptr, nullptr)
{
    dvrSettingSet& s = *getSettingSet();
    dvrSetting::Type const text{DVR_TEXT, DVR_VALUE_STRING};
    UString const group = US("grp_connection");
    s.addToGroup(group, US("mobotix_server"), mobotixLabel("IP address or host name"), text, 0);
    s.addToGroup(group, US("mobotix_port"), mobotixLabel("HTTP port"), text, 0);
    s.addToGroup(group, US("mobotix_username"), mobotixLabel("Username"), text, 0);
    s.addToGroup(group, US("mobotix_password"), mobotixLabel("Password"), text, DVR_SETTING_SECRET);
    s.addToGroup(group, US("mobotix_stream"), mobotixLabel("Stream type"), {DVR_CHOICE, DVR_VALUE_INT}, 0);
    s.addOption(US("mobotix_stream"), US("MxPEG"), 0);
    s.addOption(US("mobotix_stream"), US("MJPEG"), 1);
    s.setIn(US("audiosupport"), 1);
    addCommonSettings();
    registerPacketHeader(s_audioStart);
}

dvrCamera_mobotix::~dvrCamera_mobotix()
{
    deinit();
}

UString dvrCamera_mobotix::getPath(dvrObject*)
{
    dvrSettingSet& s = *getSettingSet();
    UString const server = s.getS(US("mobotix_server"));
    if (server.empty())
        return {};
    std::string base = "http://" + server.getUTF8();
    if (UString const port = s.getS(US("mobotix_port")); !port.empty())
        base += ":" + port.getUTF8();
    return UString::fromUTF8(base);
}

UString dvrCamera_mobotix::getURL(dvrObject* camera)
{
    UString const base = getPath(camera);
    if (base.empty())
        return {};
    char const* const form = getDecoderType() == dvrCodec::MXPG ? "MxPEG" : "full";
    return UString::fromUTF8(base.getUTF8() + "/control/faststream.jpg?fps=0&stream=" + form);
}

UString dvrCamera_mobotix::getSetupURL(dvrObject*)
{
    return {};
}

UString dvrCamera_mobotix::getUser(dvrObject*)
{
    return getSettingSet()->getS(US("mobotix_username"));
}

UString dvrCamera_mobotix::getPassword(dvrObject*)
{
    return decryptPassword(getSettingSet()->getS(US("mobotix_password")));
}

std::unique_ptr<audio::Microphone> dvrCamera_mobotix::createMicrophone() const
{
    return std::make_unique<audio::Microphone>(mobotixSamples, audio::AudioClip::Encoding::ALAW, mobotixRate);
}

PeripheralFactory<dvrDevice> const* dvrCamera_mobotix::getDeviceType() const
{
    return dvrDevice::getDeviceType();
}

dvrCodec::Type dvrCamera_mobotix::getDecoderType() const
{
    return m_decoderType.load();
}

bool dvrCamera_mobotix::startCapture()
{
    m_decoderType = getSettingSet()->getI(US("mobotix_stream")) == 0 ? dvrCodec::MXPG : dvrCodec::MJPG;
    return dvrCamera_mjpeg::startCapture();
}

void dvrCamera_mobotix::stopCapture()
{
    dvrCamera_mjpeg::stopCapture();
    m_decoderType = dvrCodec::UNKNOWN_CODEC;
}

void dvrCamera_mobotix::startStreamUrl()
{
    std::lock_guard<std::recursive_mutex> const opening(openLock());
    m_audioPosition.reset();
    dvrCamera_mjpeg::startStreamUrl();
}

dvrPacketResult dvrCamera_mobotix::processPacket(unsigned char* data, std::uint32_t length)
{
    dvrMobotixSegment const segment = dvrMobotixSegment::read(data, length);
    switch (segment.kind) {
    case dvrMobotixSegment::Kind::NotAudio:
        return dvrCamera_mjpeg::processPacket(data, length);
    case dvrMobotixSegment::Kind::Incomplete:
        return {false, 2, 0};
    case dvrMobotixSegment::Kind::Invalid:
        return {false, 2, 1};
    case dvrMobotixSegment::Kind::Audio:
        break;
    }
    if (audio::Microphone* const microphone = audio().getMicrophone()) {
        dvrTime const now = dvrTime::now();
        if (m_audioPosition) {
            std::int64_t const drift =
                microphone->getTime(audio::SampleIdx(*m_audioPosition)).toMilliSeconds() - now.toMilliSeconds();
            if (drift > audioDriftMs || drift < -audioDriftMs)
                m_audioPosition.reset();
        }
        if (!m_audioPosition)
            m_audioPosition = static_cast<long long>(microphone->getSampleIdx(now));
        audio::SampleIdx position(*m_audioPosition);
        m_audioSampleSignal.signal(data + dvrMobotixSegment::headerSize, segment.sampleCount, position);
        position += segment.sampleCount;
        m_audioPosition = static_cast<long long>(position);
    }
    return {true, 0, segment.size};
}

void dvrCamera_mobotix::handleCommand(dvrCommand const& command)
{
    dvrDevice::handleCommand(command);
    if (command.isType(US("int")) && command.isIdent(US("reconnect")))
        dvrCamera_mjpeg::handleCommand(command);
}

UString dvrCamera_mobotix::getType() const
{
    return US("mobotix");
}

dvrDevice* createMobotixCamera(char const*, void*)
{
    return new dvrCamera_mobotix();
}

namespace {

dvr::DeviceAdder const s_mobotixAdder(PeripheralFactory<dvrDevice>(0, "mobotix", "Mobotix camera", &createMobotixCamera,
                                                                   nullptr, nullptr, dvr::Cameraness::IsCamera,
                                                                   dvr::DeviceCategory::IPCamera));

} // namespace
