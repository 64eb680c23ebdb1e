// dvrMutex::runUnitTest: the read/write lock's own check with four reader and four writer threads.
#include "runtime/mutex.h"

#include <wx/debug.h>
#include <wx/thread.h>
#include <wx/time.h>

#include <array>

namespace {

enum class Kind { reader = 1, writer = 2 };

// One thread of the check: takes the shared mutex for its kind, writes its index ten times into the
// shared output, then lets go and idles until asked to stop. Class-wide data is shared by all.
class dvrMutexUnitTestThread : public wxThread
{
public:
    dvrMutexUnitTestThread(int index, Kind kind) : wxThread(wxTHREAD_JOINABLE), m_index(index), m_kind(kind) {}

    static inline dvrMutex s_mutex{true};
    static inline wxMutex s_outputMutex;
    static inline int s_outputCounter = 0;
    static inline std::array<int, 40> s_output{};

protected:
    ExitCode Entry() override
    {
        wxThread::SetNameForCurrent("virtual void* dvrMutexUnitTestThread::Entry()");
        if (m_kind == Kind::reader) {
            dvrReadOnlyMutexLocker locker(s_mutex);
            appendTenTimes(true);
        } else if (m_kind == Kind::writer) {
            dvrMutexLocker locker(s_mutex);
            appendTenTimes(false);
        } else {
            wxFAIL_MSG("0");
        }
        while (!TestDestroy())
            Yield();
        return nullptr;
    }

private:
    // Readers take turns: a reader writes its entry i only once all four have written entry i - 1
    // (waiting at most 5 s), so readers that share the mutex interleave however the threads are
    // scheduled, while readers that excluded each other would be caught writing in runs.
    void appendTenTimes(bool inTurns)
    {
        wxLongLong const end = wxGetLocalTimeMillis() + 5000;
        for (int i = 0; i < 10; ++i) {
            while (inTurns && outputCount() < 4 * i && wxGetLocalTimeMillis() < end)
                Yield();
            {
                wxMutexLocker output(s_outputMutex);
                if (s_outputCounter < static_cast<int>(s_output.size()))
                    s_output[static_cast<std::size_t>(s_outputCounter)] = m_index;
                ++s_outputCounter;
            }
            Yield();
        }
    }

    static int outputCount()
    {
        wxMutexLocker output(s_outputMutex);
        return s_outputCounter;
    }

    int const m_index;
    Kind const m_kind;
};

// Runs four threads of one kind until they have written 40 entries; answers whether every run of
// ten entries holds a single index.
bool runFourThreads(Kind kind)
{
    {
        wxMutexLocker output(dvrMutexUnitTestThread::s_outputMutex);
        dvrMutexUnitTestThread::s_outputCounter = 0;
    }
    std::array<dvrMutexUnitTestThread*, 4> threads{};
    for (int index = 0; index < 4; ++index) {
        for (;;) {
            auto* thread = new dvrMutexUnitTestThread(index, kind);
            if (thread->Create(2097152) == wxTHREAD_NO_ERROR && thread->Run() == wxTHREAD_NO_ERROR) {
                threads[static_cast<std::size_t>(index)] = thread;
                break;
            }
            wxFAIL_MSG("0");
            delete thread;
        }
    }
    for (;;) {
        {
            wxMutexLocker output(dvrMutexUnitTestThread::s_outputMutex);
            if (dvrMutexUnitTestThread::s_outputCounter > 39)
                break;
        }
        wxThread::Yield();
    }
    for (auto* thread : threads) {
        thread->Delete();
        delete thread;
    }

    wxMutexLocker output(dvrMutexUnitTestThread::s_outputMutex);
    auto const& entries = dvrMutexUnitTestThread::s_output;
    for (std::size_t run = 0; run < 4; ++run)
        for (std::size_t i = 1; i < 10; ++i)
            if (entries[run * 10 + i] != entries[run * 10])
                return false;
    return true;
}

} // namespace

void dvrMutex::runUnitTest()
{
    // Readers share the mutex, so their runs of ten must interleave somewhere.
    bool ordered = runFourThreads(Kind::reader);
    wxASSERT_MSG(!ordered, "!ordered");
    // Writers exclude each other, so every run of ten holds one index.
    ordered = runFourThreads(Kind::writer);
    wxASSERT_MSG(ordered, "ordered");
}
