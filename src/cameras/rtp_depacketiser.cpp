// Reordering and depacketising of the RTP packets of one camera session.
#include "cameras/rtp_depacketiser.h"

#include <wx/log.h>

#include <algorithm>
#include <cstring>

namespace {

// Sorts RTP packets by sequence number per channel and rebuilds complete frames from them for the
// sink. push parses the RTP header, queues the packet and calls deliverAll, which alternates
// findDeliverable and deliver until nothing more is in order. deliver collects video packets in
// m_frame, where the depacketise methods set each packet's prefix and payload offset and leave its
// bytes alone; completeFrame then writes prefixes and payloads into one block. Parameter sets and
// configuration outlive a frame, while startFrame clears the per-frame state. reset must come
// before setConfiguration, since it empties m_config.
constexpr unsigned char startCode[] = {0, 0, 0, 1};
// The channel key of audio over UDP, which shares channel -1 with video but numbers its packets apart.
constexpr int udpAudioKey = -2;
// RTP timestamps of video count at 90 kHz.
constexpr std::uint32_t ticksPerMs = 90;

std::uint32_t read32(unsigned char const* p)
{
    return (std::uint32_t(p[0]) << 24) | (std::uint32_t(p[1]) << 16) | (std::uint32_t(p[2]) << 8) | p[3];
}

unsigned read16(unsigned char const* p)
{
    return (unsigned(p[0]) << 8) | p[1];
}

void append(std::vector<unsigned char>& out, unsigned char const* data, std::size_t size)
{
    out.insert(out.end(), data, data + size);
}

} // namespace

void dvrRTPDepacketiser::reset()
{
    // m_session is not touched here; it stays as setSession last left it.
    m_channels.clear();
    m_config.clear();
    m_sps.clear();
    m_pps.clear();
    m_timeBaseMs = 0;
    m_frameTimeMs = 0;
    m_hasFrame = false;
    m_discardedTimestamp.reset();
    m_loggedTooManyPackets = false;
    m_loggedTooManyBytes = false;
    startFrame();
}

void dvrRTPDepacketiser::startFrame()
{
    m_info = dvrVideoPacketInfo();
    m_frame.clear();
    m_frameBytes = 0;
    m_spsSeen = false;
    m_ppsSeen = false;
    m_keyframe = false;
    m_marker = false;
    m_fragmentPending = false;
    m_codec = dvrCodec::UNKNOWN_CODEC;
    m_firstPacket = true;
}

void dvrRTPDepacketiser::dropFrame()
{
    // The state is emptied before the sink is told, so the sink is called with no frame in
    // progress.
    startFrame();
    m_sink.frameDropped();
}

void dvrRTPDepacketiser::dropOversized(std::uint32_t timestamp, bool marker, bool tooManyPackets)
{
    bool& logged = tooManyPackets ? m_loggedTooManyPackets : m_loggedTooManyBytes;
    if (!logged) {
        if (tooManyPackets)
            wxLogWarning("[RTP] A frame of more than %zu packets was dropped.", maxFramePackets);
        else
            wxLogWarning("[RTP] A frame of more than %zu bytes was dropped.", maxFrameBytes);
        logged = true;
    }
    dropFrame();
    // Without the remembered timestamp the rest of the frame would be collected as a new frame
    // that starts in its middle. After a marker nothing more of it is expected.
    if (!marker)
        m_discardedTimestamp = timestamp;
}

bool dvrRTPDepacketiser::discarding(Packet const& packet)
{
    if (!m_discardedTimestamp)
        return false;
    // A new timestamp also ends the discarding, so a lost marker packet does not cost the
    // following frame.
    if (packet.timestamp != *m_discardedTimestamp) {
        m_discardedTimestamp.reset();
        return false;
    }
    if (packet.marker)
        m_discardedTimestamp.reset();
    return true;
}

bool dvrRTPDepacketiser::isAudio(int channel, int payloadType) const
{
    if (channel >= 0)
        return channel == m_session.audioChannel;
    // While the video payload type is unknown (0 or less), every UDP packet counts as video, as
    // nothing tells the two apart.
    return m_session.udpAudio && m_session.videoPayloadType > 0 && payloadType != m_session.videoPayloadType;
}

