// The base of the request bodies that carry one token element.
#pragma once

#include "onvif/service/onvif_device_management_service_body.h"

// A request element named bodyName in bodyNamespace holding one element named tokenName (same
// namespace) with the token's text. Owned by its envelope.
class ONVIFDefaultGetBody : public ONVIFDeviceManagementServiceBody {
public:
    ONVIFDefaultGetBody(dvr::UString const& bodyName, dvr::UString const& bodyNamespace, dvr::UString const& tokenName,
                        dvr::UString const& token);

    // Appends the request element under parent and in it the token element, also when the token is
    // empty.
    void addXml(_xmlNode* parent) const override;
    // Reads the request element itself, whatever its name: the token is all the text of the last
    // child named tokenName in any namespace; without one it is left as it was.
    void parse(_xmlNode* element) override;

    dvr::UString token;
    dvr::UString bodyName;
    dvr::UString bodyNamespace;
    dvr::UString tokenName;
};
