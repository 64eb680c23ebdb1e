// Checks shared by the tests of the ONVIF messages: reading a sample envelope, writing it under
// several locales, comparing written documents element by element, and having xmllint and Python's own
// XML reader look at what was written.
#pragma once

#include "onvif/envelope/onvif_envelope.h"

#include <functional>
#include <locale>
#include <memory>
#include <string>

namespace onviftest {

// The bytes of a file of the test's data folder; a failure of the running test when it is missing.
std::string readData(std::string const& name);

// The envelope written under the C, en_US.UTF-8 and fi_FI.UTF-8 locales; a failure naming the case
// when the three texts differ.
std::string writeUnderLocales(std::string const& caseName, ONVIFEnvelope const& envelope);

// The first difference between two documents, element by element: names, prefixes, namespaces,
// namespace declarations, attributes, own text (white space between elements is not text) and the
// order and number of children. "" when they agree.
std::string firstDifference(std::string const& expected, std::string const& actual);

// Every element of the document as one line: its path of {namespace}names, its attributes and its
// own text, as onvif_values.py prints it; by libxml2 or by Python's xml.etree.
std::string elementLines(std::string const& text);
std::string pythonElementLines(std::string const& text);

using EnvelopeCheck = std::function<void(std::string const& caseName, ONVIFEnvelope const& envelope)>;

// One sample of a table: a received envelope (data file <name>.in), the operation it reads as, what
// must hold of the envelope read, and the written form it must give (<name>.expected). readBack, when
// given, is what must hold of the written form read again where the messages drop something on the
// way (otherwise check holds again).
struct Sample {
    char const* name;
    ONVIFEnvelope::Operation operation;
    EnvelopeCheck check;
    EnvelopeCheck readBack = nullptr;
};

// Reads the sample and checks its operation and values; writes it under every locale and compares
// the text with the expected form; has xmllint accept it and Python read the same elements; reads
// the written text back, checks the values again and writes it once more to the same bytes (with
// readBack: writing the text read back and reading it again gives the same bytes).
void checkSample(Sample const& sample);

// For an envelope the test filled: writes it under every locale, compares the text with
// <name>.expected, has xmllint accept it and Python read the same elements. The written text.
std::string checkWritten(std::string const& name, ONVIFEnvelope const& envelope);

// The body of an envelope as the class the test expects; null, and a failure naming the case, when
// it is another.
template <typename Body> Body const* bodyOf(std::string const& caseName, ONVIFEnvelope const& envelope);

void reportMissingBody(std::string const& caseName);

template <typename Body> Body const* bodyOf(std::string const& caseName, ONVIFEnvelope const& envelope)
{
    auto const* body = dynamic_cast<Body const*>(envelope.body());
    if (body == nullptr)
        reportMissingBody(caseName);
    return body;
}

// While alive, the process's C and C++ locales are those of name (both put back at the end).
class LocaleScope {
public:
    explicit LocaleScope(char const* name);
    ~LocaleScope();
    LocaleScope(LocaleScope const&) = delete;
    LocaleScope& operator=(LocaleScope const&) = delete;

    bool active() const { return m_active; }

private:
    std::string m_previousC;
    std::locale m_previousCxx;
    bool m_active = false;
};

} // namespace onviftest