int dvrRTPDepacketiser::channelKey(int channel, bool audio) const
{
    return channel < 0 && audio ? udpAudioKey : channel;
}

dvrRTPDepacketiser::Result dvrRTPDepacketiser::push(int channel, unsigned char const* data, std::size_t size,
                                                    std::int64_t nowMs)
{
    if (size == 0)
        return Result::TAKEN;
    // Tested before the length, so that a short packet on some other interleaved channel does not
    // yield TOO_SHORT and cost the connection.
    if (channel >= 0 && channel != m_session.videoChannel && channel != m_session.audioChannel)
        return Result::TAKEN;
    if (size < 12)
        return Result::TOO_SHORT;

    int const payloadType = data[1] & 0x7f;
    bool const audio = isAudio(channel, payloadType);
    Channel& entry = m_channels[channelKey(channel, audio)];

    std::int64_t number = read16(data + 2);
    if (entry.started) {
        // Extends the 16-bit number to the 64-bit value nearest to expected. With expected 65535,
        // number 0 gives candidate 0, which is 65535 behind, so it becomes 65536. With expected
        // 65538, number 65535 gives 131071, which is 65533 ahead, so it becomes 65535 and counts
        // as late.
        std::int64_t candidate = (entry.expected & ~std::int64_t{0xffff}) | number;
        if (entry.expected - candidate > 0x8000)
            candidate += 0x10000;
        else if (candidate - entry.expected > 0x8000)
            candidate -= 0x10000;
        if (candidate < entry.expected) {
            // The restart also throws away the packets queued on this channel. The late packet
            // itself is still discarded; the next one sets the new expected number.
            if (++entry.lateInARow >= lateRestartCount)
                entry = Channel();
            return Result::TAKEN;
        }
        number = candidate;
    }
    entry.lateInARow = 0;

    Packet packet;
    packet.marker = (data[1] & 0x80) != 0;
    packet.payloadType = payloadType;
    packet.timestamp = read32(data + 4);
    packet.audio = audio;
    if (!audio) {
        // Maps the RTP clock to epoch time and keeps the result within nowMs to nowMs + 1000.
        // Timestamp 900000 is 10000 ms; arriving first at 50000 it sets the base to 40000, and
        // timestamp 903600 then gives 50040. A result outside the range, as after a wrap of the
        // 32-bit timestamp, moves the base so that the frame time is nowMs.
        std::int64_t const ms = packet.timestamp / ticksPerMs;
        m_frameTimeMs = m_timeBaseMs + ms;
        if (m_frameTimeMs < nowMs || m_frameTimeMs > nowMs + 1000) {
            m_frameTimeMs = nowMs;
            m_timeBaseMs = nowMs - ms;
        }
    }

    // The low four bits count the 4-byte source entries after the fixed 12 bytes: two entries make
    // a header of 20 bytes.
    std::size_t headerLength = 12 + 4 * std::size_t(data[0] & 0x0f);
    std::size_t length = size;
    if ((data[0] & 0x20) != 0) {
        // The last byte holds the padding count, itself included. A count above the packet size
        // gives length 0, which the header checks below treat as damaged.
        std::size_t const padding = data[size - 1];
        length = padding <= length ? length - padding : 0;
    }
    if ((data[0] & 0x10) != 0) {
        // The extension header itself must lie within the packet before its length is read.
        if (headerLength + 4 > length) {
            dropDamaged(entry, number);
            return Result::TAKEN;
        }
        // The extension's length field counts 32-bit words after its own 4 bytes: with no source
        // entries and 2 words the payload starts at 12 + 4 + 8 = 24.
        headerLength += 4 + 4 * std::size_t(read16(data + headerLength + 2));
    }
    if (headerLength > length) {
        dropDamaged(entry, number);
        return Result::TAKEN;
    }
    // Copied because the packet may stay queued after push has returned.
    packet.bytes.assign(data, data + size);
    packet.payloadOffset = headerLength;
    packet.length = length;
    // A second copy of a packet still waiting behind a gap replaces the first, so the queue holds
    // each number once.
    entry.queue[number] = std::move(packet);
    if (!entry.started) {
        // The first packet sets the start of the order; one with a lower number that arrives
        // afterwards counts as late.
        entry.expected = number;
        entry.started = true;
        advance(entry);
    } else if (number == entry.expected) {
        advance(entry);
    }
    deliverAll();
    return Result::TAKEN;
}

