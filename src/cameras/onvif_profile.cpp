// Reading media profiles, encoder options and stream URIs out of an ONVIF camera's answers.
#include "cameras/onvif_profile.h"

#include "objects/setting.h"
#include "objects/setting_set.h"
#include "onvif/onvif_response.h"

#include <algorithm>
#include <climits>
#include <cstdlib>
#include <string>

using dvr::US;
using dvr::UString;

namespace {

UString const kOnvifOptionsPath = US("Body/GetVideoEncoderConfigurationOptionsResponse/Options/");

// The text after the first occurrence of c; empty when c does not occur.
std::string onvifTextAfter(std::string const& text, char c)
{
    std::size_t const at = text.find(c);
    return at == std::string::npos ? std::string() : text.substr(at + 1);
}

// The text before the first occurrence of c; the whole text when c does not occur.
std::string onvifTextBefore(std::string const& text, char c)
{
    return text.substr(0, text.find(c));
}

void readOnvifRange(onvifResponse const& answer, UString const& codec, char const* range, int& minimum, int& maximum)
{
    UString const base = kOnvifOptionsPath + codec + US("/") + UString::fromASCII(range);
    minimum = onvif::leadingNumber(answer.getStringValue(base + US("/min")));
    maximum = onvif::leadingNumber(answer.getStringValue(base + US("/max")));
}

} // namespace

void OnvifEncoderSettings::clear()
{
    codecName.clear();
    frameRateMin = frameRateMax = govLengthMin = govLengthMax = 0;
}

bool OnvifEncoderSettings::parseFromOnvifResponse(onvifResponse const& answer, UString const& codec)
{
    if (!onvif::hasEncoderOptions(answer, codec))
        return false;
    codecName = codec;
    onvif::readFrameRateRange(answer, codec, frameRateMin, frameRateMax);
    onvif::readGovLengthRange(answer, codec, govLengthMin, govLengthMax);
    if (codec == US("H264"))
        h264Profiles = answer.getStringValuesOfChilds(kOnvifOptionsPath + codec, US("H264ProfilesSupported"));
    return true;
}

namespace onvif {

int leadingNumber(UString const& text)
{
    std::string const bytes = text.getUTF8();
    long const value = std::strtol(bytes.c_str(), nullptr, 10);
    return static_cast<int>(std::clamp<long>(value, INT_MIN, INT_MAX));
}

bool hasEncoderOptions(onvifResponse const& answer, UString const& codec)
{
    return answer.getChildCount(kOnvifOptionsPath + codec) > 0;
}

void readFrameRateRange(onvifResponse const& answer, UString const& codec, int& minimum, int& maximum)
{
    readOnvifRange(answer, codec, "FrameRateRange", minimum, maximum);
}

void readGovLengthRange(onvifResponse const& answer, UString const& codec, int& minimum, int& maximum)
{
    readOnvifRange(answer, codec, "GovLengthRange", minimum, maximum);
}

void addResolutionOptions(dvrSettingSet& settings, UString const& name, onvifResponse const& answer,
                          UString const& codec)
{
    std::shared_ptr<dvrSetting const> const setting = settings.get(name);
    if (!setting)
        return;
    std::vector<dvrOption> options = setting->options;
    int const first = static_cast<int>(options.size());
    UString const path = kOnvifOptionsPath + codec;
    unsigned const children = answer.getChildCount(path);
    for (unsigned i = 0; i < children; ++i) {
        UString const width = answer.getStringValueOfNthChild(path, i, US("Width"));
        UString const height = answer.getStringValueOfNthChild(path, i, US("Height"));
        if (width.empty() || height.empty())
            continue;
        UString const text = codec + US(" ") + width + US("x") + height;
        options.emplace_back(text, text, first + static_cast<int>(i));
    }
    settings.setOptions(name, options);
}

void applyEncoderLimits(OnvifEncoderSettings const& record, dvrSettingSet& settings)
{
    settings.setLimits(US("onvif_framerate"), {record.frameRateMin, record.frameRateMax});
    settings.setLimits(US("onvif_govlength"), {record.govLengthMin, record.govLengthMax});
    if (settings.getI(US("onvif_govlength")) > record.govLengthMax)
        settings.setIn(US("onvif_govlength"), record.govLengthMax);
    std::vector<dvrOption> profiles;
    for (std::size_t i = 0; i < record.h264Profiles.size(); ++i)
        profiles.emplace_back(record.h264Profiles[i], record.h264Profiles[i], static_cast<int>(i));
    settings.setOptions(US("onvif_h264profile"), profiles);
}

UString streamPathOf(UString const& uri)
{
    return UString::fromUTF8(onvifTextAfter(onvifTextAfter(onvifTextAfter(uri.getUTF8(), '/'), '/'), '/'));
}

int streamPortOf(UString const& uri)
{
    std::string const port =
        onvifTextBefore(onvifTextAfter(onvifTextAfter(onvifTextAfter(uri.getUTF8(), '/'), '/'), ':'), '/');
    return port.empty() ? 554 : leadingNumber(UString::fromUTF8(port));
}

} // namespace onvif
