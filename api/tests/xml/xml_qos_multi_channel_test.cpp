// The reader of the writer's multi-channel policy: channels, their multicast settings and their
// transport names built from the closing members alone, the filter-name and priority words, the
// inherited list replaced at the first member, and the element read in whole documents.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "api/tests/api_log_capture.h"
#include "api/tests/save_buffer.h"
#include "api/tests/xml/xml_parser_fixture.h"
#include "api/tests/xml/xml_qos_entity_record.h"
#include "api/tests/xml/xml_qos_reader_fixture.h"
#include "api/xml/xml_multi_channel.h"
#include "korvane/dds_content_filter_names.h"
#include "korvane/dds_multi_channel.h"
#include "platform/heap.h"

namespace korvane::test {
namespace {

// Copies the strings for comparison as one vector. A null entry is shown as "(null)", because
// building a std::string from a null pointer is undefined.
std::vector<std::string> strings(DDS_StringSeq &s) {
  std::vector<std::string> v;
  for (int32_t i = 0; i < s.length(); ++i) v.push_back(s[i] != nullptr ? s[i] : "(null)");
  return v;
}

// Feeds closing members as the end-tag reader does: each (tag, text, depth of the enclosing
// element).
struct Close {
  // One end tag as the handler sees it. The multi_channel element is at depth 1, channels at 2, a
  // channel at 3, multicast_settings at 4, one settings element at 5 and transports at 6. A tag
  // closes with the depth of its parent, so a channel closes at 2.
  const char *tag;
  const char *text;
  int32_t depth;
};

// Calls the handler for end tags only; nothing announces that a channel or a settings element has
// been opened. The list mark _appendToSequence is not touched, so a test that imitates a new
// multi_channel element must clear it first.
void feed(QosRecord &record, const std::vector<Close> &closes, DDS_XMLContext *context) {
  for (const Close &c : closes) {
    // Must be set before each call. The tag "element" is used for a channel, a settings entry and
    // a transport name, and here depths 2, 4 and 6 are what tells them apart.
    record->_depth = c.depth;
    DDS_XMLQos_onEndLocatorFilterElement(record.get(), c.tag, c.text, context);
  }
}

// The closes of the document
//   <multi_channel><channels>
//     <element><multicast_settings>
//         <element><transports><element>udpv4</element><element>shmem</element></transports>
//                  <receive_address>239.255.0.1</receive_address><receive_port>7400</receive_port></element>
//         <element><receive_address>239.255.0.2</receive_address></element>
//       </multicast_settings><filter_expression>x > 1</filter_expression></element>
//     <element><priority>AUTOMATIC</priority></element>
//   </channels><filter_name>sql_filter_name</filter_name></multi_channel>
const std::vector<Close> kTwoChannels = {
    {"element", "udpv4", 6},
    {"element", "shmem", 6},
    {"transports", "", 5},
    {"receive_address", "239.255.0.1", 5},
    {"receive_port", "7400", 5},
    {"element", "", 4},
    {"receive_address", "239.255.0.2", 5},
    {"element", "", 4},
    {"multicast_settings", "", 3},
    {"filter_expression", "x > 1", 3},
    {"element", "", 2},
    {"priority", "AUTOMATIC", 3},
    {"element", "", 2},
    {"channels", "", 1},
    {"filter_name", "sql_filter_name", 1},
};

// Checks the outcome of kTwoChannels, and of the same channels read from a document. Members never
// named must have their initial values: no transports, port 0, a null filter expression and
// priority 0.
void expectTwoChannels(DDS_MultiChannelQosPolicy &policy) {
  // The length is asserted before indexing. A failed assertion leaves only this function, and the
  // calling test goes on.
  ASSERT_EQ(policy.channels.length(), 2);
  DDS_ChannelSettings_t &first = policy.channels[0];
  ASSERT_EQ(first.multicast_settings.length(), 2);
  EXPECT_EQ(strings(first.multicast_settings[0].transports), (std::vector<std::string>{"udpv4", "shmem"}));
  EXPECT_STREQ(first.multicast_settings[0].receive_address, "239.255.0.1");
  EXPECT_EQ(first.multicast_settings[0].receive_port, 7400);
  EXPECT_EQ(first.multicast_settings[1].transports.length(), 0);
  EXPECT_STREQ(first.multicast_settings[1].receive_address, "239.255.0.2");
  EXPECT_EQ(first.multicast_settings[1].receive_port, 0);
  EXPECT_STREQ(first.filter_expression, "x > 1");
  EXPECT_EQ(first.priority, 0);
  DDS_ChannelSettings_t &second = policy.channels[1];
  EXPECT_EQ(second.multicast_settings.length(), 0);
  EXPECT_EQ(second.filter_expression, nullptr);
  // The word AUTOMATIC is stored as -1, while the first channel, which names no priority, has 0.
  EXPECT_EQ(second.priority, -1);
  EXPECT_STREQ(policy.filter_name, "DDSSQL");
  // A heap copy, never the library's constant.
  EXPECT_NE(policy.filter_name, DDS_SQLFILTER_NAME);
}

TEST(XmlQosMultiChannel, TwoChannelsWithTwoAndNoMulticastSettings) {
  QosRecord record(DDS_XML_DATAWRITER_QOS);
  DDS_XMLContext context{};
  ApiLogCapture log;
  feed(record, kTwoChannels, &context);
  EXPECT_EQ(context.error, 0) << log.text();
  expectTwoChannels(record->qos.writer.multi_channel);
}

// The first member replaces the inherited channels; an empty channel element adds a channel in
// its initial state; later members append.
TEST(XmlQosMultiChannel, InheritedChannelsReplacedAtTheFirstMember) {
  QosRecord record(DDS_XML_DATAWRITER_QOS);
  DDS_MultiChannelQosPolicy &policy = record->qos.writer.multi_channel;
  DDS_XMLContext context{};
  // Fills the policy first, so that the calls below have two inherited channels to replace.
  feed(record, kTwoChannels, &context);
  ASSERT_EQ(policy.channels.length(), 2);
  // A new multi_channel element: the start-tag reader clears the list mark.
  record->_appendToSequence = 0;
  // The first close finds no open channel and adds one in its initial state. The priority then
  // opens a second channel, and the last close ends that one without adding a third, which makes
  // two.
  feed(record, {{"element", "", 2}, {"priority", "0x10", 3}, {"element", "", 2}}, &context);
  EXPECT_EQ(context.error, 0);
  // The old list also had two channels, so the length alone rules out appending, which would give
  // four; the member checks below show that these are the new ones.
  ASSERT_EQ(policy.channels.length(), 2);
  EXPECT_EQ(policy.channels[0].multicast_settings.length(), 0);
  EXPECT_EQ(policy.channels[0].filter_expression, nullptr);
  EXPECT_EQ(policy.channels[0].priority, 0);
  EXPECT_EQ(policy.channels[1].priority, 16);
  // The filter name was not named again and stays.
  EXPECT_STREQ(policy.filter_name, "DDSSQL");
  // Only the container closing: an empty list.
  record->_appendToSequence = 0;
  // With the mark cleared, the closing container counts as the first member of the list. It drops
  // the two inherited channels and adds none.
  feed(record, {{"channels", "", 1}}, &context);
  EXPECT_EQ(policy.channels.length(), 0);
}

TEST(XmlQosMultiChannel, FilterNameAndPriorityWords) {
  // Each text and the name that must be stored for it. The known constants are recognized with or
  // without the DDS_ prefix, with or without an underscore before FILTER, and in either case.
  // Other text is kept exactly as written, so MyFilter keeps its capitals.
  const struct {
    const char *text;
    const char *stored;
  } names[] = {
      {"DDS_SQLFILTER_NAME", "DDSSQL"},
      {"SQLFILTER_NAME", "DDSSQL"},
      {"DDS_SQL_FILTER_NAME", "DDSSQL"},
      {"sql_filter_name", "DDSSQL"},
      {"DDS_STRINGMATCHFILTER_NAME", "DDSSTRINGMATCH"},
      {"StringMatchFilter_Name", "DDSSTRINGMATCH"},
      {"DDS_STRINGMATCH_FILTER_NAME", "DDSSTRINGMATCH"},
      {"STRINGMATCH_FILTER_NAME", "DDSSTRINGMATCH"},
      {"DDS_PRIFILTER_NAME", "DDSPRIFLTR"},
      {"PRIFILTER_NAME", "DDSPRIFLTR"},
      {"DDS_PRI_FILTER_NAME", "DDSPRIFLTR"},
      {"PRI_FILTER_NAME", "DDSPRIFLTR"},
      {"DDS_PRIORITYFILTER_NAME", "DDSPRIFLTR"},
      {"PRIORITYFILTER_NAME", "DDSPRIFLTR"},
      {"DDS_PRIORITY_FILTER_NAME", "DDSPRIFLTR"},
      {"priority_filter_name", "DDSPRIFLTR"},
      {"MyFilter", "MyFilter"},
      {"DDSSQL", "DDSSQL"},
  };
  for (const auto &n : names) {
    SCOPED_TRACE(n.text);
    QosRecord record(DDS_XML_DATAWRITER_QOS);
    DDS_MultiChannelQosPolicy &policy = record->qos.writer.multi_channel;
    DDS_XMLContext context{};
    // The filter name sits directly in multi_channel, outside the channels.
    record->_depth = 1;
    // Twice: the first replaces the default (a constant, never freed), the second an owned copy.
    DDS_XMLQos_onEndLocatorFilterElement(record.get(), "filter_name", "other", &context);
    DDS_XMLQos_onEndLocatorFilterElement(record.get(), "FILTER_NAME", n.text, &context);
    EXPECT_EQ(context.error, 0);
    EXPECT_STREQ(policy.filter_name, n.stored);
  }

  // The undefined words give 0 and the automatic ones -1, the same number as LENGTH_UNLIMITED.
  // Anything else is read as an integer, in decimal or hexadecimal, up to 2147483647. Negative
  // numbers are not refused.
  const struct {
    const char *text;
    DDS_Long priority;
  } priorities[] = {
      {"DDS_PUBLICATION_PRIORITY_UNDEFINED", 0}, {"PUBLICATION_PRIORITY_UNDEFINED", 0},
      {"PRIORITY_UNDEFINED", 0},                 {"undefined", 0},
      {"DDS_PUBLICATION_PRIORITY_AUTOMATIC", -1}, {"PUBLICATION_PRIORITY_AUTOMATIC", -1},
      {"PRIORITY_AUTOMATIC", -1},                {"Automatic", -1},
      {"LENGTH_UNLIMITED", -1},                  {"0x10", 16},
      {"-3", -3},                                {"2147483647", 2147483647},
  };
  for (const auto &p : priorities) {
    SCOPED_TRACE(p.text);
    QosRecord record(DDS_XML_DATAWRITER_QOS);
    DDS_XMLContext context{};
    // The 7 stored first makes the rows expecting 0 meaningful, since 0 is also the initial
    // priority. No channel closes between the two members, so both belong to one channel and the
    // length below is 1.
    feed(record, {{"priority", "7", 3}, {"priority", p.text, 3}}, &context);
    EXPECT_EQ(context.error, 0);
    ASSERT_EQ(record->qos.writer.multi_channel.channels.length(), 1);
    EXPECT_EQ(record->qos.writer.multi_channel.channels[0].priority, p.priority);
  }
}

TEST(XmlQosMultiChannel, Refusals) {
  // Kinds other than the data writer have no multi-channel policy. The handler must report that
  // and set the error flag.
  for (DDS_XMLQosKind kind : {DDS_XML_PARTICIPANT_QOS, DDS_XML_TOPIC_QOS, DDS_XML_PUBLISHER_QOS,
                              DDS_XML_SUBSCRIBER_QOS, DDS_XML_DATAREADER_QOS, DDS_XML_PARTICIPANT_FACTORY_QOS}) {
    QosRecord record(kind);
    DDS_XMLContext context{};
    ApiLogCapture log;
    DDS_XMLQos_onEndLocatorFilterElement(record.get(), "priority", "1", &context);
    EXPECT_EQ(context.error, 1);
    EXPECT_TRUE(log.contains("multiChannelPolicy == ((void *)0)")) << log.text();
  }

  // The two members read as integers, each given at its real depth: priority inside a channel,
  // receive_port inside a settings element.
  const struct {
    Close close;
  } bad[] = {{{"priority", "high", 3}}, {{"receive_port", "abc", 5}}};
  for (const auto &b : bad) {
    SCOPED_TRACE(b.close.tag);
    QosRecord record(DDS_XML_DATAWRITER_QOS);
    DDS_XMLContext context{};
    ApiLogCapture log;
    feed(record, {b.close}, &context);
    EXPECT_EQ(context.error, 1);
    EXPECT_TRUE(log.contains("integer expected")) << log.text();
  }
}

// Members the element does not know change nothing beyond opening the channel they sit in.
TEST(XmlQosMultiChannel, UnknownMembersChangeNothing) {
  QosRecord record(DDS_XML_DATAWRITER_QOS);
  DDS_MultiChannelQosPolicy &policy = record->qos.writer.multi_channel;
  DDS_XMLContext context{};
  // The end tag of the policy element itself, seen from the QoS element at depth 0. It must not
  // open a channel or touch the list.
  feed(record, {{"multi_channel", "", 0}}, &context);
  EXPECT_EQ(policy.channels.length(), 0);
  // The unknown tag at depth 3 lies inside a channel and so opens one. The close at depth 2 ends
  // that same channel, which gives one channel in its initial state.
  feed(record, {{"whatever", "1", 3}, {"element", "", 2}}, &context);
  EXPECT_EQ(context.error, 0);
  ASSERT_EQ(policy.channels.length(), 1);
  EXPECT_EQ(policy.channels[0].multicast_settings.length(), 0);
  EXPECT_EQ(policy.channels[0].priority, 0);
}

TEST(XmlQosMultiChannel, DocumentsBuildAndReplaceTheChannels) {
  // The channels of kTwoChannels written as a document, so the same checks apply to both. The
  // entity &gt; must reach the policy as a plain > sign.
  const std::string channels =
      "<multi_channel><channels>\n"
      "<element><multicast_settings>\n"
      "<element><transports><element>udpv4</element><element>shmem</element></transports>"
      "<receive_address>239.255.0.1</receive_address><receive_port>7400</receive_port></element>\n"
      "<element><receive_address>239.255.0.2</receive_address></element>\n"
      "</multicast_settings><filter_expression>x &gt; 1</filter_expression></element>\n"
      "<element><priority>AUTOMATIC</priority></element>\n"
      "</channels><filter_name>sql_filter_name</filter_name></multi_channel>\n";
  // Counted before the tree exists and compared after the inner scope has destroyed it, so strings
  // and sequences left behind by copying or replacing channels are noticed.
  const int64_t blocksBefore = liveHeapBlocks();
  {
    QosTree tree;
    ApiLogCapture log;
    // Three elements derive from w. The first doesn't mention multi_channel, the second gives one
    // channel of its own, and the third has only an empty channels element.
    ASSERT_NE(tree.parse(profileDocument("<datawriter_qos name=\"w\">\n" + channels +
                                         "</datawriter_qos>\n"
                                         "<datawriter_qos name=\"keep\" base_name=\"L::P::w\">\n"
                                         "<history><depth>3</depth></history>\n"
                                         "</datawriter_qos>\n"
                                         "<datawriter_qos name=\"replace\" base_name=\"L::P::w\">\n"
                                         "<multi_channel><channels><element><priority>5</priority></element>"
                                         "</channels></multi_channel>\n"
                                         "</datawriter_qos>\n"
                                         "<datawriter_qos name=\"empty\" base_name=\"L::P::w\">\n"
                                         "<multi_channel><channels/></multi_channel>\n"
                                         "</datawriter_qos>\n")),
              nullptr)
        << log.text();
    DDS_XMLQos *w = tree.qos("L::P::w");
    DDS_XMLQos *keep = tree.qos("L::P::keep");
    DDS_XMLQos *replace = tree.qos("L::P::replace");
    DDS_XMLQos *empty = tree.qos("L::P::empty");
    ASSERT_NE(w, nullptr);
    ASSERT_NE(keep, nullptr);
    ASSERT_NE(replace, nullptr);
    ASSERT_NE(empty, nullptr);
    expectTwoChannels(w->qos.writer.multi_channel);
    // Without a multi_channel element of its own, the derived QoS has both channels and the filter
    // name of its base.
    expectTwoChannels(keep->qos.writer.multi_channel);
    // Naming a channel replaces the two inherited ones and doesn't add to them. The filter name is
    // not part of that list, so it is still the inherited one.
    ASSERT_EQ(replace->qos.writer.multi_channel.channels.length(), 1);
    EXPECT_EQ(replace->qos.writer.multi_channel.channels[0].priority, 5);
    EXPECT_STREQ(replace->qos.writer.multi_channel.filter_name, "DDSSQL");
    // An empty channels element is different from none at all: it clears the inherited list.
    EXPECT_EQ(empty->qos.writer.multi_channel.channels.length(), 0);

    // The rest of the writer QoS keeps its defaults.
    DDS_DataWriterQos expected;
    DDS_DataWriterQos_initialize(&expected);
    DDS_DataWriterQos_get_defaultI(&expected);
    // The policy is taken from w itself, so the comparison that follows says nothing about the
    // channels and tests only the rest of the writer QoS.
    DDS_MultiChannelQosPolicy_copy(&expected.multi_channel, &w->qos.writer.multi_channel);
    EXPECT_TRUE(DDS_DataWriterQos_equals(&w->qos.writer, &expected));
    DDS_DataWriterQos_finalize(&expected);
  }
  EXPECT_EQ(liveHeapBlocks(), blocksBefore);

  QosTree tree;
  ApiLogCapture log;
  EXPECT_EQ(tree.parse(profileDocument("<datawriter_qos name=\"w\">\n"
                                       "<multi_channel><channels><element>\n"
                                       "<priority>high</priority></element></channels></multi_channel>\n"
                                       "</datawriter_qos>\n")),
            nullptr);
  EXPECT_TRUE(log.contains("Parse error at line 6: integer expected")) << log.text();
}

// Every allocation of a document with a derived element and all three lists, failed in turn:
// each failure fails the parse, and the parse leaves no block behind.
TEST(XmlQosMultiChannel, AFailedAllocationAnywhereFailsTheParseCleanly) {
  // The second element derives from the first and names the policy again, so the allocations for
  // inheriting a list, replacing it and replacing an owned filter name are covered as well.
  const std::string document = profileDocument(
      "<datawriter_qos name=\"w\">\n"
      "<multi_channel><channels><element><multicast_settings><element><transports><element>udpv4</element>"
      "</transports><receive_address>239.255.0.1</receive_address></element></multicast_settings>"
      "<filter_expression>a = 1</filter_expression></element></channels>"
      "<filter_name>custom</filter_name></multi_channel>\n"
      "</datawriter_qos>\n"
      "<datawriter_qos name=\"d\" base_name=\"L::P::w\">\n"
      "<multi_channel><channels><element><multicast_settings><element><transports><element>shmem</element>"
      "</transports></element></multicast_settings></element></channels>"
      "<filter_name>PRIORITY_FILTER_NAME</filter_name></multi_channel>\n"
      "</datawriter_qos>\n");
  QosTree tree;
  ApiLogCapture log;
  int failures = 0;
  bool completed = false;
  // Each round lets the failure strike one allocation later, until a parse finishes without
  // reaching it. By then each allocation of the parse has failed once. The upper limit only keeps
  // the loop from running forever.
  for (int64_t countdown = 0; countdown < 20000 && !completed; ++countdown) {
    // Taken anew in each round, so blocks that the tree or the log keep from earlier rounds don't
    // count against this one.
    const int64_t before = liveHeapBlocks();
    QEXOsapiHeap_setFailureCountdown(countdown);
    DDS_XMLObject *root = tree.parse(document);
    // The countdown reads -1 once the failure has struck. This must be read before the next line,
    // which writes -1 itself to switch the injection off.
    const bool injected = QEXOsapiHeap_getFailureCountdown() == -1;
    // Switched off before the checks, because an unused countdown could otherwise hit an
    // allocation made by them.
    QEXOsapiHeap_setFailureCountdown(-1);
    if (root != nullptr) {
      // The parse succeeded with the countdown still running, so it needed fewer allocations than
      // were allowed and there is nothing left to fail.
      if (!injected) {
        DDS_XMLQos *d = tree.qos("L::P::d");
        ASSERT_NE(d, nullptr);
        ASSERT_EQ(d->qos.writer.multi_channel.channels.length(), 1);
        // The derived element's word replaced the inherited text "custom" and was translated to
        // the filter's stored name.
        EXPECT_STREQ(d->qos.writer.multi_channel.filter_name, "DDSPRIFLTR");
        completed = true;
      }
      // A failure the parse absorbs must not have lost a channel member.
      EXPECT_FALSE(injected) << "an injected failure was absorbed, countdown " << countdown;
      // A successful parse leaves a tree to release before the blocks are counted. After a failed
      // one, the count must already match without this call.
      tree.free();
      EXPECT_EQ(liveHeapBlocks(), before) << "countdown " << countdown;
      continue;
    }
    ++failures;
    EXPECT_TRUE(injected) << "only an injected failure fails the parse, countdown " << countdown;
    EXPECT_EQ(liveHeapBlocks(), before) << "countdown " << countdown;
  }
  EXPECT_TRUE(completed);
  // Guards against a test that passes for nothing: if the injection had no effect, the first round
  // would complete with no failures at all.
  EXPECT_GT(failures, 10);
}

// What the element read is written back by the QoS element's save and reads back equal.
TEST(XmlQosMultiChannel, SavedElementReadsBackEqual) {
  const int64_t blocksBefore = liveHeapBlocks();
  {
    ApiLogCapture log;
    SavingTree tree;
    // The filter expression and the filter name contain <, & and quotes. The save has to escape
    // them again, or the saved text would not parse or would give other strings.
    ASSERT_TRUE(tree.parse(profileDocument(
      "<datawriter_qos name=\"w\">\n"
      "<multi_channel><channels>"
      "<element><multicast_settings><element><transports><element>udpv4</element><element>shmem</element>"
      "</transports><receive_address>239.255.0.1</receive_address><receive_port>7400</receive_port></element>"
      "<element><receive_address>239.255.0.2</receive_address></element></multicast_settings>"
      "<filter_expression>a &lt; 1 &amp;&amp; b = &quot;x&quot;</filter_expression></element>"
      "<element><priority>AUTOMATIC</priority></element><element><priority>9</priority></element>"
      "</channels><filter_name>my&amp;filter</filter_name></multi_channel>\n"
      "</datawriter_qos>\n")))
        << log.text();
    DDS_XMLQos *first = tree.qos("L::P::w");
    ASSERT_NE(first, nullptr);
    SaveBuffer out(1);
    // Saves only the QoS element, not the library and profile around it.
    DDS_XMLObject_save(reinterpret_cast<DDS_XMLObject *>(first), &out.context);
    const std::string text = out.text();
    SCOPED_TRACE(text);
    // This address belongs to the second settings entry of the first channel, so finding it shows
    // that the save writes more than the first entry.
    EXPECT_NE(text.find("239.255.0.2"), std::string::npos);
    // A second tree, so the first element is still alive for the comparison at the end.
    SavingTree again;
    // The saved text starts at the datawriter_qos element, so the library and profile are wrapped
    // around it again with the same names. L::P::w then finds the element here too.
    ASSERT_TRUE(again.parse("<dds>\n<qos_library name=\"L\">\n<qos_profile name=\"P\">\n" + text +
                          "</qos_profile>\n</qos_library>\n</dds>\n"))
        << log.text();
    DDS_XMLQos *second = again.qos("L::P::w");
    ASSERT_NE(second, nullptr);
    EXPECT_TRUE(DDS_DataWriterQos_equals(&first->qos.writer, &second->qos.writer));
  }
  // Both trees and the save buffer are gone at this point, so the block count must be back where
  // it started.
  EXPECT_EQ(liveHeapBlocks(), blocksBefore);
}

}  // namespace
}  // namespace korvane::test