void dvrRTPDepacketiser::dropDamaged(Channel& channel, std::int64_t number)
{
    dropFrame();
    // Its number was received: the packets after it need not wait for it.
    if (channel.started && number == channel.expected) {
        advance(channel);
        deliverAll();
    }
}

void dvrRTPDepacketiser::advance(Channel& channel)
{
    // Moves expected past itself and the unbroken run queued behind it. With expected 5 and 5, 6,
    // 7 and 9 queued, it ends at 8, and 9 goes on waiting.
    std::int64_t running = channel.expected + 1;
    for (auto it = channel.queue.upper_bound(channel.expected); it != channel.queue.end() && it->first <= running;
         ++it)
        if (it->first == running)
            ++running;
    channel.expected = running;
}

void dvrRTPDepacketiser::deliverAll()
{
    while (Channel* const channel = findDeliverable())
        deliver(*channel);
}

dvrRTPDepacketiser::Channel* dvrRTPDepacketiser::findDeliverable()
{
    for (auto& [key, channel] : m_channels) {
        if (!channel.started || channel.queue.empty())
            continue;
        // More packets wait behind a missing one than the window holds: the gap is given up.
        auto const waiting = std::distance(channel.queue.upper_bound(channel.expected), channel.queue.end());
        if (waiting > maxHeldPackets) {
            // Jumps to the first packet behind the gap. With 10 missing and 11 to 111 queued, 101
            // packets wait, so expected becomes 11 and advance moves it to 112, which makes them
            // all deliverable.
            channel.expected = std::max(channel.expected, channel.queue.upper_bound(channel.expected)->first);
            advance(channel);
        }
        if (channel.queue.begin()->first <= channel.expected)
            return &channel;
    }
    return nullptr;
}

void dvrRTPDepacketiser::deliver(Channel& channel)
{
    auto const it = channel.queue.begin();
    if (!it->second.audio && !m_frame.empty() && it->second.timestamp != m_frame.front().timestamp) {
        // The frame lacked its marker; the packet starts the next one.
        completeFrame();
        // The packet stays in the queue. completeFrame has emptied m_frame, so the next pass of
        // deliverAll finds the same packet and takes it into the new frame.
        return;
    }
    Packet packet = std::move(it->second);
    channel.queue.erase(it);

    if (packet.audio) {
        m_sink.audioReady(packet.payload(), static_cast<unsigned>(packet.payloadSize()));
        return;
    }
    if (discarding(packet))
        return;
    if (m_frame.size() >= maxFramePackets) {
        dropOversized(packet.timestamp, packet.marker, true);
        return;
    }
    // Kept until startFrame, not just for this packet: if a fragment is still pending at the
    // marker, the packet that ends the fragment can complete the frame.
    if (packet.marker)
        m_marker = true;
    std::size_t const held = m_frame.size();
    m_frame.push_back(std::move(packet));
    Packet& stored = m_frame.back();
    if (m_session.videoPayloadType <= 0 || stored.payloadType == m_session.videoPayloadType) {
        m_info = dvrVideoPacketInfo(stored.payload(), static_cast<int>(stored.payloadSize()), stored.payloadType);
        depacketiseVideo(stored);
    }
    // Still held (not left out of the frame, nor dropped with it): it counts against the bound.
    if (m_frame.size() == held + 1) {
        m_frameBytes += m_frame.back().bytes.size() + m_frame.back().prefix.size();
        if (m_frameBytes > maxFrameBytes) {
            dropOversized(m_frame.back().timestamp, m_frame.back().marker, false);
            return;
        }
    }
    if (m_marker && m_frame.empty()) {
        // Every packet of the frame was left out: the next packet begins a new one.
        startFrame();
        return;
    }
    if (m_marker && !m_fragmentPending)
        completeFrame();
}

