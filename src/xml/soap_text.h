// A text with its language, written and read as a SOAP 1.2 Text element with an xml:lang attribute.
#pragma once

#include "xml/soap_element.h"

class SOAPText : public SOAPElement {
public:
    enum Language : int { UnknownLanguage = 0, English = 1, Finnish = 2 };

    SOAPText() = default;
    SOAPText(dvr::UString textValue, Language lang) : text(std::move(textValue)), language(lang) {}

    // "en", "fi"; "" for UnknownLanguage and any other value.
    static dvr::UString toString(Language language);
    // Compared without case with "en" and "fi"; anything else (a regional form, "") is UnknownLanguage.
    static Language toLanguage(dvr::UString const& text);

    // Adds a Text element in the SOAP 1.2 namespace with the text and an xml:lang attribute. Writing
    // UnknownLanguage is a broken expectation; it writes an empty language.
    void addXml(_xmlNode* parent) const override;
    // Reads a Text element itself, or else the first Text child of the node; nothing changes when
    // there is none.
    void parse(_xmlNode* node) override;

    dvr::UString text;
    Language language = English;
};
