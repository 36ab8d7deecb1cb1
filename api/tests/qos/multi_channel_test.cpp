// The multi-channel and locator-filter policies: defaults and their filter-name constants, copies
// that own their names, equality that overlooks a missing name, the check against a participant
// record's limits with its exact lines, the XML form, and the locator-filter policy's way from a
// prepared presentation property.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <type_traits>

#include "api/domain/domain_participant.h"
#include "api/tests/domain/participant_record_fixture.h"
#include "api/qos/multi_channel.h"
#include "api/tests/api_log_capture.h"
#include "api/tests/qos/saved_text.h"
#include "korvane/dds_content_filter_names.h"
#include "korvane/dds_string.h"
#include "platform/heap.h"

namespace korvane::test {
namespace {

void setChannels(DDS_MultiChannelQosPolicy &p, int n, const char *expression = "x > 5") {
  ASSERT_TRUE(DDS_ChannelSettingsSeq_ensure_length(&p.channels, n, n));
  for (int i = 0; i < n; ++i) {
    DDS_String_replace(&p.channels[i].filter_expression, expression);
  }
}

void addDestination(DDS_ChannelSettings_t &c, const char *address, DDS_Long port) {
  const DDS_Long n = c.multicast_settings.length();
  ASSERT_TRUE(DDS_TransportMulticastSettingsSeq_ensure_length(&c.multicast_settings, n + 1, n + 1));
  DDS_String_replace(&c.multicast_settings[n].receive_address, address);
  c.multicast_settings[n].receive_port = port;
}

TEST(WriterQosMultiChannel, DefaultsHoldTheStringMatchConstant) {
  static_assert(!std::is_copy_constructible_v<DDS_MultiChannelQosPolicy>);
  static_assert(!std::is_copy_assignable_v<DDS_MultiChannelQosPolicy>);
  DDS_MultiChannelQosPolicy p;
  EXPECT_EQ(p.filter_name, DDS_STRINGMATCHFILTER_NAME);
  EXPECT_EQ(p.channels.length(), 0);
  EXPECT_EQ(p.channels.maximum(), 0);
  // get_default over an owned name stores the constant again (the name is not released).
  char *owned = DDS_String_dup("mine");
  p.filter_name = owned;
  DDS_MultiChannelQosPolicy_get_default(&p);
  EXPECT_EQ(p.filter_name, DDS_STRINGMATCHFILTER_NAME);
  DDS_String_free(owned);
  // Finalize leaves a constant in place and may run again (the destructor runs it once more).
  DDS_MultiChannelQosPolicy_finalize(&p);
  EXPECT_EQ(p.filter_name, DDS_STRINGMATCHFILTER_NAME);

  DDS_LocatorFilterQosPolicy l;
  DDS_LocatorFilterQosPolicy_get_default(&l);
  EXPECT_EQ(l.filter_name, nullptr);
  EXPECT_EQ(l.locator_filters.length(), 0);

  ApiLogCapture log;
  DDS_MultiChannelQosPolicy_initialize(nullptr);
  DDS_MultiChannelQosPolicy_finalize(nullptr);
  DDS_MultiChannelQosPolicy_get_default(nullptr);
  DDS_LocatorFilterQosPolicy_get_default(nullptr);
  EXPECT_EQ(log.count("!bad parameter"), 2);
  EXPECT_EQ(log.count("ERROR: Bad parameter: self"), 2);
  EXPECT_EQ(log.count("DDS_MultiChannelQosPolicy_det_default"), 1);
  EXPECT_EQ(log.count("DDS_LocatorFilterQosPolicy_det_default"), 1);
}

TEST(WriterQosMultiChannel, CopiesOwnTheirNamesAndConstantsAreNeverFreed) {
  DDS_MultiChannelQosPolicy src;
  src.filter_name = const_cast<char *>(DDS_SQLFILTER_NAME);
  setChannels(src, 2);
  addDestination(src.channels[1], "239.255.1.1", 7777);
  {
    DDS_MultiChannelQosPolicy dst;
    ASSERT_EQ(DDS_MultiChannelQosPolicy_copy(&dst, &src), &dst);
    EXPECT_NE(dst.filter_name, DDS_SQLFILTER_NAME) << "the copy owns its own name";
    EXPECT_STREQ(dst.filter_name, "DDSSQL");
    EXPECT_TRUE(DDS_MultiChannelQosPolicy_equals(&dst, &src));
    EXPECT_EQ(dst.channels.length(), 2);
    EXPECT_NE(dst.channels[1].multicast_settings[0].receive_address,
              src.channels[1].multicast_settings[0].receive_address);
    // Equal texts keep the destination's name where it lies.
    char *kept = dst.filter_name;
    ASSERT_EQ(DDS_MultiChannelQosPolicy_copy(&dst, &src), &dst);
    EXPECT_EQ(dst.filter_name, kept);
    // A null source name releases an owned one.
    DDS_MultiChannelQosPolicy nameless;
    nameless.filter_name = nullptr;
    ASSERT_EQ(DDS_MultiChannelQosPolicy_copy(&dst, &nameless), &dst);
    EXPECT_EQ(dst.filter_name, nullptr);
    EXPECT_EQ(dst.channels.length(), 0);
    // and leaves a constant in place.
    DDS_MultiChannelQosPolicy constant;
    ASSERT_EQ(DDS_MultiChannelQosPolicy_copy(&constant, &nameless), &constant);
    EXPECT_EQ(constant.filter_name, DDS_STRINGMATCHFILTER_NAME);
  }  // the destinations free their copies; the source's constant stays
  EXPECT_STREQ(DDS_SQLFILTER_NAME, "DDSSQL");
  EXPECT_EQ(src.filter_name, DDS_SQLFILTER_NAME);

  ApiLogCapture log;
  EXPECT_EQ(DDS_MultiChannelQosPolicy_copy(nullptr, &src), nullptr);
  EXPECT_EQ(DDS_LocatorFilterQosPolicy_copy(nullptr, nullptr), nullptr);
  EXPECT_EQ(log.count("!bad parameter"), 2);
}

TEST(WriterQosMultiChannel, EqualityOverlooksAMissingName) {
  DDS_MultiChannelQosPolicy a, b;
  setChannels(a, 1);
  setChannels(b, 1);
  struct Row {
    const char *left;
    const char *right;
    bool equal;
  } rows[] = {
      {"DDSSQL", "DDSSQL", true}, {nullptr, "DDSPRIFLTR", true}, {"DDSSQL", nullptr, true},
      {"DDSSQL", "DDSPRIFLTR", false}, {"DDSSQL", "ddssql", false}, {"", "DDSSQL", false},
  };
  for (const Row &r : rows) {
    a.filter_name = const_cast<char *>(r.left);
    b.filter_name = const_cast<char *>(r.right);
    EXPECT_EQ(DDS_MultiChannelQosPolicy_equals(&a, &b) == DDS_BOOLEAN_TRUE, r.equal)
        << (r.left ? r.left : "null") << " / " << (r.right ? r.right : "null");
  }
  a.filter_name = b.filter_name = nullptr;
  DDS_String_replace(&b.channels[0].filter_expression, "x > 6");
  EXPECT_FALSE(DDS_MultiChannelQosPolicy_equals(&a, &b));
  DDS_String_replace(&b.channels[0].filter_expression, "x > 5");
  b.channels[0].priority = 3;
  EXPECT_FALSE(DDS_MultiChannelQosPolicy_equals(&a, &b));
  EXPECT_TRUE(DDS_MultiChannelQosPolicy_equals(nullptr, nullptr));
  EXPECT_FALSE(DDS_MultiChannelQosPolicy_equals(&a, nullptr));
  a.filter_name = b.filter_name = const_cast<char *>(DDS_STRINGMATCHFILTER_NAME);
}

class WriterQosMultiChannelCheck : public ParticipantRecordFixture {
 protected:
  void SetUp() override {
    ParticipantRecordFixture::SetUp();
    ASSERT_NE(make(), nullptr);
    // The participant QoS's default limits.
    participant_->_channelSeqMaxLength = 32;
    participant_->_channelFilterExpressionMaxLength = 256;
    participant_->_presentation._maxAnnouncedLocatorListSize = 2;
  }
};

TEST_F(WriterQosMultiChannelCheck, LimitsAndStructureWithTheirLines) {
  struct Row {
    const char *name;
    int channels;
    size_t expressionLength;  // 0: "x > 5"
    size_t filterNameLength;  // 0: the default constant
    int destinations;         // on the last channel
    bool nullExpression;
    bool nullName;
    const char *line;  // null: consistent
  } rows[] = {
      {"no channels, even without a name", 0, 0, 0, 0, false, true, nullptr},
      {"32 channels", 32, 0, 0, 0, false, false, nullptr},
      {"33 channels", 33, 0, 0, 0, false, false, "!too many locators"},
      {"no filter name", 1, 0, 0, 0, false, true, "!filter name NULL"},
      {"255-character name", 1, 0, 255, 0, false, false, nullptr},
      {"256-character name", 1, 0, 256, 0, false, false, "!filter name too long"},
      {"missing expression", 2, 0, 0, 0, true, false, "!bad structure"},
      {"two destinations", 1, 0, 0, 2, false, false, nullptr},
      {"three destinations", 1, 0, 0, 3, false, false, "!too many locators"},
      {"256-character expression", 1, 256, 0, 0, false, false, nullptr},
      {"257-character expression", 1, 257, 0, 0, false, false, "!filter expression too long"},
  };
  for (const Row &r : rows) {
    SCOPED_TRACE(r.name);
    DDS_MultiChannelQosPolicy p;
    const std::string expression = r.expressionLength > 0 ? std::string(r.expressionLength, 'x') : "x > 5";
    setChannels(p, r.channels, expression.c_str());
    const std::string name(r.filterNameLength, 'n');
    if (r.nullName) {
      p.filter_name = nullptr;
    } else if (r.filterNameLength > 0) {
      p.filter_name = DDS_String_dup(name.c_str());
    }
    if (r.nullExpression) {
      DDS_String_free(p.channels[r.channels - 1].filter_expression);
      p.channels[r.channels - 1].filter_expression = nullptr;
    }
    for (int d = 0; d < r.destinations; ++d) {
      addDestination(p.channels[r.channels - 1], "239.255.1.1", 0);
    }
    ApiLogCapture log;
    EXPECT_EQ(DDS_MultiChannelQosPolicy_is_consistentI(&p, participant_) == DDS_BOOLEAN_TRUE, r.line == nullptr);
    if (r.line != nullptr) {
      EXPECT_EQ(log.count(r.line), 1);
      EXPECT_EQ(log.count("DDS_MultiChannelQosPolicy_is_consistentI"), 1);
    } else {
      EXPECT_EQ(log.count("DDS_MultiChannelQosPolicy_is_consistentI"), 0);
    }
  }
  DDS_MultiChannelQosPolicy p;
  ApiLogCapture log;
  EXPECT_FALSE(DDS_MultiChannelQosPolicy_is_consistentI(&p, nullptr));
  EXPECT_FALSE(DDS_MultiChannelQosPolicy_is_consistentI(nullptr, participant_));
  EXPECT_EQ(log.count("ERROR: Bad parameter: self"), 2);
}

TEST(WriterQosMultiChannel, SavedWithChannelsAndName) {
  DDS_MultiChannelQosPolicy p;
  setChannels(p, 1, "a = 'x'");
  addDestination(p.channels[0], "239.255.1.1", 7401);
  const std::string xml =
      savedText([&](QEXXMLSaveContext *c) { DDS_MultiChannelQosPolicy_save(&p, nullptr, c); });
  EXPECT_EQ(xml,
            "<multi_channel>\n"
            "    <channels>\n"
            "        <element>\n"
            "            <multicast_settings>\n"
            "                <element>\n"
            "                    <transports>\n"
            "                    </transports>\n"
            "                    <receive_address>239.255.1.1</receive_address>\n"
            "                    <receive_port>7401</receive_port>\n"
            "                </element>\n"
            "            </multicast_settings>\n"
            "            <filter_expression>a = &apos;x&apos;</filter_expression>\n"
            "            <priority>PUBLICATION_PRIORITY_UNDEFINED</priority>\n"
            "        </element>\n"
            "    </channels>\n"
            "    <filter_name>DDSSTRINGMATCH</filter_name>\n"
            "</multi_channel>\n");
  EXPECT_TRUE(wellFormedInRoot(xml));
  ApiLogCapture log;
  EXPECT_EQ(savedText([&](QEXXMLSaveContext *c) { DDS_MultiChannelQosPolicy_save(nullptr, nullptr, c); }), "");
  EXPECT_EQ(log.count("!precondition: (self == (0) || dst == (0))"), 2);
}

TEST(WriterQosLocatorFilter, FromAPreparedPropertyAndBack) {
  // A remote writer's filters as the presentation layer copies them into a prepared property.
  DDS_LocatorFilterQosPolicy view;
  PRESLocatorFilterQosProperty prepared{};
  ASSERT_EQ(DDS_LocatorFilterQosPolicy_setup_presentation_qos_propertyI(&view, &prepared, 4, 32), DDS_RETCODE_OK);
  std::strcpy(prepared._filter_name, "DDSSQL");
  const char expression[] = "x > 5";
  PRESLocatorFilterProperty &f = prepared._seq_buffer[0];
  f = PRESLocatorFilterProperty{};
  // The expression goes behind the name area and the records, as the presentation copy puts it.
  uint8_t *text = prepared._data_buffer + prepared._data_length;
  std::memcpy(text, expression, sizeof(expression));
  f.filterExpression._buffer = text;
  f.filterExpression._length = sizeof(expression);
  f.filterExpression._maximum = sizeof(expression);
  f.locators.count = 1;
  f.locators.locators[0].kind = 1;
  f.locators.locators[0].port = 7401;
  prepared._seq_length = 1;
  prepared._data_length += sizeof(expression);
  ASSERT_EQ(DDS_LocatorFilterQosPolicy_from_presentation_qos_property(&view, &prepared), DDS_RETCODE_OK);
  EXPECT_STREQ(view.filter_name, "DDSSQL");
  EXPECT_NE(view.filter_name, DDS_SQLFILTER_NAME);
  ASSERT_EQ(view.locator_filters.length(), 1);
  EXPECT_STREQ(view.locator_filters[0].filter_expression, "x > 5");
  ASSERT_EQ(view.locator_filters[0].locators.length(), 1);
  EXPECT_EQ(view.locator_filters[0].locators[0].port, 7401u);
  EXPECT_EQ(DDS_LocatorFilterQosPolicy_finalize_presentation_qos_propertyI(&prepared), DDS_RETCODE_OK);

  // The copy and equality over filters; then the view lent back to a property.
  DDS_LocatorFilterQosPolicy copy;
  ASSERT_EQ(DDS_LocatorFilterQosPolicy_copy(&copy, &view), &copy);
  EXPECT_TRUE(DDS_LocatorFilterQosPolicy_equals(&copy, &view));
  DDS_String_replace(&copy.locator_filters[0].filter_expression, "x > 6");
  EXPECT_FALSE(DDS_LocatorFilterQosPolicy_equals(&copy, &view));
  PRESLocatorFilterQosProperty lent{};
  ASSERT_EQ(DDS_LocatorFilterQosPolicy_to_presentation_qos_property(&view, &lent), DDS_RETCODE_OK);
  EXPECT_EQ(lent._filter_name, view.filter_name) << "the name is lent";
  ASSERT_EQ(lent._seq_length, 1u);
  EXPECT_EQ(lent._seq_buffer[0].filterExpression._buffer,
            reinterpret_cast<uint8_t *>(view.locator_filters[0].filter_expression));
  QEXOsapiHeap_freeArray(lent._seq_buffer);

  ApiLogCapture log;
  EXPECT_EQ(DDS_LocatorFilterQosPolicy_from_presentation_qos_property(&view, nullptr), DDS_RETCODE_BAD_PARAMETER);
  EXPECT_EQ(DDS_LocatorFilterQosPolicy_from_presentation_qos_property(nullptr, &lent), DDS_RETCODE_BAD_PARAMETER);
  EXPECT_EQ(DDS_LocatorFilterQosPolicy_to_presentation_qos_property(&view, nullptr), DDS_RETCODE_BAD_PARAMETER);
  EXPECT_EQ(log.count("ERROR: Bad parameter: src"), 1);
  EXPECT_EQ(log.count("ERROR: Bad parameter: self"), 1);
  EXPECT_EQ(log.count("ERROR: Bad parameter: dst"), 1);
  // The policy has no destructor of its own: its owner finalizes it (LeakSanitizer checks the names).
  DDS_LocatorFilterQosPolicy_finalize(&copy);
  DDS_LocatorFilterQosPolicy_finalize(&view);
  EXPECT_EQ(view.filter_name, nullptr);
}

}  // namespace
}  // namespace korvane::test
