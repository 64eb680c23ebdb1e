// URL templates: expansion, reading values out of replies, the reply cache and queued commands.
#include "cameras/url_template.h"

#include "network/fetch.h"
#include "network/ip_address.h"
#include "network/url_command_thread.h"
#include "network/url_credentials.h"
#include "objects/setting.h"
#include "objects/setting_set.h"
#include "tools/command.h"
#include "tools/steady_clock.h"
#include "users/passwords.h"

#include <wx/log.h>

#include <algorithm>
#include <array>
#include <chrono>
#include <utility>
#include <vector>

namespace {

constexpr char kMask[] = "****";

bool isWordCharacter(unsigned char byte)
{
    return (byte >= 'a' && byte <= 'z') || (byte >= 'A' && byte <= 'Z') || (byte >= '0' && byte <= '9') ||
           byte == '_' || byte == '-' || byte == '.';
}

// Settings whose stored text is a scrambled password: the set keeps these scrambled, so their value
// in a URL is the unscrambled one.
bool holdsPassword(dvr::UString const& name, std::uint32_t flags)
{
    return (flags & (DVR_SETTING_PASSWORD | DVR_SETTING_SECRET)) != 0 || name == dvr::US("password");
}

// A candidate element at or after from: the positions of its "[" and "]", or none.
struct Candidate {
    std::size_t open = std::string::npos;
    std::size_t close = std::string::npos;
};

// The next "[" that opens an element: a "[" with a "]" after it whose name is neither empty nor
// holds ":". Skipped candidates resume the search just after their "[".
Candidate nextElement(std::string const& text, std::size_t from)
{
    for (std::size_t open = text.find('[', from); open != std::string::npos; open = text.find('[', open + 1)) {
        std::size_t const close = text.find(']', open + 1);
        if (close == std::string::npos)
            return {};
        auto const nameBegin = text.begin() + static_cast<std::ptrdiff_t>(open + 1);
        auto const nameEnd = text.begin() + static_cast<std::ptrdiff_t>(close);
        if (nameBegin != nameEnd && std::find(nameBegin, nameEnd, ':') == nameEnd)
            return {open, close};
    }
    return {};
}

// The forms in which an expansion may have written one login value: as stored, and percent-encoded.
std::array<std::string, 2> loginForms(dvr::UString const& value)
{
    return {value.getUTF8(), value.getURL()};
}

// The login written right after "://", cut out as the exact text an expansion inserted for the user
// and password values ("user:password@" or "user@", each value plain or percent-encoded); none when
// the URL does not begin its address that way.
std::optional<dvr::UrlLogin> cutSettingsLogin(std::string const& url, dvr::UString const& user,
                                              dvr::UString const& password)
{
    std::size_t const scheme = url.find("://");
    if (user.empty() || scheme == std::string::npos)
        return std::nullopt;
    std::size_t const authority = scheme + 3;
    auto const cut = [&](std::string const& login) -> std::optional<dvr::UrlLogin> {
        if (url.compare(authority, login.size(), login) != 0)
            return std::nullopt;
        return dvr::UrlLogin{dvr::UString::fromUTF8(url.substr(0, authority) + url.substr(authority + login.size())),
                             user, password};
    };
    // The longer forms first: "user:password@" before "user@".
    for (std::string const& userText : loginForms(user))
        for (std::string const& passwordText : loginForms(password))
            if (auto found = cut(userText + ":" + passwordText + "@"))
                return found;
    for (std::string const& userText : loginForms(user))
        if (auto found = cut(userText + "@"))
            return found;
    return std::nullopt;
}

void replaceAll(std::string& text, std::string const& what, std::string const& with)
{
    if (what.empty())
        return;
    for (std::size_t at = text.find(what); at != std::string::npos; at = text.find(what, at + with.size()))
        text.replace(at, what.size(), with);
}

} // namespace

bool containsTemplateElements(dvr::UString const& text)
{
    return nextElement(text.getUTF8(), 0).open != std::string::npos;
}

