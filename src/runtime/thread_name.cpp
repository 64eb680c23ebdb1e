// Derivation of the short thread names; the daemon does not apply them.
#include "runtime/thread_name.h"

#include <string_view>

namespace {

void replaceAll(std::string& text, std::string_view what, std::string_view with)
{
    std::string::size_type at = 0;
    while ((at = text.find(what, at)) != std::string::npos) {
        text.replace(at, what.size(), with);
        at += with.size();
    }
}

} // namespace

namespace dvr {

std::string shortThreadName(char const* text)
{
    std::string name = text != nullptr ? text : "";
    std::string::size_type const colon = name.rfind(':');
    if (colon != std::string::npos)
        name.erase(colon);
    std::string::size_type const blank = name.rfind(' ');
    if (blank != std::string::npos)
        name.erase(0, blank + 1);
    replaceAll(name, "dvr", "");
    replaceAll(name, ":", "");
    replaceAll(name, "Thread", "T");
    return name;
}

} // namespace dvr

void SetThreadName(char const* text)
{
    SetThreadName_impl(dvr::shortThreadName(text).c_str());
}

void SetThreadName_impl(char const* /*shortName*/)
{
}
