// dvrURLTemplate: the named URL templates of a network camera, expanded from the camera's own
// settings; values read out of the camera's replies; setting changes sent as queued command URLs.
#pragma once

#include "network/url_credentials.h"
#include "objects/object.h"
#include "text/ustring.h"

#include <cstddef>
#include <cstdint>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <string>

class dvrCommand;
class dvrURLThread;

// One template: the URL that reads from the camera or locates a stream (get text), the URL that
// writes a value (set text), the key whose value the reply to the get URL holds (empty when the
// template is not a camera parameter), and the command key that orders and coalesces its commands.
struct URLTemplateEntry {
    dvr::UString name;
    dvr::UString setText;
    dvr::UString getText;
    dvr::UString replyKey;
    std::uint32_t commandKey = 0;
};

// The reply received for one URL; kept until the whole cache is cleared.
struct URLReplyCacheEntry {
    dvr::UString reply;
};

// True when the text holds at least one element: a "[" followed by a name without ":" and a "]".
bool containsTemplateElements(dvr::UString const& text);

// The byte position of the first occurrence of key in text that stands as a whole word: neither the
// byte before nor the byte after it is an ASCII letter, a digit, "_", "-" or ".". Case-sensitive.
// None when there is no such occurrence, and for an empty key.
std::optional<std::size_t> findPositiveMatch(std::string const& text, std::string const& key);

// The mix-in through which a network camera describes the HTTP and RTSP addresses of its device as
// named templates. A driver registers its templates in its constructor (addTemplate) and expands them
// by name (getURL).
//
// Template language. An element is "[name]": the name runs to the next "]" and may hold a "[". A
// name that is empty or holds ":" is no element and stays as written, so "[::1]" survives. A name
// that starts and ends with "*" is encoded: the value of the name between the asterisks is inserted
// percent-encoded. Any other name is plain. A value is, in this order: the owner's setting of that
// name (an integer in decimal; a text as stored, a numeric IPv6 host put in "[...]", a password
// unscrambled); the template named after the name's first "#" ("[#base]"), its get text or set text
// as the caller asked (the other one when that is empty), itself expanded; otherwise empty.
//
// Setting values are inserted as they are and never expanded again: a bracket in a camera name or a
// password stays text. Only template references nest, at most maxNestingDepth deep; an expansion
// that goes deeper, or that uses more than maxElements elements or grows beyond maxExpandedBytes,
// gives the empty text (nothing is fetched or sent then) and a log line.
//
// Fetches and commands go to the camera over http and https only. A login written in a URL's user
// information ("http://[user]:[password]@[host]") is taken out of the URL (splitLogin) and handed to
// libcurl's options; log lines ("[URL]", debug level) show URLs without it and with every password value of
// the owner masked.
//
// Threads: any thread. The template set and the reply cache share one lock, which is never held
// while a setting is read, a URL is fetched or a command is queued. Commands are sent one after
// another on the object's own command thread, which the destructor stops; unsent commands are
// dropped then.
class dvrURLTemplate : public virtual dvrObject {
public:
    // The deepest chain of template references expanded.
    static constexpr int maxNestingDepth = 16;
    // The most elements one expansion replaces.
    static constexpr int maxElements = 4096;
    // The longest expansion, in bytes.
    static constexpr std::size_t maxExpandedBytes = 64 * 1024;
    // What addTemplate's three numbers take to leave the same-named setting unchanged.
    static constexpr int keepSetting = -9999;

    dvrURLTemplate();
    ~dvrURLTemplate() override;

    // Inserts the template, or overwrites every text of the one of that name; either way it gets the
    // next command key (1, 2, 3... in the order of calls). Then adjusts the same-named setting: a
    // minimum or maximum other than keepSetting becomes its lower or upper limit, a value other than
    // keepSetting is stored silently.
    void addTemplate(dvr::UString const& name, dvr::UString const& getText, dvr::UString const& replyKey,
                     dvr::UString const& setText, int minimum = keepSetting, int maximum = keepSetting,
                     int value = keepSetting);
    // As addTemplate for a template that exists, keeping its command key; nothing for an unknown name.
    void modifyTemplate(dvr::UString const& name, dvr::UString const& getText, dvr::UString const& replyKey,
                        dvr::UString const& setText, int minimum = keepSetting, int maximum = keepSetting,
                        int value = keepSetting);

