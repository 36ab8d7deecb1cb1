// Writer channels: the element copy's storage reuse and failures, equality, deep copies through
// every copying path, and the XML form of a channel list.
#include <gtest/gtest.h>

#include <string>

#include "api/seq/channel_settings_seq.h"
#include "api/seq/transport_seq.h"
#include "api/tests/save_buffer.h"
#include "api/tests/seq/sequence_fixtures.h"
#include "korvane/dds_string.h"
#include "platform/heap.h"

namespace {

using seqtest::HeapCheckedTest;

// A null text leaves the expression null, which the equality and save tests treat differently from
// an empty string.
void setExpression(DDS_ChannelSettings_t &c, const char *text) {
  DDS_String_free(c.filter_expression);
  c.filter_expression = text == nullptr ? nullptr : DDS_String_dup(text);
}

// Appends one destination by growing length and maximum to exactly n + 1. The ASSERT macros need a
// void function, and a failure in here ends only this helper, not the calling test.
void addDestination(DDS_ChannelSettings_t &c, const char *alias, const char *address, DDS_Long port) {
  const DDS_Long n = c.multicast_settings.length();
  ASSERT_TRUE(DDS_TransportMulticastSettingsSeq_ensure_length(&c.multicast_settings, n + 1, n + 1));
  DDS_TransportMulticastSettings_t &d = c.multicast_settings[n];
  // A null alias leaves the transports list empty, giving a destination that names no transport.
  if (alias != nullptr) {
    ASSERT_TRUE(DDS_StringSeq_ensure_length(&d.transports, 1, 1));
    ASSERT_NE(nullptr, DDS_String_replace(&d.transports[0], alias));
  }
  ASSERT_NE(nullptr, DDS_String_replace(&d.receive_address, address));
  d.receive_port = port;
}

using TransportQosChannels = HeapCheckedTest;

TEST_F(TransportQosChannels, ExpressionStorageIsReusedWhenItIsLongEnough) {
  struct Case {
    const char *destination;
    const char *source;
    bool sameStorage;
  };
  // The cases sit on both sides of the boundary: 5 characters have room for 3, an equal length
  // still fits, and 3 characters cannot hold 5.
  const Case cases[] = {
      {"abcde", "xyz", true},
      {"abc", "xyz", true},
      {"abc", "vwxyz", false},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(std::string(c.destination) + " <- " + c.source);
    DDS_ChannelSettings_t dst, src;
    setExpression(dst, c.destination);
    setExpression(src, c.source);
    const char *before = dst.filter_expression;
    ASSERT_EQ(&dst, DDS_ChannelSettings_t_copy(&dst, &src));
    EXPECT_STREQ(c.source, dst.filter_expression);
    // Only the address is compared. In the third case the old block has been replaced, so before
    // must not be read through.
    EXPECT_EQ(c.sameStorage, dst.filter_expression == before);
  }
  // A null expression frees the destination's; destinations and priority are copied as well.
  DDS_ChannelSettings_t dst, src;
  setExpression(dst, "x > 5");
  addDestination(src, "udpv4", "239.255.1.1", 0);
  src.priority = 7;
  ASSERT_EQ(&dst, DDS_ChannelSettings_t_copy(&dst, &src));
  // The source never had an expression set, so the copy must drop "x > 5" instead of keeping the
  // old text.
  EXPECT_EQ(nullptr, dst.filter_expression);
  EXPECT_EQ(7, dst.priority);
  ASSERT_EQ(1, dst.multicast_settings.length());
  EXPECT_STREQ("239.255.1.1", dst.multicast_settings[0].receive_address);
}

// The copy works in the order expression, destinations, priority. Each block fails one step and
// checks that the later ones were not reached.
TEST_F(TransportQosChannels, FailedCopiesStopWhereTheyFailed) {
  DDS_ChannelSettings_t src;
  setExpression(src, "x > 5");
  addDestination(src, "udpv4", "239.255.1.1", 7400);
  src.priority = 3;
  {
    DDS_ChannelSettings_t dst;
    QEXOsapiHeap_setFailureCountdown(0);  // the expression's duplicate
    EXPECT_EQ(nullptr, DDS_ChannelSettings_t_copy(&dst, &src));
    QEXOsapiHeap_setFailureCountdown(-1);
    // The first step failed, so the destination still looks freshly constructed.
    EXPECT_EQ(nullptr, dst.filter_expression);
    EXPECT_EQ(0, dst.multicast_settings.length());
    EXPECT_EQ(0, dst.priority);
  }
  {
    DDS_ChannelSettings_t dst;
    QEXOsapiHeap_setFailureCountdown(1);  // the destinations' buffer
    EXPECT_EQ(nullptr, DDS_ChannelSettings_t_copy(&dst, &src));
    QEXOsapiHeap_setFailureCountdown(-1);
    // Steps already done are not undone: the expression stays copied although the call returned
    // null. The priority is still 0, not 3, because it comes after the destinations. Callers must
    // therefore treat a failed destination as partly written.
    EXPECT_STREQ("x > 5", dst.filter_expression);
    EXPECT_EQ(0, dst.priority);
  }
}

TEST_F(TransportQosChannels, EqualityOfChannelsAndSequences) {
  DDS_ChannelSettings_t a, b;
  addDestination(a, "udpv4", "239.255.1.1", 0);
  addDestination(b, "udpv4", "239.255.1.1", 0);
  EXPECT_TRUE(DDS_ChannelSettings_t_equals(&a, &b));  // both expressions null
  setExpression(b, "");
  EXPECT_FALSE(DDS_ChannelSettings_t_equals(&a, &b));  // null is not empty
  setExpression(a, "");
  EXPECT_TRUE(DDS_ChannelSettings_t_equals(&a, &b));
  b.priority = -1;
  EXPECT_FALSE(DDS_ChannelSettings_t_equals(&a, &b));
  // The priority is restored first so that the receive port is the only remaining difference.
  b.priority = 0;
  b.multicast_settings[0].receive_port = 1;
  EXPECT_FALSE(DDS_ChannelSettings_t_equals(&a, &b));
  // Two null pointers count as equal, while a null and a real channel do not. The sequences below
  // follow the same rule.
  EXPECT_TRUE(DDS_ChannelSettings_t_equals(nullptr, nullptr));
  EXPECT_FALSE(DDS_ChannelSettings_t_equals(&a, nullptr));

  DDS_ChannelSettingsSeq s1, s2;
  EXPECT_TRUE(DDS_ChannelSettingsSeq_equals(nullptr, nullptr));
  EXPECT_FALSE(DDS_ChannelSettingsSeq_equals(&s1, nullptr));
  EXPECT_TRUE(DDS_ChannelSettingsSeq_equals(&s1, &s2));
  ASSERT_TRUE(DDS_ChannelSettingsSeq_ensure_length(&s1, 1, 1));
  ASSERT_TRUE(DDS_ChannelSettingsSeq_ensure_length(&s2, 2, 2));
  s1[0] = a;
  s2[0] = a;
  EXPECT_FALSE(DDS_ChannelSettingsSeq_equals(&s1, &s2));  // a longer one with the same start
  // Shortening to 1 leaves only the common element in the comparison: lengths count, spare slots
  // and maximums do not, as s1 has room for 1 and s2 for 2.
  ASSERT_TRUE(DDS_ChannelSettingsSeq_set_length(&s2, 1));
  EXPECT_TRUE(DDS_ChannelSettingsSeq_equals(&s1, &s2));
}

TEST_F(TransportQosChannels, CopiesOutliveTheirSourceAndFinalizeKeepsThePriority) {
  DDS_ChannelSettingsSeq seq;
  ASSERT_TRUE(DDS_ChannelSettingsSeq_ensure_length(&seq, 1, 3));
  setExpression(seq[0], "x > 5");
  addDestination(seq[0], "udpv4", "239.255.1.1", 0);
  seq[0].priority = 9;
  DDS_ChannelSettings_t got = DDS_ChannelSettingsSeq_get(&seq, 0);
  DDS_ChannelSettingsSeq copy;
  ASSERT_NE(nullptr, DDS_ChannelSettingsSeq_copy(&copy, &seq));
  // The source is finalized before anything is checked, so a copy that shared its strings or
  // destinations would now point at released memory.
  ASSERT_TRUE(DDS_ChannelSettingsSeq_finalize(&seq));
  for (const DDS_ChannelSettings_t *c : {&got, &copy[0]}) {
    EXPECT_STREQ("x > 5", c->filter_expression);
    ASSERT_EQ(1, c->multicast_settings.length());
    EXPECT_STREQ("239.255.1.1", c->multicast_settings[0].receive_address);
    EXPECT_EQ(9, c->priority);
  }
  // set_at stores through the element's assignment: a deep copy the sequence owns.
  {
    // The block destroys value before copy[1] is read below, so the stored element can rely only
    // on its own storage.
    DDS_ChannelSettings_t value;
    setExpression(value, "y = 2");
    addDestination(value, nullptr, "239.255.1.2", 7402);
    // The length is raised to 2 first, so that index 1 is an element set_at can replace.
    ASSERT_TRUE(DDS_ChannelSettingsSeq_ensure_length(&copy, 2, 2));
    copy.set_at(1, value);
  }
  EXPECT_STREQ("y = 2", copy[1].filter_expression);
  EXPECT_STREQ("239.255.1.2", copy[1].multicast_settings[0].receive_address);
  // Finalizing releases the expression and destinations but is not a reset to defaults: the
  // priority stays 9.
  DDS_ChannelSettings_t_finalize(&got);
  EXPECT_EQ(nullptr, got.filter_expression);
  EXPECT_EQ(0, got.multicast_settings.length());
  EXPECT_EQ(9, got.priority);
}

TEST_F(TransportQosChannels, ChannelListsAreSavedWithPriorityNames) {
  DDS_ChannelSettingsSeq seq;
  ASSERT_TRUE(DDS_ChannelSettingsSeq_ensure_length(&seq, 3, 3));
  // The '<' is there to show escaping: it must come out as &lt; in the saved text.
  setExpression(seq[0], "x < 5");
  addDestination(seq[0], "udpv4", "239.255.1.1", 7400);
  seq[0].priority = -1;
  // seq[1] keeps its defaults. The three priorities then cover both names and a number: -1 is
  // saved as AUTOMATIC, 0 as UNDEFINED and 7 as plain digits. The two null expressions write no
  // tag at all, while empty destination lists still write theirs.
  seq[2].priority = 7;
  // Each level indents by four spaces, so a starting depth of 1 puts the outer tag at column four
  // and its elements at eight.
  korvane::test::SaveBuffer out(1);
  DDS_ChannelSettingsSeq_save("channels", &seq, &out.context);
  EXPECT_EQ(
      "    <channels>\n"
      "        <element>\n"
      "            <multicast_settings>\n"
      "                <element>\n"
      "                    <transports>\n"
      "                        <element>udpv4</element>\n"
      "                    </transports>\n"
      "                    <receive_address>239.255.1.1</receive_address>\n"
      "                    <receive_port>7400</receive_port>\n"
      "                </element>\n"
      "            </multicast_settings>\n"
      "            <filter_expression>x &lt; 5</filter_expression>\n"
      "            <priority>PUBLICATION_PRIORITY_AUTOMATIC</priority>\n"
      "        </element>\n"
      "        <element>\n"
      "            <multicast_settings>\n"
      "            </multicast_settings>\n"
      "            <priority>PUBLICATION_PRIORITY_UNDEFINED</priority>\n"
      "        </element>\n"
      "        <element>\n"
      "            <multicast_settings>\n"
      "            </multicast_settings>\n"
      "            <priority>7</priority>\n"
      "        </element>\n"
      "    </channels>\n",
      out.text());
  // The depth is back at its starting value, so whatever is saved next into this context lines up
  // with the list.
  EXPECT_EQ(1, out.context.depth);

  DDS_ChannelSettingsSeq empty;
  korvane::test::SaveBuffer emptyOut(1);
  DDS_ChannelSettingsSeq_save("channels", &empty, &emptyOut.context);
  EXPECT_EQ("    <channels>\n    </channels>\n", emptyOut.text());

  korvane::test::SaveBuffer failed;
  // A context already marked as failed makes the save write nothing, not even the opening tag.
  failed.context.failed = 1;
  DDS_ChannelSettingsSeq_save("channels", &seq, &failed.context);
  EXPECT_EQ("", failed.text());

  log_.clear();
  // A missing tag name is logged as a broken precondition before any output, so emptyOut still
  // holds just the text of the earlier save.
  DDS_ChannelSettingsSeq_save(nullptr, &seq, &emptyOut.context);
  EXPECT_TRUE(log_.logged("DDS_ChannelSettingsSeq_save", "!precondition: (self == ((void *)0) || dst == ((void *)0) "
                                                         "|| tag_name == ((void *)0))\n"))
      << log_.text();
  EXPECT_EQ("    <channels>\n    </channels>\n", emptyOut.text());
}

}  // namespace
