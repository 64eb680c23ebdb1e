// The single-instance lock and the error report of a refused start.
#include "app/instance_lock.h"

#include "app/log_file.h"
#include "tools/brand.h"

#include <wx/intl.h>
#include <wx/log.h>
#include <wx/snglinst.h>
#include <wx/utils.h>

namespace {

wxSingleInstanceChecker* s_checker = nullptr;

} // namespace

dvr::UString singleInstanceName()
{
    return dvr::UString::format("%s-%s", getBrandString("singleinstancename"), wxGetUserId());
}

bool checkSingleInstance(dvr::UString const& folder)
{
    delete getSIChecker();
    setSIChecker(new wxSingleInstanceChecker(singleInstanceName().getWX(), folder.getWX()));
    if (!getSIChecker()->IsAnotherRunning())
        return true;

    reportErrorMessage(_("Program failed to start. Please wait a moment and try again. If the program still won't "
                         "start, please restart the computer."),
                       _("Program already running"));
    if (g_logfile)
        directLogToStderr();
    delete getSIChecker();
    setSIChecker(nullptr);
    return false;
}

wxSingleInstanceChecker* getSIChecker()
{
    return s_checker;
}

wxSingleInstanceChecker* setSIChecker(wxSingleInstanceChecker* checker)
{
    s_checker = checker;
    return s_checker;
}

void reportErrorMessage(wxString const& message, wxString const& caption)
{
    wxLogger(wxLOG_Error, "main_daemon", __LINE__, "reportErrorMessage", wxLOG_COMPONENT)
        .Log("%s", caption + ": " + message);
}
