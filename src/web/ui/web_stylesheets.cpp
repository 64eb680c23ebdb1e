// Loading and applying the stylesheets.
#include "web/ui/web_stylesheets.h"

#include "tools/path.h"
#include "xml/xml_element.h"

#include <libxml/tree.h>

#include <array>
#include <atomic>
#include <mutex>

namespace {

std::mutex s_loadLock;
std::array<std::atomic<_xsltStylesheet*>, 3> s_sheets{};

_xsltStylesheet* loadSheet(char const* name)
{
    return XMLElement::parseStylesheet(
        getPathWithParams(dvrPathWithParams::StyleSheet, 1, dvr::UString::fromASCII(name), {}, {}));
}

} // namespace

void WebStylesheets::load()
{
    std::lock_guard lock(s_loadLock);
    if (s_sheets[Main].load() != nullptr)
        return;
    // The libxml2 process defaults stay as they are: each sheet is parsed with its own options.
    s_sheets[Menu].store(loadSheet("menu.xsl"));
    s_sheets[SystemMenu].store(loadSheet("systemmenu.xsl"));
    s_sheets[Main].store(loadSheet("main.xsl"));
}

dvr::UString WebStylesheets::render(_xmlDoc* doc, Sheet sheet)
{
    if (doc == nullptr)
        return {};
    _xsltStylesheet* const stylesheet = s_sheets[sheet].load();
    if (stylesheet == nullptr) {
        xmlFreeDoc(doc);
        return {};
    }
    return XMLElement::toString(doc, stylesheet, true);
}
