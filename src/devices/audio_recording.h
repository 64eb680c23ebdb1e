// performAudioRecording: a camera's recorded sound, measured in its frequency band and written to the
// recording store as audio frames.
#pragma once

class dvrCamera;
class dvrSettingSet;

namespace audio {
class Microphone;
} // namespace audio

// Takes one chunk of about two seconds from the microphone (twice the smallest power of two that is
// at least its rate in samples: 16384 at 8000 per second; 2 for a rate of 1 or less) and measures the
// sound in the camera's band "audio_lowfreq".."audio_highfreq" (Hz): the square roots of the FFT
// magnitudes above "audio_sens" are added up and their mean over the band's bins gives the level
// ln(mean) cut to 0..4, published in "audio_detected"; the spectrum goes to setAudioSpectrum.
//
// The chunk is written as one audio frame (keyframe, the microphone's rate as width and bits per
// sample as height, its encoding's four letters as codec, up to 101 push attempts 5 ms apart) when
// the level is 4, when "audio_sens" is 0, or when force is set; a forced chunk goes to audio track 1
// (what the recorder played on the camera's loudspeaker), any other to track 0. Its time is that of
// its first sample less the milliseconds of "audio_offset" in settings (0 when settings is null or
// lacks it).
//
// With fewer samples than a chunk available nothing is read or written. A band that reaches past
// half the rate ends at the last computed bin; an empty band (low not below high, or a rate of 0)
// gives level 0. Without a recording store the level and spectrum are still published and the chunk
// is dropped, as is one the store still refuses after its retries. Nothing is reported.
//
// On the camera's capture thread, or the thread of a loudspeaker that forces its own microphone.
void performAudioRecording(dvrCamera* camera, audio::Microphone* microphone, dvrSettingSet const* settings,
                           bool force);
