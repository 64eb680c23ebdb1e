// WebUiPageFactory: the web user interface's page factory, which start-up installs for the HTTP
// server.
#pragma once

#include "web/server/web_page_factory.h"

// Makes the login page, the live view page, the event notifications and the settings page; a kind
// without a page of its own gets the server's least page. Stateless; any thread.
class WebUiPageFactory : public dvr::WebPageFactory {
public:
    std::unique_ptr<dvr::WebPageSession> createPage(Kind kind, dvr::LoginState const& login,
                                                    http::HttpRequest const& request,
                                                    dvrSharedObject<dvrNetwork> connection,
                                                    dvrDevice_httpServer* server) override;
};
