// Helpers of the XML area's tests.
#include "xml_test_support.h"

#include "testing/temp_folder.h"
#include "xml/xml_element.h"

#include <libxml/tree.h>

#include <cstdio>
#include <iostream>
#include <memory>
#include <sys/wait.h>

namespace xmltest {

namespace {

// Runs outside programs on text that the tests produce and hands back their verdict.
// xmllintAccepts and runPython each write their input to a file in a temporary folder, then call
// runCommand with a 60 second limit and with error output merged in, since the pipe carries
// standard output alone. A result of -1 means that the pipe did not open or the command did not
// exit normally.
std::pair<int, std::string> runCommand(std::string const& command)
{
    std::string output;
    FILE* pipe = ::popen(command.c_str(), "r");
    if (pipe == nullptr)
        return {-1, output};
    char buffer[4096];
    std::size_t count = 0;
    // Reads to the end before pclose, so a long output cannot fill the pipe and block the command.
    while ((count = std::fread(buffer, 1, sizeof buffer, pipe)) > 0)
        output.append(buffer, count);
    int const status = ::pclose(pipe);
    return {WIFEXITED(status) ? WEXITSTATUS(status) : -1, output};
}

} // namespace

bool xmllintAccepts(std::string const& text)
{
    dvr::testing::TempFolder folder;
    auto const file = folder.write("written.xml", text);
    auto const [status, output] = runCommand("timeout 60 xmllint --noout --nonet '" + file.string() + "' 2>&1");
    if (status != 0)
        std::cerr << "xmllint refused the document (" << status << "): " << output << "\n" << text << "\n";
    return status == 0;
}

std::string runPython(std::string const& script, std::string const& arguments)
{
    dvr::testing::TempFolder folder;
    auto const file = folder.write("script.py", script);
    auto [status, output] = runCommand("timeout 60 /usr/bin/python3 '" + file.string() + "' " + arguments + " 2>&1");
    if (status != 0)
        std::cerr << "python3 failed (" << status << "): " << output << "\n";
    // Removes one line feed at most: "a\n\n" becomes "a\n".
    if (!output.empty() && output.back() == '\n')
        output.pop_back();
    return output;
}

Document::Document(dvr::UString const& text) : m_doc(XMLElement::toDoc(text)) {}

Document::~Document()
{
    if (m_doc != nullptr)
        xmlFreeDoc(m_doc);
}

std::string afterDeclaration(dvr::UString const& text)
{
    std::string const& bytes = text.getUTF8();
    std::size_t const lineEnd = bytes.find('\n');
    // A text without a line feed gives an empty result.
    return lineEnd == std::string::npos ? std::string() : bytes.substr(lineEnd + 1);
}

} // namespace xmltest