std::optional<std::size_t> findPositiveMatch(std::string const& text, std::string const& key)
{
    if (key.empty())
        return std::nullopt;
    for (std::size_t at = text.find(key); at != std::string::npos; at = text.find(key, at + key.size())) {
        std::size_t const end = at + key.size();
        bool const startsWord = at == 0 || !isWordCharacter(static_cast<unsigned char>(text[at - 1]));
        bool const endsWord = end == text.size() || !isWordCharacter(static_cast<unsigned char>(text[end]));
        if (startsWord && endsWord)
            return at;
    }
    return std::nullopt;
}

// What one expansion has used up, and whether it ran over a bound.
struct dvrURLTemplate::Expansion {
    int elements = 0;
    bool failed = false;
};

dvrURLTemplate::dvrURLTemplate() : dvrObject(nullptr), m_commands(std::make_unique<dvrURLThread>(true, 0)) {}

dvrURLTemplate::~dvrURLTemplate() = default;

void dvrURLTemplate::addTemplate(dvr::UString const& name, dvr::UString const& getText, dvr::UString const& replyKey,
                                 dvr::UString const& setText, int minimum, int maximum, int value)
{
    {
        std::lock_guard lock(m_lock);
        URLTemplateEntry& entry = m_templates[name];
        entry.name = name;
        entry.getText = getText;
        entry.replyKey = replyKey;
        entry.setText = setText;
        entry.commandKey = ++m_templateCounter;
    }
    adjustSetting(name, minimum, maximum, value);
}

void dvrURLTemplate::modifyTemplate(dvr::UString const& name, dvr::UString const& getText,
                                    dvr::UString const& replyKey, dvr::UString const& setText, int minimum,
                                    int maximum, int value)
{
    {
        std::lock_guard lock(m_lock);
        auto const found = m_templates.find(name);
        if (found == m_templates.end())
            return;
        found->second.getText = getText;
        found->second.replyKey = replyKey;
        found->second.setText = setText;
    }
    adjustSetting(name, minimum, maximum, value);
}

void dvrURLTemplate::adjustSetting(dvr::UString const& name, int minimum, int maximum, int value)
{
    dvrSettingSet* const settings = getSettingSet();
    std::shared_ptr<dvrSetting const> const setting = std::as_const(*settings).get(name);
    if (!setting)
        return;
    if (minimum != keepSetting || maximum != keepSetting) {
        dvrSetting::Limits limits = setting->limits;
        if (minimum != keepSetting)
            limits.first = minimum;
        if (maximum != keepSetting)
            limits.second = maximum;
        settings->setLimits(name, limits);
    }
    if (value != keepSetting)
        settings->setIn(name, value);
}

std::optional<URLTemplateEntry> dvrURLTemplate::findTemplate(dvr::UString const& name) const
{
    std::lock_guard lock(m_lock);
    auto const found = m_templates.find(name);
    if (found == m_templates.end())
        return std::nullopt;
    return found->second;
}

dvr::UString dvrURLTemplate::getURL(dvr::UString const& name, bool useGetText) const
{
    std::optional<URLTemplateEntry> const entry = findTemplate(name);
    if (!entry)
        return {};
    dvr::UString const& text = useGetText ? entry->getText : entry->setText;
    if (text.empty())
        return {};
    return parseBrackets(text, useGetText);
}

dvr::UString dvrURLTemplate::parseBrackets(dvr::UString const& text, bool useGetText) const
{
    Expansion expansion;
    std::string const expanded = expand(text.getUTF8(), useGetText, 0, expansion);
    if (expansion.failed) {
        wxLogDebug("[URL] expansion stopped: templates nest deeper than %d or grow too long", maxNestingDepth);
        return {};
    }
    return dvr::UString::fromUTF8(expanded);
}

std::string dvrURLTemplate::expand(std::string const& text, bool useGetText, int depth, Expansion& expansion) const
{
    std::string out;
    std::size_t from = 0;
    while (!expansion.failed) {
        Candidate const element = nextElement(text, from);
        if (element.open == std::string::npos) {
            out.append(text, from, std::string::npos);
            break;
        }
        out.append(text, from, element.open - from);
        out += expandElement(text.substr(element.open + 1, element.close - element.open - 1), useGetText, depth,
                             expansion);
        from = element.close + 1;
        if (out.size() > maxExpandedBytes)
            expansion.failed = true;
    }
    return expansion.failed ? std::string() : out;
}