    // The template's get text (useGetText) or set text, expanded, with no fallback to the other one;
    // empty for an unknown name or an empty text.
    dvr::UString getURL(dvr::UString const& name, bool useGetText) const;
    // The text with every element expanded (see the class comment).
    dvr::UString parseBrackets(dvr::UString const& text, bool useGetText) const;
    // The raw value of one element name, before any expansion of its own elements.
    dvr::UString getReplaceElement(dvr::UString const& name, bool useGetText) const;

    // The value the reply gives for the key: found as a whole word, one separator byte skipped, then
    // up to the end of its line (CR or LF), with one leading '"' or '(' and one trailing '"' or ')'
    // dropped. Empty when the key is not found, when its line has no line end, or when the value
    // would not be UTF-8.
    static dvr::UString findValueFromString(dvr::UString const& reply, dvr::UString const& key);
    // findValueFromString of the reply to the URL, fetched once and then taken from the reply cache.
    // A failed fetch caches the empty reply. Waits for the fetch, which has no time limit of its own.
    dvr::UString findValueFromReply(dvr::UString const& url, dvr::UString const& key);
    // The value of a camera parameter element: its get URL's reply read at its reply key; empty for an
    // unknown template or an empty get URL.
    dvr::UString getReply(dvr::UString const& name);
    // Stores getReply(name), also when empty, into the same-named setting silently; nothing for "".
    void updateElement(dvr::UString const& settingName);
    // For every template with a reply key, in name order: a non-empty getReply is stored silently.
    void updateAllElements();
    // Queues the template's expanded set URL under its command key when both exist; then, with
    // clearCache, empties the reply cache (also for an unknown name).
    void invokeElementSet(dvr::UString const& name, bool clearCache);

    // A command whose third parameter names a template with a set text (a "set" line of that
    // setting) queues the expanded set URL and empties the reply cache. Owners call it after their
    // bases handled the command.
    void handleCommand(dvrCommand const& command) override;

    // The URL without the login an expansion wrote into it, and that login. The exact text that the
    // elements "user" and "password" give, written right after "://" ("user:password@" or "user@",
    // each value plain or percent-encoded), is cut out first, so a plain password holding ":", "/",
    // "@" or "#" cannot move the split; any other URL is split as dvr::splitUrlLogin reads it.
    dvr::UrlLogin splitLogin(dvr::UString const& url) const;

    void clearCaches();
    // Drops every queued command that has not been sent.
    void clearCommandQueues();
    // The least time between the starts of two commands, in ms; 0 (the default) for none.
    void setCmdDuration(int pauseMs);

private:
    struct Expansion;

    std::optional<URLTemplateEntry> findTemplate(dvr::UString const& name) const;
    void storeTemplate(URLTemplateEntry const& entry, int minimum, int maximum, int value);
    void adjustSetting(dvr::UString const& name, int minimum, int maximum, int value);
    std::string expand(std::string const& text, bool useGetText, int depth, Expansion& expansion) const;
    std::string expandElement(std::string const& name, bool useGetText, int depth, Expansion& expansion) const;
    // The setting's value when the owner has a setting of that name.
    std::optional<dvr::UString> settingValue(dvr::UString const& name) const;
    // The URL for a log line: no user information, password values masked.
    dvr::UString loggable(dvr::UString const& url) const;
    void queueCommand(dvr::UString const& url, std::uint32_t key);

    mutable std::mutex m_lock;
    std::map<dvr::UString, URLTemplateEntry> m_templates;    // guarded by m_lock
    std::map<dvr::UString, URLReplyCacheEntry> m_replyCache; // guarded by m_lock
    std::uint32_t m_templateCounter = 0;                     // guarded by m_lock
    std::unique_ptr<dvrURLThread> m_commands;
};
