// The categories of the device service's GetCapabilities answer: the category names, one body class per
// category the recorder reports (Device, Events, Media, PTZ) and the factory that reads a received
// category element.
#pragma once

#include "onvif/device/onvif_version.h"

#include <cstdint>
#include <memory>
#include <vector>

// One category of a GetCapabilities answer: its service address and its own values, written as the
// children of the category element that the response makes (all in the ONVIF schema namespace, flags as
// "true" or "false"). Owned by its response body; one thread at a time.
class ONVIFDefaultCapabilitiesBody : public ONVIFDeviceManagementServiceBody {
public:
    enum Category : std::int32_t {
        NoCategory = 0,
        All = 1,
        Analytics = 2,
        Device = 3,
        Events = 4,
        Imaging = 5,
        Media = 6,
        PTZ = 7
    };

    // "All", "Analytics", "Device", "Events", "Imaging", "Media", "PTZ"; any other value is a broken
    // expectation and gives "".
    static dvr::UString toString(Category category);
    // The category whose text equals text byte for byte; NoCategory when none does.
    static Category toCategory(dvr::UString const& text);
    // A new body read from one child of a received Capabilities element: Device, Events, Media or PTZ;
    // null for any other element or node.
    static std::unique_ptr<ONVIFDefaultCapabilitiesBody> create(_xmlNode* node);

    // Writes "XAddr" (always) and then the category's own children into the category element.
    void addXml(_xmlNode* element) const override;
    // Reads the category element: "XAddr" sets the address, every other child goes to onNode.
    void parse(_xmlNode* element) override;
    // A deep copy owned by the caller.
    virtual std::unique_ptr<ONVIFDefaultCapabilitiesBody> clone() const = 0;

    Category category() const { return m_category; }

    dvr::UString xAddr;

protected:
    explicit ONVIFDefaultCapabilitiesBody(Category category) : m_category(category) {}
    ONVIFDefaultCapabilitiesBody(ONVIFDefaultCapabilitiesBody const&) = default;
    ONVIFDefaultCapabilitiesBody& operator=(ONVIFDefaultCapabilitiesBody const&) = default;

    virtual void onAddXml(_xmlNode*) const {}
    virtual void onNode(_xmlNode*) {}

private:
    Category m_category;
};

// The "Device" category: a list of parts, each its own element under the category element.
class ONVIFDeviceCapabilities : public ONVIFDefaultCapabilitiesBody {
public:
    class ONVIFDeviceCapability : public ONVIFDeviceManagementServiceBody {
    public:
        // Adds the part's element (ONVIF schema namespace) under the Device element and fills it.
        void addXml(_xmlNode* parent) const override;
        // Hands each child node of the part's element to onNode.
        void parse(_xmlNode* element) override;
        virtual std::unique_ptr<ONVIFDeviceCapability> clone() const = 0;

        dvr::UString const& partName() const { return m_name; }

    protected:
        explicit ONVIFDeviceCapability(dvr::UString name) : m_name(std::move(name)) {}
        ONVIFDeviceCapability(ONVIFDeviceCapability const&) = default;
        ONVIFDeviceCapability& operator=(ONVIFDeviceCapability const&) = default;

        virtual void onAddXml(_xmlNode* element) const = 0;
        virtual void onNode(_xmlNode*) {}

    private:
        dvr::UString m_name;
    };

    // "Network": no values; an empty element.
    class NetworkCapabilityBody : public ONVIFDeviceCapability {
    public:
        NetworkCapabilityBody() : ONVIFDeviceCapability("Network") {}
        std::unique_ptr<ONVIFDeviceCapability> clone() const override;

    protected:
        void onAddXml(_xmlNode*) const override {}
    };

    // "System": six flags, then one "SupportedVersions" per version.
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
        std::vector<ONVIFVersion> supportedVersions;

    protected:
        void onAddXml(_xmlNode* element) const override;
        // The six flags; each "SupportedVersions" appends a version (up to the list bound).
        void onNode(_xmlNode* child) override;
    };

    // "IO": no values; an empty element.
    class IOCapabilityBody : public ONVIFDeviceCapability {
    public:
        IOCapabilityBody() : ONVIFDeviceCapability("IO") {}
        std::unique_ptr<ONVIFDeviceCapability> clone() const override;

    protected:
        void onAddXml(_xmlNode*) const override {}
    };

    // "Security": eight flags.
    class SecurityCapabilityBody : public ONVIFDeviceCapability {
    public:
        SecurityCapabilityBody() : ONVIFDeviceCapability("Security") {}
        std::unique_ptr<ONVIFDeviceCapability> clone() const override;

        bool tls11 = false;
        bool tls12 = false;
        bool onboardKeyGeneration = false;
        bool accessPolicyConfig = false;
        bool x509Token = false;
        bool samlToken = false;
        bool kerberosToken = false;
        bool relToken = false;

    protected:
        void onAddXml(_xmlNode* element) const override;
        void onNode(_xmlNode* child) override;
    };

    ONVIFDeviceCapabilities() : ONVIFDefaultCapabilitiesBody(Device) {}
    // Deep: the copy holds a clone of each part.
    ONVIFDeviceCapabilities(ONVIFDeviceCapabilities const& other);
    ONVIFDeviceCapabilities& operator=(ONVIFDeviceCapabilities const& other);
    ~ONVIFDeviceCapabilities() override;

    std::unique_ptr<ONVIFDefaultCapabilitiesBody> clone() const override;

    // Written in list order; reading appends a part per "Network", "System", "IO" or "Security" child.
    std::vector<std::unique_ptr<ONVIFDeviceCapability>> parts;

protected:
    void onAddXml(_xmlNode* element) const override;
    void onNode(_xmlNode* child) override;
};

// The "Events" category: three flags.
class ONVIFEventCapabilities : public ONVIFDefaultCapabilitiesBody {
public:
    ONVIFEventCapabilities() : ONVIFDefaultCapabilitiesBody(Events) {}
    std::unique_ptr<ONVIFDefaultCapabilitiesBody> clone() const override;

    bool wsSubscriptionPolicySupport = false;
    bool wsPullPointSupport = false;
    bool wsPausableSubscriptionManagerInterfaceSupport = false;

protected:
    void onAddXml(_xmlNode* element) const override;
    void onNode(_xmlNode* child) override;
};

// The "Media" category: its streaming flags.
class ONVIFMediaCapabilities : public ONVIFDefaultCapabilitiesBody {
public:
    // "StreamingCapabilities" with three flags.
    class StreamingCapabilities : public ONVIFDeviceManagementServiceBody {
    public:
        // Adds "StreamingCapabilities" under the Media element with its three flags.
        void addXml(_xmlNode* parent) const override;
        void parse(_xmlNode* element) override;

        bool rtpMulticast = false;
        bool rtpTcp = false;
        bool rtpRtspTcp = false;
    };

    ONVIFMediaCapabilities() : ONVIFDefaultCapabilitiesBody(Media) {}
    std::unique_ptr<ONVIFDefaultCapabilitiesBody> clone() const override;

    StreamingCapabilities streamingCapabilities;

protected:
    void onAddXml(_xmlNode* element) const override;
    void onNode(_xmlNode* child) override;
};

// The "PTZ" category: the address only.
class ONVIFPTZCapabilities : public ONVIFDefaultCapabilitiesBody {
public:
    ONVIFPTZCapabilities() : ONVIFDefaultCapabilitiesBody(PTZ) {}
    std::unique_ptr<ONVIFDefaultCapabilitiesBody> clone() const override;
};
