// The coordinate spaces of the ONVIF PTZ service: an axis range, a space description with its ranges,
// and the eight generic spaces with their URIs.
#pragma once

#include "onvif/service/onvif_device_management_service_body.h"

#include <cstdint>

// One axis range, "XRange" or "YRange" with "Min" and "Max". A plain value.
class ONVIFXYRange : public ONVIFDeviceManagementServiceBody {
public:
    // Undefined: the range is not set and writes nothing.
    enum Type : std::int32_t { Undefined = 0, XRange = 1, YRange = 2 };

    explicit ONVIFXYRange(Type type = Undefined, std::int32_t min = 0, std::int32_t max = 0)
        : type(type), min(min), max(max)
    {
    }

    // Nothing when Undefined; else "XRange" for XRange and "YRange" for any other type under parent
    // (ONVIF schema namespace), holding "Min" and "Max" as "%d".
    void addXml(_xmlNode* parent) const override;
    // Reads the "XRange" or "YRange" element itself: its name sets the type (any other name sets
    // Undefined and reads nothing more), its "Min" and "Max" children the bounds as strtol reads them.
    void parse(_xmlNode* element) override;

    Type type;
    std::int32_t min;
    std::int32_t max;
};

// A space description: "URI", "XRange" and, for a two-dimensional space, "YRange", under an element
// whose name elementName() gives. A plain value.
class ONVIFRange : public ONVIFDeviceManagementServiceBody {
public:
    // twoDimensional: 1 for a space with a Y range; only 1 counts. Never changed by parsing.
    explicit ONVIFRange(std::int32_t twoDimensional = 0) : twoDimensional(twoDimensional) {}

    // Appends the element named by elementName() under parent (ONVIF schema namespace) with "URI"
    // (always), the X range and, when two-dimensional, the Y range.
    void addXml(_xmlNode* parent) const override;
    // Reads the element that holds the space, whatever its name: "URI" (all its text), "XRange", and
    // "YRange" only when two-dimensional; the last of repeated children wins.
    void parse(_xmlNode* element) override;
    // "Range".
    dvr::UString elementName() const override;

    std::int32_t twoDimensional;
    dvr::UString uri;
    ONVIFXYRange xRange;
    ONVIFXYRange yRange;
};

// One of the generic spaces, written under the element name of the space its URI names.
class ONVIFPTZSpace : public ONVIFRange {
public:
    enum Type : std::int32_t {
        UnknownSpace = 0,
        AbsolutePanTiltPositionSpace = 1,
        AbsoluteZoomPositionSpace = 2,
        RelativePanTiltTranslationSpace = 3,
        RelativeZoomTranslationSpace = 4,
        ContinuousPanTiltVelocitySpace = 5,
        ContinuousZoomVelocitySpace = 6,
        PanTiltSpeedSpace = 7,
        ZoomSpeedSpace = 8,
    };

    // The URI of the type, an X range from xMin to xMax and a Y range from yMin to yMax; only the
    // pan/tilt position, translation and velocity spaces are two-dimensional (the Y range of the
    // others is kept but never written).
    ONVIFPTZSpace(Type type, std::int32_t xMin, std::int32_t xMax, std::int32_t yMin, std::int32_t yMax);

    // Writes nothing for a URI that names none of the generic spaces, as such a space has no element
    // name; else as ONVIFRange.
    void addXml(_xmlNode* parent) const override;
    // toType of the URI held.
    Type type() const;
    // The name of the type of the URI held (not of the type it was made with); "" for UnknownSpace.
    dvr::UString elementName() const override;

    // The generic space URI of a type; "" for UnknownSpace and values outside the enumeration.
    static dvr::UString toURI(Type type);
    // The type whose URI equals uri byte for byte; UnknownSpace when none does.
    static Type toType(dvr::UString const& uri);
};
