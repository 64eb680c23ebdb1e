// SOAP faults in the SOAP 1.2 form: code with its chain of subcodes, reason texts, node, role and
// detail. Each part writes itself into the element its parent made for it and reads itself from the
// element its parent found; the factory hooks let message families plug in their own kinds.
#pragma once

#include "xml/soap_element.h"
#include "xml/soap_text.h"

#include <memory>
#include <vector>

// One level of the subcode chain; each kind says how its Value text is made and read. Owns the
// nested subcode.
class SOAPSubcode : public SOAPBody {
public:
    // Writes Value (from `value`) and the nested chain into the Subcode element it is given.
    void addXml(_xmlNode* subcodeElement) const override;
    // Reads Value (through setValue) and a nested Subcode, which replaces the one held.
    void parse(_xmlNode* subcodeElement) override;

    // A new subcode object for a nested Subcode element.
    virtual std::unique_ptr<SOAPSubcode> createSubcode() const = 0;
    // The text of the Value element written under subcodeElement.
    virtual dvr::UString value(_xmlNode* subcodeElement) const = 0;
    // Takes the text of a Value element as this subcode's value.
    virtual void setValue(dvr::UString const& text, _xmlNode* valueElement) = 0;

    std::unique_ptr<SOAPSubcode> subcode;
};

// A subcode whose value is kept and written as plain text, prefix included.
class SOAPDefaultSubcode : public SOAPSubcode {
public:
    SOAPDefaultSubcode() = default;
    explicit SOAPDefaultSubcode(dvr::UString valueText) : subcodeValue(std::move(valueText)) {}

    std::unique_ptr<SOAPSubcode> createSubcode() const override;
    dvr::UString value(_xmlNode* subcodeElement) const override;
    void setValue(dvr::UString const& text, _xmlNode* valueElement) override;

    dvr::UString subcodeValue;
};

class SOAPFaultCode : public SOAPBody {
public:
    enum FaultCode : int {
        UnknownFault = 0,
        DataEncodingUnknownFault = 1,
        MustUnderstandFault = 2,
        ReceiverFault = 3,
        SenderFault = 4,
        VersionMismatchFault = 5,
    };

    SOAPFaultCode() = default;
    explicit SOAPFaultCode(FaultCode code, std::unique_ptr<SOAPSubcode> sub = {})
        : value(code), subcode(std::move(sub))
    {
    }

    // The texts "DataEncodingUnknown" to "VersionMismatch"; "" outside 1 to 5.
    static dvr::UString toString(FaultCode code);
    // Exact, case-sensitive; no match gives UnknownFault.
    static FaultCode toFaultCode(dvr::UString const& text);

    // Value is the SOAP 1.2 prefix in scope, a colon and the code text (the bare text when no prefix
    // is in scope); then the subcode chain.
    void addXml(_xmlNode* codeElement) const override;
    // The Value prefix is not resolved: the text after the first colon is the code (no colon: 0).
    void parse(_xmlNode* codeElement) override;

    virtual bool isValid() const { return value != UnknownFault; }
    virtual std::unique_ptr<SOAPSubcode> createSubcode() const;

    FaultCode value = UnknownFault;
    std::unique_ptr<SOAPSubcode> subcode;
};

class SOAPReasonText : public virtual SOAPBody {
public:
    SOAPReasonText(dvr::UString textValue, SOAPText::Language language)
        : text(std::move(textValue)), langA(language)
    {
    }

    // Fills the Text element it is given: the text and the xml:lang attribute ("" for UnknownLanguage).
    void addXml(_xmlNode* textElement) const override;
    // A Text without language attribute reads as UnknownLanguage.
    void parse(_xmlNode* textElement) override;

    dvr::UString text;
    SOAPText::Language langA;
};

class SOAPFaultReason : public SOAPBody {
public:
    void addXml(_xmlNode* reasonElement) const override;
    // Appends every Text child to `texts`.
    void parse(_xmlNode* reasonElement) override;

    std::vector<std::unique_ptr<SOAPReasonText>> texts;
};

class SOAPDetail : public virtual SOAPBody {
public:
    virtual bool isValid() const = 0;
};

// A detail of one language-tagged Text.
class SOAPDefaultDetail : public SOAPDetail {
public:
    SOAPDefaultDetail(dvr::UString textValue, SOAPText::Language language) : text(std::move(textValue)), langA(language) {}

    void addXml(_xmlNode* detailElement) const override;
    // The last Text child wins; with none the detail keeps what it had.
    void parse(_xmlNode* detailElement) override;
    bool isValid() const override { return !text.empty(); }

    dvr::UString text;
    SOAPText::Language langA;
};

// A fault body. All fault elements are in the SOAP 1.2 namespace; in an envelope that does not
// declare it (SOAP 1.1) they take their parent's namespace. Owns its code and detail.
class SOAPFault : public SOAPBody {
public:
    SOAPFault() = default;

    // Adds Fault under the Body element: Code, Reason, then Node, Role and Detail when set. A fault
    // without a code writes no Code element.
    void addXml(_xmlNode* bodyElement) const override;
    // Reads Code, Reason, Node, Role and Detail by local name; a second Code or Detail replaces the
    // first, a second Reason adds its texts. SOAP 1.1 fault children are not read.
    void parse(_xmlNode* faultElement) override;
    // The detail's namespaces, or none.
    XMLNamespaceURIs namespaces() const override;

    virtual std::unique_ptr<SOAPFaultCode> createFaultCode() const;
    virtual std::unique_ptr<SOAPDetail> createDetail() const;

    std::unique_ptr<SOAPFaultCode> code;
    SOAPFaultReason reason;
    dvr::UString node;
    dvr::UString role;
    std::unique_ptr<SOAPDetail> detail;
};
