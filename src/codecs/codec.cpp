// The codec interface: codec types and identifiers, container formats, export choices and create.
#include "codecs/codec.h"

#include "codecs/codec_ffmpeg.h"
#include "codecs/codec_jpeg.h"
#include "objects/setting.h"
#include "objects/setting_set.h"
#include "text/ustring.h"

#include <algorithm>
#include <cstdlib>
#include <istream>
#include <ostream>
#include <strings.h>

namespace {

// Keeps the name tables of codec types and containers with the lookups over them, the factory, and
// the base-class defaults of the codec interface. A text becomes a Type through getType, create
// turns the Type into a libjpeg or libavcodec object, and the caller goes on through the virtual
// calls. The tables are indexed by enum value, so rows and enumerators must keep the same order.
// The muxing defaults here refuse, so a subclass that writes clips has to override them.
struct FileFormatRow {
    char const* identifier;
    char const* extension;
};

FileFormatRow const kFileFormats[] = {
    {"AUTO", "mp4"}, {"MP4", "mp4"}, {"AVI", "avi"}, {"MOV", "mov"}, {"MKV", "mkv"}, {"WebM", "webm"}, {"Ogg", "ogg"},
};

// A FileFormat may be cast from a stored number and hold any 32-bit value, so both table lookups
// ask here before indexing.
bool isKnownFileFormat(dvrCodec::FileFormat format)
{
    return format >= dvrCodec::AUTO_FILEFORMAT && format < dvrCodec::UNKNOWN_FILE_FORMAT;
}

} // namespace

// Indexed by Type. MP44 keeps its place at 6 although create refuses it: without the entry, HYUV
// and all after it would shift by one.
char const* const dvrCodec::s_ids[12] = {"MPG4", "MPG2", "MPG1", "MJPG",   "H263", "H264",
                                         "MP44", "HYUV", "VP8",  "THEORA", "MxPG", "PNG"};

dvrCodec::dvrCodec(long role, Type type) : m_type(type), m_role(role), m_keyframeDistance(type == MJPG ? 1 : 0)
{
}

dvrCodec::~dvrCodec() = default;

void dvrCodec::setInputLog(std::string name, dvrLogThrottle* throttle)
{
    m_inputLogName = std::move(name);
    // Falling back to the codec's own throttle keeps the pointer non-null, which warnAboutInput
    // relies on.
    m_inputThrottle = throttle != nullptr ? throttle : &m_ownThrottle;
}

void dvrCodec::warnAboutInput(std::string const& kind, std::string const& text)
{
    m_inputThrottle->warn(kind, m_inputLogName.empty() ? text : m_inputLogName + ": " + text);
}

std::unique_ptr<dvrCodec> dvrCodec::create(long role, Type type)
{
    // UNKNOWN_CODEC is 12, above PNG, so the overload taking a text gives null for an unknown
    // identifier.
    if (type < MPEG4 || type > PNG || type == MP44)
        return nullptr;
    // The variable's presence decides, not its value: set to an empty text it still selects
    // libavcodec.
    if (type == MJPG && std::getenv("VLX_USE_FFMPEG_JPEG") == nullptr)
        return std::make_unique<dvrCodec_jpeg>(role);
    return std::make_unique<dvrCodec_ffmpeg>(role, type);
}

std::unique_ptr<dvrCodec> dvrCodec::create(long role, std::string const& identifier)
{
    return create(role, getType(identifier));
}

bool dvrCodec::initMuxing(FileFormat, math::Size_template<int>&, int, int, std::string const&)
{
    return false;
}

int dvrCodec::mux(dvrImage const&)
{
    return -1;
}

bool dvrCodec::mux(unsigned char const*, unsigned, int, audio::AudioClip::Encoding, std::optional<long long>, int)
{
    return false;
}

bool dvrCodec::finishMuxing(bool)
{
    return false;
}

