// Namespace bindings and lists of them.
#include "xml/xml_namespaces.h"

dvr::UString XMLNamespaces::prefix(dvr::UString const& uri) const
{
    for (auto const& binding : *this) {
        if (binding.uri == uri)
            return binding.prefix;
    }
    return {};
}

dvr::UString XMLNamespaces::uri(dvr::UString const& prefix) const
{
    for (auto const& binding : *this) {
        if (binding.prefix == prefix)
            return binding.uri;
    }
    return {};
}

XMLNamespaceURIs& XMLNamespaceURIs::operator+=(XMLNamespaceURIs const& other)
{
    // Copied first: other may be this list.
    std::vector<dvr::UString> const added(other.begin(), other.end());
    insert(end(), added.begin(), added.end());
    return *this;
}
