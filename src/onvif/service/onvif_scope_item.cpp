// One ONVIF scope URI.
#include "onvif/service/onvif_scope_item.h"

#include <cctype>
#include <string>
#include <vector>

#include <string>

namespace {

// The text as it stands when it is valid UTF-8; cutting a byte string may split a character.
dvr::UString text(std::string const& bytes)
{
    // Bytes that are not valid UTF-8 are expected to give an empty text, as for a scheme cut down
    // to the single byte C3.
    return dvr::UString::fromUTF8(bytes);
}

} // namespace

dvr::UString ONVIFScopeItem::toString(Category category)
{
    switch (category) {
    case ProfileCategory:
        return "profile";
    case LocationCategory:
        return "location";
    case HardwareCategory:
        return "hardware";
    case NameCategory:
        return "name";
    case TypeCategory:
        return "type";
    case NoneCategory:
        break;
    }
    return {};
}

ONVIFScopeItem::Category ONVIFScopeItem::toCategory(dvr::UString const& text)
{
    // Only A to Z are folded, by hand, so the result does not depend on the process locale.
    std::string lower = text.getUTF8();
    for (char& c : lower) {
        if (c >= 'A' && c <= 'Z')
            c = static_cast<char>(c - 'A' + 'a');
    }
    for (Category const category : {ProfileCategory, LocationCategory, HardwareCategory, NameCategory, TypeCategory}) {
        if (toString(category).getUTF8() == lower)
            return category;
    }
    return NoneCategory;
}

ONVIFScopeItem ONVIFScopeItem::toScopeItem(dvr::UString const& uri)
{
    std::string const& bytes = uri.getUTF8();
    std::string scheme;
    std::string authority;
    std::string path;
    std::size_t const slashes = bytes.find("//");
    if (slashes == std::string::npos) {
        path = bytes;
    } else {
        if (slashes > 0)
            scheme = bytes.substr(0, slashes - 1);
        std::size_t const start = slashes + 2;
        std::size_t const end = bytes.find_first_of(":/", start);
        authority = bytes.substr(start, end == std::string::npos ? std::string::npos : end - start);
        std::size_t pathStart = end;
        if (end != std::string::npos && bytes[end] == ':')
            pathStart = bytes.find('/', end); // the port is dropped
        if (pathStart != std::string::npos)
            path = bytes.substr(pathStart);
    }
    if (!path.empty() && path[0] == '/')
        path.erase(0, 1);

    // Without a slash this is npos and substr takes the whole path, so "type" alone is a category
    // with an empty value.
    std::size_t const segmentEnd = path.find('/');
    Category const category = toCategory(text(path.substr(0, segmentEnd)));
    ONVIFScopeItem item;
    item.category = category;
    if (category == NoneCategory)
        item.value = text(path);
    else
        item.value = segmentEnd == std::string::npos ? dvr::UString() : text(path.substr(segmentEnd + 1));
    item.schemeAttribute = text(scheme);
    item.authorityAttribute = text(authority);
    return item;
}

std::unique_ptr<WSDiscoveryScope> ONVIFScopeItem::clone() const
{
    return std::make_unique<ONVIFScopeItem>(*this);
}

dvr::UString ONVIFScopeItem::toString() const
{
    dvr::UString result = schemeAttribute + dvr::UString("://") + authorityAttribute + dvr::UString("/");
    if (category != NoneCategory)
        result += toString(category) + dvr::UString("/");
    return result + value;
}

namespace {

// The segments of a value between slashes, empty ones included; none for an empty value.
std::vector<std::string> segments(dvr::UString const& value)
{
    // Empty segments count: "a//b" gives "a", "" and "b", and "a/" gives "a" and "".
    std::vector<std::string> result;
    if (value.empty())
        return result;
    std::string const& bytes = value.getUTF8();
    std::size_t start = 0;
    while (true) {
        std::size_t const slash = bytes.find('/', start);
        result.push_back(bytes.substr(start, slash == std::string::npos ? std::string::npos : slash - start));
        if (slash == std::string::npos)
            return result;
        start = slash + 1;
    }
}

std::string lower(std::string text)
{
    for (char& c : text)
        c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return text;
}

} // namespace

bool ONVIFScopeItem::isValid() const
{
    return !(schemeAttribute == "onvif" && category == NoneCategory && !value.empty());
}

bool ONVIFScopeItem::matches(WSDiscoveryScope const* other) const
{
    if (other == nullptr)
        return false;
    auto const* item = dynamic_cast<ONVIFScopeItem const*>(other);
    // A scope of another class is compared through its URI text, so both sides are split by the
    // same rules.
    ONVIFScopeItem const asked = item != nullptr ? *item : toScopeItem(other->toString());
    if (!isValid() || !asked.isValid())
        return false;
    // These two are compared exactly; letter case is ignored only for the category word, while
    // parsing, and for the value segments below.
    if (schemeAttribute != asked.schemeAttribute || authorityAttribute != asked.authorityAttribute)
        return false;
    if (category != asked.category)
        return asked.category == NoneCategory;
    std::vector<std::string> const own = segments(value);
    std::vector<std::string> const wanted = segments(asked.value);
    // A longer request cannot be a leading part, and returning here keeps own[i] in range. Whole
    // segments are compared: "building" matches "building/headquarter", but "build" does not. An
    // empty request value has no segments and so matches every value of the category.
    if (wanted.size() > own.size())
        return false;
    for (std::size_t i = 0; i < wanted.size(); ++i) {
        if (lower(wanted[i]) != lower(own[i]))
            return false;
    }
    return true;
}
