// WebStylesheets: the three installed stylesheets that render windows ("main.xsl"), menus
// ("menu.xsl") and the system menu ("systemmenu.xsl") to the HTML the page scripts insert.
#pragma once

#include "text/ustring.h"

struct _xmlDoc;
struct _xsltStylesheet;

// Parsed once per process from the resources' "xsl" folder, on the first page that needs them, and
// shared by every page thread, which only apply them. While "main.xsl" has not loaded, every later
// load tries all three again. Never freed. Any thread.
class WebStylesheets {
public:
    enum Sheet { Main = 0, Menu = 1, SystemMenu = 2 };

    // Loads the sheets unless "main.xsl" is loaded already.
    static void load();
    // The document rendered with the sheet, then freed; "" when the sheet did not load or the
    // transformation failed. A null document gives "".
    static dvr::UString render(_xmlDoc* doc, Sheet sheet);
};
