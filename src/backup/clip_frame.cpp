// The composition of one exported clip frame.
#include "backup/clip_frame.h"

#include "backup/clip_logo.h"
#include "image/pixel_format.h"

#include <algorithm>
#include <ctime>
#include <string>

namespace dvr {

namespace {

// The most bytes of text a text overlay draws.
constexpr std::size_t kMaxStampBytes = 100;

} // namespace

namespace {

// The text cut to the bytes a text overlay holds, at a character's start.
std::string overlayText(std::string text)
{
    // A text of up to 100 bytes passes unchanged. For a longer one, text[cut] is the first byte to
    // be dropped; while it is a UTF-8 continuation byte (10xxxxxx) the cut moves back, so no
    // character is split. A two-byte character at bytes 99 and 100 is dropped whole, leaving 99
    // bytes.
    if (text.size() > kMaxStampBytes) {
        std::size_t cut = kMaxStampBytes;
        while (cut > 0 && (static_cast<unsigned char>(text[cut]) & 0xC0) == 0x80)
            --cut;
        text.resize(cut);
    }
    return text;
}

} // namespace

UString clipStampText(dvrTime const& time, UString const& label)
{
    std::time_t const seconds = time.secs();
    std::tm local{};
    // localtime_r fills the caller's own buffer, so concurrent calls don't share a result.
    localtime_r(&seconds, &local);
    char text[32];
    std::strftime(text, sizeof text, "%Y-%m-%d %H:%M:%S", &local);
    std::string stamp = text;
    if (!label.empty())
        stamp += " - " + label.getUTF8();
    // The time takes 19 bytes and the separator 3, which leaves 78 bytes for the label.
    return UString::fromUTF8(overlayText(stamp));
}

UString clipStampLabel(UString const& label)
{
    return UString::fromUTF8(overlayText(label.getUTF8()));
}

dvrImage correctClipPicture(dvrImage const& picture, bool flipH, bool flipV, int rotation)
{
    dvrImage corrected = picture;
    // Mirroring comes before turning; swapping the two would give a different picture for a
    // quarter turn with a single flip.
    if (flipH || flipV)
        corrected = corrected.flip(flipH, flipV);
    // A rotation of 90 turns once, 100 already twice, and 0 or less not at all. A failed turn ends
    // the loop, and the picture that is not ok goes back to the caller.
    for (int turned = 0; turned < rotation && corrected.isOk(); turned += 90)
        corrected = corrected.rotate90();
    return corrected;
}

dvrImage composeClipFrame(std::vector<dvrImage> const& pictures, Frames::Timestamp const& timestamp,
                          UString const& label, ClipComposition const& composition)
{
    // A negative size becomes 0 here, since the cast to unsigned would otherwise wrap it to a huge
    // number.
    unsigned const contentWidth = static_cast<unsigned>(std::max(composition.contentSize.GetWidth(), 0));
    unsigned const contentHeight = static_cast<unsigned>(std::max(composition.contentSize.GetHeight(), 0));
    dvrImage frame;
    UString stamp;
    UString labelLine;
    if (pictures.empty())
        return dvrImage();
    if (composition.gridSize <= 1) {
        if (pictures.empty() || !pictures.front().isOk())
            return dvrImage();
        dvrImage const picture = pictures.front().convert(PixelFormat::RGB32);
        double const width = picture.getWidth();
        double const height = picture.getHeight();
        // The crop values are fractions of the picture. Holding left and top at least one pixel
        // inside the far edge keeps the lower bounds left + 1 and top + 1 within the picture, so
        // the cut is at least 1 x 1. With a width of 1920, cropX 0.25 and cropSize 0.5, left is
        // 480 and right 1440.
        int const left = std::clamp(static_cast<int>(timestamp.cropX * width), 0, static_cast<int>(width) - 1);
        int const top = std::clamp(static_cast<int>(timestamp.cropY * height), 0, static_cast<int>(height) - 1);
        int const right =
            std::clamp(static_cast<int>(timestamp.cropSize * width + left), left + 1, static_cast<int>(width));
        int const bottom =
            std::clamp(static_cast<int>(timestamp.cropSize * height + top), top + 1, static_cast<int>(height));
        dvrImage const cut = picture.crop(static_cast<unsigned>(left), static_cast<unsigned>(top),
                                          static_cast<unsigned>(right - left), static_cast<unsigned>(bottom - top));
        frame = cut.transform(contentWidth, contentHeight, false, PixelFormat::RGB32, false, false, false);
        stamp = clipStampText(timestamp.time, UString());
        labelLine = label.empty() ? UString() : clipStampLabel(label);
    } else {
        frame = dvrImage::getMultiplexed(pictures, contentWidth, contentHeight, composition.gridSize,
                                         composition.gridSize, PixelFormat::RGB24, timestamp.time);
        // The label is not used for a grid: labelLine stays empty, so the second text line below
        // is skipped.
        stamp = clipStampText(timestamp.time, UString());
    }
    if (!frame.isOk())
        return dvrImage();

    // A stamp the overlay cannot draw leaves the frame as it is. The label has a line of its own
    // under the time, so that a narrow picture still shows the camera's name whole.
    dvrImage const stamped =
        frame.addText(16, 4, 20, stamp, dvrImage::Font::RobotoBold, 255, 255, 255, 255, true, 3, false);
    if (stamped.isOk())
        frame = stamped;
    if (!labelLine.empty()) {
        dvrImage const named =
            frame.addText(16, 4, 42, labelLine, dvrImage::Font::RobotoBold, 255, 255, 255, 255, true, 3, false);
        if (named.isOk())
            frame = named;
    }

    if (composition.watermark) {
        dvrImage const& watermark = createWatermark();
        // The size test also keeps the unsigned subtractions from wrapping below zero. A 68 x 36
        // watermark needs a frame of at least 73 x 41, and on 1920 x 1080 it lands at (1847,
        // 1039).
        if (watermark.isOk() && frame.getWidth() >= watermark.getWidth() + 5 &&
            frame.getHeight() >= watermark.getHeight() + 5)
            frame = frame.add(frame.getWidth() - watermark.getWidth() - 5,
                              frame.getHeight() - watermark.getHeight() - 5, watermark);
    }

    // Padding comes last, so stamp and watermark stay inside the content: content of 1920 x 1080
    // in a 1920 x 1088 frame gets 8 black rows below the watermark's margin.
    if (composition.frameSize.GetWidth() != composition.contentSize.GetWidth() ||
        composition.frameSize.GetHeight() != composition.contentSize.GetHeight()) {
        // The frame outside the composed picture is black.
        dvrImage const padded = blackPicture(static_cast<unsigned>(std::max(composition.frameSize.GetWidth(), 0)),
                                             static_cast<unsigned>(std::max(composition.frameSize.GetHeight(), 0)));
        frame = padded.add(0, 0, frame);
    }
    return frame;
}

std::optional<long long> clipAudioPosition(std::int32_t framesWritten, int sampleRate, int frameRate,
                                           dvrTime const& start, dvrTime const& now, dvrTime const& writtenEnd)
{
    // The gap is in whole milliseconds and may have either sign, so -1, 0 and 1 all count as
    // following on.
    std::int64_t const gap = writtenEnd.toMilliSeconds() - start.toMilliSeconds();
    if (gap > -2 && gap < 2)
        return std::nullopt;
    // The product is widened first because 100000 frames at 48000 Hz would overflow 32 bits. A
    // frame rate of 0 or less counts as 1, which avoids dividing by zero.
    long long const base = static_cast<long long>(framesWritten) * sampleRate / std::max(frameRate, 1);
    // Audio that starts before now gives a negative offset: 250 frames at 25 per second and 48000
    // Hz make a base of 480000, and a start 40 ms earlier takes off 1920, giving 478080.
    long long const offset =
        static_cast<long long>(sampleRate) * (start.toMilliSeconds() - now.toMilliSeconds()) / 1000;
    return base + offset;
}

std::optional<int> clipAudioStream(std::map<dvrCameraID, std::map<int, int>> const& streams, dvrCameraID const& camera,
                                   int track)
{
    auto const tracks = streams.find(camera);
    if (tracks == streams.end())
        return std::nullopt;
    auto const stream = tracks->second.find(track);
    if (stream == tracks->second.end())
        return std::nullopt;
    return stream->second;
}

} // namespace dvr