void dvrRTPDepacketiser::depacketiseVideo(Packet& packet)
{
    // Only the first packet of an MPEG-4 frame is examined; the later ones stay in the frame with
    // their whole payload.
    if (m_codec == dvrCodec::MPEG4 && !m_firstPacket)
        return;
    if (m_info.isKeyFrame())
        m_keyframe = true;
    bool keep = true;
    if (m_codec == dvrCodec::UNKNOWN_CODEC) {
        if (m_info.isH264())
            m_codec = dvrCodec::H264;
        else if (m_info.isMpeg4())
            m_codec = dvrCodec::MPEG4;
    }
    if (m_codec == dvrCodec::H264)
        keep = depacketiseH264(packet);
    else if (m_codec == dvrCodec::MPEG4)
        keep = depacketiseMpeg4(packet);
    else if (m_codec == dvrCodec::MJPG || m_info.isJpeg())
        keep = depacketiseJpeg(packet);
    if (!keep) {
        // dropFrame may already have emptied m_frame, and pop_back on an empty vector is
        // undefined.
        if (!m_frame.empty())
            m_frame.pop_back();
        return;
    }
    m_firstPacket = false;
}

std::uint32_t dvrRTPDepacketiser::storeParameterSet(std::vector<unsigned char>& store, unsigned char const* unit,
                                                   std::size_t size)
{
    // assign replaces the former set, so the store holds just the latest one, with its start code.
    store.assign(startCode, startCode + sizeof startCode);
    append(store, unit, size);
    return static_cast<std::uint32_t>(store.size());
}

bool dvrRTPDepacketiser::depacketiseH264(Packet& packet)
{
    unsigned char const* const payload = packet.payload();
    std::size_t const size = packet.payloadSize();
    if (m_info.isH264_stap()) {
        // Skips the aggregate's own header byte; then each unit follows a 16-bit size. In a
        // 19-byte payload with units of 10 and 4 bytes, they start at 3 and 15, and the loop ends
        // with at = 19.
        std::size_t at = 1;
        while (size - at > 1) {
            std::size_t const unitSize = read16(payload + at);
            at += 2;
            // A unit that claims more bytes than are left ends the walk; the units before it are
            // kept.
            if (unitSize > size - at)
                break;
            unsigned char const* const unit = payload + at;
            at += unitSize;
            dvrVideoPacketInfo const info(unit, static_cast<int>(unitSize), packet.payloadType);
            if (!info.isH264())
                continue;
            // An aggregate holding an IDR unit makes its frame a keyframe.
            if (info.isKeyFrame())
                m_keyframe = true;
            if (info.isH264_SPS()) {
                storeParameterSet(m_sps, unit, unitSize);
                m_spsSeen = true;
            } else if (info.isH264_PPS()) {
                storeParameterSet(m_pps, unit, unitSize);
                m_ppsSeen = true;
            } else {
                if (info.isKeyFrame())
                    append(packet.prefix, m_config.data(), m_config.size());
                append(packet.prefix, startCode, sizeof startCode);
                append(packet.prefix, unit, unitSize);
            }
        }
        // The units now stand in the prefix with start codes. Moving the offset to the end makes
        // the payload empty, so completeFrame does not write the aggregate as well.
        packet.payloadOffset = packet.length;
        return true;
    }
    if (m_info.isH264_supplemental())
        return false;
    if (m_info.isH264_SPS() || m_info.isH264_PPS()) {
        if (m_info.isH264_SPS()) {
            storeParameterSet(m_sps, payload, size);
            m_spsSeen = true;
        } else {
            storeParameterSet(m_pps, payload, size);
            m_ppsSeen = true;
        }
        // The packet leaves the frame because completeFrame writes the stored copy in front;
        // keeping it would emit the set twice.
        return false;
    }
    // A later fragment of a unit whose first fragment never came cannot be rebuilt.
    if (m_info.isH264_fragment() && !m_info.fragmentStart() && !m_fragmentPending)
        return false;
    if (m_info.isH264_single() || (m_info.isH264_fragment() && m_info.fragmentStart()))
        append(packet.prefix, startCode, sizeof startCode);
    if (m_info.isH264_fragment()) {
        // Rebuilds the unit's header byte from the upper three bits of the first payload byte and
        // the lower five of the second: 0x7c and 0x85 give 0x65. Later fragments add only their
        // data, as the two bytes are skipped in each.
        if (m_info.fragmentStart())
            packet.prefix.push_back(static_cast<unsigned char>((payload[0] & 0xe0) | (payload[1] & 0x1f)));
        packet.payloadOffset += 2;
        m_fragmentPending = !m_info.fragmentEnd();
    }
    return true;
}

