// Topic set trees written into envelopes, and the three topic-expression dialects writing and
// matching the topics of the example tree.
#include "onvif/notification/tests/notification_test_support.h"
#include "onvif/notification/ws_topic_expression_dialect.h"
#include "onvif/notification/ws_topic_set.h"
#include "onvif/notification/ws_topic_set_topic.h"
#include "testing/case_check.h"
#include "xml/tests/xml_test_support.h"
#include "xml/xml_element.h"

#include <UnitTest++/UnitTestPP.h>
#include <libxml/tree.h>

#include <memory>
#include <string>

namespace {

using notificationtest::u;
using notificationtest::written;

// The same URI that envelopeText binds to tns1; the two must agree or the example tree would not
// be written with that prefix.
char const topicsNs[] = "http://www.onvif.org/ver10/topics";

// An empty SOAP 1.2 envelope declaring tns1 for the ONVIF topics, and optionally wstop.
std::string envelopeText(bool withTopicsPrefix)
{
    // The envelope is self-closing and no attribute value holds a ">", so once children are
    // written the first ">" in the text is the one ending its start tag.
    return std::string("<SOAP-ENV:Envelope xmlns:SOAP-ENV=\"http://www.w3.org/2003/05/soap-envelope\" "
                       "xmlns:tns1=\"http://www.onvif.org/ver10/topics\"") +
           (withTopicsPrefix ? " xmlns:wstop=\"http://docs.oasis-open.org/wsn/t-1\"" : "") + "/>";
}

// A node that counts its deletions.
struct CountedTopic : WSTopicSetTopic {
    // A counted node starts without a parent or namespace and is linked afterwards with add(). The
    // log is held by reference and must outlive the node.
    CountedTopic(char const* topicName, std::string& log)
        : WSTopicSetTopic(u(topicName), true, nullptr, nullptr), m_log(log)
    {
    }
    // The body runs before the base destructor, so a node logs its own name before those of the
    // children deleted with it.
    ~CountedTopic() override { m_log += name.getUTF8() + ";"; }
    std::string& m_log;
};

// Owns the tree through root; lineDetector and crossed only point into it. Members are initialized
// in declaration order, so root has to stay first and crossed last.
struct ExampleTree {
    std::unique_ptr<WSTopicSetTopic> root{WSTopicSetTopic::exampleTopicSetTopic(topicsNs, nullptr)};
    WSTopicSetTopic* lineDetector = root->children.at(0);
    WSTopicSetTopic* crossed = lineDetector->children.at(0);
};

} // namespace

SUITE(TopicSetTree)
{
    // Only Crossed, the leaf, carries the topic attribute. The attribute takes the wstop prefix
    // when the envelope declares it and is written unprefixed otherwise; element names use tns1 in
    // both cases.
    TEST(ExampleTreeNestsUnderTheEnvelopesPrefixesAndMarksOnlyTheTopic)
    {
        struct Case {
            char const* name;
            bool wstopDeclared;
            char const* expected;
        } const cases[] = {
            {"topics namespace not declared", false,
             "<tns1:RuleEngine><tns1:LineDetector><tns1:Crossed topic=\"true\"/></tns1:LineDetector>"
             "</tns1:RuleEngine>"},
            {"topics namespace declared", true,
             "<tns1:RuleEngine><tns1:LineDetector><tns1:Crossed wstop:topic=\"true\"/></tns1:LineDetector>"
             "</tns1:RuleEngine>"},
        };
        for (Case const& c : cases) {
            xmltest::Document document(dvr::UString::fromUTF8(envelopeText(c.wstopDeclared)));
            REQUIRE CHECK(document.valid());
            ExampleTree tree;
            tree.root->addXml(XMLElement::docRoot(document.get()));
            std::string const text = written(document);
            // Cuts off the envelope's start tag, so the comparison covers the tree and the closing
            // tag but not the namespace declarations.
            std::size_t const open = text.find('>');
            CHECK_CASE_EQUAL(c.name, std::string(c.expected) + "</SOAP-ENV:Envelope>\n", text.substr(open + 1));
        }
    }

    TEST(EffectiveNamespaceComesFromTheNearestAncestorWithOne)
    {
        ExampleTree tree;
        CHECK_EQUAL(topicsNs, tree.crossed->nameSpace());
        // Crossed has no namespace of its own, so a change made on its parent after construction
        // shows at once; root, above the change, keeps topicsNs.
        tree.lineDetector->ownNameSpace = "urn:inner";
        CHECK_EQUAL("urn:inner", tree.crossed->nameSpace());
        CHECK_EQUAL("urn:inner", tree.lineDetector->nameSpace());
        CHECK_EQUAL(topicsNs, tree.root->nameSpace());

        // A parentless node without a namespace writes in the namespace of the element it goes into.
        WSTopicSetTopic lone("Lone", true, nullptr, nullptr);
        CHECK_EQUAL("", lone.nameSpace());
        xmltest::Document document(dvr::UString::fromUTF8(envelopeText(false)));
        lone.addXml(XMLElement::docRoot(document.get()));
        CHECK(written(document).find("<SOAP-ENV:Lone/>") != std::string::npos);
    }

    TEST(DeletingARootDeletesItsTreeOnceAndTheSetDeletesNothing)
    {
        std::string log;
        {
            auto* root = new CountedTopic("root", log);
            auto* first = new CountedTopic("first", log);
            root->add(first);
            first->add(new CountedTopic("grandchild", log));
            root->add(new CountedTopic("second", log));
            {
                // The set sits in its own scope so that its destructor runs while root is still
                // alive; the empty log afterwards shows that roots are borrowed.
                WSTopicSet set;
                set.roots.push_back(root);
                xmltest::Document document(dvr::UString("<r/>"));
                set.addXml(XMLElement::docRoot(document.get()));
                CHECK_EQUAL("<r><root><first><grandchild/></first><second/></root></r>\n", written(document));
            }
            CHECK_EQUAL("", log);
            delete root;
        }
        // A node comes before its children and siblings keep the order of add(), so grandchild
        // falls between first and second. One entry per node means nothing is deleted twice.
        CHECK_EQUAL("root;first;grandchild;second;", log);

        WSTopicSet empty;
        xmltest::Document document(dvr::UString("<r/>"));
        empty.addXml(XMLElement::docRoot(document.get()));
        empty.parse(XMLElement::docRoot(document.get()));
        CHECK_EQUAL("<r/>\n", written(document));
    }
}

