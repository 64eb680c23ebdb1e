// The live audio request of the protocol: a sample ring per request, emptied into each run's reply
// behind a header of fixed width.
#include "server/audio_request.h"

#include "audio/audio_clip.h"
#include "audio/microphone.h"
#include "devices/camera.h"
#include "devices/device.h"
#include "objects/core_services.h"
#include "objects/setting_set.h"
#include "runtime/shared_object.h"
#include "server/server_services.h"
#include "tools/parameter_string.h"
#include "tools/time.h"

#include <cstdint>
#include <limits>
#include <map>

namespace {

constexpr int ringRate = 8000;

dvr::ServerRequestAdder const getAudioAdder("getaudio", [](dvrServerThread* connection, std::string const& text) {
    return new dvrServerRequest_getaudio(connection, text);
});

// The header text of a reply.
std::string audioHeader(audio::AudioClip::Encoding encoding, std::uint64_t dataLength, int sampleRate,
                        std::int64_t timestamp)
{
    std::map<dvr::UString, dvr::UString> const keys = {
        {dvr::US("codec"), dvr::UString::fromASCII(audio::AudioClip::getFormatString(encoding))},
        {dvr::US("datalen"), dvr::UString::fromASCII(std::to_string(dataLength))},
        {dvr::US("resolution"), dvr::UString::fromASCII(std::to_string(audio::AudioClip::getResolution(encoding)))},
        {dvr::US("samplerate"), dvr::UString::fromASCII(std::to_string(sampleRate))},
        {dvr::US("timestamp"), dvr::UString::fromASCII(std::to_string(timestamp))},
    };
    return dvr::createParameterString(keys);
}

} // namespace

dvrServerRequest_getaudio::dvrServerRequest_getaudio(dvrServerThread* connection, std::string const& text)
    : dvrServerRequest(connection, text)
{
    sendsEmptyReplies = true;
    std::map<dvr::UString, dvr::UString> parameters;
    dvr::parseParameterString(text, parameters);
    auto const found = parameters.find(dvr::US("camname"));
    if (found != parameters.end())
        m_cameraName = found->second.getUTF8();
    // Joined at once, so that the sound from now on is heard; the runs look the camera up again
    // when it has gone.
    listenedCamera();
}

dvrServerRequest_getaudio::~dvrServerRequest_getaudio()
{
    // The ring goes first: it leaves the camera's signal, waiting for a delivery in progress.
    m_ring.reset();
}

dvrSharedObject<dvrCamera> dvrServerRequest_getaudio::listenedCamera()
{
    dvrSharedObject<dvrCamera> camera;
    {
        std::lock_guard lock(m_lock);
        camera = m_camera.get();
    }
    if (camera)
        return camera;
    {
        std::lock_guard lock(m_lock);
        m_camera = dvrSharedObject<dvrCamera>();
    }
    m_ring.reset();
    if (m_cameraName.empty())
        return {};
    camera = dvr::serverServices().getCamera(dvr::UString::fromUTF8(m_cameraName));
    if (!camera)
        return {};
    {
        std::lock_guard lock(m_lock);
        m_camera = camera;
    }
    audio::Microphone* const microphone = camera->audio().getMicrophone();
    audio::AudioClip::Encoding const encoding =
        microphone != nullptr ? microphone->getEncoding() : audio::AudioClip::Encoding::MLAW;
    m_ring = std::make_unique<audio::Microphone>(ringSamples, encoding, ringRate);
    camera->m_audioSampleSignal.connect(m_ring->slot());
    return camera;
}

void dvrServerRequest_getaudio::process()
{
    resetReply();
    if (!dvr::loginHasRights(dvr::US("c_live")))
        return;
    dvrSharedObject<dvrCamera> const camera = listenedCamera();
    if (!camera || m_ring == nullptr || !dvr::loginHasCamRights(camera->getName()))
        return;
    unsigned const available = m_ring->numSamplesAvailable();
    unsigned const resolution = m_ring->getResolution();
    if (available == 0 || resolution == 0)
        return;

    audio::AudioClip::Encoding const encoding = m_ring->getEncoding();
    int const sampleRate = camera->getSettingSet()->getI(dvr::US("audiosamplingfreq"));
    std::uint64_t const wanted = std::uint64_t{available} * resolution;
    std::size_t const width =
        audioHeader(encoding, wanted, sampleRate, std::numeric_limits<std::int64_t>::max()).size();
    leaveGap(width + 1);
    audio::SampleIdx first;
    unsigned const delivered = m_ring->getNextSamples(reinterpret_cast<unsigned char*>(growReply(wanted)),
                                                      static_cast<unsigned>(wanted), &first);
    if (delivered == 0) {
        resetReply();
        return;
    }
    // A gap in the camera's stream empties the ring: fewer samples than counted may have come.
    std::uint64_t const length = std::uint64_t{delivered} * resolution;
    truncateReply(responseStart + length);
    std::string header = audioHeader(encoding, length, sampleRate, m_ring->getTime(first).toMilliSeconds());
    header.resize(width, ' ');
    header += '\0';
    prependReply(header);
}
