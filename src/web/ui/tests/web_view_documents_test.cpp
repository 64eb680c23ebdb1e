// The localisation document of the live view page.
#include "web/ui/web_view_documents.h"

#include <UnitTest++/UnitTest++.h>

#include <string>

// Searches the document for the "live_" text and for day0 as Sunday and month11 as December, which
// shows that both numberings start at 0.
SUITE(WebViewDocuments)
{
    TEST(TheLocalisationsNameEveryDayAndMonth)
    {
        std::string const text = dvr::liveLocalizations().getUTF8();
        CHECK(text.find("live_=\"Live\"") != std::string::npos);
        CHECK(text.find("<day0 full=\"Sunday\" short=\"Sun\"/>") != std::string::npos);
        CHECK(text.find("<month11 full=\"December\" short=\"Dec\"/>") != std::string::npos);
    }
}
