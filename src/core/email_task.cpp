// The mail of the "email" verb: reading its parameters, attaching camera pictures, sending.
#include "core/email_task.h"

#include "core/core.h"
#include "tools/command.h"
#include "tools/serializable_parameters.h"

#include <turbojpeg.h>
#include <wx/log.h>

#include <algorithm>

namespace dvr {

namespace {

UString singleValue(SerializableParameters const& parameters, char const* key)
{
    boost::optional<UString const&> const value = parameters.try_find_single_value(UString::fromASCII(key));
    return value ? *value : UString();
}

UString commandLine(dvrCommand const& command)
{
    UString line = command.command;
    for (std::uint32_t index = 0; index < command.params; ++index)
        line += US(" ") + command.param[index];
    return line;
}

} // namespace

EmailTask::EmailTask(EmailMessage message, std::vector<UString> cameraNames)
    : Task(0), m_message(std::move(message)), m_cameraNames(std::move(cameraNames))
{
}

EmailTask* EmailTask::fromCommand(dvrCommand const& command)
{
    SerializableParameters parameters;
    for (std::uint32_t index = 0; index < command.params; ++index) {
        if (!parameters.deserialize(command.param[index].getLegacy())) {
            wxLogError("Syntax error: %s", commandLine(command).getWX());
            return nullptr;
        }
    }
    UString recipients;
    if (boost::optional<SerializableStringVector const&> const values = parameters.try_find(US("recipients"))) {
        for (UString const& value : *values) {
            if (!recipients.empty())
                recipients += US(",");
            recipients += value;
        }
    }
    std::vector<UString> cameras;
    if (boost::optional<SerializableStringVector const&> const values = parameters.try_find(US("cameras")))
        cameras.assign(values->begin(), values->end());
    // The mail is built later on a worker without a login: the pictures are sorted out now.
    if (dvrCore const* const core = g_core)
        cameras.erase(std::remove_if(cameras.begin(), cameras.end(),
                                     [core](UString const& name) { return !core->hasCamRights(name); }),
                      cameras.end());
    EmailMessage message(generateDefaultEmailHeader(singleValue(parameters, "subject"), recipients),
                         singleValue(parameters, "message"));
    return new EmailTask(std::move(message), std::move(cameras));
}

void EmailTask::attachPictures()
{
    dvrCore* const core = g_core;
    if (core == nullptr)
        return;
    for (UString const& name : m_cameraNames) {
        dvrSharedObject<dvrCamera> const camera = core->devices().getCamera(name);
        if (!camera)
            continue;
        dvrCamera::Picture const picture = camera->getShowablePicture();
        std::vector<std::uint8_t> jpeg;
        jpeg.reserve(1024);
        if (encodeJpeg(picture, 80, jpeg))
            m_message.addAttachment(EmailAttachment(name + US(".jpg"), jpeg.data(), static_cast<std::uint32_t>(jpeg.size()), US("image/jpeg")));
    }
}

void EmailTask::execute()
{
    if (!m_cameraNames.empty())
        attachPictures();
    sendEmail(m_message);
}

bool encodeJpeg(dvrCamera::Picture const& picture, int quality, std::vector<std::uint8_t>& output)
{
    if (!picture.isOk())
        return false;
    tjhandle const encoder = tjInitCompress();
    if (encoder == nullptr)
        return false;
    unsigned char* jpeg = nullptr;
    unsigned long size = 0;
    bool const encoded = tjCompress2(encoder, picture.rgb.data(), picture.width, picture.width * 3, picture.height,
                                     TJPF_RGB, &jpeg, &size, TJSAMP_420, quality, 0) == 0;
    if (encoded)
        output.insert(output.end(), jpeg, jpeg + size);
    tjFree(jpeg);
    tjDestroy(encoder);
    return encoded;
}

} // namespace dvr
