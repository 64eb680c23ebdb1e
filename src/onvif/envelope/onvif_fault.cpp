// The ONVIF faults and their subcode tables.
#include "onvif/envelope/onvif_fault.h"

#include "onvif/service/onvif_namespaces.h"
#include "xml/xml_element.h"

#include <array>

namespace {

struct GenericRow {
    char const* text;
    SOAPFaultCode::FaultCode code;
    char const* reason;
    char const* detail;
};

constexpr auto sender = SOAPFaultCode::SenderFault;
constexpr auto receiver = SOAPFaultCode::ReceiverFault;

// Indexed by value; row 0 is "none". The texts are the ones clients show, sent as they stand.
constexpr std::array<GenericRow, 16> generic = {{
    {"", SOAPFaultCode::UnknownFault, "", ""},
    {"WellFormed", sender, "Well-formed Error", "XML Well-formed violation occurred."},
    {"TagMismatch", sender, "Tag Mismatch", "There was a tag name or namespace mismatch."},
    {"Tag", sender, "No Tag", "XML element tag was missing."},
    {"Namespace", sender, "Namespace Error", "SOAP Namespace error occurred."},
    {"MissingAttr", sender, "Required Attribute not present", "There was a missing required attribute."},
    {"ProhibAttr", sender, "Prohibited Attribute", "A prohibited attribute was present."},
    {"InvalidArgs", sender, "Invalid Args",
     "An error due to any of the following: \xE2\x80\xA2  missing argument\xE2\x80\xA2  too many "
     "arguments\xE2\x80\xA2  arguments are of the wrong data type."},
    {"InvalidArgVal", sender, "Argument Value Invalid", "The argument value is invalid."},
    {"UnknownAction", sender, "Unknown Action", "An unknown action is specified."},
    {"OperationProhibited", sender, "Operation not Permitted",
     "The requested operation is not permitted by the device"},
    {"NotAuthorized", sender, "Sender not Authorized",
     "The action requested requires authorization and the sender is not authorized."},
    {"ActionNotSupported", receiver, "Optional Action Not Implemented",
     "The requested action is optional and is not implemented by the device."},
    {"Action", receiver, "Action Failed", "The requested SOAP action failed."},
    {"OutofMemory", receiver, "Out of Memory", "The device does not have sufficient memory to complete the action."},
    {"CriticalError", receiver, "Critical Error",
     "The device has encountered an error condition which it cannot recover by itself and needs reset or power "
     "cycle."},
}};

struct SpecificRow {
    char const* text;
    ONVIFSubcode::Subcode generic;
    char const* reason;
    char const* detail;
};

using S = ONVIFSubcode;

constexpr std::array<SpecificRow, 38> specific = {{
    {"", S::NoSubcode, "", ""},
    {"ConfigurationConflict", S::Action, "Conflict when using new settings",
     "The new settings conflicts with other uses of the configuration."},
    {"NoConfig", S::InvalidArgVal, "Configuration token does not exist",
     "The requested configuration indicated by the  ConfigurationToken does not exist."},
    {"ConfigModify", S::InvalidArgVal, "Parameters can not be set",
     "The configuration parameters are not possible to set."},
    {"NoProfile", S::InvalidArgVal, "Profile token does not exist",
     "The requested profile token ProfileToken does not exist."},
    {"AudioNotSupported", S::ActionNotSupported, "No audio capability", "The device does not support audio."},
    {"MaxNVTProfiles", S::Action, "Maximum number reached",
     "The maximum number of supported profiles has been reached."},
    {"AudioOutputNotSupported", S::ActionNotSupported, "No audio output capability",
     "Audio or Audio Outputs are not supported by the device"},
    {"AudioDecodingNotSupported", S::ActionNotSupported, "No audio decoding capability",
     "Audio or Audio Decoding is not supported by the device"},
    {"IncompleteConfiguration", S::Action, "Configuration not complete",
     "Entities required by this action are missing in the specified profile."},
    {"MaxOSDs", S::Action, "Reach the maximum number of OSD",
     "The maximum number of the OSD supported by the specified VideoSourceConfiguration has been reached."},
    {"ProfileExists", S::InvalidArgVal, "Profile token already exists",
     "A profile with the token ProfileToken already exists."},
    {"DeletionOfFixedProfile", S::Action, "Fixed profile can not be deleted", "The fixed Profile cannot be deleted."},
    {"VideoAnalyticsNotSupported", S::ActionNotSupported, "No video analytics capability",
     "The device does not support video analytics."},
    {"InvalidStreamSetup", S::InvalidArgVal, "Invalid Stream setup",
     "Specification of StreamType or Transport part in StreamSetup is not supported."},
    {"StreamConflict", S::OperationProhibited, "Stream conflict",
     "Specification of StreamType or Transport part in StreamSetup causes conflict with other streams."},
    {"InvalidMulticastSettings", S::InvalidArgVal, "Invalid multicast configuration",
     "Not all configurations are configured for multicast."},
    {"NoVideoSourceMode", S::InvalidArgVal, "Video source mode token does not exist.",
     "The requested video source mode does not exist"},
    {"MovingPTZ", S::Action, "Preset cannot be set", "Preset cannot be set while the PTZ unit is moving."},
    {"TooManyPresets", S::Action, "Number of presets limit reached", "Maximum number of Presets reached."},
    {"PTZNotSupported", S::ActionNotSupported, "PTZ not supported", "PTZ is not supported by the device."},
    {"PresetExist", S::InvalidArgVal, "Token already exist",
     "The requested name or token already exist for another preset."},
    {"NoStatus", S::Action, "No PTZ status available", "No PTZ status is available in the requested Media Profile."},
    {"CannotOverwriteHome", S::Action, "Home position cannot be overwritten",
     "The home position is fixed and cannot be overwritten."},
    {"NoPTZConfiguration", S::InvalidArgVal, "No PTZ Configuration",
     "The requested profile does not reference a PTZ configuration."},
    {"NoEntity", S::InvalidArgVal, "No such PTZ node", "No such PTZ Node on the device"},
    {"InvalidPosition", S::InvalidArgVal, "Destination out of bounds", "The requested destination is out of bounds."},
    {"InvalidTranslation", S::InvalidArgVal, "Translation out of bounds",
     "The requested translation is out of bounds."},
    {"InvalidSpeed", S::InvalidArgVal, "Requested speed out of bounds", "The requested speed is out of bounds."},
    {"InvalidVelocity", S::InvalidArgVal, "Velocity out of bounds", "The requested velocity is out of bounds."},
    {"InvalidPresetName", S::InvalidArgVal, "PresetName too long",
     "The PresetName is either too long or contains invalid characters."},
    {"NoPTZProfile", S::InvalidArgVal, "Profile miss PTZ configuration",
     "The requested profile token does not reference a PTZ configuration."},
    {"TimeoutNotSupported", S::InvalidArgVal, "Timeout not supported",
     "The specified timeout argument is not within the supported timeout range."},
    {"NoToken", S::InvalidArgVal, "Token doest not exist.", "The requested preset token does not exist"},
    {"NoHomePosition", S::Action, "No HomePosition", "No home position has been defined for this Profile."},
    {"SpaceNotSupported", S::InvalidArgVal, "No such space",
     "A space is referenced in an argument which is not supported by the PTZ Node."},
    {"InvalidPresetTour", S::InvalidArgVal, "Invalid PresetTour",
     "The requested PresetTour includes invalid parameter(s)"},
    {"OptionalActionNotSupported", S::ActionNotSupported, "Optional action not supported",
     "Optional command is not supported or not implemented by the device."},
}};

GenericRow const& row(ONVIFSubcode::Subcode subcode)
{
    int const value = subcode;
    return value >= 1 && value < static_cast<int>(generic.size()) ? generic[static_cast<std::size_t>(value)]
                                                                  : generic[0];
}

SpecificRow const& row(ONVIFSpecificSubcode::SpecificSubcode subcode)
{
    int const value = subcode;
    return value >= 1 && value < static_cast<int>(specific.size()) ? specific[static_cast<std::size_t>(value)]
                                                                   : specific[0];
}

// The part of a prefixed value after its first colon; "" when it has none.
dvr::UString afterColon(dvr::UString const& text)
{
    std::string const bytes = text.getUTF8();
    std::size_t const colon = bytes.find(':');
    return colon == std::string::npos ? dvr::UString() : dvr::UString::fromUTF8(bytes.substr(colon + 1));
}

std::unique_ptr<SOAPDefaultDetail> englishDetail(char const* text)
{
    return std::make_unique<SOAPDefaultDetail>(dvr::UString::fromUTF8(text), SOAPText::English);
}

} // namespace

