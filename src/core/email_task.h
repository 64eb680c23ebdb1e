// dvr::EmailTask: a mail of the console's "email" verb, with the current pictures of named cameras,
// built and sent on a worker thread.
#pragma once

#include "devices/camera.h"
#include "mail/send_email.h"
#include "runtime/task.h"
#include "text/ustring.h"

#include <cstdint>
#include <vector>

class dvrCommand;

namespace dvr {

// Owns one mail and the names of the cameras whose pictures go with it. Pushed to the core's
// scheduler, which owns it from then on. execute attaches the pictures and hands the mail to
// sendEmail, which queues the SMTP send; runs on a worker thread and reads the cameras through g_core.
class EmailTask : public Task {
public:
    EmailTask(EmailMessage message, std::vector<UString> cameraNames);

    // The mail of an "email" command: every parameter read as a parameter-string entry into one map
    // ("recipients" joined with ",", "subject" and "message" when they hold exactly one value,
    // "cameras" the names of the pictures, kept only for cameras the calling login may see now, by
    // name or object name: the system and god mode see every name, other logins only cameras that
    // exist); null, with "Syntax error: %s" and the command line logged at error level, when a
    // parameter is no such entry.
    static EmailTask* fromCommand(dvrCommand const& command);

    void execute() override;

    // Attaches, in name order, a JPEG of quality 80 of each named camera that g_core knows and that
    // has a picture ("<name>.jpg", "image/jpeg"); other names are skipped.
    void attachPictures();

    EmailMessage const& getMessage() const { return m_message; }
    std::vector<UString> const& getCameraNames() const { return m_cameraNames; }

private:
    EmailMessage m_message;
    std::vector<UString> const m_cameraNames;
};

// The picture as baseline JPEG of the quality (0 to 100), appended to output. False, output
// untouched, for a picture that is not valid or when encoding fails.
bool encodeJpeg(dvrCamera::Picture const& picture, int quality, std::vector<std::uint8_t>& output);

} // namespace dvr
