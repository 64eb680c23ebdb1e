// RTP packetising, sender reports and the three payload formats.
#include "rtsp/rtp_sink.h"

#include "tools/base64.h"

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <mutex>
#include <random>

namespace rtsp {

namespace {

// Turns media frames into RTP packets and hands them to the registered destinations, driven by the
// scheduler. startPlaying asks the source for a frame; its delivery goes through afterGettingFrame
// to the format's packetiseFrame, which calls sendPacket for each piece, and a delayed task then
// asks for the next frame. A second task sends sender reports from the same counters, SSRC and
// timestamp base. The H.264 and MPEG-4 sinks also remember the decoder setup seen in passing
// frames, which their SDP lines are built from. The random words come from one engine shared under
// a lock.
std::uint32_t randomWord()
{
    static std::mutex lock;
    static std::mt19937 engine{std::random_device{}()};
    std::lock_guard<std::mutex> const guard(lock);
    return engine();
}

// Writes the high byte first, the network order RTP and RTCP use: 0x1234 becomes 12 34.
void put16(unsigned char* at, std::uint16_t value)
{
    at[0] = static_cast<unsigned char>(value >> 8);
    at[1] = static_cast<unsigned char>(value);
}

void put32(unsigned char* at, std::uint32_t value)
{
    at[0] = static_cast<unsigned char>(value >> 24);
    at[1] = static_cast<unsigned char>(value >> 16);
    at[2] = static_cast<unsigned char>(value >> 8);
    at[3] = static_cast<unsigned char>(value);
}

timeval wallClock()
{
    timeval now{};
    ::gettimeofday(&now, nullptr);
    return now;
}

constexpr std::int64_t reportIntervalMicros = 5'000'000;

std::string hex(std::vector<unsigned char> const& bytes)
{
    std::string text;
    char digits[3];
    for (unsigned char b : bytes) {
        std::snprintf(digits, sizeof digits, "%02X", b);
        text += digits;
    }
    return text;
}

} // namespace

// In bytes. startPlaying reads it to size the frame buffer, so a change reaches a playing sink
// only when it is started again.
unsigned RtpSink::maxFrameSize = 500000;

// SSRC, timestamp base and first sequence number start at random values and are kept for the
// sink's life, so stopping and starting again continues the same RTP stream.
RtpSink::RtpSink(Environment& env, unsigned char payloadType, unsigned clockRate, std::string formatName, unsigned channels)
    : m_env(env), m_payloadType(payloadType), m_clockRate(clockRate), m_formatName(std::move(formatName)),
      m_channels(channels), m_ssrc(randomWord()), m_timestampBase(randomWord()),
      m_sequence(static_cast<std::uint16_t>(randomWord()))
{
}

// The scheduled tasks and the source's callbacks hold this pointer, and the source writes into
// m_frame, so both must be stopped before the members go.
RtpSink::~RtpSink()
{
    stopPlaying();
}

// The channel count is written only above one: "a=rtpmap:0 PCMU/8000" for mono.
std::string RtpSink::rtpmapLine() const
{
    std::string line = "a=rtpmap:" + std::to_string(m_payloadType) + " " + m_formatName + "/" + std::to_string(m_clockRate);
    if (m_channels > 1)
        line += "/" + std::to_string(m_channels);
    return line + "\r\n";
}

std::uint32_t RtpSink::timestampOf(timeval presentation) const
{
    // The wall clock in units of the clock rate, from the random base: every sink of a session maps a
    // presentation time to its own RTP time the same way, which the sender reports tie together.
    std::uint64_t const micros = static_cast<std::uint64_t>(presentation.tv_sec) * 1'000'000u +
                                 static_cast<std::uint64_t>(presentation.tv_usec);
    // Whole milliseconds and the remaining microseconds are scaled apart, because today's
    // microseconds times 90000 would overflow 64 bits. At 90000 Hz, 33366 microseconds give 33 *
    // 90 = 2970 plus 366 * 90000 / 1000000 = 32, so 3002 units.
    std::uint64_t const units = micros / 1000u * m_clockRate / 1000u + (micros % 1000u) * m_clockRate / 1'000'000u;
    // The cut to 32 bits and the addition both wrap, as RTP timestamps do.
    return m_timestampBase + static_cast<std::uint32_t>(units);
}

std::uint32_t RtpSink::currentTimestamp() const
{
    return timestampOf(wallClock());
}

// Null and repeated pointers are ignored, so a destination gets each packet once.
void RtpSink::addDestination(RtpDestination* destination)
{
    if (destination != nullptr && std::find(m_destinations.begin(), m_destinations.end(), destination) == m_destinations.end())
        m_destinations.push_back(destination);
}

void RtpSink::removeDestination(RtpDestination* destination)
{
    m_destinations.erase(std::remove(m_destinations.begin(), m_destinations.end(), destination), m_destinations.end());
}

// A sink that is already playing returns false and keeps its source and callback. Otherwise the
// first frame is asked for before this returns, and the first report follows five seconds later.
bool RtpSink::startPlaying(FrameSource& source, std::function<void()> afterPlaying)
{
    if (m_source != nullptr)
        return false;
    m_source = &source;
    m_afterPlaying = std::move(afterPlaying);
    m_frame.resize(std::max(maxFrameSize, 1u));
    m_reportTask = m_env.taskScheduler().scheduleDelayedTask(reportIntervalMicros, [this] { sendReport(); });
    continuePlaying();
    return true;
}

// Can be called repeatedly: unscheduling resets each token to 0, which counts as no task. The
// afterPlaying callback is dropped without being called; destinations stay registered.
void RtpSink::stopPlaying()
{
    Scheduler& scheduler = m_env.taskScheduler();
    scheduler.unscheduleDelayedTask(m_nextTask);
    scheduler.unscheduleDelayedTask(m_reportTask);
    if (m_source != nullptr)
        m_source->stopGettingFrames();
    m_source = nullptr;
    m_afterPlaying = nullptr;
}

void RtpSink::continuePlaying()
{
    m_nextTask = 0;
    // A source that still has a request open is not asked a second time.
    if (m_source == nullptr || m_source->isCurrentlyAwaitingData())
        return;
    m_askedAt = std::chrono::steady_clock::now();
    m_source->getNextFrame(
        m_frame.data(), static_cast<unsigned>(m_frame.size()),
        [this](unsigned size, unsigned truncated, timeval presentation, unsigned duration) {
            afterGettingFrame(size, truncated, presentation, duration);
        },
        [this] {
            // Taken out first because stopPlaying clears the member. The callback runs last, with
            // the sink already stopped, so startPlaying would accept a new source from within it.
            std::function<void()> const after = std::move(m_afterPlaying);
            stopPlaying();
            if (after)
                after();
        });
}

void RtpSink::afterGettingFrame(unsigned size, unsigned truncated, timeval presentation, unsigned duration)
{
    if (truncated > 0)
        m_env.log("a frame of " + std::to_string(size + truncated) + " bytes was cut to " + std::to_string(size));
    // An empty frame sends nothing, but the next one is still scheduled below.
    if (size > 0) {
        m_lastPresentation = presentation;
        m_lastTimestamp = timestampOf(presentation);
        packetiseFrame(m_frame.data(), size, m_lastTimestamp);
    }
    // The next frame the duration the source gave after this one was asked for (at once for a live
    // source, which waits for its frames itself, and for a source that took longer than the duration
    // to deliver), always from the loop so a quick source cannot recurse. Counting from the ask keeps
    // the time a source spends making its frame out of the frame interval: a rendered view of 25
    // frames a second that takes 20 ms per picture would otherwise run at 1000 / 60.
    if (m_source != nullptr) {
        auto const spent = std::chrono::duration_cast<std::chrono::microseconds>(std::chrono::steady_clock::now() - m_askedAt);
        // With a duration of 40000 and 15000 microseconds already spent, the wait is 25000; a late
        // frame gives 0 and not a negative wait.
        std::int64_t const wait = std::max<std::int64_t>(0, std::int64_t{duration} - spent.count());
        m_nextTask = m_env.taskScheduler().scheduleDelayedTask(wait, [this] { continuePlaying(); });
    }
}

// Builds one packet and gives the same bytes to each destination, so all of them see one sequence
// and one SSRC. The packet is counted even when there are no destinations.
void RtpSink::sendPacket(unsigned char const* header, std::size_t headerSize, unsigned char const* payload, std::size_t size,
                         bool marker, std::uint32_t timestamp)
{
    std::vector<unsigned char> packet(12 + headerSize + size);
    // RTP version 2 with no padding, extension or contributing sources, which makes the header the
    // fixed 12 bytes.
    packet[0] = 0x80;
    packet[1] = static_cast<unsigned char>((marker ? 0x80 : 0) | (m_payloadType & 0x7f));
    // Increments after use, so currentSeqNo names the next packet to be sent. It wraps from 65535
    // to 0.
    put16(&packet[2], m_sequence++);
    put32(&packet[4], timestamp);
    put32(&packet[8], m_ssrc);
    if (headerSize > 0)
        std::memcpy(&packet[12], header, headerSize);
    if (size > 0)
        std::memcpy(&packet[12 + headerSize], payload, size);
    ++m_packets;
    // The sender report's octet count covers the payload with its format header, not the 12 bytes
    // of RTP header.
    m_octets += static_cast<std::uint32_t>(headerSize + size);
    for (RtpDestination* destination : m_destinations)
        destination->sendRtp(packet.data(), packet.size());
}

void RtpSink::sendReport()
{
    // Scheduled again before the early return, so reports keep coming even if no packet has been
    // sent yet.
    m_reportTask = m_env.taskScheduler().scheduleDelayedTask(reportIntervalMicros, [this] { sendReport(); });
    if (m_packets == 0)
        return;
    timeval const now = wallClock();
    std::vector<unsigned char> report(28);
    report[0] = 0x80;
    report[1] = 200;
    // RTCP lengths count 32-bit words less one: 28 bytes are 7 words, so 6.
    put16(&report[2], 6);
    put32(&report[4], m_ssrc);
    // NTP time: seconds since 1900 and the fraction.
    put32(&report[8], static_cast<std::uint32_t>(now.tv_sec) + 2208988800u);
    // Scales microseconds to units of 1/2^32 second: 500000 becomes 0x80000000. The shift is done
    // in 64 bits, since it would not fit in 32.
    put32(&report[12], static_cast<std::uint32_t>((static_cast<std::uint64_t>(now.tv_usec) << 32) / 1'000'000u));
    // Uses the same moment as the NTP fields above; this pair lets a receiver line up streams with
    // different clock rates.
    put32(&report[16], timestampOf(now));
    put32(&report[20], m_packets);
    put32(&report[24], m_octets);
    // SDES with the CNAME item and the end of the list, padded to whole words.
    std::string const cname = "vorelt";
    // 8 bytes of header and SSRC, 2 of item header, the name, 1 end byte, then rounded up to 4. A
    // six-character name needs 17 bytes and takes 20.
    std::size_t const sdes = (8 + 2 + cname.size() + 1 + 3) / 4 * 4;
    std::size_t const start = report.size();
    // The zero fill supplies both the end of the item list and the padding.
    report.resize(start + sdes, 0);
    report[start] = 0x81;
    report[start + 1] = 202;
    put16(&report[start + 2], static_cast<std::uint16_t>(sdes / 4 - 1));
    put32(&report[start + 4], m_ssrc);
    report[start + 8] = 1;
    report[start + 9] = static_cast<unsigned char>(cname.size());
    std::memcpy(&report[start + 10], cname.data(), cname.size());
    for (RtpDestination* destination : m_destinations)
        destination->sendRtcp(report.data(), report.size());
}

// ---- H.264 ----

H264RtpSink::H264RtpSink(Environment& env, unsigned char payloadType) : RtpSink(env, payloadType, 90000, "H264") {}

// The returned pointers lead into frame and are valid only as long as it is. Units are never
// empty, so callers can read data[0]. For 00 00 00 01 67 AA 00 00 01 68 the result is 67 AA and
// 68.
std::vector<std::pair<unsigned char const*, std::size_t>> H264RtpSink::splitNalUnits(unsigned char const* frame, std::size_t size)
{
    std::vector<std::pair<unsigned char const*, std::size_t>> units;
    auto startCodeAt = [&](std::size_t i) -> std::size_t {
        if (i + 3 <= size && frame[i] == 0 && frame[i + 1] == 0 && frame[i + 2] == 1)
            return 3;
        if (i + 4 <= size && frame[i] == 0 && frame[i + 1] == 0 && frame[i + 2] == 0 && frame[i + 3] == 1)
            return 4;
        return 0;
    };
    if (size == 0)
        return units;
    // Bytes before the first start code are a unit of their own (a frame whose leading start code
    // was removed, or a bare unit).
    std::size_t i = 0;
    // npos means that no unit is open yet, as when the frame opens with a start code.
    std::size_t begin = startCodeAt(0) == 0 ? 0 : std::string::npos;
    while (i < size) {
        std::size_t const code = startCodeAt(i);
        if (code == 0) {
            ++i;
            continue;
        }
        if (begin != std::string::npos && i > begin)
            units.emplace_back(frame + begin, i - begin);
        i += code;
        begin = i;
    }
    if (begin != std::string::npos && begin < size)
        units.emplace_back(frame + begin, size - begin);
    // Trailing zero bytes belong to the next start code, not to the unit.
    for (auto& [data, length] : units)
        while (length > 1 && data[length - 1] == 0)
            --length;
    return units;
}

void H264RtpSink::setParameterSets(std::vector<unsigned char> sps, std::vector<unsigned char> pps)
{
    m_sps = std::move(sps);
    m_pps = std::move(pps);
}

// Replaces the held sets only when the frame has both, so an SPS is not paired here with a PPS
// from another frame. Of several of one type, the last counts.
void H264RtpSink::setParameterSetsFrom(unsigned char const* frame, std::size_t size)
{
    std::vector<unsigned char> sps;
    std::vector<unsigned char> pps;
    for (auto const& [data, length] : splitNalUnits(frame, size)) {
        if ((data[0] & 0x1f) == 7)
            sps.assign(data, data + length);
        else if ((data[0] & 0x1f) == 8)
            pps.assign(data, data + length);
    }
    if (!sps.empty() && !pps.empty())
        setParameterSets(std::move(sps), std::move(pps));
}

std::string H264RtpSink::auxSDPLine()
{
    std::string line = "a=fmtp:" + std::to_string(payloadType()) + " packetization-mode=1";
    // The three bytes after the SPS's type byte are its profile, constraint flags and level, hence
    // the minimum of 4: 67 42 00 1F gives 42001F. Without both sets the line names only the
    // packetization mode.
    if (m_sps.size() >= 4 && !m_pps.empty()) {
        char profile[8];
        std::snprintf(profile, sizeof profile, "%02X%02X%02X", m_sps[1], m_sps[2], m_sps[3]);
        line += std::string(";profile-level-id=") + profile + ";sprop-parameter-sets=" +
                dvr::base64encode(m_sps.data(), static_cast<unsigned>(m_sps.size())) + "," +
                dvr::base64encode(m_pps.data(), static_cast<unsigned>(m_pps.size()));
    }
    return line + "\r\n";
}

void H264RtpSink::packetiseFrame(unsigned char const* frame, unsigned size, std::uint32_t timestamp)
{
    auto const units = splitNalUnits(frame, size);
    for (std::size_t n = 0; n < units.size(); ++n) {
        auto const [data, length] = units[n];
        if (length == 0)
            continue;
        unsigned const type = data[0] & 0x1f;
        // Parameter sets passing in the stream update the held ones singly, and are still sent
        // like other units.
        if (type == 7)
            m_sps.assign(data, data + length);
        else if (type == 8)
            m_pps.assign(data, data + length);
        bool const last = n + 1 == units.size();
        if (length <= maxPayloadSize) {
            sendPacket(nullptr, 0, data, length, last, timestamp);
            continue;
        }
        // FU-A: the indicator keeps the unit's NRI, the header its type with start and end bits.
        unsigned char header[2];
        // Keeps the top three bits of the unit's first byte and puts type 28 in the rest: 0x65
        // becomes 0x7C.
        header[0] = static_cast<unsigned char>((data[0] & 0xe0) | 28);
        // The first byte is not sent as payload; the receiver rebuilds it from the indicator and
        // the header.
        std::size_t offset = 1;
        while (offset < length) {
            // The two header bytes count towards the limit. A 3000-byte unit sends its remaining
            // 2999 bytes as 1398, 1398 and 203. A unit that reaches this loop needs at least two
            // pieces, so start and end bits never meet in one packet.
            std::size_t const piece = std::min(maxPayloadSize - 2, length - offset);
            bool const first = offset == 1;
            bool const end = offset + piece == length;
            header[1] = static_cast<unsigned char>((first ? 0x80 : 0) | (end ? 0x40 : 0) | type);
            sendPacket(header, 2, data + offset, piece, last && end, timestamp);
            offset += piece;
        }
    }
}

// ---- MPEG-4 ----

Mpeg4EsRtpSink::Mpeg4EsRtpSink(Environment& env, unsigned char payloadType) : RtpSink(env, payloadType, 90000, "MP4V-ES") {}

// The result also ends at a group header (B3), whichever of it and the VOP (B6) comes first. A
// frame starting with either gives an empty result.
std::vector<unsigned char> Mpeg4EsRtpSink::configOf(unsigned char const* frame, std::size_t size)
{
    // A visual object sequence (B0), visual object (B5), video object (00-1F) or object layer (20-2F)
    // start code first.
    if (size < 4 || frame[0] != 0 || frame[1] != 0 || frame[2] != 1)
        return {};
    unsigned char const code = frame[3];
    if (code != 0xb0 && code != 0xb5 && code > 0x2f)
        return {};
    for (std::size_t i = 0; i + 3 < size; ++i)
        if (frame[i] == 0 && frame[i + 1] == 0 && frame[i + 2] == 1 && (frame[i + 3] == 0xb6 || frame[i + 3] == 0xb3))
            return std::vector<unsigned char>(frame, frame + i);
    return {};
}

void Mpeg4EsRtpSink::setConfig(std::vector<unsigned char> config)
{
    m_config = std::move(config);
}

std::string Mpeg4EsRtpSink::auxSDPLine()
{
    // The profile and level of the visual object sequence header, else simple profile level 1.
    unsigned level = 1;
    // The byte after the B0 start code is the profile and level, written in decimal: F5 gives 245.
    if (m_config.size() > 4 && m_config[3] == 0xb0)
        level = m_config[4];
    std::string line = "a=fmtp:" + std::to_string(payloadType()) + " profile-level-id=" + std::to_string(level);
    if (!m_config.empty())
        line += ";config=" + hex(m_config);
    return line + "\r\n";
}

void Mpeg4EsRtpSink::packetiseFrame(unsigned char const* frame, unsigned size, std::uint32_t timestamp)
{
    // Frames without leading headers keep the config of an earlier one, so the SDP line stays
    // complete between key frames.
    if (std::vector<unsigned char> config = configOf(frame, size); !config.empty())
        m_config = std::move(config);
    std::size_t offset = 0;
    while (offset < size) {
        std::size_t const piece = std::min<std::size_t>(maxPayloadSize, size - offset);
        // Pieces are cut by size alone and share one timestamp; the marker tells the receiver that
        // the frame is complete.
        sendPacket(nullptr, 0, frame + offset, piece, offset + piece == size, timestamp);
        offset += piece;
    }
}

// ---- PCMU ----

PcmuRtpSink::PcmuRtpSink(Environment& env) : RtpSink(env, 0, 8000, "PCMU") {}

void PcmuRtpSink::packetiseFrame(unsigned char const* frame, unsigned size, std::uint32_t timestamp)
{
    std::size_t offset = 0;
    while (offset < size) {
        std::size_t const piece = std::min<std::size_t>(maxPayloadSize, size - offset);
        // One byte per sample: the time moves on by the samples already sent of this frame.
        sendPacket(nullptr, 0, frame + offset, piece, m_first, timestamp + static_cast<std::uint32_t>(offset));
        m_first = false;
        offset += piece;
    }
}

} // namespace rtsp