std::string dvrURLTemplate::expandElement(std::string const& name, bool useGetText, int depth,
                                          Expansion& expansion) const
{
    if (++expansion.elements > maxElements) {
        expansion.failed = true;
        return {};
    }
    if (name.front() == '*' && name.back() == '*') {
        std::string const inner = name.size() >= 2 ? name.substr(1, name.size() - 2) : std::string();
        return getReplaceElement(dvr::UString::fromUTF8(inner), useGetText).getURL();
    }
    dvr::UString const elementName = dvr::UString::fromUTF8(name);
    if (std::optional<dvr::UString> const value = settingValue(elementName))
        return value->getUTF8();
    dvr::UString const raw = getReplaceElement(elementName, useGetText);
    if (raw.empty())
        return {};
    if (depth >= maxNestingDepth) {
        expansion.failed = true;
        return {};
    }
    return expand(raw.getUTF8(), useGetText, depth + 1, expansion);
}

std::optional<dvr::UString> dvrURLTemplate::settingValue(dvr::UString const& name) const
{
    dvrSettingSet const* const settings = getSettingSet();
    std::shared_ptr<dvrSetting const> const setting = settings->get(name);
    if (!setting)
        return std::nullopt;
    switch (setting->value_type) {
    case DVR_VALUE_INT:
        return dvr::UString::fromASCII(std::to_string(settings->getI(name)));
    case DVR_VALUE_STRING: {
        dvr::UString const text = settings->getS(name);
        std::uint32_t const flags = settings->getFlags(name);
        if ((flags & DVR_SETTING_HOST) != 0 && dvrIPAddress::isNumericV6(text))
            return dvr::US("[") + text + dvr::US("]");
        if (holdsPassword(name, flags))
            return decryptPassword(text);
        return text;
    }
    default:
        return dvr::UString();
    }
}

dvr::UString dvrURLTemplate::getReplaceElement(dvr::UString const& name, bool useGetText) const
{
    if (std::optional<dvr::UString> const value = settingValue(name))
        return *value;
    // A name without "#" names no template: an unknown element vanishes.
    std::size_t const hash = name.find('#');
    if (hash == dvr::UString::npos)
        return {};
    std::optional<URLTemplateEntry> const entry = findTemplate(name.substr(hash + 1));
    if (!entry)
        return {};
    dvr::UString const& chosen = useGetText ? entry->getText : entry->setText;
    dvr::UString const& other = useGetText ? entry->setText : entry->getText;
    return chosen.empty() ? other : chosen;
}

dvr::UString dvrURLTemplate::findValueFromString(dvr::UString const& reply, dvr::UString const& key)
{
    std::string const& bytes = reply.getUTF8();
    std::string const& keyBytes = key.getUTF8();
    std::optional<std::size_t> const at = findPositiveMatch(bytes, keyBytes);
    if (!at)
        return {};
    std::size_t const lineEnd = bytes.find_first_of("\r\n", *at);
    if (lineEnd == std::string::npos)
        return {};
    // Exactly one separator byte follows the key, whatever it is.
    std::size_t start = *at + keyBytes.size() + 1;
    if (start < bytes.size() && (bytes[start] == '"' || bytes[start] == '('))
        ++start;
    std::size_t end = lineEnd;
    if (end > 0 && (bytes[end - 1] == '"' || bytes[end - 1] == ')'))
        --end;
    if (end <= start)
        return {};
    return dvr::UString::tryFromUTF8(bytes.substr(start, end - start)).value_or(dvr::UString());
}

dvr::UString dvrURLTemplate::findValueFromReply(dvr::UString const& url, dvr::UString const& key)
{
    std::optional<dvr::UString> cached;
    {
        std::lock_guard lock(m_lock);
        auto const found = m_replyCache.find(url);
        if (found != m_replyCache.end())
            cached = found->second.reply;
    }
    if (cached) {
        wxLogDebug("[URL] found value %s from cached URL %s", key.getWX(), loggable(url).getWX());
        return findValueFromString(*cached, key);
    }
    wxLogDebug("[URL] fetching and caching URL %s", loggable(url).getWX());
    auto const started = dvrSteadyClock::now();
    dvr::UrlLogin const login = splitLogin(url);
    dvr::UString reply;
    if (dvr::isHttpUrl(login.url))
        reply = fetchUrl(login.url, nullptr, login.user, login.password);
    else
        wxLogDebug("[URL] not fetched: only http and https are used");
    auto const took = std::chrono::duration_cast<std::chrono::milliseconds>(dvrSteadyClock::now() - started);
    wxLogDebug("...and it took %ldms.", static_cast<long>(took.count()));
    {
        std::lock_guard lock(m_lock);
        m_replyCache[url].reply = reply;
    }
    return findValueFromString(reply, key);
}

