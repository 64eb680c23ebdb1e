// The stream thread of the own camera line: reading packets, codec detection, handing pictures over
// and reconnecting.
#include "cameras/vlxkam_thread.h"

#include "cameras/camera_vlxkam.h"
#include "cameras/vlxkam_packet.h"
#include "image/image.h"
#include "network/stream_reader.h"
#include "objects/setting_set.h"
#include "runtime/login_state.h"
#include "runtime/thread_name.h"
#include "text/message_text.h"
#include "tools/time.h"
#include "users/passwords.h"

#include <wx/intl.h>
#include <wx/log.h>

#include <cerrno>
#include <chrono>
#include <cstring>
#include <exception>
#include <string>

namespace {

using dvr::US;
using dvr::UString;

constexpr int sliceMs = 100;
constexpr int readPauseMs = 5;
// How long a camera without host waits before it looks again (ms).
constexpr int noHostWaitMs = 3000;

std::int64_t nowSeconds()
{
    return dvrTime::now().toMilliSeconds() / 1000;
}

} // namespace

vlxkam_thread::vlxkam_thread(dvrCamera_vlxkam* camera) : m_camera(camera)
{
}

vlxkam_thread::~vlxkam_thread()
{
    stopAndWait();
}

void vlxkam_thread::start()
{
    m_thread = std::thread([this] { Entry(); });
}

void vlxkam_thread::stopAndWait()
{
    m_stop = true;
    if (m_thread.joinable())
        m_thread.join();
}

int vlxkam_thread::Entry()
{
    SetThreadName("vlxkam stream");
    dvr::LoginState::current().forceAdminMode = true;
    try {
        m_streamNumber = static_cast<std::uint16_t>(m_camera->getSettingSet()->getI(US("streamnum")));
        m_lastAttempt = nowSeconds();
        dvrStreamReader reader(inactivitySeconds);
        loop(reader);
    } catch (std::exception const& error) {
        wxLogError("[VLXKAM] The stream thread of %s ended: %s", m_camera->getName().getWX(), error.what());
    }
    return 0;
}

void vlxkam_thread::loop(dvrStreamReader& reader)
{
    // The reader has no transfer at first: the first read fails and the reconnect opens the stream.
    m_failed = true;
    while (!stopRequested()) {
        m_delayMs = dvrVlxkamPacket::relaxedDelay(m_delayMs, nowSeconds() - m_lastAttempt);
        if (m_failed && !reconnect(reader))
            return;

        auto const wanted = static_cast<std::uint16_t>(m_camera->getSettingSet()->getI(US("streamnum")));
        if (wanted != m_streamNumber) {
            wxLogMessage(wxGetTranslation("[VLXKAM] Stream number changed to %d, reconnecting..."), int{wanted});
            m_streamNumber = wanted;
            reader.stopStreamUrl();
            m_buffer.setSize(0);
            m_failed = true;
            continue;
        }

        if (!fill(reader, dvrVlxkamPacket::magicSize))
            continue;
        if (!dvrVlxkamPacket::hasMagic(m_buffer.getBuffer(), m_buffer.getSize())) {
            wxLogDebug("[VLXKAM] Unknown or corrupted header type, reconnecting");
            reader.stopStreamUrl();
            m_buffer.setSize(0);
            m_failed = true;
            continue;
        }
        if (!fill(reader, getMinHeaderSize()))
            continue;
        std::optional<dvrVlxkamPacket> const header =
            dvrVlxkamPacket::readHeader(m_buffer.getBuffer(), m_buffer.getSize());
        if (!header || header->payloadLength > dvrVlxkamPacket::maxPayload) {
            wxLogDebug("[VLXKAM] A packet of %u bytes exceeds the bound, reconnecting",
                       header ? header->payloadLength : 0u);
            reader.stopStreamUrl();
            m_buffer.setSize(0);
            m_failed = true;
            continue;
        }
        if (!fill(reader, getMinHeaderSize() + header->payloadLength))
            continue;
        deliver(header->kind, header->payloadLength);
        m_buffer.setSize(0);
    }
}

bool vlxkam_thread::fill(dvrStreamReader& reader, std::uint32_t count)
{
    bool first = true;
    while (m_buffer.getSize() < count) {
        if (stopRequested())
            return false;
        if (!first)
            std::this_thread::sleep_for(std::chrono::milliseconds(readPauseMs));
        first = false;
        bool finished = false;
        reader.readStream(m_buffer, count - m_buffer.getSize(), &finished, nullptr);
        if (finished) {
            m_failed = true;
            return false;
        }
    }
    return true;
}

