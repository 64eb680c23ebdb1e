// The browser's end of a page in the web user interface's tests.
#include "page_client.h"

#include "network/network.h"
#include "testing/eventually.h"

#include <atomic>

namespace page_testing {

dvrSharedObject<dvrNetwork> acceptUpgrade(web_testing::Endpoint& endpoint, web_testing::RawClient& client,
                                          std::string const& path, http::HttpRequest& request,
                                          std::string const& extra)
{
    client.write(upgrade(path, extra));
    dvrSharedObject<dvrNetwork> const connection = endpoint.next();
    bool headerEnd = false;
    char line[8192];
    // Stops at the blank line that ends the head, or when receiveLine gives zero or less; the
    // request then holds only the lines read so far.
    while (connection && !headerEnd && connection->receiveLine(line, sizeof line, nullptr, 10000) > 0)
        request.addHeaderLine(dvr::UString::fromUTF8(line), headerEnd);
    return connection;
}

void runOnPageThread(WebPage& page, std::function<void()> const& function)
{
    std::atomic<bool> done{false};
    // The page is its own issuer, because a call with a null issuer is dropped.
    page.call(&page, [&] {
        function();
        // Set last, so that the waiting thread also sees what function wrote, such as mainId's id.
        done = true;
    });
    dvr::testing::eventually("the page thread ran it", [&] { return done.load(); });
}

} // namespace page_testing
