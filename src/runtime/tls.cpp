// The untyped machinery of per-thread slots over POSIX thread-specific data.
#include "runtime/tls.h"

#include <wx/thread.h>

#include <pthread.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>

namespace dvr {

struct TLSBase::Key {
    pthread_key_t key;
};

namespace {

extern "C" void runDestructorCallback(void* record)
{
    TLSBase::destructorCallback(record);
}

} // namespace

TLSBase::TLSBase() : m_listLock(std::make_unique<wxMutex>(wxMUTEX_RECURSIVE)), m_key(allocKey())
{
}

TLSBase::~TLSBase() = default;

void* TLSBase::getObj() const
{
    if (auto* record = static_cast<Record*>(getVal(m_key)))
        return record->second;
    void* const object = createObj();
    Record* record = nullptr;
    try {
        record = new Record(this, object);
    } catch (...) {
        destroyObj(object);
        throw;
    }
    setVal(m_key, record);
    wxMutexLocker lock(*m_listLock);
    m_live.insert(record);
    return object;
}

void TLSBase::cleanup()
{
    deallocKey(m_key);
    m_key = nullptr;
    // The lock is recursive, so the callback takes it again inside.
    wxMutexLocker lock(*m_listLock);
    while (!m_live.empty())
        destructorCallback(*m_live.begin());
}

TLSBase::Key* TLSBase::allocKey()
{
    // The process has a handful of slots, far below the system's limit of keys. Should the limit
    // be reached all the same, no slot can work (every access would read a key of somebody else),
    // so the process stops with a message instead of going on with shared objects mixed up.
    auto* key = new Key{};
    int const error = pthread_key_create(&key->key, runDestructorCallback);
    if (error != 0) {
        std::fprintf(stderr, "cannot create a thread-specific key: %s\n", std::strerror(error));
        std::abort();
    }
    return key;
}

void TLSBase::deallocKey(Key* key)
{
    if (key == nullptr)
        return;
    pthread_key_delete(key->key);
    delete key;
}

int TLSBase::setVal(Key* key, void* value)
{
    return pthread_setspecific(key->key, value);
}

void* TLSBase::getVal(Key* key)
{
    return pthread_getspecific(key->key);
}

void TLSBase::destructorCallback(void* pointer)
{
    auto* record = static_cast<Record*>(pointer);
    TLSBase const* const owner = record->first;
    wxMutexLocker lock(*owner->m_listLock);
    owner->m_live.erase(record);
    owner->destroyObj(record->second);
    delete record;
}

} // namespace dvr