void vlxkam_thread::deliver(std::uint8_t kind, std::uint32_t length)
{
    unsigned char const* const payload = m_buffer.getBuffer() + getMinHeaderSize();
    dvrVlxkamPacket::Decision const decision = dvrVlxkamPacket::decide(kind, m_deliveryStarted, m_codec);
    switch (decision.handling) {
    case dvrVlxkamPacket::Handling::Info:
        // A payload too short for the size leaves the size as it was.
        if (std::optional<dvrVlxkamPacket::Size> const size = dvrVlxkamPacket::readInfo(payload, length)) {
            m_width = size->width;
            m_height = size->height;
        }
        return;
    case dvrVlxkamPacket::Handling::Skip:
        return;
    case dvrVlxkamPacket::Handling::Unknown:
        wxLogDebug("attention: packet type %d", int{kind});
        return;
    case dvrVlxkamPacket::Handling::Picture:
        break;
    }
    if (decision.startsDelivery)
        m_deliveryStarted = true;
    m_camera->getStatus().streamState.set(1);
    if (m_codec == dvrCodec::UNKNOWN_CODEC) {
        m_codec = detectCodec(payload, length);
        if (m_codec == dvrCodec::UNKNOWN_CODEC) {
            m_delayMs = dvrVlxkamPacket::firstDelayMs;
            return;
        }
    }
    dvrRecycler::Record record;
    record.frame.type = dvrVlxkamPacket::decide(kind, m_deliveryStarted, m_codec).keyframe ? dvrCompressedFrame::IFRAME
                                                                                           : dvrCompressedFrame::PFRAME;
    record.frame.codec = m_codec;
    record.frame.width = m_width;
    record.frame.height = m_height;
    record.frame.size = length;
    record.frame.timestamp = dvrTime::now();
    // The ring adopts the block; the read buffer stays with the thread for the next packet.
    record.length = length;
    record.buffer = dvrRecycler::recycler().allocBuffer(length);
    std::memcpy(record.buffer, payload, length);
    record.frame.data = static_cast<unsigned char*>(record.buffer);
    m_camera->appendFrame(record);
    m_camera->wakeCaptureThread();
    m_delayMs = dvrVlxkamPacket::firstDelayMs;
}

dvrCodec::Type vlxkam_thread::detectCodec(unsigned char const* payload, std::uint32_t length) const
{
    for (dvrCodec::Type const candidate : {dvrCodec::MPEG4, dvrCodec::MJPG, dvrCodec::H264}) {
        std::unique_ptr<dvrCodec> const decoder = dvrCodec::create(dvrCodec::DECODER, candidate);
        if (!decoder || !decoder->init(m_width, m_height))
            continue;
        dvrImage picture;
        if (decoder->decode(payload, length, picture, std::nullopt, nullptr, nullptr))
            return candidate;
    }
    return dvrCodec::UNKNOWN_CODEC;
}

bool vlxkam_thread::reconnect(dvrStreamReader& reader)
{
    m_failed = false;
    m_camera->getStatus().streamState.set(3);
    while (m_camera->getSettingSet()->getS(US("host")).empty())
        if (!pause(noHostWaitMs))
            return false;
    m_camera->deinitDecoder();
    m_delayMs = dvrVlxkamPacket::nextDelay(m_delayMs);
    wxLogWarning(wxGetTranslation("[VLXKAM] No connection to camera %s (%s), (re)connecting in %d ms..."),
                 m_camera->getSettingSet()->getS(US("host")).getWX(), dvr::quotewx(m_camera->getLabel().getWX()),
                 m_delayMs);
    reader.stopStreamUrl();
    bool const waited = pause(m_delayMs);
    m_lastAttempt = nowSeconds();
    if (!waited || stopRequested())
        return false;
    connectToVideoStream(&reader);
    m_buffer.setSize(0);
    m_codec = dvrCodec::UNKNOWN_CODEC;
    return true;
}

bool vlxkam_thread::pause(int ms)
{
    for (int slept = 0; slept < ms; slept += sliceMs) {
        if (stopRequested())
            return false;
        std::this_thread::sleep_for(std::chrono::milliseconds(sliceMs));
    }
    return !stopRequested();
}

vlxkam_thread_modern::~vlxkam_thread_modern()
{
    stopAndWait();
}

std::uint32_t vlxkam_thread_modern::getMinHeaderSize() const
{
    return dvrVlxkamPacket::headerSize;
}

bool vlxkam_thread_modern::connectToVideoStream(dvrStreamReader* reader)
{
    dvrSettingSet& s = *getCamera()->getSettingSet();
    std::string host = s.getS(US("host")).getUTF8();
    int const port = s.getI(US("port"));
    if (host.empty() || reader == nullptr)
        return false;
    if (host.find(':') != std::string::npos && host.front() != '[')
        host = "[" + host + "]";
    std::string const url =
        "http://" + host + ":" + std::to_string(port) + "/GetStream.cgi?Video=" + std::to_string(streamNumber());
    reader->stopStreamUrl();
    reader->flush();
    reader->setCredentials(s.getS(US("user")), decryptPassword(s.getS(US("password"))));
    reader->startStreamUrl(UString::fromUTF8(url));
    if (!reader->isOk()) {
        wxLogError(wxGetTranslation("[VLXKAM] Connection to %s:%d failed: %s"), wxString::FromUTF8(host.c_str()), port,
                   wxString::FromUTF8(std::strerror(errno)));
        return false;
    }
    return true;
}
