// The live menu and localisation documents of the live view page.
#include "web/ui/web_view_documents.h"

#include <UnitTest++/UnitTest++.h>

#include <string>

SUITE(WebViewDocuments)
{
    TEST(TheLiveMenuOffersThirteenLayoutsAndRtspOnlyWithAServer)
    {
        std::vector<httpXml::Layout> const layouts = httpXml::liveLayouts();
        CHECK_EQUAL(13u, layouts.size());
        CHECK(layouts.front() == httpXml::Layout(1, 1));
        CHECK(layouts[1] == httpXml::Layout(2, 1));
        CHECK(layouts.back() == httpXml::Layout(4, 4));

        std::string const without = httpXml::getLiveMenu(layouts, false).getUTF8();
        CHECK(without.find("<layout columns=\"1\" rows=\"1\" selected=\"true\"/>") != std::string::npos);
        CHECK(without.find("<layout columns=\"2\" rows=\"1\"/>") != std::string::npos);
        CHECK(without.find("<mode>jpeg</mode>") != std::string::npos);
        CHECK(without.find("rtsp") == std::string::npos);
        CHECK(httpXml::getLiveMenu(layouts, true).getUTF8().find("<mode>rtsp</mode>") != std::string::npos);
    }

    TEST(TheLocalisationsNameEveryDayAndMonth)
    {
        std::string const text = dvr::liveLocalizations().getUTF8();
        CHECK(text.find("live_=\"Live\"") != std::string::npos);
        CHECK(text.find("<day0 full=\"Sunday\" short=\"Sun\"/>") != std::string::npos);
        CHECK(text.find("<month11 full=\"December\" short=\"Dec\"/>") != std::string::npos);
    }
}