SUITE(TopicExpressionDialects)
{
    // Simple compares the whole expression, minus one prefix, with the topic's own name. Concrete
    // matches steps from the topic upwards, so "LineDetector/Crossed" matches Crossed. The
    // concrete set matches from the root downwards, so "LineDetector/Crossed" fails there, while
    // "tns1:RuleEngine" also covers Crossed beneath it.
    TEST(ExpressionsMatchTheExampleTopicsByDialect)
    {
        ExampleTree tree;
        WSSimpleDialect const simple;
        WSConcreteDialect const concrete;
        ONVIFConcreteSetDialect const set;
        // The enumerators index the nodes array below, so both must keep the same order.
        enum Node { Root, Line, Crossed };
        // White space counts in the rows unless it stands before a colon: " tns1:RuleEngine" loses
        // it together with the prefix and matches, " RuleEngine" keeps it and does not.
        // "tns1:RuleEngine/LineDetector//." matches Crossed but not LineDetector itself, because
        // "//." needs a node below the named path.
        struct Case {
            WSTopicExpressionDialect const& dialect;
            Node node;
            char const* expression;
            bool matches;
        } const cases[] = {
            {simple, Root, "tns1:RuleEngine", true},
            {simple, Root, "RuleEngine", true},
            {simple, Root, "other:RuleEngine", true},
            {simple, Root, "RuleEngine2", false},
            {simple, Root, "ruleEngine", false},
            {simple, Crossed, "tns1:RuleEngine/LineDetector/Crossed", false},
            {simple, Crossed, "Crossed", true},
            {simple, Crossed, "tns1:Crossed", true},
            {concrete, Crossed, "tns1:RuleEngine/LineDetector/Crossed", true},
            {concrete, Crossed, "RuleEngine/LineDetector/Crossed", true},
            {concrete, Crossed, "a:RuleEngine/b:LineDetector/c:Crossed", true},
            {concrete, Crossed, "tns1:RuleEngine/LineDetector/Crossed2", false},
            {concrete, Crossed, "tns1:RuleEngine/LineDetector2/Crossed", false},
            {concrete, Crossed, "LineDetector/Crossed", true},
            {concrete, Crossed, "Crossed", true},
            {concrete, Crossed, "tns1:Top/RuleEngine/LineDetector/Crossed", false},
            {concrete, Crossed, "tns1:RuleEngine/LineDetector//.", false},
            {concrete, Crossed, " RuleEngine/LineDetector/Crossed ", false},
            {set, Crossed, "tns1:RuleEngine/LineDetector/Crossed", true},
            {set, Crossed, "tns1:RuleEngine/LineDetector//.", true},
            {set, Crossed, "tns1:RuleEngine//.", true},
            {set, Crossed, "tns1:RuleEngine/FieldDetector//.|tns1:RuleEngine/LineDetector//.", true},
            {set, Crossed, "tns1:RuleEngine/FieldDetector//.", false},
            {set, Crossed, "tns1:RuleEngine", true},
            {set, Crossed, "RuleEngine/LineDetector/Crossed", true},
            {set, Crossed, "/.", true},
            {set, Crossed, "LineDetector/Crossed", false},
            {set, Line, "tns1:RuleEngine", true},
            {set, Line, "tns1:RuleEngine/LineDetector//.", false},
            {set, Crossed, "tns1:RuleEngine/FieldDetector//.|tns1:RuleEngine/LineDetector//. ", false},
            {set, Crossed, "tns1:Other| tns1:RuleEngine", true},
            {set, Crossed, "tns1:Other| RuleEngine", false},
            {set, Crossed, "||", false},
            {set, Crossed, "tns1:Other|", false},
            {set, Crossed, "tns1:RuleEngine//LineDetector", false},
        };
        WSTopicSetTopic const* const nodes[] = {tree.root.get(), tree.lineDetector, tree.crossed};
        for (Case const& c : cases) {
            std::string const name = c.dialect.uri().getUTF8() + " " + c.expression;
            CHECK_CASE_EQUAL(name, c.matches, c.dialect.matches(nodes[c.node], u(c.expression)));
            // The same expression is tried without a topic; even "/.", which accepts any real
            // topic in the set dialect, must then fail.
            CHECK_CASE(name, !c.dialect.matches(nullptr, u(c.expression)));
        }
    }

    TEST(TopicsAreWrittenWithThePrefixInScopeOrBare)
    {
        ExampleTree tree;
        xmltest::Document document(
            dvr::UString("<r><a xmlns:tns1=\"http://www.onvif.org/ver10/topics\"><b/></a><c/></r>"));
        // The XML has no white space between elements, so the child links lead straight to
        // elements: here to b, which inherits the tns1 declaration from a.
        _xmlNode* inScope = XMLElement::docRoot(document.get())->children->children;
        // The sibling c lies outside a, so no prefix for the topics namespace is in scope there.
        _xmlNode* outOfScope = XMLElement::docRoot(document.get())->children->next;
        struct Case {
            char const* name;
            std::unique_ptr<WSTopicExpressionDialect> dialect;
            char const* inScope;
            char const* bare;
        } const cases[] = {
            {"simple", std::make_unique<WSSimpleDialect>(), "tns1:Crossed", "Crossed"},
            {"concrete", std::make_unique<WSConcreteDialect>(), "tns1:RuleEngine/LineDetector/Crossed",
             "RuleEngine/LineDetector/Crossed"},
            {"concrete set", std::make_unique<ONVIFConcreteSetDialect>(), "tns1:RuleEngine/LineDetector/Crossed",
             "RuleEngine/LineDetector/Crossed"},
        };
        for (Case const& c : cases) {
            // The prefix stands once, at the head of the path, not on each step.
            CHECK_CASE_EQUAL(c.name, c.inScope, c.dialect->topicExpression(tree.crossed, inScope));
            CHECK_CASE_EQUAL(c.name, c.bare, c.dialect->topicExpression(tree.crossed, outOfScope));
        }
    }

    TEST(FactoryKnowsExactlyTheThreeUris)
    {
        char const* const known[] = {WSSimpleDialect::dialectUri, WSConcreteDialect::dialectUri,
                                     ONVIFConcreteSetDialect::dialectUri};
        for (char const* uri : known) {
            auto const dialect = WSTopicExpressionDialect::topicExpressionDialect(u(uri));
            REQUIRE CHECK(dialect != nullptr);
            CHECK_EQUAL(uri, dialect->uri());
        }
        CHECK(dynamic_cast<WSSimpleDialect*>(WSTopicExpressionDialect::topicExpressionDialect(u(known[0])).get()));
        CHECK(dynamic_cast<ONVIFConcreteSetDialect*>(
            WSTopicExpressionDialect::topicExpressionDialect(u(known[2])).get()));
        // URIs are compared exactly: lower case "concrete" and a trailing slash are both refused.
        // The last one is known to the message-content factory, not to this one.
        char const* const unknown[] = {"", "http://docs.oasis-open.org/wsn/t-1/TopicExpression/concrete",
                                       "http://docs.oasis-open.org/wsn/t-1/TopicExpression/Concrete/",
                                       "http://www.w3.org/TR/1999/REC-xpath-19991116"};
        for (char const* uri : unknown)
            CHECK_CASE(uri, WSTopicExpressionDialect::topicExpressionDialect(u(uri)) == nullptr);
    }

    // The matchers loop instead of recursing and stop at the tree's depth, so a path of 200002
    // steps costs no stack. Concrete matches Crossed, LineDetector and one RuleEngine, then runs
    // out of nodes; the concrete set fails at its second step, where LineDetector is expected.
    TEST(LongExpressionsCostNoRecursion)
    {
        ExampleTree tree;
        std::string deep;
        for (int i = 0; i < 200000; ++i)
            deep += "RuleEngine/";
        deep += "LineDetector/Crossed";
        // Splits into 100001 empty alternatives, none of which equals the root's name.
        std::string many(100000, '|');
        CHECK(!WSConcreteDialect().matches(tree.crossed, dvr::UString::fromUTF8(deep)));
        CHECK(!ONVIFConcreteSetDialect().matches(tree.crossed, dvr::UString::fromUTF8(deep)));
        CHECK(!ONVIFConcreteSetDialect().matches(tree.crossed, dvr::UString::fromUTF8(many)));
    }
}