bool dvrRTPDepacketiser::depacketiseMpeg4(Packet& packet)
{
    if (!m_info.isMpeg4()) {
        dropFrame();
        return false;
    }
    if (!m_info.isKeyFrame())
        return true;
    if (m_info.hasProfile()) {
        // Grown to full capacity so that readProfile has room to write, then cut to the count it
        // returns.
        m_config.resize(dvrVideoPacketInfo::profileCapacity);
        m_config.resize(static_cast<std::size_t>(m_info.readProfile(m_config.data(), int(m_config.size()))));
    } else {
        append(packet.prefix, m_config.data(), m_config.size());
    }
    return true;
}

bool dvrRTPDepacketiser::depacketiseJpeg(Packet& packet)
{
    unsigned char const* payload = packet.payload();
    std::size_t left = packet.payloadSize();
    if (left < 8) {
        dropFrame();
        return false;
    }
    std::uint32_t const offset = (std::uint32_t(payload[1]) << 16) | read16(payload + 2);
    int const type = payload[4];
    int const q = payload[5];
    // The header carries the sizes in units of 8 pixels: 80 and 60 mean 640 by 480. One byte
    // reaches 2040 at most, and when both are 0 the session's sizes are used below.
    int width = payload[6] * 8;
    int height = payload[7] * 8;
    payload += 8;
    left -= 8;
    packet.payloadOffset += 8;
    unsigned short restartInterval = 0;
    if (type > 63) {
        if (left <= 3) {
            dropFrame();
            return false;
        }
        // The restart header takes 4 bytes, of which only the first two, the interval, are used.
        restartInterval = static_cast<unsigned short>(read16(payload));
        payload += 4;
        left -= 4;
        packet.payloadOffset += 4;
    }
    if (offset != 0) {
        // A frame whose first fragment was lost has no header to rebuild.
        if (m_firstPacket) {
            // dropFrame sets m_firstPacket again, so the remaining fragments of this frame are
            // dropped here too, until one with offset 0 comes.
            dropFrame();
            return false;
        }
        m_keyframe = true;
        m_codec = dvrCodec::MJPG;
        return true;
    }
    if (width == 0 && height == 0 && m_session.width && m_session.height) {
        width = *m_session.width;
        height = *m_session.height;
    }
    unsigned char lqt[64];
    unsigned char cqt[64];
    if (q >= 128) {
        // Quantisation table header: MBZ, precision (bit i set: table i has 16-bit entries), length.
        if (left < 4) {
            dropFrame();
            return false;
        }
        int const precision = payload[1];
        std::size_t const tablesLength = read16(payload + 2);
        std::size_t const lumaSize = (precision & 1) != 0 ? 128 : 64;
        std::size_t const chromaSize = (precision & 2) != 0 ? 128 : 64;
        // Two 8-bit tables need 128 bytes; with precision 1 the luma table has 16-bit entries and
        // the need is 128 + 64 = 192. A longer length is accepted if it fits the packet, and the
        // surplus is skipped with the tables.
        if ((precision & ~3) != 0 || tablesLength < lumaSize + chromaSize || tablesLength > left - 4) {
            dropFrame();
            return false;
        }
        unsigned char const* const tables = payload + 4;
        // 16-bit entries are limited to what an 8-bit table holds.
        auto const takeTable = [](unsigned char* out, unsigned char const* in, std::size_t size) {
            // An 8-bit table is copied as it is; of 16-bit entries, 300 becomes 255 and 0 becomes
            // 1.
            for (int i = 0; i < 64; ++i)
                out[i] = size == 64 ? in[i]
                                    : static_cast<unsigned char>(std::clamp<unsigned>(read16(in + 2 * i), 1, 255));
        };
        takeTable(lqt, tables, lumaSize);
        takeTable(cqt, tables + lumaSize, chromaSize);
        packet.payloadOffset += 4 + tablesLength;
    } else {
        MakeTables(q, lqt, cqt);
    }
    unsigned char header[jpegHeaderMaxLength];
    // Built only for the fragment at offset 0, as its prefix; the later fragments add scan data
    // alone.
    int const headerLength = MakeJpegHeaders(header, type, width, height, lqt, cqt, restartInterval);
    append(packet.prefix, header, static_cast<std::size_t>(headerLength));
    m_keyframe = true;
    m_codec = dvrCodec::MJPG;
    return true;
}