dvr::UString ONVIFSubcode::toString(Subcode subcode)
{
    return dvr::UString::fromASCII(row(subcode).text);
}

ONVIFSubcode::Subcode ONVIFSubcode::toSubcode(dvr::UString const& text)
{
    for (std::size_t value = 1; value < generic.size(); ++value) {
        if (text == dvr::UString::fromASCII(generic[value].text))
            return static_cast<Subcode>(value);
    }
    return NoSubcode;
}

SOAPFaultCode::FaultCode ONVIFSubcode::faultCode(Subcode subcode)
{
    return row(subcode).code;
}

dvr::UString ONVIFSubcode::toReason(Subcode subcode, SOAPText::Language)
{
    return dvr::UString::fromUTF8(row(subcode).reason);
}

dvr::UString ONVIFSubcode::toDetail(Subcode subcode, SOAPText::Language)
{
    return dvr::UString::fromUTF8(row(subcode).detail);
}

std::unique_ptr<SOAPSubcode> ONVIFSubcode::createSubcode() const
{
    return std::make_unique<ONVIFSubcode>();
}

dvr::UString ONVIFSubcode::value(_xmlNode* subcodeElement) const
{
    return XMLElement::setNamespaceForValue(toString(subcodeValue), dvr::onvifns::error, subcodeElement);
}

