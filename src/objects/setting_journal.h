// dvr::SettingJournal: which watched settings took a new value since someone last looked.
#pragma once

#include <mutex>
#include <unordered_set>
#include <vector>

namespace dvr {

// Collects the tokens of the settings that took a new value (see dvrSetting::keepJournal), each token
// once, until take hands them over. An owner that keeps derived facts about many settings (the
// numbers and names of every listed device, say) re-reads only the settings whose tokens it takes,
// instead of reading all of them each time it needs the facts.
//
// Threads: any thread; one small lock, never held while anything else is called.
class SettingJournal
{
public:
    // Records that the setting of token took a new value.
    void note(void const* token);

    // The tokens noted since the last call, each once, in no particular order; the journal is empty
    // afterwards.
    std::vector<void const*> take();

private:
    std::mutex m_lock;
    std::unordered_set<void const*> m_tokens;
};

} // namespace dvr
