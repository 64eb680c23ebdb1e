// The Designa record framing with its checksum, and the two record layouts.
#include "fieldio/alarm_parser_designa.h"

#include "core/core.h"
#include "devices/camera.h"
#include "rules/event.h"

#include <cstdio>
#include <cstring>
#include <ctime>

namespace dvr {

namespace {

constexpr unsigned char STX = 0x02;
constexpr unsigned char ETX = 0x03;

} // namespace

AlarmParser::Registrar<AlarmParser_Designa> const AlarmParser_Designa::s_registrar(US("designa"), US("Designa"));

std::vector<dvrSharedObject<TextEvent>> AlarmParser_Designa::parse(dvrDynamicBuffer<unsigned char>& buffer)
{
    std::vector<dvrSharedObject<TextEvent>> events;
    std::size_t const size = buffer.getSize();
    unsigned char* const bytes = buffer.getBuffer();
    if (m_scan > size)
        m_scan = 0;
    for (; m_scan < size; ++m_scan) {
        unsigned char const b = bytes[m_scan];
        if (b == STX) {
            m_recordStart = m_scan;
            m_recordEnd.reset();
        } else if (m_recordStart && !m_recordEnd && b == ETX) {
            m_recordEnd = m_scan;
        } else if (m_recordStart && m_recordEnd) {
            unsigned char x = 0;
            for (std::size_t i = *m_recordStart; i <= *m_recordEnd; ++i)
                x ^= bytes[i];
            if (b == checksumCharacter(x)) {
                bytes[*m_recordEnd] = 0;
                if (auto event = generateAlarm(reinterpret_cast<char const*>(bytes + *m_recordStart + 1)))
                    events.push_back(std::move(event));
            }
            m_recordStart.reset();
            m_recordEnd.reset();
        }
    }
    if (m_recordStart && size - *m_recordStart > sc_maxRecordBytes) {
        m_recordStart.reset();
        m_recordEnd.reset();
    }
    if (m_recordStart) {
        std::size_t const start = *m_recordStart;
        std::memmove(bytes, bytes + start, size - start);
        if (m_recordEnd)
            *m_recordEnd -= start;
        m_recordStart = 0;
        buffer.setSize(static_cast<unsigned>(size - start));
        m_scan = size - start;
    } else {
        buffer.setSize(0);
        m_scan = 0;
    }
    return events;
}

void AlarmParser_Designa::onPacketEnd(dvrDynamicBuffer<unsigned char>& buffer)
{
    buffer.setSize(0);
    m_scan = 0;
    m_recordStart.reset();
    m_recordEnd.reset();
}

dvrSharedObject<TextEvent> AlarmParser_Designa::generateAlarm(char const* record) const
{
    static char const sc_msgFmt1[] = "S%d;Y%d;C%d;T%d;D%d;N%d;P%d;Q%d;I%lld;F%4d-%2d-%2d %2d:%2d:%2d.%5d;"
                                     "E%4d-%2d-%2d %2d:%2d:%2d;K%d;L%d;M%63[^;];J%63[^;];";
    static char const sc_msgFmt2[] = "%d;%d;%d;%d;%d;%d;%d;%d;%lld;%4d-%2d-%2d %2d:%2d:%2d.%5d;"
                                     "%4d-%2d-%2d %2d:%2d:%2d;%d;%d;%63[^;];%63[^;];";
    int s = 0, y = 0, c = 0, t = 0, d = 0, n = 0, p = 0, q = 0;
    long long id = 0;
    int f[7] = {};
    int e[6] = {};
    int k = 0, l = 0;
    char m[64] = {};
    char j[64] = {};
    auto const scan = [&](char const* format) {
        return std::sscanf(record, format, &s, &y, &c, &t, &d, &n, &p, &q, &id, &f[0], &f[1], &f[2], &f[3], &f[4],
                           &f[5], &f[6], &e[0], &e[1], &e[2], &e[3], &e[4], &e[5], &k, &l, m, j);
    };
    if (scan(sc_msgFmt1) != 26 && scan(sc_msgFmt2) != 26)
        return {};
    boost::optional<UString> const text = UString::tryFromASCII(std::string(record));
    if (!text)
        return {};
    std::int64_t const now = std::time(nullptr);
    dvrSharedObject<dvrCamera> const camera =
        m_core != nullptr ? m_core->devices().getCameraByNumber(t, 0) : dvrSharedObject<dvrCamera>();
    if (camera) {
        auto* const event = new MediaEvent(now, camera->getName(), camera->getImage());
        event->setText(*text);
        return dvrSharedObject<TextEvent>(event);
    }
    return dvrSharedObject<TextEvent>(new PlainTextEvent(now, *text, UString()));
}

} // namespace dvr