void dvrRTPDepacketiser::completeFrame()
{
    // Everything needed is taken out before startFrame clears it. Resetting this early means that
    // each return below leaves an empty frame behind.
    std::vector<Packet> packets = std::move(m_frame);
    bool const keyframe = m_keyframe;
    dvrCodec::Type const codec = m_codec;
    // m_info describes the last video packet parsed. If that is a keyframe packet, the
    // configuration and both stored sets go in front; otherwise only the sets that came with this
    // frame.
    bool const parameterKeyframe = m_info.isKeyFrame();
    bool const spsSeen = m_spsSeen;
    bool const ppsSeen = m_ppsSeen;
    startFrame();
    if (!m_hasFrame && !keyframe)
        return;
    if (codec != dvrCodec::H264 && codec != dvrCodec::MPEG4 && codec != dvrCodec::MJPG)
        return;

    std::uint64_t size = 0;
    bool const withConfig = parameterKeyframe;
    bool const withSps = parameterKeyframe || spsSeen;
    bool const withPps = parameterKeyframe || ppsSeen;
    size += withConfig ? m_config.size() : 0;
    size += withSps ? m_sps.size() : 0;
    size += withPps ? m_pps.size() : 0;
    for (Packet const& packet : packets)
        size += packet.prefix.size() + packet.payloadSize();
    // The sum is kept in 64 bits so that this test sees the true size before it is narrowed for
    // the sink.
    if (size + framePadding > UINT32_MAX)
        return;
    unsigned char* const block = m_sink.frameBuffer(static_cast<std::uint32_t>(size + framePadding));
    if (block == nullptr)
        return;
    unsigned char* out = block;
    auto const put = [&out](unsigned char const* data, std::size_t count) {
        // An empty vector may return a null data pointer, which memcpy must not be given even for
        // 0 bytes.
        if (count != 0)
            std::memcpy(out, data, count);
        out += count;
    };
    if (withConfig)
        put(m_config.data(), m_config.size());
    if (withSps)
        put(m_sps.data(), m_sps.size());
    if (withPps)
        put(m_pps.data(), m_pps.size());
    for (Packet const& packet : packets) {
        put(packet.prefix.data(), packet.prefix.size());
        put(packet.payload(), packet.payloadSize());
    }
    std::memset(out, 0, framePadding);

    Frame frame;
    frame.codec = codec;
    frame.keyframe = keyframe;
    // Must be read before m_hasFrame is set below. A keyframe refused a buffer never gets here, so
    // until a first one succeeds the predicted frames go on being dropped.
    frame.firstKeyframe = keyframe && !m_hasFrame;
    frame.time = dvrTime::convertMillis(m_frameTimeMs);
    frame.data = block;
    frame.size = static_cast<std::uint32_t>(size);
    if (keyframe)
        m_hasFrame = true;
    m_sink.frameReady(frame);
}
