// The common settings every camera declares, in their fixed order: keys, labels, controls, defaults,
// limits, flags, groups and visibility rules. The saved ones are written to the settings file as
// "set camera" lines, so keys, value types and defaults are a stored format.
#include "devices/camera.h"

#include "devices/peripheral_factory.h"
#include "devices/type_registry.h"
#include "objects/setting_set.h"
#include "rules/rule_filler.h"
#include "serial/serial_port.h"
#include "text/message_text.h"

#include <wx/intl.h>
#include <wx/string.h>

#include <string>

namespace {

using dvr::UString;
using dvr::US;

// Translates at the moment of the call, so a label or tooltip keeps the language that was active
// when declareSettings ran. A text with no translation comes back unchanged.
UString schemaText(char const* text)
{
    return UString::fromWX(wxGetTranslation(text));
}

// For keys put together at run time or taken from a loop; literal keys use US directly. The parts
// must stay plain ASCII, as in "area" + "3" + "_name".
UString schemaKey(std::string const& text)
{
    return UString::fromASCII(text);
}

// Editors show it as a subgroup without a heading.
constexpr std::uint32_t kGroupWithoutHeading = 0x1000;

// Each pair joins the control that editors show with the form in which the value is kept. The
// second half decides which setter fits a setting: integer kinds take setI or setIn, string kinds
// setS or setSn.
dvrSettingSet::Type const kText{DVR_TEXT, DVR_VALUE_STRING};
dvrSettingSet::Type const kButton{DVR_BUTTON, DVR_VALUE_INT};
// Keeps the option's number, so the numbers given to addOption are the stored values. kTextChoice
// below keeps the option's text key instead.
dvrSettingSet::Type const kIntChoice{DVR_CHOICE, DVR_VALUE_INT};
dvrSettingSet::Type const kTextChoice{DVR_CHOICE, DVR_VALUE_STRING};
dvrSettingSet::Type const kRuleChoice{DVR_RULE_CHOICE, DVR_VALUE_STRING};
dvrSettingSet::Type const kSlider{DVR_SLIDER, DVR_VALUE_INT};
dvrSettingSet::Type const kCheckBox{DVR_CHECKBOX, DVR_VALUE_INT};
dvrSettingSet::Type const kNumber{DVR_NUMBER, DVR_VALUE_INT};
dvrSettingSet::Type const kReadOnlyText{DVR_LABEL, DVR_VALUE_STRING};
dvrSettingSet::Type const kColour{DVR_COLOR, DVR_VALUE_STRING};

// The two rule choices of the motion group, made once for the process on first use.
dvr::RuleFiller const& motionRuleFiller()
{
    // declareSettings hands out the address of this object, so it must outlive the cameras'
    // settings. A function-local static does, and C++ makes its first construction safe when
    // several threads arrive together. "Uncontrolled" fits this setting because a missing rule
    // counts as true and does not hold motion recording back.
    static dvr::RuleFiller const filler(wxString("Uncontrolled"));
    return filler;
}

dvr::RuleFiller const& continuousRuleFiller()
{
    // A filler of its own, because having no rule means something else here than for motion
    // recording: the rule gives no reason to record continuously.
    static dvr::RuleFiller const filler(wxString("Disabled"));
    return filler;
}

dvr::RuleFiller const& patrolRuleFiller()
{
    static dvr::RuleFiller const filler(wxString("No rule"));
    return filler;
}

// Joins two separately translated sentences, so the shared scale text is translated once for pan,
// tilt and zoom. That text describes the -10 to 10 sliders and must change with their limits.
UString speedTooltip(char const* first)
{
    return schemaText(first) + US(" ") + schemaText("1 is slow and 10 is fast. Negative value reverses the direction. 0 disables turning.");
}

} // namespace

