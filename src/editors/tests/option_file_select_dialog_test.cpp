// Tests of the upload dialog: the size and alphabet checks of the base64 text, what is stored and
// how, and a set that goes away while the dialog is open.
#include "editors/option_file_select_dialog.h"

#include "editors/tests/editors_fixture.h"
#include "objects/setting_set.h"
#include "window/window_containers.h"

#include <UnitTest++/UnitTestPP.h>

#include <memory>
#include <string>

using setting_fixture::u;

namespace {

struct UploadFixture {
    UploadFixture()
    {
        set->add(u("certificate"), u("Certificate"), {}, {DVR_FILE_CONTENT, DVR_VALUE_STRING});
        set->setSn(u("certificate"), u("old"));
        services.clear();
        dialog = std::make_unique<OptionFileSelectDialog>(set.get(), set->get(u("certificate")).get(),
                                                          std::chrono::milliseconds(0));
    }

    void submit(std::string const& entry, bool withEntry = true)
    {
        KWindowElementContainerEvent::Values values;
        if (withEntry)
            values[u("optionfile")] = dvr::UString::fromUTF8(entry);
        dialog->content()->submit(values, {});
    }

    setting_fixture::Services services;
    std::unique_ptr<dvrSettingSet> set = std::make_unique<dvrSettingSet>();
    std::unique_ptr<OptionFileSelectDialog> dialog;
};

} // namespace

SUITE(OptionFileSelectDialog)
{
    TEST_FIXTURE(UploadFixture, EntriesAreCheckedForSizeAndAlphabetAndStoredAsTheyCame)
    {
        struct Case {
            char const* name;
            std::string entry;
            bool withEntry;
            char const* error; // empty: stored and closed
        };
        Case const cases[] = {
            {"plain base64", "QUJD", true, ""},
            {"no file", "", true, ""},
            {"no entry at all", "", false, ""},
            {"what follows the first = is not examined", "QQ==\n !!", true, ""},
            {"exactly the limit", std::string(1500000, 'A'), true, ""},
            {"one byte over the limit", std::string(1500001, 'A'), true, "The maximum file size is 1MB."},
            {"a line break", "QUJD\nQUJD", true, "Invalid file encoding"},
            {"an url-safe character", "QU-D", true, "Invalid file encoding"},
        };
        for (Case const& c : cases) {
            UploadFixture f;
            f.submit(c.entry, c.withEntry);
            std::string const error = c.error;
            CHECK_EQUAL(error, f.dialog->errorText().getUTF8());
            CHECK_EQUAL(error.empty(), f.dialog->isCloseRequested());
            std::string const stored = f.set->getS(u("certificate")).getUTF8();
            if (stored != (error.empty() ? c.entry : std::string("old")))
                CHECK_EQUAL(c.name, "stored value is wrong");
            // Stored without a "set" command, with a save request.
            CHECK(f.services.commands().empty());
            CHECK_EQUAL(error.empty() ? 1 : 0, f.services.saves());
        }
    }

    TEST_FIXTURE(UploadFixture, ASecondSubmitClearsTheErrorFirst)
    {
        submit("not base64!");
        CHECK_EQUAL("Invalid file encoding", dialog->errorText().getUTF8());
        submit("QUJD");
        CHECK_EQUAL("", dialog->errorText().getUTF8());
        CHECK_EQUAL("QUJD", set->getS(u("certificate")).getUTF8());
    }

    TEST_FIXTURE(UploadFixture, AfterTheSetIsGoneASubmitDoesNothing)
    {
        set.reset();
        submit("QUJD");
        CHECK(!dialog->isCloseRequested());
        CHECK(services.commands().empty());
        CHECK_EQUAL(0, services.saves());
    }
}