dvr::UString dvrURLTemplate::getReply(dvr::UString const& name)
{
    std::optional<URLTemplateEntry> const entry = findTemplate(name);
    if (!entry)
        return {};
    dvr::UString const url = getURL(name, true);
    if (url.empty())
        return {};
    return findValueFromReply(url, entry->replyKey);
}

void dvrURLTemplate::updateElement(dvr::UString const& settingName)
{
    if (settingName.empty())
        return;
    getSettingSet()->setSn(settingName, getReply(settingName));
}

void dvrURLTemplate::updateAllElements()
{
    std::vector<dvr::UString> names;
    {
        std::lock_guard lock(m_lock);
        for (auto const& [name, entry] : m_templates)
            if (!entry.replyKey.empty())
                names.push_back(name);
    }
    for (dvr::UString const& name : names) {
        dvr::UString const value = getReply(name);
        if (!value.empty())
            getSettingSet()->setSn(name, value);
    }
}

void dvrURLTemplate::invokeElementSet(dvr::UString const& name, bool clearCache)
{
    if (std::optional<URLTemplateEntry> const entry = findTemplate(name)) {
        dvr::UString const url = getURL(name, false);
        if (!url.empty())
            queueCommand(url, entry->commandKey);
    }
    if (clearCache)
        clearCaches();
}

void dvrURLTemplate::handleCommand(dvrCommand const& command)
{
    std::optional<URLTemplateEntry> const entry = findTemplate(command.param[2]);
    if (!entry || entry->setText.empty())
        return;
    dvr::UString const url = getURL(entry->name, false);
    if (url.empty())
        return;
    wxLogDebug("[URL] handleCommand pushing URL %s", loggable(url).getWX());
    queueCommand(url, entry->commandKey);
    clearCaches();
}

void dvrURLTemplate::queueCommand(dvr::UString const& url, std::uint32_t key)
{
    dvr::UrlLogin const login = splitLogin(url);
    if (!dvr::isHttpUrl(login.url)) {
        wxLogDebug("[URL] command not sent: only http and https are used");
        return;
    }
    m_commands->pushUrl(login.url.getWX(), key, login.user, login.password);
}

dvr::UrlLogin dvrURLTemplate::splitLogin(dvr::UString const& url) const
{
    dvr::UString const user = getReplaceElement(dvr::US("user"), true);
    dvr::UString const password = getReplaceElement(dvr::US("password"), true);
    return cutSettingsLogin(url.getUTF8(), user, password).value_or(dvr::splitUrlLogin(url));
}

void dvrURLTemplate::clearCaches()
{
    std::lock_guard lock(m_lock);
    m_replyCache.clear();
}

void dvrURLTemplate::clearCommandQueues()
{
    m_commands->clearCmds();
}

void dvrURLTemplate::setCmdDuration(int pauseMs)
{
    m_commands->setCmdDuration(pauseMs);
}

dvr::UString dvrURLTemplate::loggable(dvr::UString const& url) const
{
    std::string text = splitLogin(url).url.getUTF8();
    dvrSettingSet const* const settings = getSettingSet();
    for (unsigned index = 0, count = settings->getCount(); index < count; ++index) {
        std::shared_ptr<dvrSetting const> const setting = settings->get(index);
        if (!setting || setting->value_type != DVR_VALUE_STRING || !holdsPassword(setting->name(), settings->getFlags(index)))
            continue;
        dvr::UString const plain = decryptPassword(settings->getS(index));
        replaceAll(text, plain.getUTF8(), kMask);
        replaceAll(text, plain.getURL(), kMask);
    }
    return dvr::UString::fromUTF8(text);
}
