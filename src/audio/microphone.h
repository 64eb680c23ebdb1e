// audio::Microphone: the ring of audio samples between one producer and one consumer.
#pragma once

#include "audio/audio_clip.h"
#include "audio/sample_idx.h"
#include "runtime/signal.h"

#include <cstdint>
#include <mutex>
#include <vector>

class dvrTime;

namespace audio {

// Buffers the samples a producer pushes (a camera's stream receiver, through the slot) until a
// consumer pulls them (the capture thread's audio recording, live listening). Samples are addressed
// by their absolute SampleIdx, so that the consumer can stamp what it pulls with a capture time and a
// gap in the producer's stream is noticed. The ring keeps the newest samples: when the consumer falls
// behind, the oldest unread ones are overwritten. A gap, an overlap or a new stream (a piece whose
// first index is not the next one expected) drops every unread sample and starts again at the new
// index; no silence is ever made up for a gap, so a gap costs nothing however long it is.
//
// Owned by its creator (a camera), not copied. Any thread may call every method: appends (usually
// on the producer's thread) and reads (on the consumer's) take the microphone's lock, so the two
// may run at once. The ring storage, capacity x resolution bytes, is allocated by the first append
// or read; nothing is allocated after that. Rates are in samples per second.
class Microphone {
public:
    using AudioSlot = dvr::MemberSlot<Microphone, unsigned char const*, unsigned int, SampleIdx const&>;

    // An empty ring of capacity samples; write index, write position and fill 0.
    Microphone(unsigned int capacity, AudioClip::Encoding encoding, int sampleRate);
    // Disconnects the slot, waiting for a delivery running on another thread, then frees the ring.
    ~Microphone();
    Microphone(Microphone const&) = delete;
    Microphone& operator=(Microphone const&) = delete;

    // Connect this to a producer's signal of the same arguments: every emission is one append on
    // the emitting thread.
    AudioSlot& slot() { return m_slot; }

    // Appends byteCount bytes whose first sample has the index firstIndex. A first index other than
    // the write index empties the ring first. Of a piece longer than the ring only its last capacity
    // samples are kept (the index still advances over the skipped ones); a trailing partial sample is
    // ignored. When unread samples are overwritten the fill stays at the capacity and a trace message
    // (mask "audio") is logged. Null data, an unknown encoding or a ring of capacity 0 append nothing.
    void appendAudioBuffer(unsigned char const* data, unsigned int byteCount, SampleIdx const& firstIndex);

    // Delivers up to byteCount / resolution unread samples into dst, from its start, and consumes
    // them; the whole of dst's byteCount bytes is zeroed first, so what is not delivered reads as
    // silence (zero bytes). Returns the number of samples delivered and stores the index of the first
    // of them through firstIndex when it is not null; with nothing unread that is the write index.
    // Every sample is delivered once, to whichever caller reads first.
    unsigned int getNextSamples(unsigned char* dst, unsigned int byteCount, SampleIdx* firstIndex);

    // The number of unread samples, 0..capacity.
    unsigned int numSamplesAvailable() const;
    // The ring slot, in samples, where the next sample goes.
    unsigned int getBufPos() const;
    // The index the next appended sample must carry: the newest sample's index plus one.
    SampleIdx getBufPosIdx() const;
    unsigned int getMaxSize() const { return m_capacity; }
    AudioClip::Encoding getEncoding() const { return m_encoding; }
    // Bytes per sample of the encoding; 0 for a value outside the three.
    unsigned int getResolution() const { return AudioClip::getResolution(m_encoding); }
    int getSampleRate() const;
    // Changes only the rate; the ring and its indices stay.
    void setSampleRate(int sampleRate);

    // The index of the sample at time t: t's milliseconds x rate / 1000, truncated toward zero. 0 when
    // the rate is not positive.
    SampleIdx getSampleIdx(dvrTime const& t) const;
    // The time of index i: i x 1000 / rate milliseconds, truncated toward zero, clamped to the range
    // of dvrTime. The unset time when the rate is not positive.
    dvrTime getTime(SampleIdx i) const;

private:
    // Both with the lock held.
    void allocateRing();
    void emptyRing(SampleIdx const& firstIndex);

    AudioSlot m_slot{this, &Microphone::appendAudioBuffer};
    mutable std::mutex m_lock;
    std::vector<unsigned char> m_ring; // guarded by m_lock; empty until first used
    SampleIdx m_writeIndex;            // guarded by m_lock
    std::uint32_t m_writePos = 0;      // guarded by m_lock; in samples, 0..capacity-1
    std::uint32_t m_fill = 0;          // guarded by m_lock; unread samples, 0..capacity
    std::uint32_t const m_capacity;
    AudioClip::Encoding const m_encoding;
    int m_sampleRate = 0; // guarded by m_lock
};

} // namespace audio
