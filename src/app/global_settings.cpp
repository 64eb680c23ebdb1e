// The schema of the recorder-wide settings.
#include "app/global_settings.h"

#include "app/application.h"
#include "codecs/codec_ffmpeg.h"
#include "core/choice_fillers.h"
#include "core/core.h"
#include "mail/send_email.h"
#include "objects/setting_set.h"
#include "plates/plate_settings.h"
#include "rules/rule_filler.h"
#include "text/message_text.h"

#include <wx/intl.h>

#include <string>

namespace {

using dvr::UString;

// The text in the current language, or the English text itself without a catalogue.
UString tr(char const* text)
{
    return UString::fromWX(wxGetTranslation(wxString::FromUTF8(text)));
}

// Each constant pairs the control an editor shows with the kind of value stored. Choices need both
// kinds: port speeds are integers, while "eventserialport" holds text.
constexpr dvrSetting::Type textField{DVR_TEXT, DVR_VALUE_STRING};
constexpr dvrSetting::Type button{DVR_BUTTON, DVR_VALUE_INT};
constexpr dvrSetting::Type intChoice{DVR_CHOICE, DVR_VALUE_INT};
constexpr dvrSetting::Type textChoice{DVR_CHOICE, DVR_VALUE_STRING};
constexpr dvrSetting::Type checkBox{DVR_CHECKBOX, DVR_VALUE_INT};
constexpr dvrSetting::Type hiddenInt{DVR_HIDDEN, DVR_VALUE_INT};
constexpr dvrSetting::Type number{DVR_NUMBER, DVR_VALUE_INT};

// A choice of an integer setting: editors store the choice's value text, which is the number itself.
void addIntOption(dvrSettingSet& set, UString const& name, UString const& label, int value)
{
    // The number is passed twice, as value and as text, so the two cannot drift apart: 9600 goes
    // with "9600".
    set.addOption(name, label, value, UString() << value);
}

// The choice of "globalrecordrule": one filler for the process, shared by every schema built, made
// on first use (thread-safe) and destroyed at exit. It translates its label whenever it lists.
dvr::RuleFiller const& globalRecordRuleFiller()
{
    // wxTRANSLATE only marks the text for the catalogue and yields it unchanged. The filler
    // therefore holds the English label and can follow a later change of language.
    static dvr::RuleFiller const filler(wxString::FromUTF8(wxTRANSLATE("Uncontrolled")));
    return filler;
}

void addGeneral(dvrSettingSet& set)
{
    // The handle must stay in a named variable until the function ends. If the result were
    // dropped, the group would close at once and the settings below would land outside it.
    auto const group = set.createGroup("grp_general", tr("General"));
    set.add("recordername", tr("Computer name"),
            tr("Unique name helps to identify the recorder in a system with multiple recorders."), textField);
    set.setSn("recordername", UString());
    set.add("globalrecordrule", tr("Control motion recording on all cameras by rule"),
            tr("Motion recording is performed when the rule is active."), {DVR_RULE_CHOICE, DVR_VALUE_STRING}, 0,
            &globalRecordRuleFiller());
    set.add("sitenumber", tr("Site number"),
            tr("In a setup of multiple recorders at multiple physical sites, the site number identifies e.g. a "
               "group of recorders at one specific site."),
            number, {0, 999}, 0);
    // A silent default. An announced one would run the "sitenumber" command and refresh the
    // cameras' RTSP addresses while the schema is still being built.
    set.setIn("sitenumber", 0);
}

void addPerformance(dvrSettingSet& set)
{
    // One string serves createGroup and the addToGroup calls below; the names have to match for
    // the settings to end up in this group.
    UString const name = "grp_performance";
    auto const group = set.createGroup(name, tr("Performance"));
    set.addToGroup(name, "gopindex", tr("Image group recording"),
                   tr("Database entries are made for image groups instead of single frames. This reduces the "
                      "database size. Supported from version 2.7."),
                   checkBox, DVR_SETTING_ADVANCED);
    set.addToGroup(name, "usehalfres", "Use HalfRes", hiddenInt, 0);
    // An announced default: on the process's own set it passes through handleGlobalCommand, which
    // stores the value as integer and as text.
    set.setI("usehalfres", 1);

    set.addToGroup(name, "scalealgorithm", "Scale algorithm", hiddenInt, DVR_SETTING_ADVANCED);
    // The scaling-method flags of the video scaler, stored as the flag value itself.
    static constexpr std::pair<char const*, int> scaleAlgorithms[] = {
        {"Fast bilinear", 1}, {"Bilinear", 2}, {"Bicubic", 4},   {"X", 8},         {"Point", 16},   {"Area", 32},
        {"Bicublin", 64},     {"Gauss", 128},  {"Sinc", 256},    {"Lanczos", 512}, {"Spline", 1024},
    };
    for (auto const& [label, value] : scaleAlgorithms)
        addIntOption(set, "scalealgorithm", UString::fromASCII(label), value);
    // 32 is "Area" in the table above. A new default has to be one of the listed values, or no
    // choice matches it.
    set.setI("scalealgorithm", 32);

    set.addToGroup(name, "directdecoding", tr("Direct video decoding"),
                   tr("Improves performance with large images. Not recommended for 32-bit systems."), checkBox,
                   DVR_SETTING_ADVANCED);
    // Changing this setting makes handleGlobalCommand rebuild the lookup tables once start-up is
    // over. No default is set here, so declaring the schema asks for no rebuild.
    set.addToGroup(name, "useexternaltimelookupdb", tr("Separate time lookup database"),
                   tr("Improves the timeline performance."), checkBox, DVR_SETTING_ADVANCED);
    set.addToGroup(name, "motionbufferaddsse2", UString(), hiddenInt, 0);
    set.setI("motionbufferaddsse2", 1);
    // Like the status text below, this describes a rebuild in progress. It is not saved, as a
    // replayed value would report a rebuild that ended with the previous run.
    set.addHidden("timelookupfillerexecuting", DVR_VALUE_INT, DVR_SETTING_NOSAVE);
    set.addToGroup(name, "timelookuprebuildstate", tr("Rebuild status"), textField,
                   DVR_SETTING_NOSAVE | DVR_SETTING_ADVANCED | DVR_SETTING_READONLY);
    // The first setting depends on the second. Throughout this file both are added before they are
    // linked.
    set.setDepend("timelookuprebuildstate", "timelookupfillerexecuting");

    // Decided once, here: without hardware decoding the check box is shown read-only and keeps its value.
    std::uint32_t const qsvFlags = DVR_SETTING_ADVANCED |
                                   (dvrCodec_ffmpeg::hasIntelQuickSyncSupport() ? 0 : DVR_SETTING_READONLY);
    // The product name goes in through %s, so translators cannot alter it. It is read as UTF-8
    // because of the registered sign, which is not ASCII.
    set.addToGroup(name, "qsv",
                   UString::format(tr("Use %s hardware decoding"), UString::fromUTF8("Intel® Quick Sync Video")),
                   checkBox, qsvFlags);
    set.setI("qsv", 0);
    set.addHidden("writethreadpriority", DVR_VALUE_INT, {0, 100}, 0);
    set.setI("writethreadpriority", 75);
    // A label has no value, so there is nothing to save.
    set.addToGroup(name, "intelnote",
                   "Intel is a trademark of Intel Corporation or its subsidiaries in the U.S. and/or other countries.",
                   {DVR_LABEL, DVR_VALUE_NONE}, DVR_SETTING_NOSAVE);
}

void addActivityLog(dvrSettingSet& set)
{
    // The administrator flag is set on the group and repeated on each setting in it. A setting
    // added here needs it as well.
    auto const group = set.createGroup("grp_userlogs", tr("Activity Log"), DVR_SETTING_ADMIN_ONLY);
    set.add("userlogautomaticclear", tr("Clear automatically"), UString(), checkBox, DVR_SETTING_ADMIN_ONLY);
    set.setI("userlogautomaticclear", 0);
    set.add("userlogkeepdates", tr("Clear entries after (days)"), UString(), number, {1, 10000},
            DVR_SETTING_ADMIN_ONLY);
    set.setDepend("userlogkeepdates", "userlogautomaticclear");
    // Set although automatic clearing is off by default, so that switching it on starts from 30
    // days, inside the limits of 1 to 10000.
    set.setI("userlogkeepdates", 30);
    // Ticking this box is what makes the clear button available. As it is not saved, the button
    // has to be called up again after a restart.
    set.add("userlogmanualclearcheck", tr("Show manual clear button"), UString(), checkBox,
            DVR_SETTING_ADMIN_ONLY | DVR_SETTING_NOSAVE);
    // Not saved, because the settings file is replayed as commands: a stored press would run the
    // clear command again at the next start.
    set.add("userlogmanualclear", tr("Clear Activity Log"), UString(), button,
            DVR_SETTING_ADMIN_ONLY | DVR_SETTING_NOSAVE);
    set.setDepend("userlogmanualclear", "userlogmanualclearcheck");
}

void addMail(dvrSettingSet& set)
{
    // This group has a label but no name, so addToGroup cannot address it. Its settings go in
    // through add, which uses the group that is open.
    auto const group = set.createGroup(UString(), tr("Outgoing mail"));
    set.add("email_smtpserver", tr("Outgoing mail server (SMTP)"), UString(), textField);

    // Without TLS in the mail transport the choice is hidden, but still saved and replayed.
    dvrControlType const securityControl = dvr::emailSupportsSSL() ? DVR_CHOICE : DVR_HIDDEN;
    set.add("email_security", tr("SMTP connection security"), tr("Depends on the configuration of the mail server."),
            {securityControl, DVR_VALUE_STRING});
    // For a text choice the last argument is what gets stored. It is not translated, so a saved
    // value stays valid when the language changes.
    set.addOption("email_security", tr("None"), 0, UString());
    set.addOption("email_security", "STARTTLS", 1, UString("STARTTLS"));

    set.add("email_smtpserverport", tr("SMTP server port"), UString(), {DVR_COMBO, DVR_VALUE_INT});
    for (int const port : {25, 465, 587})
        addIntOption(set, "email_smtpserverport", UString() << port, port);
    // 25 is one of the three ports offered above.
    set.setI("email_smtpserverport", 25);

    set.add("email_username", tr("SMTP username"), UString(), textField);
    // handleGlobalCommand recognises this exact key and scrambles a plain password before storing
    // it. Under another key the password would be stored as typed.
    set.add("email_password", tr("SMTP password"), UString(), textField, DVR_SETTING_SECRET);
    set.add("email_from", tr("Email address of sender"),
            UString::format(tr("Shown in the %s field on sent emails."), dvr::quote(tr("From"))), textField);
    // The help text is joined from pieces so that the example addresses stay out of the translated
    // parts.
    set.add("email_defaultrcpt", tr("Default recipients"),
            tr("If recipient addresses are not entered into a rule action sending email, the default recipients "
               "entered here are used instead. Separate the recipients' addresses by commas.") +
                tr(" For example ") + UString("alice@example.com,bob@example.com") + tr(" etc."),
            textField);
    // A press arrives as a non-zero value, which is stored before the mail is sent. Were it saved,
    // the replay would send a test mail at each start.
    set.add("email_sendtest", tr("Send test email"), UString(), button, DVR_SETTING_NOSAVE);
    set.setIn("email_sendtest", 0);
    set.add("email_status", tr("Email status"), tr("Showing information about the last transmit."), textField,
            DVR_SETTING_NOSAVE | DVR_SETTING_READONLY);
    // The two limits differ in reach. At the defaults, 4 messages a minute add up to the 60 of the
    // hourly limit after 15 minutes, so over longer periods the hourly limit is the tighter one.
    set.add("email_max60s", tr("Maximum messages in one minute"), UString(), number, {1, 180}, 0);
    set.setIn("email_max60s", 4);
    set.add("email_max60min", tr("Maximum messages in one hour"), UString(), number, {1, 7200}, 0);
    set.setIn("email_max60min", 60);
}

// Each port gets two settings: a port named COM1 yields the keys "COM1" for the speed and
// "COM1-parity" for the parity. With an empty list only "eventserialport" is added.
void addSerialPorts(dvrSettingSet& set, std::vector<dvr::SerialPort::Info> const& ports)
{
    auto const group = set.createGroup(UString(), tr("Serial ports"));
    // The speed setting holds bits per second; "Disabled" stores 0. The serial port layer reads the
    // speed and parity by these keys when it opens a port.
    static constexpr int speeds[] = {1200, 2400, 4800, 9600, 14400, 19200, 38400, 57600, 115200};
    for (dvr::SerialPort::Info const& port : ports) {
        // The bare port name is the key of the speed setting, so a port name must not equal the
        // key of another global setting.
        UString const& speed = port.name;
        set.add(speed, UString::format(tr("%s port speed"), port.name), UString(), intChoice,
                DVR_SETTING_ADVANCED);
        addIntOption(set, speed, tr("Disabled"), 0);
        for (int const bps : speeds)
            addIntOption(set, speed, UString::format(tr("%d bps"), bps), bps);

        UString const parity = port.name + UString("-parity");
        set.add(parity, UString::format(tr("%s parity bit"), port.name), UString(), intChoice);
        // The stored numbers are 0, 1 and 2. Saved settings hold these and not the labels, so
        // reordering the choices must not renumber them.
        addIntOption(set, parity, tr("None"), 0);
        addIntOption(set, parity, tr("Odd"), 1);
        addIntOption(set, parity, tr("Even"), 2);
        set.setIn(parity, 0);
    }
    // Added once, after the loop. Its choices come from the shared filler and not from the list
    // passed in, so a caller's own port list does not affect them.
    set.add("eventserialport", tr("Create notifications from serial port"),
            tr("Create a notification of each line of text received through this serial port."), textChoice,
            DVR_SETTING_ADVANCED, &dvr::SerialPortFiller::getInstance());
}

void addExport(dvrSettingSet& set)
{
    // Hidden, yet declared with label and choices, so the meaning of the numbers is on record: 100
    // is best, 50 normal and 0 low.
    set.add("exportquality", tr("Video export quality"), tr("The quality to use when saving to an external video file."),
            hiddenInt);
    addIntOption(set, "exportquality", tr("Best"), 100);
    addIntOption(set, "exportquality", tr("Normal"), 50);
    addIntOption(set, "exportquality", tr("Low"), 0);
    set.setI("exportquality", 100);
    set.add("mpgframerate", tr("Video export framerate"), tr("This framerate is used when exporting MPG video clips."),
            hiddenInt);
    set.setIn("mpgframerate", 25);
}

// The legacy description of the recording spaces: one slot per possible one-letter space id.
void addRecordingSpaceSlots(dvrSettingSet& set)
{
    auto const group = set.createGroup(UString(), tr("Storage"));
    // Start-up reads this after the replay. While it is off, the older drive settings are
    // converted into recording space settings.
    set.addHidden("usenewrecordingspacesettings", DVR_VALUE_INT);
    // The slots are numbered and not lettered: "recordingspaceid0" to "recordingspaceid25". The
    // three keys with the same number describe one space.
    for (int slot = 0; slot < 26; ++slot) {
        set.addHidden(UString("recordingspaceid") << slot, DVR_VALUE_STRING);
        set.addHidden(UString("recordingspacesize") << slot, DVR_VALUE_INT);
        set.addHidden(UString("recordingspaceisdb") << slot, DVR_VALUE_INT);
    }
}

void addHiddenSystemSettings(dvrSettingSet& set)
{
    set.addHidden("globalmot_blockmaxdim", DVR_VALUE_INT);
    set.setIn("globalmot_blockmaxdim", 8);
    set.addHidden("legacynotifications", DVR_VALUE_INT, DVR_SETTING_ADVANCED);
    // Gets no default, so a settings file that lacks it leaves it off, and start-up then converts
    // the users to groups from the file's text.
    set.addHidden("converteduserstogroups", DVR_VALUE_INT);
    // Start-up switches this on after the replay whenever it is off, so a saved 0 does not outlast
    // the next start.
    set.addHidden("avoidautoconnections", DVR_VALUE_INT);
}

void addDualAuthorization(dvrSettingSet& set)
{
    set.add("dualauth_enable", tr("Require dual authorization"), UString(), checkBox);
    set.setIn("dualauth_enable", 0);
    // Fetched once, while the schema is declared; a core created later does not fill these
    // choices. At start-up the core is therefore created before the schema is built.
    dvr::OptionFiller const* const users = g_core != nullptr ? g_core->getUserFiller() : nullptr;
    set.add("dualauth_user_a", tr("Dual-authorizing user A"), UString(), textChoice, 0, users);
    set.setDepend("dualauth_user_a", "dualauth_enable");
    set.add("dualauth_user_b", tr("Dual-authorizing user B"), UString(), textChoice, 0, users);
    set.setDepend("dualauth_user_b", "dualauth_enable");
    // Counted in minutes, from 0 to 180 with 5 as the default. Like the two users, it depends on
    // the switch for dual authorization.
    set.add("dualauth_limitperiod", tr("Period of recordings visible with single-authorization (min)"), UString(),
            number, {0, 180}, 0);
    set.setDepend("dualauth_limitperiod", "dualauth_enable");
    set.setIn("dualauth_limitperiod", 5);
    // Not tied to the dual authorization switch; being added here places it in the user group that
    // the caller has open.
    set.addHidden("defaultgroup", DVR_VALUE_STRING);
}

void addRetention(dvrSettingSet& set)
{
    // "maxrecorddaysenabled" is derived from "maxrecorddays" whenever that is set, so it is not saved.
    set.add("maxrecorddaysenabled", tr("Limited recording time"), UString(), checkBox, DVR_SETTING_NOSAVE);
    // The upper limit has a second use: handleGlobalCommand stores it as the day count when
    // "maxrecorddaysenabled" is switched on. Changing 365 changes that value too.
    set.add("maxrecorddays", tr("Keep recordings (days)"), UString(), number, {1, 365}, 0);
    set.setDepend("maxrecorddays", "maxrecorddaysenabled");
    // 0 lies below the lower limit of 1 and stands for no limit. The default is announced so that,
    // on the process's own set, the command derives "maxrecorddaysenabled" as 0 from it. It must
    // come after both settings are added, since the command runs at once.
    set.setI("maxrecorddays", 0);
}

} // namespace

