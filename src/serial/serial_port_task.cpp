// The background serial write.
#include "serial/serial_port_task.h"

#include "serial/serial_port.h"

#include <wx/log.h>

#include <memory>
#include <string>

SerialPortTask::SerialPortTask() : dvr::Task(0)
{
}

void SerialPortTask::setParameters(dvr::UString const& port, dvr::UString const& text,
                                   dvr::UString const& lineEnding)
{
    std::lock_guard<std::mutex> const locker(m_lock);
    m_port = port;
    m_text = text;
    m_lineEnding = lineEnding;
}

std::vector<SerialPortTask::LineEnder> const& SerialPortTask::getLineEnders()
{
    static std::vector<LineEnder> const s_lineEnders{{"none", ""}, {"cr", "\r"}, {"lf", "\n"}, {"crlf", "\r\n"}};
    return s_lineEnders;
}

std::string SerialPortTask::lineEndingBytes(dvr::UString const& lineEnding)
{
    for (LineEnder const& ender : getLineEnders())
        if (lineEnding.getUTF8() == ender.value)
            return ender.bytes;
    return std::string();
}

void SerialPortTask::execute()
{
    dvr::UString port;
    std::string bytes;
    {
        std::lock_guard<std::mutex> const locker(m_lock);
        port = m_port;
        bytes = m_text.getUTF8() + lineEndingBytes(m_lineEnding);
    }
    std::unique_ptr<dvr::SerialPort> const opened(dvr::SerialPort::create(port));
    if (!opened) {
        wxLogError("Serial write: port %s cannot be opened.", port.getWX());
        return;
    }
    if (!opened->sendData(bytes.data(), bytes.size()))
        wxLogError("Serial write to %s failed.", port.getWX());
}
