// The thread settings members read through the thread-settings handler, as the event, receiver
// pool, database and asynchronous publisher handlers call it: each member's value forms, the
// refusals with their exact lines, and how a cpu_list replaces or extends the inherited list.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "api/tests/api_log_capture.h"
#include "api/tests/xml/xml_qos_member_stream.h"
#include "korvane/dds_log.h"
#include "api/xml/xml_thread_settings.h"
#include "platform/heap.h"

namespace korvane::test {
namespace {

// Each test feeds member bodies to the thread-settings handler and then inspects the fixture's own
// structures. feed turns a body into closing-tag calls, and the handler writes into thread_, takes
// symbolic defaults from default_ and reports refusals through context_.error and the log. record_
// carries the list state between calls, above all whether a cpu_list appends. The loops share one
// fixture across their cases, so a case starts from what the one before it left unless the loop
// sets it again.
class XmlQosThreadSettings : public ::testing::Test {
 protected:
  // Feeds the body of a thread element to the handler.
  void feed(const std::string &body, bool resetList = true) {
    // Passing false for resetList leaves the record's _appendToSequence as the test or an earlier
    // feed set it; the default starts the list afresh.
    feedPolicyBody(
        record_.get(), "thread", body,
        [&](const char *tag, const char *text) {
          DDS_XMLQos_onEndThreadSettingsElement(record_.get(), &thread_, &default_, tag, text, &context_);
        },
        resetList);
  }
  std::vector<DDS_Long> cpus() {
    std::vector<DDS_Long> v;
    for (int32_t i = 0; i < thread_.cpu_list.length(); ++i) v.push_back(thread_.cpu_list[i]);
    return v;
  }
  void inheritCpus(std::initializer_list<DDS_Long> list) {
    // ASSERT_TRUE returns from this helper alone, so after a failure the calling test runs on with
    // a list that was not filled.
    ASSERT_TRUE(thread_.cpu_list.from_array(std::data(list), static_cast<int32_t>(list.size())));
  }

