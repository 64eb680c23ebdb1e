// The stand-in of the RTSP server's view streams: the names and the views published under them.
#include "playback/view_streams.h"

#include "playback/view.h"
#include "runtime/weak_shared_object.h"

#include <map>
#include <mutex>

namespace dvr {

namespace {

// Holds each view weakly: a name does not keep its view alive, and answers empty once it is gone.
class ViewStreamsStandIn final : public ViewStreams {
public:
    void registerView(dvrSharedObject<dvrView> const& view, UString const& name) override
    {
        std::lock_guard const lock(m_lock);
        if (view)
            m_views[name] = view;
        else
            m_views.erase(name);
    }

    dvrSharedObject<dvrView> findView(UString const& name) override
    {
        std::lock_guard const lock(m_lock);
        auto const found = m_views.find(name);
        return found != m_views.end() ? found->second.get() : dvrSharedObject<dvrView>();
    }

private:
    std::mutex m_lock;
    std::map<UString, dvrWeakSharedObject<dvrView>> m_views; // guarded by m_lock
};

ViewStreamsStandIn s_viewStreamsStandIn;
ServiceRegistration const s_viewStreamsRegistration = ServiceRegistration::of<ViewStreams>();

} // namespace

ViewStreams& ViewStreams::standIn()
{
    return s_viewStreamsStandIn;
}

} // namespace dvr
