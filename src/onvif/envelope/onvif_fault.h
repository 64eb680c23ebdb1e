// The SOAP 1.2 faults of the ONVIF services: the generic ONVIF subcodes, the service-specific ones
// that refine them, and the fault that carries either with its English reason and detail texts.
#pragma once

#include "xml/soap_fault.h"

#include <cstdint>
#include <memory>

// One generic ONVIF subcode ("ter:OperationProhibited"), optionally refined by a nested specific
// subcode. Owned by its fault code; one thread at a time.
class ONVIFSubcode : public SOAPSubcode {
public:
    enum Subcode : std::int32_t {
        NoSubcode = 0,
        WellFormed = 1,
        TagMismatch = 2,
        Tag = 3,
        Namespace = 4,
        MissingAttr = 5,
        ProhibAttr = 6,
        InvalidArgs = 7,
        InvalidArgVal = 8,
        UnknownAction = 9,
        OperationProhibited = 10,
        NotAuthorized = 11,
        ActionNotSupported = 12,
        Action = 13,
        OutofMemory = 14,
        CriticalError = 15,
    };

    explicit ONVIFSubcode(Subcode subcodeValue = NoSubcode) : subcodeValue(subcodeValue) {}

    // The text after the "ter" prefix; "" for 0 and values outside 1 to 15.
    static dvr::UString toString(Subcode subcode);
    // The value whose text equals text exactly; NoSubcode when none does.
    static Subcode toSubcode(dvr::UString const& text);
    // Sender for 1 to 11, Receiver for 12 to 15, UnknownFault otherwise.
    static SOAPFaultCode::FaultCode faultCode(Subcode subcode);
    // The English texts; the language is accepted and does not change them. "" outside 1 to 15.
    static dvr::UString toReason(Subcode subcode, SOAPText::Language language = SOAPText::English);
    static dvr::UString toDetail(Subcode subcode, SOAPText::Language language = SOAPText::English);

    std::unique_ptr<SOAPSubcode> createSubcode() const override;
    // The prefix the error namespace has in scope at the node, a colon and the text (the bare text
    // when it is not declared).
    dvr::UString value(_xmlNode* subcodeElement) const override;
    // The part after the first colon, whatever the prefix; a text without colon gives NoSubcode.
    void setValue(dvr::UString const& text, _xmlNode* valueElement) override;

    Subcode subcodeValue;
};

// One service-specific subcode, sent nested under the generic subcode its table names.
class ONVIFSpecificSubcode : public SOAPSubcode {
public:
    enum SpecificSubcode : std::int32_t {
        NoSpecificSubcode = 0,
        ConfigurationConflict = 1,
        NoConfig = 2,
        ConfigModify = 3,
        NoProfile = 4,
        AudioNotSupported = 5,
        MaxNVTProfiles = 6,
        AudioOutputNotSupported = 7,
        AudioDecodingNotSupported = 8,
        IncompleteConfiguration = 9,
        MaxOSDs = 10,
        ProfileExists = 11,
        DeletionOfFixedProfile = 12,
        VideoAnalyticsNotSupported = 13,
        InvalidStreamSetup = 14,
        StreamConflict = 15,
        InvalidMulticastSettings = 16,
        NoVideoSourceMode = 17,
        MovingPTZ = 18,
        TooManyPresets = 19,
        PTZNotSupported = 20,
        PresetExist = 21,
        NoStatus = 22,
        CannotOverwriteHome = 23,
        NoPTZConfiguration = 24,
        NoEntity = 25,
        InvalidPosition = 26,
        InvalidTranslation = 27,
        InvalidSpeed = 28,
        InvalidVelocity = 29,
        InvalidPresetName = 30,
        NoPTZProfile = 31,
        TimeoutNotSupported = 32,
        NoToken = 33,
        NoHomePosition = 34,
        SpaceNotSupported = 35,
        InvalidPresetTour = 36,
        OptionalActionNotSupported = 37,
    };

    explicit ONVIFSpecificSubcode(SpecificSubcode subcodeValue = NoSpecificSubcode) : subcodeValue(subcodeValue) {}

    static dvr::UString toString(SpecificSubcode subcode);
    static SpecificSubcode toSpecificSubcode(dvr::UString const& text);
    // The generic subcode it is sent under; NoSubcode outside 1 to 37.
    static ONVIFSubcode::Subcode toSubcode(SpecificSubcode subcode);
    static dvr::UString toReason(SpecificSubcode subcode, SOAPText::Language language = SOAPText::English);
    static dvr::UString toDetail(SpecificSubcode subcode, SOAPText::Language language = SOAPText::English);

    std::unique_ptr<SOAPSubcode> createSubcode() const override;
    dvr::UString value(_xmlNode* subcodeElement) const override;
    void setValue(dvr::UString const& text, _xmlNode* valueElement) override;

    SpecificSubcode subcodeValue;
};

// The fault code of an ONVIF fault: the SOAP code of its generic subcode and the subcode chain.
class ONVIFFaultCode : public SOAPFaultCode {
public:
    // Subcode 0 gives code 0 without subcode.
    explicit ONVIFFaultCode(ONVIFSubcode::Subcode subcode = ONVIFSubcode::NoSubcode);
    explicit ONVIFFaultCode(ONVIFSpecificSubcode::SpecificSubcode subcode);

    std::unique_ptr<SOAPSubcode> createSubcode() const override;
};

// An ONVIF fault with its code, one English reason and one English detail; the default one is what
// the parser fills. Owned by its envelope; one thread at a time.
class ONVIFFault : public SOAPFault {
public:
    ONVIFFault() = default;
    explicit ONVIFFault(ONVIFSubcode::Subcode subcode);
    explicit ONVIFFault(ONVIFSpecificSubcode::SpecificSubcode subcode);

    // The generic subcode of the code, NoSubcode without one; and the nested specific one.
    ONVIFSubcode::Subcode subcode() const;
    ONVIFSpecificSubcode::SpecificSubcode specificSubcode() const;

    std::unique_ptr<SOAPFaultCode> createFaultCode() const override;
    std::unique_ptr<SOAPDetail> createDetail() const override;
};