void ONVIFSubcode::setValue(dvr::UString const& text, _xmlNode*)
{
    subcodeValue = toSubcode(afterColon(text));
}

dvr::UString ONVIFSpecificSubcode::toString(SpecificSubcode subcode)
{
    return dvr::UString::fromASCII(row(subcode).text);
}

ONVIFSpecificSubcode::SpecificSubcode ONVIFSpecificSubcode::toSpecificSubcode(dvr::UString const& text)
{
    for (std::size_t value = 1; value < specific.size(); ++value) {
        if (text == dvr::UString::fromASCII(specific[value].text))
            return static_cast<SpecificSubcode>(value);
    }
    return NoSpecificSubcode;
}

ONVIFSubcode::Subcode ONVIFSpecificSubcode::toSubcode(SpecificSubcode subcode)
{
    return row(subcode).generic;
}

dvr::UString ONVIFSpecificSubcode::toReason(SpecificSubcode subcode, SOAPText::Language)
{
    return dvr::UString::fromUTF8(row(subcode).reason);
}

dvr::UString ONVIFSpecificSubcode::toDetail(SpecificSubcode subcode, SOAPText::Language)
{
    return dvr::UString::fromUTF8(row(subcode).detail);
}

std::unique_ptr<SOAPSubcode> ONVIFSpecificSubcode::createSubcode() const
{
    return std::make_unique<ONVIFSpecificSubcode>();
}

dvr::UString ONVIFSpecificSubcode::value(_xmlNode* subcodeElement) const
{
    return XMLElement::setNamespaceForValue(toString(subcodeValue), dvr::onvifns::error, subcodeElement);
}

void ONVIFSpecificSubcode::setValue(dvr::UString const& text, _xmlNode*)
{
    subcodeValue = toSpecificSubcode(afterColon(text));
}

ONVIFFaultCode::ONVIFFaultCode(ONVIFSubcode::Subcode subcode)
{
    value = ONVIFSubcode::faultCode(subcode);
    if (subcode != ONVIFSubcode::NoSubcode)
        this->subcode = std::make_unique<ONVIFSubcode>(subcode);
}

ONVIFFaultCode::ONVIFFaultCode(ONVIFSpecificSubcode::SpecificSubcode subcode)
{
    ONVIFSubcode::Subcode const general = ONVIFSpecificSubcode::toSubcode(subcode);
    value = ONVIFSubcode::faultCode(general);
    if (subcode == ONVIFSpecificSubcode::NoSpecificSubcode)
        return;
    auto outer = std::make_unique<ONVIFSubcode>(general);
    outer->subcode = std::make_unique<ONVIFSpecificSubcode>(subcode);
    this->subcode = std::move(outer);
}

std::unique_ptr<SOAPSubcode> ONVIFFaultCode::createSubcode() const
{
    return std::make_unique<ONVIFSubcode>();
}

ONVIFFault::ONVIFFault(ONVIFSubcode::Subcode subcode)
{
    code = std::make_unique<ONVIFFaultCode>(subcode);
    reason.texts.push_back(std::make_unique<SOAPReasonText>(ONVIFSubcode::toReason(subcode), SOAPText::English));
    detail = englishDetail(row(subcode).detail);
}

ONVIFFault::ONVIFFault(ONVIFSpecificSubcode::SpecificSubcode subcode)
{
    code = std::make_unique<ONVIFFaultCode>(subcode);
    reason.texts.push_back(
        std::make_unique<SOAPReasonText>(ONVIFSpecificSubcode::toReason(subcode), SOAPText::English));
    detail = englishDetail(row(subcode).detail);
}

ONVIFSubcode::Subcode ONVIFFault::subcode() const
{
    auto const* generic = code ? dynamic_cast<ONVIFSubcode const*>(code->subcode.get()) : nullptr;
    return generic ? generic->subcodeValue : ONVIFSubcode::NoSubcode;
}

ONVIFSpecificSubcode::SpecificSubcode ONVIFFault::specificSubcode() const
{
    SOAPSubcode const* outer = code ? code->subcode.get() : nullptr;
    auto const* inner = outer ? dynamic_cast<ONVIFSpecificSubcode const*>(outer->subcode.get()) : nullptr;
    return inner ? inner->subcodeValue : ONVIFSpecificSubcode::NoSpecificSubcode;
}

std::unique_ptr<SOAPFaultCode> ONVIFFault::createFaultCode() const
{
    return std::make_unique<ONVIFFaultCode>(ONVIFSubcode::NoSubcode);
}

std::unique_ptr<SOAPDetail> ONVIFFault::createDetail() const
{
    return std::make_unique<SOAPDefaultDetail>(dvr::UString(), SOAPText::English);
}
