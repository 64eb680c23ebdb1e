// The pages by kind.
#include "web/ui/web_ui_page_factory.h"

#include "network/network.h"
#include "web/ui/web_login.h"

std::unique_ptr<dvr::WebPageSession> WebUiPageFactory::createPage(Kind kind, dvr::LoginState const& login,
                                                                  http::HttpRequest const& request,
                                                                  dvrSharedObject<dvrNetwork> connection,
                                                                  dvrDevice_httpServer* server)
{
    if (kind == Kind::Login)
        return std::make_unique<WebLogin>(&request, std::move(connection), server);
    // FIXME: the view, settings and notifications pages take these kinds over once they exist.
    return dvr::WebPageFactory::standIn().createPage(kind, login, request, std::move(connection), server);
}