dvrCodec::Type dvrCodec::getType(std::string const& text)
{
    for (int i = 0; i < 12; ++i)
        if (text == s_ids[i])
            return static_cast<Type>(i);
    return UNKNOWN_CODEC;
}

char const* dvrCodec::getIdentifier(Type type)
{
    return type >= MPEG4 && type <= PNG ? s_ids[type] : nullptr;
}

std::vector<std::string> dvrCodec::getCodecs()
{
    return std::vector<std::string>(std::begin(s_ids), std::end(s_ids));
}

void dvrCodec::setQuality(int quality)
{
    // Clamps in place: 130 becomes 100 and -5 becomes 0.
    toValidQuality(quality);
    m_quality = quality;
}

void dvrCodec::toValidQuality(int& value)
{
    value = std::clamp(value, 0, 100);
}

std::string dvrCodec::getExtension(FileFormat format)
{
    return isKnownFileFormat(format) ? kFileFormats[format].extension : "";
}

std::string dvrCodec::getIdentifier(FileFormat format)
{
    return isKnownFileFormat(format) ? kFileFormats[format].identifier : "";
}

dvrCodec::FileFormat dvrCodec::getFileFormat(std::string const& text)
{
    // The row number is the enum value: "webm" matches "WebM" in row 5 and gives WEBM.
    for (int i = AUTO_FILEFORMAT; i < UNKNOWN_FILE_FORMAT; ++i)
        if (strcasecmp(text.c_str(), kFileFormats[i].identifier) == 0)
            return static_cast<FileFormat>(i);
    return UNKNOWN_FILE_FORMAT;
}

std::vector<std::string> dvrCodec::getFileFormats()
{
    std::vector<std::string> result;
    for (FileFormatRow const& row : kFileFormats)
        result.emplace_back(row.identifier);
    return result;
}

bool dvrCodec::Resolution::isValid() const
{
    // 352x240 passes, 353x240 fails for its odd width and 98x98 for being under 100.
    return width % 2 == 0 && height % 2 == 0 && width >= minWidthAndHeight() && height >= minWidthAndHeight();
}

std::vector<dvrCodec::Resolution> dvrCodec::getResolutions()
{
    return {{352, 240, "352x240 (NTSC)"}, {352, 288, "352x288 (PAL)"}, {704, 480, "704x480 (NTSC)"},
            {704, 576, "704x576 (PAL)"},  {1280, 720, "1280x720"},     {1280, 1024, "1280x1024"},
            {1360, 768, "1360x768"},      {1600, 1200, "1600x1200"},   {1920, 1080, "1920x1080"},
            {3840, 2160, "3840x2160"}};
}

std::vector<dvrCodec::Framerate> dvrCodec::getFramerates()
{
    return {{"25", 25}, {"30", 30}, {"50", 50}, {"60", 60}};
}

std::vector<dvrCodec::Quality> dvrCodec::getQualities(dvrSettingSet const* settings)
{
    std::vector<Quality> qualities;
    // The shared pointer keeps the setting alive while its options are read below.
    std::shared_ptr<dvrSetting const> const setting =
        settings != nullptr ? settings->get(dvr::UString("exportquality")) : nullptr;
    if (setting)
        for (dvrOption const& option : setting->options)
            qualities.emplace_back(option.getIntValue(), option.getLabel().getUTF8());
    return qualities;
}

std::ostream& operator<<(std::ostream& out, dvrCodec::Type const& type)
{
    char const* const identifier = dvrCodec::getIdentifier(type);
    return out << (identifier != nullptr ? identifier : "undefined");
}

std::istream& operator>>(std::istream& in, dvrCodec::Type& type)
{
    std::string word;
    // When no word can be read, type keeps its value and the stream its failed state; an unknown
    // word leaves the stream good.
    if (in >> word)
        type = dvrCodec::getType(word);
    return in;
}

template <> dvr::UString dvr::getTypeName<dvrCodec::Type>()
{
    return UString("codec");
}
