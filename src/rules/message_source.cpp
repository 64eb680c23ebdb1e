// The registry of message sources.
#include "rules/message_source.h"

#include <mutex>
#include <vector>

namespace dvr {

namespace {

std::recursive_mutex& registryLock()
{
    static std::recursive_mutex lock;
    return lock;
}

std::vector<MessageSource*>& registry()
{
    static std::vector<MessageSource*> sources;
    return sources;
}

} // namespace

MessageSource::MessageSource(UString name) : m_name(std::move(name)), m_signal(new MessageSignal)
{
    std::lock_guard const lock(registryLock());
    registry().push_back(this);
}

MessageSource::~MessageSource()
{
    std::lock_guard const lock(registryLock());
    std::erase(registry(), this);
}

void MessageSource::receive(UString const& text)
{
    m_signal->signal(this, text);
}

dvrSharedObject<MessageSignal> MessageSource::getSource(UString const& name)
{
    std::lock_guard const lock(registryLock());
    for (MessageSource* const source : registry())
        if (source->m_name == name)
            return source->m_signal;
    return dvrSharedObject<MessageSignal>();
}

} // namespace dvr
