// The system thread with a chosen stack: creation through pthread attributes, and its join.
#include "runtime/sized_thread.h"

#include <climits>
#include <exception>
#include <utility>

#include <wx/log.h>

namespace dvr {

SizedThread::~SizedThread()
{
    join();
}

bool SizedThread::start(std::function<void()> body, std::size_t stackBytes)
{
    if (m_started || !body)
        return false;
    if (stackBytes < static_cast<std::size_t>(PTHREAD_STACK_MIN))
        stackBytes = PTHREAD_STACK_MIN;
    pthread_attr_t attributes;
    if (pthread_attr_init(&attributes) != 0)
        return false;
    m_body = std::move(body);
    bool const sized = pthread_attr_setstacksize(&attributes, stackBytes) == 0;
    m_started = sized && pthread_create(&m_thread, &attributes, &SizedThread::entry, this) == 0;
    pthread_attr_destroy(&attributes);
    if (!m_started) {
        m_body = nullptr;
        return false;
    }
    m_stackBytes = stackBytes;
    return true;
}

void SizedThread::join()
{
    if (!m_started)
        return;
    m_started = false;
    // The running function is kept when the thread ends itself: it is still on its way out.
    if (pthread_equal(pthread_self(), m_thread)) {
        pthread_detach(m_thread);
        return;
    }
    pthread_join(m_thread, nullptr);
    m_body = nullptr;
}

void* SizedThread::entry(void* self)
{
    // Nothing may leave a system thread's entry function: log it and end the thread.
    try {
        static_cast<SizedThread*>(self)->m_body();
    } catch (std::exception const& error) {
        wxLogError("A thread ended with an exception: %s", error.what());
    } catch (...) {
        wxLogError("A thread ended with an unknown exception.");
    }
    return nullptr;
}

} // namespace dvr
