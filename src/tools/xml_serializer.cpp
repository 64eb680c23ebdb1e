// The XML form of serialisable objects, built and read with the framework's XML classes.
#include "tools/xml_serializer.h"

#include <wx/log.h>
#include <wx/sstream.h>
#include <wx/xml/xml.h>

#include <cstring>
#include <map>

namespace dvr {

namespace {

wxXmlNode* makeElement(Serializable const& object, boost::optional<UString> const& name)
{
    auto* element = new wxXmlNode(wxXML_ELEMENT_NODE, object.getTypeName().getWX());
    if (name)
        element->AddAttribute("name", name->getWX());
    wxXmlNode* last = nullptr;
    auto append = [&](wxXmlNode* child) {
        // Appending after the last child keeps the order without walking the list each time.
        if (last)
            element->InsertChildAfter(child, last);
        else
            element->AddChild(child);
        last = child;
    };
    if (object.hasValue())
        append(new wxXmlNode(wxXML_TEXT_NODE, wxString(), object.getValueString().getWX()));
    for (auto const& [memberName, member] : object.getSerializableMembers())
        append(makeElement(*member, memberName));
    return element;
}

std::unique_ptr<SerializableObjectModel> makeModel(wxXmlNode const& element)
{
    // The document keeps white space, so a value keeps its leading blanks even when the loader gets
    // its text in pieces. Blank text beside member elements is the writer's indentation, not a value,
    // as is the last line end with the blanks behind it that the writer put after a value before its
    // first member; an element without members keeps a value of blanks only.
    bool hasMembers = false;
    for (wxXmlNode const* child = element.GetChildren(); child; child = child->GetNext())
        hasMembers = hasMembers || child->GetType() == wxXML_ELEMENT_NODE;
    boost::optional<UString> value;
    for (wxXmlNode const* child = element.GetChildren(); child; child = child->GetNext()) {
        if (child->GetType() != wxXML_TEXT_NODE)
            continue;
        wxString const content = child->GetContent();
        if (hasMembers && content.find_first_not_of(" \t\r\n") == wxString::npos)
            continue;
        wxString kept = content;
        if (hasMembers) {
            std::size_t const lineEnd = kept.find_last_of('\n');
            if (lineEnd != wxString::npos && kept.find_first_not_of(" \t", lineEnd + 1) == wxString::npos)
                kept.erase(lineEnd);
        }
        value = UString::fromWX(kept);
        break;
    }
    auto model = std::make_unique<SerializableObjectModel>(UString::fromWX(element.GetName()), value);

    std::map<UString, std::unique_ptr<SerializableObjectModel>> members;
    for (wxXmlNode const* child = element.GetChildren(); child; child = child->GetNext()) {
        if (child->GetType() != wxXML_ELEMENT_NODE)
            continue;
        wxString name;
        if (!child->GetAttribute("name", &name))
            continue;
        members[UString::fromWX(name)] = makeModel(*child);
    }
    for (auto& [name, member] : members)
        model->addMember(name, std::move(member));
    return model;
}

} // namespace

std::string XMLSerializer::doSerialize(Serializable const& object, boost::optional<UString> const& name) const
{
    wxXmlDocument document;
    document.SetRoot(makeElement(object, name));
    wxString text;
    wxStringOutputStream out(&text);
    if (!document.Save(out, 2))
        return {};
    wxScopedCharBuffer const utf8 = text.utf8_str();
    if (text.length() != 0 && utf8.length() == 0)
        return {};
    return std::string(utf8.data(), utf8.length());
}

std::unique_ptr<SerializableObjectModel> XMLSerializer::doParse(char const* data, unsigned int length) const
{
    if (data == nullptr)
        return nullptr;
    std::size_t const size = length == 0 ? std::strlen(data) : ::strnlen(data, length);
    UString const text = UString::fromUTF8(std::string(data, size));
    if (text.empty())
        return nullptr;

    wxStringInputStream in(text.getWX());
    wxXmlDocument document;
    {
        // The loader reports syntax errors through the log; here a failure is only the null result.
        wxLogNull quiet;
        if (!document.Load(in, "UTF-8", wxXMLDOC_KEEP_WHITESPACE_NODES))
            return nullptr;
    }
    wxXmlNode const* root = document.GetRoot();
    if (root == nullptr)
        return nullptr;
    return makeModel(*root);
}

} // namespace dvr
