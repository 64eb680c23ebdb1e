// Checks shared by the tests of the ONVIF messages.
#include "onvif_message_checks.h"

#include "testing/case_check.h"
#include "testing/temp_folder.h"
#include "xml/tests/xml_test_support.h"
#include "xml/xml_element.h"

#include <UnitTest++/UnitTestPP.h>
#include <libxml/tree.h>

#include <algorithm>
#include <clocale>
#include <cstdlib>
#include <fstream>
#include <sstream>
#include <vector>

namespace onviftest {

namespace {

// Checks that an ONVIF envelope keeps its content when read, written and read again. checkSample
// parses a sample and passes the envelope to checkWritten, which writes it under three locales and
// compares the text with the stored form through firstDifference. Two ways of comparing are used:
// compare walks two libxml2 trees in step, while addLines flattens one tree to lines that are
// matched against the output of a Python script.
std::string dataPath(std::string const& name)
{
    return std::string(VORELT_TEST_DATA_DIR) + "/" + name;
}

std::string readScript()
{
    std::ifstream in(VORELT_ONVIF_VALUES_SCRIPT, std::ios::binary);
    std::ostringstream out;
    out << in.rdbuf();
    return out.str();
}

// Keeps an element's text on one output line. The backslash itself is doubled so that a literal
// backslash followed by n stays distinct from an escaped newline.
std::string escape(std::string const& text)
{
    std::string out;
    for (char const c : text) {
        switch (c) {
        case '\\':
            out += "\\\\";
            break;
        case '\n':
            out += "\\n";
            break;
        case '\t':
            out += "\\t";
            break;
        case '\r':
            out += "\\r";
            break;
        default:
            out += c;
        }
    }
    return out;
}

std::string chars(xmlChar const* text)
{
    return text == nullptr ? std::string() : std::string(reinterpret_cast<char const*>(text));
}

// Namespace urn:x and name a give {urn:x}a, no namespace gives a alone. A null name leaves
// {urn:x}, the form in which compare sets namespaces side by side.
std::string clarkName(xmlNs const* ns, xmlChar const* name)
{
    return ns == nullptr || ns->href == nullptr ? chars(name) : "{" + chars(ns->href) + "}" + chars(name);
}

// The element's own text: its direct text and character-data children joined.
std::string ownText(xmlNode const* element)
{
    std::string text;
    for (xmlNode const* child = element->children; child != nullptr; child = child->next) {
        if (child->type == XML_TEXT_NODE || child->type == XML_CDATA_SECTION_NODE)
            text += chars(child->content);
    }
    return text;
}

bool blank(std::string const& text)
{
    return text.find_first_not_of(" \t\r\n") == std::string::npos;
}

std::vector<xmlNode const*> elementChildren(xmlNode const* element)
{
    std::vector<xmlNode const*> result;
    for (xmlNode const* child = element->children; child != nullptr; child = child->next) {
        if (child->type == XML_ELEMENT_NODE)
            result.push_back(child);
    }
    return result;
}

std::string describe(xmlNode const* element)
{
    std::string prefix =
        element->ns != nullptr && element->ns->prefix != nullptr ? chars(element->ns->prefix) + ":" : "";
    return prefix + chars(element->name) + " (line " + std::to_string(element->line) + ")";
}

// Follows document order, so the same declarations in another order count as a difference. Prefix
// a bound to u gives "a=u "; the trailing blank is why the messages in compare add none.
std::string declarations(xmlNode const* element)
{
    std::string text;
    for (xmlNs const* ns = element->nsDef; ns != nullptr; ns = ns->next)
        text += chars(ns->prefix) + "=" + chars(ns->href) + " ";
    return text;
}

std::string attributes(xmlNode const* element)
{
    std::string text;
    for (xmlAttr const* attribute = element->properties; attribute != nullptr; attribute = attribute->next) {
        // xmlNodeGetContent returns an allocated copy, which has to be released with xmlFree.
        xmlChar* value = xmlNodeGetContent(reinterpret_cast<xmlNode const*>(attribute));
        text += clarkName(attribute->ns, attribute->name) + "=\"" + chars(value) + "\" ";
        xmlFree(value);
    }
    return text;
}

// Goes from the element itself inwards and stops at the first mismatch, children last and depth
// first. An empty result means agreement, which is what the recursion tests for.
std::string compare(xmlNode const* expected, xmlNode const* actual)
{
    std::string const where = describe(expected) + ": ";
    if (chars(expected->name) != chars(actual->name))
        return where + "the written element is " + describe(actual);
    std::string const expectedPrefix = expected->ns != nullptr ? chars(expected->ns->prefix) : "";
    std::string const actualPrefix = actual->ns != nullptr ? chars(actual->ns->prefix) : "";
    if (expectedPrefix != actualPrefix || clarkName(expected->ns, nullptr) != clarkName(actual->ns, nullptr))
        return where + "written in " + clarkName(actual->ns, nullptr) + " with prefix \"" + actualPrefix + "\"";
    if (declarations(expected) != declarations(actual))
        return where + "declares " + declarations(actual) + "instead of " + declarations(expected);
    if (attributes(expected) != attributes(actual))
        return where + "has the attributes " + attributes(actual) + "instead of " + attributes(expected);
    std::vector<xmlNode const*> const expectedChildren = elementChildren(expected);
    std::vector<xmlNode const*> const actualChildren = elementChildren(actual);
    std::string const expectedText = ownText(expected);
    std::string const actualText = ownText(actual);
    // White space between child elements is layout in the expected file, not text.
    bool const layout = !expectedChildren.empty() && blank(expectedText);
    // Without the layout exception the text must match exactly, so a leaf expected to hold one
    // blank differs from an empty one. With it, line breaks and indents may differ, but real text
    // is still reported.
    if (!layout && expectedText != actualText)
        return where + "holds \"" + escape(actualText) + "\" instead of \"" + escape(expectedText) + "\"";
    if (layout && !blank(actualText))
        return where + "holds the text \"" + escape(actualText) + "\"";
    // Shared positions are compared before the counts, so a mismatch names the place where it
    // starts. Expected a, b, c against written a, c reports c in place of b; against written a, b
    // the loop finds nothing and the count check reports 2 instead of 3.
    for (std::size_t i = 0; i < expectedChildren.size() && i < actualChildren.size(); ++i) {
        std::string difference = compare(expectedChildren[i], actualChildren[i]);
        if (!difference.empty())
            return difference;
    }
    if (expectedChildren.size() != actualChildren.size())
        return where + std::to_string(actualChildren.size()) + " child elements instead of " +
               std::to_string(expectedChildren.size());
    return {};
}

// Emits an element before its children. A root a without namespace, with attribute x of value 1
// and text hi, becomes "/a [@x=1] hi", and "/a" then starts the paths of its children.
void addLines(xmlNode const* element, std::string const& parentPath, std::string& out)
{
    std::string const path = parentPath + "/" + clarkName(element->ns, element->name);
    std::vector<std::string> attributeTexts;
    for (xmlAttr const* attribute = element->properties; attribute != nullptr; attribute = attribute->next) {
        xmlChar* value = xmlNodeGetContent(reinterpret_cast<xmlNode const*>(attribute));
        attributeTexts.push_back("@" + clarkName(attribute->ns, attribute->name) + "=" + escape(chars(value)));
        xmlFree(value);
    }
    // Sorting makes the line independent of attribute order, which compare does take into account.
    std::sort(attributeTexts.begin(), attributeTexts.end());
    std::string joined;
    for (auto const& text : attributeTexts)
        joined += (joined.empty() ? "" : " ") + text;
    out += path + " [" + joined + "] " + escape(ownText(element)) + "\n";
    for (xmlNode const* child : elementChildren(element))
        addLines(child, path, out);
}

// Writes the expected form of a sample from what the code wrote, laid out by xmllint, when the
// environment asks for it (VORELT_ONVIF_WRITE_EXPECTED=1); the written files are to be read before
// they are kept.
void writeExpectedIfAsked(std::string const& name, std::string const& text)
{
    char const* asked = std::getenv("VORELT_ONVIF_WRITE_EXPECTED");
    if (asked == nullptr || std::string(asked) != "1")
        return;
    std::string const path = dataPath(name + ".expected");
    std::string const raw = path + ".raw";
    // The unnamed stream is destroyed at the end of this statement, so the file is flushed and
    // closed before the command reads it. The raw file is removed only if xmllint succeeds.
    std::ofstream(raw) << text;
    std::string const command = "xmllint --format --nonet '" + raw + "' > '" + path + "' && rm '" + raw + "'";
    CHECK(std::system(command.c_str()) == 0);
}

} // namespace

std::string readData(std::string const& name)
{
    std::ifstream in(dataPath(name), std::ios::binary);
    std::ostringstream out;
    out << in.rdbuf();
    // A file that cannot be opened leaves the stream failed; an existing empty file does not, and
    // is returned as an empty text without a failure.
    if (!in.good() && out.str().empty())
        CHECK_CASE(name, !"the data file is missing");
    return out.str();
}

// The name is copied because a later setlocale call may overwrite the returned string. If either
// locale cannot be set, the C locale stays or is put back as it was and active() remains false.
LocaleScope::LocaleScope(char const* name) : m_previousC(std::setlocale(LC_ALL, nullptr))
{
    if (std::setlocale(LC_ALL, name) == nullptr)
        return;
    try {
        m_previousCxx = std::locale::global(std::locale(name));
        m_active = true;
    } catch (std::runtime_error const&) {
        std::setlocale(LC_ALL, m_previousC.c_str());
    }
}

LocaleScope::~LocaleScope()
{
    // The C++ locale goes first: std::locale::global also sets the C locale when the locale has a
    // name, so the saved C locale must be restored last.
    if (m_active)
        std::locale::global(m_previousCxx);
    std::setlocale(LC_ALL, m_previousC.c_str());
}

std::string writeUnderLocales(std::string const& caseName, ONVIFEnvelope const& envelope)
{
    std::string first;
    // The text written under C is the reference for the others. Finnish uses a decimal comma, so a
    // number formatted through the locale would give 1,5 where C gives 1.5. A locale missing on
    // the machine fails the check instead of passing unnoticed.
    for (char const* locale : {"C", "en_US.UTF-8", "fi_FI.UTF-8"}) {
        LocaleScope scope(locale);
        CHECK_CASE(caseName + " " + locale, scope.active());
        std::string const text = envelope.toXml().getUTF8();
        if (first.empty())
            first = text;
        else
            CHECK_CASE_EQUAL(caseName + " " + locale, first, text);
    }
    return first;
}

std::string firstDifference(std::string const& expected, std::string const& actual)
{
    xmltest::Document const expectedDoc(dvr::UString::fromUTF8(expected));
    xmltest::Document const actualDoc(dvr::UString::fromUTF8(actual));
    if (!expectedDoc.valid())
        return "the expected document does not parse";
    if (!actualDoc.valid())
        return "the written document does not parse";
    return compare(xmlDocGetRootElement(expectedDoc.get()), xmlDocGetRootElement(actualDoc.get()));
}

std::string elementLines(std::string const& text)
{
    xmltest::Document const doc(dvr::UString::fromUTF8(text));
    std::string out;
    if (doc.valid())
        addLines(xmlDocGetRootElement(doc.get()), "", out);
    return out;
}

std::string pythonElementLines(std::string const& text)
{
    dvr::testing::TempFolder folder;
    auto const file = folder.write("written.xml", text);
    // elementLines ends each line with a newline, so one is added here to match. For a document
    // libxml2 rejects, elementLines is empty and this is not, so the two cannot agree.
    return xmltest::runPython(readScript(), "'" + file.string() + "'") + "\n";
}

void reportMissingBody(std::string const& caseName)
{
    CHECK_CASE(caseName, !"the envelope holds no body of the expected class");
}

std::string checkWritten(std::string const& name, ONVIFEnvelope const& envelope)
{
    std::string const written = writeUnderLocales(name, envelope);
    // Has to precede the comparison, which in such a run reads the file just written.
    writeExpectedIfAsked(name, written);
    CHECK_CASE_EQUAL(name, std::string(), firstDifference(readData(name + ".expected"), written));
    CHECK_CASE(name, xmltest::xmllintAccepts(written));
    CHECK_CASE_EQUAL(name, elementLines(written), pythonElementLines(written));
    return written;
}

void checkSample(Sample const& sample)
{
    std::string const name = sample.name;
    std::unique_ptr<ONVIFEnvelope> const received =
        ONVIFEnvelope::parse(dvr::UString::fromUTF8(readData(name + ".in")));
    CHECK_CASE(name, received != nullptr);
    if (received == nullptr)
        return;
    CHECK_CASE_EQUAL(name, sample.operation, received->operation());
    sample.check(name, *received);

    std::string const written = checkWritten(name, *received);

    std::unique_ptr<ONVIFEnvelope> const again = ONVIFEnvelope::parse(dvr::UString::fromUTF8(written));
    CHECK_CASE(name + " read back", again != nullptr);
    if (again == nullptr)
        return;
    CHECK_CASE_EQUAL(name + " read back", sample.operation, again->operation());
    (sample.readBack ? sample.readBack : sample.check)(name + " read back", *again);
    std::string const second = again->toXml().getUTF8();
    // Without readBack nothing may be lost on the way, so the second text must equal the first.
    if (!sample.readBack) {
        CHECK_CASE_EQUAL(name + " written again", written, second);
        return;
    }
    // With readBack the second text may differ from the first, so what is required is that writing
    // has settled: one more round must give the second text again. The null test comes first so
    // that a failed parse is not dereferenced.
    std::unique_ptr<ONVIFEnvelope> const third = ONVIFEnvelope::parse(dvr::UString::fromUTF8(second));
    CHECK_CASE(name + " read back twice", third != nullptr && third->toXml().getUTF8() == second);
}

} // namespace onviftest
