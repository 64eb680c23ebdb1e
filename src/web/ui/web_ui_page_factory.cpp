// The pages by kind.
#include "web/ui/web_ui_page_factory.h"

#include "network/network.h"
#include "web/ui/web_login.h"
#include "web/ui/web_notifications.h"
#include "web/ui/web_settings.h"
#include "web/ui/web_view.h"

std::unique_ptr<dvr::WebPageSession> WebUiPageFactory::createPage(Kind kind, dvr::LoginState const& login,
                                                                  http::HttpRequest const& request,
                                                                  dvrSharedObject<dvrNetwork> connection,
                                                                  dvrDevice_httpServer* server)
{
    switch (kind) {
    case Kind::Login:
        return std::make_unique<WebLogin>(&request, std::move(connection), server);
    case Kind::View:
        return std::make_unique<WebView>(login, &request, std::move(connection), server);
    case Kind::Notifications:
        return std::make_unique<WebNotifications>(login, &request, std::move(connection), server);
    case Kind::Settings:
        return std::make_unique<WebSettings>(login, &request, std::move(connection), server);
    }
    return dvr::WebPageFactory::standIn().createPage(kind, login, request, std::move(connection), server);
}
