// Built-in check cases of request handlers and handles: how long a request lives under copies,
// resets, cancels and the handler's end, which values a walk visits, and when the change signal fires.
#include "runtime/request_handler.h"
#include "runtime/signal.h"
#include "selfcheck/self_check_registry.h"

#include <algorithm>
#include <memory>
#include <vector>

namespace {

constexpr dvr::SelfCheckGroup kRequestHandlerChecks{"tests/RequestHandlerTest", 14};

using Handler = dvr::RequestHandler<int>;

// The values a walk of the handler visits, sorted (the walk's own order is the table's).
std::vector<int> visited(Handler const& handler)
{
    std::vector<int> values;
    handler.for_each([&values](int const* value) { values.push_back(*value); });
    std::sort(values.begin(), values.end());
    return values;
}

// Sets its flag whenever the handler's change signal reaches it.
class ChangeWatcher {
public:
    explicit ChangeWatcher(Handler& handler) { handler.changed.connect(slot); }
    ChangeWatcher(ChangeWatcher const&) = delete;
    ChangeWatcher& operator=(ChangeWatcher const&) = delete;
    ~ChangeWatcher() { slot.disconnectAll(dvr::WaitMode::Wait); }

    void onChanged() { changed = true; }

    bool changed = false;
    dvr::MemberSlot<ChangeWatcher> slot{this, &ChangeWatcher::onChanged};
};

} // namespace

DVR_SELF_CHECK(kRequestHandlerChecks, TestBasicRequestHandling)
{
    {
        Handler handler;
        CHECK_EQUAL(0u, handler.size());
        CHECK(handler.empty());
        dvr::RequestHandle h1;
        CHECK(!h1.active());

        h1 = handler.request(new int(1));
        CHECK(h1.active());
        CHECK_EQUAL(1u, handler.size());
        CHECK(!handler.empty());
        dvr::RequestHandle h2 = handler.request(new int(2));
        CHECK_EQUAL(2u, handler.size());

        // The new request is added and the old one ends with its only handle.
        h1 = handler.request(new int(3));
        CHECK_EQUAL(2u, handler.size());

        handler.cancel(h1);
        CHECK_EQUAL(1u, handler.size());
        CHECK(!h1.active());

        h2.reset();
        CHECK_EQUAL(0u, handler.size());
        CHECK(!h2.active());

        {
            dvr::RequestHandle const first = handler.request(nullptr);
            dvr::RequestHandle const second = handler.request(nullptr);
            CHECK_EQUAL(2u, handler.size());
        }
        CHECK_EQUAL(0u, handler.size());
    }

    // A handle outlives its handler: it reports inactive and is dropped safely.
    dvr::RequestHandle survivor;
    {
        Handler handler;
        survivor = handler.request(new int(4));
        CHECK(survivor.active());
    }
    CHECK(!survivor.active());
    survivor.reset();
}

DVR_SELF_CHECK(kRequestHandlerChecks, TestRequestHandleCopies)
{
    Handler handler;
    dvr::RequestHandle const h1 = handler.request(new int(1));
    dvr::RequestHandle const h2(h1);
    {
        dvr::RequestHandle const temporary(h1);
        CHECK_EQUAL(1u, handler.size());
    }
    CHECK_EQUAL(1u, handler.size());
    dvr::RequestHandle h3(h1);
    CHECK_EQUAL(1u, handler.size());

    h3.reset();
    CHECK(h1.active());
    CHECK(h2.active());
    CHECK(!h3.active());
    CHECK_EQUAL(1u, handler.size());

    handler.cancel(h2);
    CHECK_EQUAL(0u, handler.size());
    CHECK(!h1.active());
    CHECK(!h2.active());
    CHECK(!h3.active());
}

DVR_SELF_CHECK(kRequestHandlerChecks, TestRequestIteration)
{
    int const A = 17;
    int const B = 42;
    int const C = 99;
    Handler handler;
    CHECK(visited(handler).empty());

    dvr::RequestHandle first = handler.request(new int(A));
    CHECK((visited(handler) == std::vector<int>{A}));
    dvr::RequestHandle second = handler.request(new int(B));
    CHECK((visited(handler) == std::vector<int>{A, B}));

    // B's request ends with its handle and the handler deletes its value.
    second = handler.request(new int(C));
    CHECK((visited(handler) == std::vector<int>{A, C}));

    first.reset();
    CHECK((visited(handler) == std::vector<int>{C}));
}

DVR_SELF_CHECK(kRequestHandlerChecks, TestRequestHandleUpdate)
{
    Handler handler;
    ChangeWatcher watcher(handler);
    CHECK(!watcher.changed);

    dvr::RequestHandle handle = handler.request(nullptr);
    CHECK(watcher.changed);
    watcher.changed = false;
    CHECK(!watcher.changed);

    handle.reset();
    CHECK(watcher.changed);

    handle = handler.request(nullptr);
    watcher.changed = false;
    handler.cancel(handle);
    CHECK(watcher.changed);

    // Cancelled already, or empty: nothing more is told.
    watcher.changed = false;
    handler.cancel(handle);
    handler.cancel(dvr::RequestHandle());
    handle.reset();
    CHECK(!watcher.changed);

    {
        dvr::RequestHandle const inner = handler.request(nullptr);
        watcher.changed = false;
        CHECK(!watcher.changed);
    }
    CHECK(watcher.changed);
}
