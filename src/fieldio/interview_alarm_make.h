// The typed messages of the outside alarm service's "interVIEW_AlarmMake" operation: the request that
// carries one alarm and the service's answer, as SOAP bodies.
#pragma once

#include "text/ustring.h"
#include "xml/ws_body.h"

// The request: eight plain texts, carried unchanged (latitude and longitude are not read as numbers).
// A body without a WS-Addressing action, owned by the envelope it is set into (or by its maker). A
// plain value used by one thread at a time; addXml and addNamespaces change nothing and may run any
// number of times.
class IVinterVIEW_AlarmMake : public WSBody {
public:
    // An empty request made for the envelope (may be null), which it remembers; only
    // WSEnvelope::setBody puts it into the envelope.
    explicit IVinterVIEW_AlarmMake(WSEnvelope const* owner = nullptr) : WSElement(owner), WSBody(owner) {}

    // Appends "interVIEW_AlarmMake" under parent with "ivAuth", "ivChip", "ivZone" and "ivType"
    // always (empty elements for empty texts), then "ivComment", "ivLatitude", "ivLongitude" and
    // "ivExtra" each only when not empty; all in the service namespace when the document's root
    // declares it, else in the parent's. Written whether valid or not.
    void addXml(_xmlNode* parent) const override;
    // Reads the field elements among node's children by local name, whatever their namespace or
    // order; the last of a repeated element wins, other children are skipped, and a field whose
    // element is absent keeps its value.
    void parse(_xmlNode* node) override;
    // Declares the service namespace on the node under "iva" (or the first free "ns%i" when "iva" is
    // taken there).
    void addNamespaces(_xmlNode* envelope) const override;
    dvr::UString elementName() const override { return dvr::US("interVIEW_AlarmMake"); }

    // The authentication code, the recorder's identifier at the service and the zone are all set.
    bool isValid() const { return !auth.empty() && !chip.empty() && !zone.empty(); }

    dvr::UString auth;
    dvr::UString chip;
    dvr::UString zone;
    dvr::UString type;
    dvr::UString comment;
    dvr::UString latitude;
    dvr::UString longitude;
    dvr::UString extra;
};

// The service's answer: one text. Same ownership and threads as the request.
class IVinterVIEW_AlarmMakeResponse : public WSBody {
public:
    explicit IVinterVIEW_AlarmMakeResponse(WSEnvelope const* owner = nullptr) : WSElement(owner), WSBody(owner) {}

    // Appends "interVIEW_AlarmMakeResponse" with its "result" element, always (empty for an empty text).
    void addXml(_xmlNode* parent) const override;
    // Each "result" child, whatever its namespace, replaces the result; the last wins; nothing else
    // is read, and without one the result keeps its value.
    void parse(_xmlNode* node) override;
    void addNamespaces(_xmlNode* envelope) const override;
    dvr::UString elementName() const override { return dvr::US("interVIEW_AlarmMakeResponse"); }

    dvr::UString result;
};
