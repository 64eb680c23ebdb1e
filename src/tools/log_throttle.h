// dvrLogThrottle: one log line per kind and minute for what a camera or peer can repeat at will.
#pragma once

#include <cstdint>
#include <map>
#include <mutex>
#include <string>

// A camera that sends garbage can make the code that reads it fail on every frame; a line per
// failure would fill the log. Each owner (one per camera, stream or decoder) keeps a throttle, and a
// line of a kind is written at most once per interval: the first of a kind at once, later ones once
// the interval since the last written line has passed, each then saying how many lines of its kind
// were left out since the one before.
//
// Any thread. Time from dvrSteadyClock (ms).
class dvrLogThrottle {
public:
    static constexpr std::int64_t intervalMs = 60000;
    // The kinds one throttle tells apart; a further kind shares one entry, so a source that varies its
    // text cannot grow the table.
    static constexpr std::size_t maxKinds = 32;

    // Whether a line of this kind may be written now; when it may, leftOut gets the count of lines of
    // the kind that were not since the last one that was.
    bool admit(std::string const& kind, std::uint64_t& leftOut);

    // Logs text as a warning (or an error) when admit lets it, with the count left out added.
    void warn(std::string const& kind, std::string const& text);
    void error(std::string const& kind, std::string const& text);

    // The text of a line with count lines left out before it: text itself when none were.
    static std::string withLeftOut(std::string const& text, std::uint64_t leftOut);

private:
    struct Entry {
        std::int64_t writtenMs = 0;
        std::uint64_t leftOut = 0;
    };
    std::mutex m_lock;
    std::map<std::string, Entry> m_kinds; // guarded by m_lock
};
