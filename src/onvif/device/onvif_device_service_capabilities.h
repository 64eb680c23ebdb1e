// The device service's GetServiceCapabilities payload with its Network, Security and System parts,
// and the response body that carries it.
#pragma once

#include "onvif/service/onvif_service_capabilities.h"

#include <cstdint>
#include <memory>

// Written as "Capabilities" in the device service namespace holding "Network", "Security" and
// "System" in that order, each part's values as unqualified attributes of its element. The device
// payload's own element carries no attributes. A plain value; one thread at a time.
class ONVIFDeviceServiceCapabilities : public ONVIFDefaultServiceCapabilities {
public:
    // One part: an element of its own name in the device service namespace whose attributes hold
    // the part's values.
    class ONVIFDeviceCapability : public ONVIFDeviceManagementServiceBody {
    public:
        // Adds the part's element under parent and has onAddXml fill it.
        void addXml(_xmlNode* parent) const override;
        // Given the part's element: onParseStarted with it, then onNode with each child node.
        void parse(_xmlNode* element) override;
        virtual std::unique_ptr<ONVIFDeviceCapability> clone() const = 0;

        dvr::UString const& partName() const { return m_name; }

    protected:
        explicit ONVIFDeviceCapability(dvr::UString name) : m_name(std::move(name)) {}
        ONVIFDeviceCapability(ONVIFDeviceCapability const&) = default;
        ONVIFDeviceCapability& operator=(ONVIFDeviceCapability const&) = default;

        virtual void onAddXml(_xmlNode* element) const = 0;
        virtual void onParseStarted(_xmlNode*) {}
        virtual void onNode(_xmlNode*) {}

    private:
        dvr::UString m_name;
    };

    // "Network": carries no values; an empty element.
    class NetworkCapabilityBody : public ONVIFDeviceCapability {
    public:
        NetworkCapabilityBody() : ONVIFDeviceCapability("Network") {}
        std::unique_ptr<ONVIFDeviceCapability> clone() const override;

    protected:
        void onAddXml(_xmlNode*) const override {}
    };

    // "Security": fourteen flags and the most users, every one written; reading sets every value
    // from the element, a missing attribute giving false or 0.
    class SecurityCapabilityBody : public ONVIFDeviceCapability {
    public:
        SecurityCapabilityBody() : ONVIFDeviceCapability("Security") {}
        std::unique_ptr<ONVIFDeviceCapability> clone() const override;

        bool tls10 = false;
        bool tls11 = false;
        bool tls12 = false;
        bool onboardKeyGeneration = false;
        bool accessPolicyConfig = false;
        bool defaultAccessPolicy = false;
        bool dot1X = false;
        bool remoteUserHandling = false;
        bool x509Token = false;
        bool samlToken = false;
        bool kerberosToken = false;
        bool usernameToken = false;
        bool httpDigest = false;
        bool relToken = false;
        std::int32_t maxUsers = 0;

    protected:
        void onAddXml(_xmlNode* element) const override;
        void onParseStarted(_xmlNode* element) override;
    };

    // "System": ten flags, all written; reading sets every one from the element.
    class SystemCapabilityBody : public ONVIFDeviceCapability {
    public:
        SystemCapabilityBody() : ONVIFDeviceCapability("System") {}
        std::unique_ptr<ONVIFDeviceCapability> clone() const override;

        bool discoveryResolve = false;
        bool discoveryBye = false;
        bool remoteDiscovery = false;
        bool systemBackup = false;
        bool systemLogging = false;
        bool firmwareUpgrade = false;
        bool httpFirmwareUpgrade = false;
        bool httpSystemBackup = false;
        bool httpSystemLogging = false;
        bool httpSupportInformation = false;

    protected:
        void onAddXml(_xmlNode* element) const override;
        void onParseStarted(_xmlNode* element) override;
    };

    ONVIFDeviceServiceCapabilities() : ONVIFDefaultServiceCapabilities(DeviceService) {}

    std::unique_ptr<ONVIFDefaultServiceCapabilities> clone() const override;

    NetworkCapabilityBody network;
    SecurityCapabilityBody security;
    SystemCapabilityBody system;

protected:
    void onAddXml(_xmlNode* capabilities) const override;
    // "Network", "Security" and "System" children, in any namespace and order, go to their part;
    // a repeated part is read again over the earlier one; other nodes are skipped.
    void onNode(_xmlNode* child) override;
};

// The device service's GetServiceCapabilitiesResponse body. Owned by its envelope.
class GetDeviceServiceCapabilitiesResponseBody : public ONVIFDeviceManagementServiceBody {
public:
    // Adds "GetServiceCapabilitiesResponse" in the device service namespace holding the payload.
    void addXml(_xmlNode* parent) const override;
    // Every "Capabilities" child is read into the payload in turn; without one it keeps its values.
    void parse(_xmlNode* element) override;

    ONVIFDeviceServiceCapabilities capabilities;
};
