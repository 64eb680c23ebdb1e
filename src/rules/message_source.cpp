// The registry of message sources.
#include "rules/message_source.h"

#include "objects/object.h"

#include <mutex>
#include <set>

namespace dvr {

namespace {

// Keeps the process-wide set of live message sources and finds one by its owner's name. A source
// enters in its constructor and leaves in its destructor under the same lock that lookups hold, so
// a walk cannot meet one already gone. Messages themselves go through each source's own signal,
// without the registry lock.
struct Registry {
    std::recursive_mutex lock;
    std::set<MessageSource*> sources; // guarded by lock
};

// Made before main, never destroyed: sources of objects that outlive static destruction still leave it.
Registry& registry()
{
    static Registry* const made = new Registry;
    return *made;
}

Registry& s_madeAtStart = registry();

} // namespace

MessageSource::MessageSource(dvrObject& owner) : m_owner(owner), m_signal(new MessageSignal)
{
    std::lock_guard const lock(registry().lock);
    registry().sources.insert(this);
}

MessageSource::~MessageSource()
{
    std::lock_guard const lock(registry().lock);
    registry().sources.erase(this);
}

void MessageSource::receive(UString const& text) const
{
    m_signal->signal(this, text);
}

dvrSharedObject<MessageSignal> MessageSource::getSource(UString const& name)
{
    // Covers the copy of the handle too: from then on the caller shares the signal, which stays
    // valid even if the source is destroyed.
    std::lock_guard const lock(registry().lock);
    for (MessageSource const* const source : registry().sources)
        if (source->m_owner.getName() == name)
            return source->m_signal;
    return dvrSharedObject<MessageSignal>();
}

void MessageSource::OptionFiller::fill(ChoiceList& list) const
{
    std::lock_guard const lock(registry().lock);
    for (MessageSource const* const source : registry().sources)
        list.emplace_back(source->m_owner.getLabel(), source->m_owner.getName());
}

} // namespace dvr
