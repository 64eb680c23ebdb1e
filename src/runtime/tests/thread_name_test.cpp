// Short thread names derived from entry-function signatures.
#include "runtime/thread_name.h"

#include "testing/case_check.h"

#include <UnitTest++/UnitTestPP.h>

#include <string>

namespace {

TEST(ShortThreadNameFollowsTheDerivationSteps)
{
    struct Case {
        char const* text;
        std::string expected;
    };
    Case const cases[] = {
        {"virtual void* dvr::WorkerThread::Entry()", "WorkerT"},
        {"virtual void* dvrCameraThread::Entry()", "CameraT"},
        {"virtual void* dvrView::BufferFiller::Entry()", "ViewBufferFiller"},
        {"virtual void* WebSocket::Entry()", "WebSocket"},
        {"virtual void* dvrOKThread::Entry()", "OKT"},
        {"NoColonNoBlank", "NoColonNoBlank"}, // nothing to cut
        {"void* ThreadThread", "TT"},         // no ":": only the blank cut applies
        {"", ""},
    };
    for (Case const& c : cases)
        CHECK_CASE_EQUAL(c.text, c.expected, dvr::shortThreadName(c.text));
    CHECK_EQUAL("", dvr::shortThreadName(nullptr));
    SetThreadName(nullptr); // applies nothing and must not fail
}

} // namespace
