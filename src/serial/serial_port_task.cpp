// The background serial write.
#include "serial/serial_port_task.h"

#include "serial/serial_port.h"

#include <string>
#include <utility>

// Writes a text and its line ending to a serial port as background work. setParameters stores the
// port text, the text and the key of the ending under m_lock; execute later copies them under the
// same lock, turns the key into bytes through the table of getLineEnders and sends everything in
// one call. A key from older settings has to go through currentLineEndKey before setParameters,
// since execute does not translate it and "lf" would append nothing.
SerialLineEnd::SerialLineEnd(dvr::UString const& label, dvr::UString const& key, dvr::UString const& bytes)
    : label(label), key(key), bytes(bytes)
{
}

SerialPortTask::SerialPortTask() : dvr::Task(0)
{
}

void SerialPortTask::setParameters(dvr::UString const& port, dvr::UString const& text, dvr::UString const& lineEnding)
{
    std::lock_guard<std::mutex> const locker(m_lock);
    m_port = port;
    m_text = text;
    m_lineEnding = lineEnding;
}

std::vector<SerialLineEnd> SerialPortTask::getLineEnders()
{
    return {
        {dvr::US("End of text"), dvr::US("ETX"), dvr::US("\x03")},
        {dvr::US("End of transmission"), dvr::US("EOT"), dvr::US("\x04")},
        {dvr::US("New line"), dvr::US("LF"), dvr::US("\n")},
        {dvr::US("New page"), dvr::US("FF"), dvr::US("\x0c")},
        {dvr::US("Carriage return"), dvr::US("CR"), dvr::US("\r")},
        {dvr::US("Carriage return & New line"), dvr::US("CRLF"), dvr::US("\r\n")},
        {dvr::US("Data link escape"), dvr::US("DLE"), dvr::US("\x10")},
        {dvr::US("Escape"), dvr::US("ESC"), dvr::US("\x1b")},
        {dvr::US("Group separator"), dvr::US("GS"), dvr::US("\x1d")},
        {dvr::US("Record separator"), dvr::US("RS"), dvr::US("\x1e")},
        {dvr::US("Unit separator"), dvr::US("US"), dvr::US("\x1f")},
    };
}

std::string SerialPortTask::lineEndingBytes(dvr::UString const& lineEnding)
{
    for (SerialLineEnd const& ender : getLineEnders())
        if (lineEnding.getUTF8() == ender.key.getUTF8())
            return ender.bytes.getUTF8();
    return std::string();
}

dvr::UString SerialPortTask::currentLineEndKey(dvr::UString const& stored)
{
    // The empty key that "none" becomes matches no entry of getLineEnders, so lineEndingBytes
    // appends nothing for it.
    static constexpr std::pair<char const*, char const*> older[] = {
        {"none", ""}, {"cr", "CR"}, {"lf", "LF"}, {"crlf", "CRLF"}};
    for (auto const& [old, current] : older)
        if (stored.getUTF8() == old)
            return dvr::UString::fromUTF8(current);
    return stored;
}

void SerialPortTask::execute()
{
    dvr::UString port;
    std::string bytes;
    {
        // Held only for the copy, so that opening the port and a slow write do not block
        // setParameters. The text "go" with the key "CRLF" gives the four bytes "go\r\n".
        std::lock_guard<std::mutex> const locker(m_lock);
        port = m_port;
        bytes = m_text.getUTF8() + lineEndingBytes(m_lineEnding);
    }
    dvr::SerialPort* const opened = dvr::SerialPort::create(port);
    if (opened == nullptr)
        return;
    opened->sendData(reinterpret_cast<unsigned char const*>(bytes.data()), static_cast<unsigned>(bytes.size()));
}