  QosElementRecord record_{DDS_XML_PARTICIPANT_QOS};
  DDS_ThreadSettings_t thread_;
  DDS_ThreadSettings_t default_;
  DDS_XMLContext context_ = unboundContext();
};

TEST_F(XmlQosThreadSettings, AcceptedValueForms) {
  struct Case {
    const char *body;
    // Null marks the cpu_rotation cases: that member is an enumeration, which a pointer to a
    // DDS_Long member cannot address, so the loop reads it separately.
    DDS_Long DDS_ThreadSettings_t::*field;
    DDS_Long expected;
  };
  const Case cases[] = {
      {"<priority>THREAD_PRIORITY_BELOW_NORMAL</priority>", &DDS_ThreadSettings_t::priority, -2},
      {"<priority>MIN_PRIORITY</priority>", &DDS_ThreadSettings_t::priority, -3},
      {"<priority>7</priority>", &DDS_ThreadSettings_t::priority, 7},
      {"<stack_size>0x10000</stack_size>", &DDS_ThreadSettings_t::stack_size, 65536},
      {"<stack_size>thread_stack_size_default</stack_size>", &DDS_ThreadSettings_t::stack_size, 12345},
      {"<stack_size>DDS_THREAD_STACK_SIZE_DEFAULT</stack_size>", &DDS_ThreadSettings_t::stack_size, 12345},
      {"<mask>STDIO | FLOATING_POINT</mask>", &DDS_ThreadSettings_t::mask, 0x3},
      {"<mask>MASK_DEFAULT</mask>", &DDS_ThreadSettings_t::mask, 0},
      {"<mask></mask>", &DDS_ThreadSettings_t::mask, 0},
      {"<cpu_rotation>cpu_rr_rotation</cpu_rotation>", nullptr, 1},
      {"<cpu_rotation>THREAD_SETTINGS_CPU_RR_ROTATION</cpu_rotation>", nullptr, 1},
      {"<cpu_rotation>DDS_THREAD_SETTINGS_CPU_NO_ROTATION</cpu_rotation>", nullptr, 0},
  };
  // The default's stack size is what THREAD_STACK_SIZE_DEFAULT copies.
  default_.stack_size = 12345;
  for (const Case &c : cases) {
    // These starting values match no expected result, so a member left unwritten shows up. They
    // also tell replacing from merging: STDIO | FLOATING_POINT must give 0x3, where or-ing into
    // the old mask would give 0x13.
    thread_.mask = 0x10;
    thread_.priority = 99;
    thread_.stack_size = 99;
    // Starts from the opposite rotation, so a handler that ignored the tag could not pass.
    thread_.cpu_rotation = c.expected == 1 ? DDS_THREAD_SETTINGS_CPU_NO_ROTATION : DDS_THREAD_SETTINGS_CPU_RR_ROTATION;
    ApiLogCapture log;
    feed(c.body);
    // The flag is not cleared in this loop, so one refused case also fails this check for the
    // cases after it.
    EXPECT_EQ(context_.error, 0) << c.body << log.text();
    const DDS_Long got = c.field != nullptr ? thread_.*c.field : static_cast<DDS_Long>(thread_.cpu_rotation);
    EXPECT_EQ(got, c.expected) << c.body;
    EXPECT_TRUE(log.all().empty()) << c.body;
  }
  // The system's own policy defaults carry -1.
  EXPECT_EQ(DDS_ThreadSettings_t().stack_size, -1);
}

TEST_F(XmlQosThreadSettings, RefusalsLogTheirLinesAndSetTheErrorFlag) {
  struct Case {
    const char *body;
    std::vector<std::string> lines;
  };
  const Case cases[] = {
      {"<mask>STDIO | SPEED</mask>",
       {"thread mask expected", "Parse error at line 0: The value associated to the tag 'mask' is not valid"}},
      {"<priority>high</priority>", {"Parse error: integer expected"}},
      {"<stack_size>abc</stack_size>", {"Parse error: integer expected"}},
      {"<cpu_list><element>abc</element></cpu_list>", {"Parse error: integer expected"}},
      {"<cpu_rotation>ROUND_ROBIN</cpu_rotation>",
       {"Parse error at line 0: The value associated to the tag 'cpu_rotation' is not valid"}},
  };
  for (const Case &c : cases) {
    // The flag stays set after a refusal; without clearing it, a later case that was wrongly
    // accepted would still read 1.
    context_.error = 0;
    // The mask case names STDIO, which is valid by itself, before the unknown SPEED. Keeping 0x10
    // shows that the valid half is not stored either.
    thread_.mask = 0x10;
    ApiLogCapture log;
    DDS_Log_set_bitmaps(0xFFFFFFFFu, QEXLog_LEVEL_ERROR);  // the list's status lines aside
    feed(c.body);
    EXPECT_EQ(context_.error, 1) << c.body;
    // Asserted rather than expected, because the loop below indexes the captured lines by the
    // case's own count.
    ASSERT_EQ(log.all().size(), c.lines.size()) << c.body << "\n" << log.text();
    // Lines are matched by position, so for the mask the handler's own line has to come before the
    // general one about the tag.
    for (size_t i = 0; i < c.lines.size(); ++i) {
      EXPECT_NE(log.all()[i].find(c.lines[i]), std::string::npos) << log.all()[i];
    }
    // A refused mask keeps its value.
    EXPECT_EQ(thread_.mask, 0x10) << c.body;
  }
}

TEST_F(XmlQosThreadSettings, CpuListReplacesTheInheritedListUnlessAppending) {
  struct Case {
    bool appending;
    const char *body;
    std::vector<DDS_Long> expected;
  };
  const Case cases[] = {
      {false, "<cpu_list><element>0</element><element>2</element></cpu_list>", {0, 2}},
      {true, "<cpu_list><element>0</element><element>2</element></cpu_list>", {5, 0, 2}},
      // Duplicates stay, in document order; -1 is the 32-bit word 4294967295.
      {false, "<cpu_list><element>3</element><element>3</element><element>-1</element></cpu_list>", {3, 3, -1}},
      // An empty cpu_list empties the inherited list; one without cpu_list keeps it.
      {false, "<cpu_list/>", {}},
      {false, "<priority>1</priority>", {5}},
  };
  for (const Case &c : cases) {
    // Set again for each case, since the previous one replaced, extended or emptied the list.
    inheritCpus({5});
    // The flag is set by hand and feed is told not to reset it. With it on, 0 and 2 join the
    // inherited 5 to give 5, 0, 2; with it off, the first entry clears the 5.
    record_->_appendToSequence = c.appending ? 1 : 0;
    feed(c.body, false);
    EXPECT_EQ(context_.error, 0) << c.body;
    EXPECT_EQ(cpus(), c.expected) << c.body;
  }
  // Conversion to unsigned is modulo 2^32, so -1 becomes 4294967296 - 1.
  EXPECT_EQ(static_cast<DDS_UnsignedLong>(DDS_Long{-1}), 4294967295u);
}

TEST_F(XmlQosThreadSettings, TwoThreadElementsOfOnePolicyEachEmptyOnceWhenReopened) {
  // Two inherited entries: the first feed must drop both before it stores 1, and the second, which
  // does not reset the list state, must not empty the list again.
  inheritCpus({5, 6});
  feed("<cpu_list><element>1</element></cpu_list>");
  EXPECT_EQ(cpus(), (std::vector<DDS_Long>{1}));
  // Later members of the same element append.
  feed("<cpu_list><element>2</element></cpu_list>", false);
  EXPECT_EQ(cpus(), (std::vector<DDS_Long>{1, 2}));
}

TEST_F(XmlQosThreadSettings, HeapFailuresAreInternalErrors) {
  // Filled before the countdown is armed, so that this setup cannot use up the failure meant for
  // the handler.
  inheritCpus({5});
  ApiLogCapture log;
  // Growing the emptied list by its first entry is the first allocation.
  QEXOsapiHeap_setFailureCountdown(0);
  feed("<cpu_list><element>1</element></cpu_list>");
  // Switched off before the checks, which allocate themselves when they build strings and vectors.
  QEXOsapiHeap_setFailureCountdown(-1);
  EXPECT_EQ(context_.error, 1);
  EXPECT_EQ(log.count("Internal error while parsing line 0: failed to ensure sequence length"), 1) << log.text();
  // The inherited 5 is gone although the new entry never arrived: the list is emptied before it
  // grows, and a failure does not bring the old entries back.
  EXPECT_TRUE(cpus().empty());
}

TEST_F(XmlQosThreadSettings, MissingSettingsIsAPrecondition) {
  ApiLogCapture log;
  DDS_XMLQos_onEndThreadSettingsElement(record_.get(), nullptr, &default_, "priority", "1", &context_);
  EXPECT_EQ(context_.error, 1);
  // The logged condition is the one that was met, a null thread pointer, not the one that was
  // required.
  EXPECT_EQ(log.count("!precondition: thread == ((void *)0)"), 1) << log.text();
  // Tags outside the member list change nothing.
  context_.error = 0;
  thread_.priority = 4;
  // Both calls carry the text 9, so a tag wrongly taken for a number member could show in the
  // priority, which is preset to 4.
  DDS_XMLQos_onEndThreadSettingsElement(record_.get(), &thread_, &default_, "thread", "9", &context_);
  DDS_XMLQos_onEndThreadSettingsElement(record_.get(), &thread_, &default_, "sec", "9", &context_);
  EXPECT_EQ(thread_.priority, 4);
  EXPECT_EQ(context_.error, 0);
}

}  // namespace
}  // namespace korvane::test
