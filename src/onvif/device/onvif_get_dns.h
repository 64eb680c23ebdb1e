// The device service's GetDNS answer: whether the DNS settings come from DHCP, the search domain and
// the name servers. Modelled for reading and writing; the device front-end does not serve GetDNS.
#pragma once

#include "onvif/service/onvif_ip_address.h"

#include <vector>

// The "DNSInformation" element. A plain value.
class ONVIFDNSInformation : public ONVIFDeviceManagementServiceBody {
public:
    // Adds "DNSInformation" (device namespace) under parent with "FromDHCP", one "SearchDomain",
    // then one "DNSFromDHCP" per entry and one "DNSManual" per entry, in the ONVIF schema namespace;
    // an address without a type gives an empty element.
    void addXml(_xmlNode* parent) const override;
    // Reads one "DNSInformation" element: later "FromDHCP" and "SearchDomain" replace earlier ones;
    // each "DNSManual" and "DNSFromDHCP" appends an address (an IPv4 one with empty text before
    // reading, up to the list bound). Nothing is cleared first.
    void parse(_xmlNode* element) override;

    bool fromDHCP = false;
    dvr::UString searchDomain;
    std::vector<ONVIFIPAddress> dnsFromDHCP;
    std::vector<ONVIFIPAddress> dnsManual;
};

// The GetDNSResponse body. The request has no body of its own. Owned by its envelope.
class GetDNSResponseBody : public ONVIFDeviceManagementServiceBody {
public:
    // Adds "GetDNSResponse" (device namespace) holding the DNS information.
    void addXml(_xmlNode* parent) const override;
    // Every "DNSInformation" child is read into info; their server lists accumulate.
    void parse(_xmlNode* element) override;

    ONVIFDNSInformation info;
};
