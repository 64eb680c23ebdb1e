// The bases shared by every WS header and WS body.
#include "xml/ws_element.h"

#include "xml/namespace_names.h"

dvr::UString WSElement::addressingNamespace() const
{
    return dvr::xmlns::addressing;
}