// Groups nest by beginGroup and endGroup, and add puts a setting into the innermost open group, so
// moving a line across one of these calls moves the setting in the editors. The defaults come last
// because they need their settings declared first; the patrol names are the exception and get
// theirs right after their own declaration.
void dvrCamera::declareSettings()
{
    dvrSettingSet& s = *getSettingSet();
    s.setType(US("camera"));

    s.beginGroup(US("grp_general"), schemaText("General"));
    s.beginGroup(US("grp_camera"), schemaText("Camera"));
    addBrokenInfoSetting();
    s.add(US("name"), schemaText("Name"), UString(), kText);
    s.add(US("identifier"), schemaText("ID"),
          schemaText("The automatically assigned identifier that is used internally to refer to this camera in setting "
             "files, RTSP URLs and rules."),
          kText, 0x12);
    s.add(US("rtspurl_uuid"), schemaText("RTSP URL based on UUID"), UString(), kText, 0x12);
    // The setting depends on itself, so its own value decides whether it is visible. setRTSPURLs
    // empties it when there is no base address, and rtspurl_number works the same way.
    s.setDepend(US("rtspurl_uuid"), US("rtspurl_uuid"));
    s.add(US("rtspurl_number"), schemaText("RTSP URL based on camera number"),
          schemaText("This URL might point to the wrong camera if there are overlapping camera numbers."), kText, 0x12);
    s.setDepend(US("rtspurl_number"), US("rtspurl_number"));
    s.add(US("category"), schemaText("Group"), schemaText("Add camera to this group in camera menu."), kText);
    s.add(US("number"), schemaText("Number"), UString(), kNumber, {0, 9999}, 0);
    s.add(US("colorcode"), schemaText("Label color"), UString(), kColour);
    s.add(US("disabled"), schemaText("Disable this camera"), UString(), kCheckBox);
    // The address of a network camera; the core finds cameras by it.
    s.add(US("host"), schemaText("Address"), UString(), kText, DVR_SETTING_HOST);
    s.endGroup();
    // Opened and closed while empty, which fixes the group's place among its neighbours. Settings
    // can still join a closed group by its key through addToGroup, as the flip and rotation
    // settings do further down with grp_imageadjustments.
    s.beginGroup(US("grp_connection"), schemaText("Connection"), DVR_SETTING_COPYABLE);
    s.endGroup();
    s.beginGroup(US("grp_2nd_connection"), schemaText("Secondary stream"));
    s.endGroup();
    s.endGroup();

    s.beginGroup(US("grp_additional"), schemaText("Additional features"));
    s.beginGroup(US("grp_buttons"), schemaText("Buttons"));
    // A button only triggers an action and has no value worth keeping, hence DVR_SETTING_NOSAVE.
    s.add(US("openinternalbuttondialog"), schemaText("Link buttons..."), UString(), kButton,
          DVR_SETTING_GUI_FLAGGED | DVR_SETTING_NOSAVE);
    s.endGroup();
    s.beginGroup(US("grp_imageadjustments"), schemaText("Image"), DVR_SETTING_COPYABLE);
    s.endGroup();
    s.beginGroup(US("grp_audioadjustments"), schemaText("Audio"), DVR_SETTING_COPYABLE);
    s.beginGroup(US("grp_receive_audio"), UString(), kGroupWithoutHeading);
    s.endGroup();
    s.add(US("audio_sens"), schemaText("Audio sensitivity"),
          schemaText("Sets the amount of sound that is required to trigger audio recording. Increase the value to filter "
             "out ambient noise."),
          kSlider, {0, 600}, 0);
    s.add(US("audio_lowfreq"), schemaText("Lowest audio frequency (Hz)"),
          schemaText("The frequency of the lowest sounds that are still included in the sound detection. This setting can "
             "be used to prevent audio recording caused by low ambient noise."),
          kSlider, {20, 3000}, 0);
    s.add(US("audio_highfreq"), schemaText("Highest audio frequency (Hz)"),
          schemaText("The frequency of the highest sounds that are still included in the sound detection. This setting "
             "can be used to prevent audio recording caused by high ambient noise."),
          kSlider, {20, 3000}, 0);
    // The dependency goes by key: audiosupport is declared only a few lines further down, so at
    // this point it names a setting that this function has not added yet.
    for (char const* name : {"audio_sens", "audio_lowfreq", "audio_highfreq"})
        s.setDepend(schemaKey(name), US("audiosupport"));
    // Hidden together with DVR_SETTING_NOSAVE marks a value of the running program that must not
    // reach the settings file. Hidden without that flag, as for dcstologtime below, is a stored
    // value that merely has no control.
    s.addHidden(US("audio_detected"), DVR_VALUE_INT, DVR_SETTING_NOSAVE);
    s.addHidden(US("audiosupport"), DVR_VALUE_INT, DVR_SETTING_NOSAVE);
    s.endGroup();
    s.beginGroup(US("grp_cameraevents"), schemaText("Events"));
    s.endGroup();
    s.beginGroup(US("grp_errorhandling"), schemaText("Error handling"), DVR_SETTING_COPYABLE);
    // Kept in a variable because the timeout's tooltip quotes this label; both then show the same
    // words in every language.
    UString const videoLossLabel = schemaText("Show system error on video disconnection");
    s.add(US("erroronvideoloss"), videoLossLabel, UString(), kCheckBox);
    s.addHidden(US("receiving_images"), DVR_VALUE_INT, {0, 1}, 0);
    // Two translated sentences on separate lines. The second goes through Format, so each
    // translation of it has to keep exactly one %s for the quoted label.
    UString const timeoutTip =
        schemaText("When the camera has not received a new image in this many seconds, the stream is considered "
           "stopped.") +
        US("\n") +
        UString::fromWX(wxString::Format(wxGetTranslation("This will cause a system error message, if the %s "
                                                          "setting is enabled."),
                                         dvr::quote(videoLossLabel).getWX()));
    // The upper limit is the largest 32-bit signed integer, so in practice the range only rules
    // out negative values. The default of 60 seconds is set at the end of this function.
    s.add(US("receiving_images_timeout"), schemaText("Video disconnection timeout (sec)"), timeoutTip, kNumber,
          {0, 2147483647}, 0);
    s.setDepend(US("receiving_images_timeout"), US("erroronvideoloss"));
    s.addHidden(US("dcstolog"), DVR_VALUE_INT);
    // applyLinkLossDelayText writes this one from a duration text, in seconds.
    s.addHidden(US("dcstologtime"), DVR_VALUE_INT);
    s.endGroup();
    s.beginGroup(US("grp_performance"), schemaText("Performance"));
    s.endGroup();
    s.beginGroup(US("grp_workarounds"), schemaText("Compatibility"));
    s.add(US("camaspect"), schemaText("Camera aspect ratio"), UString(), kIntChoice);
    // Options are listed in the order of these calls, but the number is what gets stored. Auto
    // therefore stands first and still has 4, which is also the default below; renumbering the
    // options would change the meaning of saved settings.
    s.addOption(US("camaspect"), schemaText("Auto"), 4);
    s.addOption(US("camaspect"), US("4:3"), 0);
    s.addOption(US("camaspect"), US("5:4"), 1);
    s.addOption(US("camaspect"), US("16:9"), 2);
    s.addOption(US("camaspect"), US("16:10"), 3);
    s.endGroup();
    s.endGroup();

    s.beginGroup(US("grp_onvifstreamingopts"), schemaText("Internal settings"));
    s.endGroup();
    // While this is above zero it is a reason for continuous recording, and processImage lowers it
    // by the time since the previous frame: 5000 becomes 4960 when the next frame comes 40 ms
    // later. As it is not saved, a countdown does not carry over into the next run.
    s.addHidden(US("recordmilliseconds"), DVR_VALUE_INT, DVR_SETTING_NOSAVE);
    s.addHidden(US("visualtextevent"), DVR_VALUE_STRING, DVR_SETTING_NOSAVE);
    s.addHidden(US("visualtexteventcoords"), DVR_VALUE_STRING, DVR_SETTING_NOSAVE);
    s.addHidden(US("visualtexteventtime"), DVR_VALUE_INT, DVR_SETTING_NOSAVE);
    s.addHidden(US("visualtexteventhilight"), DVR_VALUE_INT, DVR_SETTING_NOSAVE);

    s.beginGroup(US("grp_ptz"), schemaText("PTZ"), DVR_SETTING_COPYABLE);
    s.add(US("dometype"), schemaText("PTZ control protocol"),
          schemaText("The selected protocol also determines whether the communication happens over serial port or network."),
          kTextChoice);
    // The text key is the value of this choice, and the default below uses the same "--none--".
    // The two spellings must stay equal.
    s.addOption(US("dometype"), schemaText("None"), 0, US("--none--"));
    // Counts on from the 0 of "None", so the first protocol gets 1 and the second 2. These numbers
    // follow the order of the list and can shift when a protocol is added; the typeKey is what
    // identifies the choice in a saved setting.
    int domeValue = 1;
    for (PeripheralFactory<dvrDome> const& dome : getSupportedDomes())
        s.addOption(US("dometype"), UString::fromWX(dome.getName()), domeValue++, dome.typeKey);
    // Two of these control which rows below are visible: serial_ptz_enabled the serial port and
    // address, ptz_enabled the speeds, the patrol rows and the QuickPan angle. None is saved, so
    // they have to be set anew in each run.
    for (char const* name : {"ptz_enabled", "serial_ptz_enabled", "ptz_pan", "ptz_tilt", "ptz_zoom"})
        s.addHidden(schemaKey(name), DVR_VALUE_INT, DVR_SETTING_NOSAVE);
    // The options come from the filler instead of addOption calls, since the serial ports are not
    // known when the schema is written.
    s.add(US("domecom"), schemaText("Serial port"), UString(), kTextChoice, DVR_SETTING_OBJECT_LINK,
          &dvr::SerialPortFiller::getInstance());
    s.setDepend(US("domecom"), US("serial_ptz_enabled"));
    s.add(US("domeaddr"), schemaText("Address"),
          schemaText("There can be several PTZ cameras connected to the same serial port, when each of them has a unique "
             "address."),
          kNumber, {0, 255}, 0);
    s.setDepend(US("domeaddr"), US("serial_ptz_enabled"));
    s.add(US("domexspeed"), schemaText("Pan speed"), speedTooltip("The relative horizontal speed of this camera."), kSlider,
          {-10, 10}, 0);
    s.setDepend(US("domexspeed"), US("ptz_enabled"));
    s.add(US("domeyspeed"), schemaText("Tilt speed"), speedTooltip("The relative vertical speed of this camera."), kSlider,
          {-10, 10}, 0);
    s.setDepend(US("domeyspeed"), US("ptz_enabled"));
    s.add(US("domezspeed"), schemaText("Zoom speed"), speedTooltip("The relative zooming speed of this camera."), kSlider,
          {-10, 10}, 0);
    s.setDepend(US("domezspeed"), US("ptz_enabled"));
    s.add(US("ptz_patrol_rule"), schemaText("Patrol rule"), UString(), kRuleChoice, 0, &patrolRuleFiller());
    s.setDepend(US("ptz_patrol_rule"), US("ptz_enabled"));
    s.add(US("ptz_patrol_timeout"), schemaText("Return to patrol (sec)"),
          schemaText("The amount of time to wait after manually controlling the camera, before resuming the interrupted "
             "patrol."),
          kSlider, {15, 180}, 0);
    s.setDepend(US("ptz_patrol_timeout"), US("ptz_enabled"));
    // The degree sign is inserted at run time, so the text to translate holds only a %s. FromUTF8
    // needs the literal to be compiled as UTF-8; with another execution character set the sign
    // would be lost.
    s.add(US("quickpanangle"),
          UString::fromWX(wxString::Format(wxGetTranslation("QuickPan angle (%s)"), wxString::FromUTF8("\u00b0"))),
          schemaText("How many degrees the camera should pan when using QuickPan. The feature can be used with the "
             "joystick by binding a QuickPan command to a joystick button."),
          kSlider, {0, 180}, 0);
    s.setDepend(US("quickpanangle"), US("ptz_enabled"));
    s.endGroup();

    s.addToGroup(US("grp_imageadjustments"), US("rt_flipH"), schemaText("Flip horizontally"), kCheckBox, DVR_SETTING_REALTIME);
    s.addToGroup(US("grp_imageadjustments"), US("rt_flipV"), schemaText("Flip vertically"), kCheckBox, DVR_SETTING_REALTIME);
    s.addToGroup(US("grp_imageadjustments"), US("rt_imagerotation"), schemaText("Rotate Image"), kIntChoice,
                 DVR_SETTING_REALTIME);
    // The stored number is the angle itself, so "90°" saves 90 and not its position in the list.
    for (int degrees : {0, 90, 180, 270})
        s.addOption(US("rt_imagerotation"), UString::fromUTF8(std::to_string(degrees) + "\u00b0"), degrees);
    // The mask and the alternative zone have no control, yet they belong to the Image group, which
    // is copyable. addHidden takes no group key, so the hidden type is given to addToGroup
    // explicitly.
    s.addToGroup(US("grp_imageadjustments"), US("motionmask"), UString(), {DVR_HIDDEN, DVR_VALUE_STRING}, 0);
    s.addToGroup(US("grp_imageadjustments"), US("altsenszone"), UString(), {DVR_HIDDEN, DVR_VALUE_STRING}, 0);
    // Numbers start at 1 and have no leading zeros: domepresetname1 to domepresetname100. Code
    // that looks up a preset must build the key the same way.
    for (int preset = 1; preset <= 100; ++preset)
        s.addHidden(schemaKey("domepresetname" + std::to_string(preset)), DVR_VALUE_STRING, DVR_SETTING_NOSAVE);

    s.beginGroup(US("grp_motiondetection"), schemaText("Motion detection"), DVR_SETTING_COPYABLE);
    // Controls whether the two recording rules and the post-motion frame count are visible. It is
    // set to 1 at the end and not saved, so each run begins with them shown.
    s.addHidden(US("show_rec_settings"), DVR_VALUE_INT, DVR_SETTING_NOSAVE);
    s.add(US("livemode"), schemaText("Live mode only"),
          schemaText("Disable recording and motion detection. Close stream when it is not being watched."), kCheckBox);
    s.add(US("openmotionmaskeditor"), schemaText("Modify areas..."), UString(), kButton,
          DVR_SETTING_GUI_FLAGGED | DVR_SETTING_NOSAVE);
    // This label and the next are kept because the tooltips of the alternative area settings quote
    // them through the replaces lambda.
    UString const sensitivityLabel = schemaText("Sensitivity");
    UString const noiseLabel = schemaText("Noise filter");
    s.add(US("mot_decisens1"), sensitivityLabel,
          UString::fromWX(wxString::Format(
              wxGetTranslation("Smaller value detects motion more responsively. Enable the %s option to preview the "
                               "effect."),
              dvr::quote(schemaText("Highlight motion")).getWX())),
          kSlider, {1, 100}, 0);
    // Stored beside the visible slider on a scale of its own: 1 to 32 with default 8, against 1 to
    // 100 with default 50. Nothing in this function converts one into the other, and mot_deciedge
    // and mot_tol are paired in the same way.
    s.addHidden(US("mot_sens2"), DVR_VALUE_INT, {1, 32}, 0);
    s.add(US("mot_deciedge"), noiseLabel, schemaText("Larger values filter noise more effectively."), kSlider, {1, 100}, 0);
    s.addHidden(US("mot_tol"), DVR_VALUE_INT, {1, 64}, 0);
    // The caller passes the label of the setting being replaced, already translated, so the
    // tooltip names it exactly as its own row does.
    auto const replaces = [](UString const& label) {
        return UString::fromWX(wxString::Format(
            wxGetTranslation("Replaces the %s setting in the alternative motion detection areas."),
            dvr::quote(label).getWX()));
    };
    // Its default is 20 against 50 for the main setting. As smaller values react more readily,
    // alternative areas start out more sensitive than the rest of the picture.
    s.add(US("altmot_decisens1"), schemaText("Alternative area sensitivity"), replaces(sensitivityLabel), kSlider,
          {1, 100}, 0);
    s.add(US("altmot_deciedge"), schemaText("Alternative area noise filter"), replaces(noiseLabel), kSlider, {1, 100}, 0);
    // The two rules work in opposite directions. This one can only hold motion recording back,
    // while recordbyruleC is one of several reasons that start continuous recording. Both are
    // effective only while the rule of "globalrecordrule" holds as well.
    s.add(US("recordbyrule"), schemaText("Control motion recording with rule"),
          schemaText("Motion recording is performed when the rule is active."), kRuleChoice, 0, &motionRuleFiller());
    s.setDepend(US("recordbyrule"), US("show_rec_settings"));
    s.add(US("recordbyruleC"), schemaText("Continuous record by rule"),
          schemaText("Record continuously when the specified rule is active."), kRuleChoice, 0, &continuousRuleFiller());
    s.setDepend(US("recordbyruleC"), US("show_rec_settings"));
    // processImage updates this and motion_detected on every frame to show why it records. They
    // are results and not switches, so writing to them does not start a recording.
    s.addHidden(US("continuous_recording"), DVR_VALUE_INT, DVR_SETTING_NOSAVE);
    s.addHidden(US("user_recording"), DVR_VALUE_INT, DVR_SETTING_NOSAVE);
    // Counts frames, not time, from the last frame with motion: 10 frames last 2 seconds at 5
    // frames per second but only 0.4 seconds at 25.
    s.add(US("postframes"), schemaText("Number of recorded post motion frames"),
          schemaText("How many frames to record after detected motion. Usually this can be zero, but increase the amount "
             "in challenging environments where motion detection must be tolerant."),
          kNumber, {0, 999}, 0);
    s.setDepend(US("postframes"), US("show_rec_settings"));
    s.addHidden(US("motion_detected"), DVR_VALUE_INT, DVR_SETTING_NOSAVE);
    s.addHidden(US("mot_blockmaxdim"), DVR_VALUE_INT);
    s.add(US("mot_emphadjacent"), schemaText("Emphasize contiguous motion areas"), UString(), kCheckBox, {1, 100}, 0);
    s.addHidden(US("md_type"), DVR_VALUE_INT);
    s.add(US("md_autozoom"), schemaText("Digital autozoom on motion"), UString(), kCheckBox, DVR_SETTING_ADVANCED);
    s.endGroup();

    for (char const* name : {"restart", "force_size", "streaming"})
        s.addHidden(schemaKey(name), DVR_VALUE_INT, DVR_SETTING_NOSAVE);
    // Eight patrol lists numbered from 1, each with a stored content and a stored name.
    for (int list = 1; list <= 8; ++list) {
        std::string const number = std::to_string(list);
        s.addHidden(schemaKey("ptz_patrol" + number), DVR_VALUE_STRING);
        s.addHidden(schemaKey("ptz_patrol_name" + number), DVR_VALUE_STRING);
        // Unlike a label, the default name is a value of the setting. "Patrol 3" is made in the
        // language active now, and once saved it stays in that language.
        s.setSn(schemaKey("ptz_patrol_name" + number),
                UString::fromWX(wxString::Format(wxGetTranslation("Patrol %d"), list)));
    }
    s.addHidden(US("ptz_patrol_enable"), DVR_VALUE_INT);
    for (char const* name : {"md_top", "md_left", "md_bottom", "md_right", "md_lasttime"})
        s.addHidden(schemaKey(name), DVR_VALUE_INT, DVR_SETTING_NOSAVE);

    s.beginGroup(US("grp_anpr"), schemaText("ANPR"), DVR_SETTING_COPYABLE);
    s.endGroup();
    // FIXME: the ten analytics areas with ids 0..9 come with the analytics registration; their stored
    // forms are declared already.
    for (int area = 0; area <= 9; ++area) {
        // Area ids start at 0, unlike patrols and presets. Id 0 gives the keys area0, area0_name
        // and area0_drawtype, so the loop declares 30 settings.
        std::string const base = "area" + std::to_string(area);
        s.addHidden(schemaKey(base), DVR_VALUE_STRING);
        s.addHidden(schemaKey(base + "_name"), DVR_VALUE_STRING);
        s.addHidden(schemaKey(base + "_drawtype"), DVR_VALUE_STRING);
    }
    s.addHidden(US("privacymaskcount"), DVR_VALUE_INT, DVR_SETTING_NOSAVE);
    s.addHidden(US("linkedinternalbuttons"), DVR_VALUE_STRING);

    // Defaults. Most go in with the direct setters; those the camera's command handling must see (or
    // that client programs expect as "set" lines) also issue their "set" command.
    struct IntDefault {
        // Must be ASCII, because the loops pass it through schemaKey.
        char const* name;
        int value;
    };
    // Where a setting has limits, its default lies inside them; check this list when narrowing a
    // range. The two audio frequencies together give a band from 450 to 540 Hz.
    for (IntDefault const& d : {IntDefault{"audio_sens", 100}, IntDefault{"audio_lowfreq", 450},
                                IntDefault{"audio_highfreq", 540}, IntDefault{"erroronvideoloss", 1},
                                IntDefault{"camaspect", 4}, IntDefault{"ptz_patrol_timeout", 30},
                                IntDefault{"mot_decisens1", 50}, IntDefault{"mot_sens2", 8},
                                IntDefault{"mot_deciedge", 50}, IntDefault{"mot_tol", 7},
                                IntDefault{"altmot_decisens1", 20}, IntDefault{"altmot_deciedge", 20},
                                IntDefault{"mot_blockmaxdim", 8}, IntDefault{"md_bottom", 35},
                                IntDefault{"md_right", 43}})
        s.setIn(schemaKey(d.name), d.value);
    s.setSn(US("dometype"), US("--none--"));
    s.setS(US("colorcode"), US("000000"));
    // The 60 of dcstologtime is also the fallback in applyLinkLossDelayText, so change both
    // together. The 180 of quickpanangle is the top of its slider.
    for (IntDefault const& d : {IntDefault{"receiving_images_timeout", 60}, IntDefault{"dcstologtime", 60},
                                IntDefault{"domexspeed", 5}, IntDefault{"domeyspeed", 5},
                                IntDefault{"domezspeed", 5}, IntDefault{"quickpanangle", 180},
                                IntDefault{"show_rec_settings", 1}})
        s.setI(schemaKey(d.name), d.value);
}