void initGlobalSettingSet(dvrSettingSet& set)
{
    std::vector<dvr::SerialPort::Info> ports;
    dvr::SerialPort::getList(&ports);
    dvr::initGlobalSettingSet(set, ports);
}

namespace dvr {

void initGlobalSettingSet(dvrSettingSet& set, std::vector<SerialPort::Info> const& serialPorts)
{
    // Called before a group is opened here, so the plate settings stay outside "grp_system".
    initANPRSettings(set);
    // Each group closes when the last handle of its finalizer goes, at the end of its block.
    {
        auto const system = set.createGroup("grp_system", UString());
        {
            // Nested in "grp_system". The inner block ends before the mail settings, which makes
            // mail, serial ports and storage neighbours of the program group and not parts of it.
            auto const program = set.createGroup("grp_program", tr("Program"));
            addGeneral(set);
            addPerformance(set);
            addActivityLog(set);
        }
        addMail(set);
        addSerialPorts(set, serialPorts);
        addExport(set);
        addRecordingSpaceSlots(set);
        addHiddenSystemSettings(set);
    }
    {
        auto const interface = set.createGroup("grp_interface", UString());
        addUISettings(&set);
    }
    {
        auto const user = set.createGroup("grp_user", UString());
        addLoginSettings(&set);
        addDualAuthorization(set);
    }
    {
        // A top-level group of its own, apart from the "Storage" group inside "grp_system" that
        // holds the recording space slots.
        auto const storage = set.createGroup("grp_storage", UString());
        addRetention(set);
    }
}

} // namespace dvr
