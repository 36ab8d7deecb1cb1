// The multi-channel policy turned into the locator-filter property discovery announces, through a
// real configurator with a UDPv4 plug-in on the loopback interface.
#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "api/qos/multi_channel.h"
#include "cdr/type_plugin.h"
#include "korvane/dds_typecode_factory.h"
#include "korvane/dds_typecode_member_seq.h"
#include "api/tests/api_log_capture.h"
#include "api/tests/qos/transport_fixture.h"
#include "korvane/dds_string.h"
#include "netio/configurator_util.h"
#include "netio/tests/netio_fixture.h"
#include "platform/heap.h"
#include "transports/tests/udp_fixture.h"

namespace korvane::test {
namespace {

constexpr DDS_RtpsWellKnownPorts_t DEFAULT_PORTS = {7400, 250, 2, 0, 10, 1, 11};

class WriterQosMultiChannelLocators : public TransportQosFixture {
 protected:
  void SetUp() override {
    TransportQosFixture::SetUp();
    ASSERT_NE(nullptr, setupUdp("builtin.udpv4"));
  }
  void TearDown() override {
    if (property_._data_buffer != nullptr) {
      QEXOsapiHeap_freeArray(property_._seq_buffer);
    }
    TransportQosFixture::TearDown();
  }
  void addChannel(const char *expression, const char *address, DDS_Long port, DDS_Long priority) {
    const DDS_Long n = policy_.channels.length();
    ASSERT_TRUE(DDS_ChannelSettingsSeq_ensure_length(&policy_.channels, n + 1, n + 1));
    DDS_ChannelSettings_t &c = policy_.channels[n];
    DDS_String_replace(&c.filter_expression, expression);
    c.priority = priority;
    ASSERT_TRUE(DDS_TransportMulticastSettingsSeq_ensure_length(&c.multicast_settings, 1, 1));
    DDS_String_replace(&c.multicast_settings[0].receive_address, address);
    c.multicast_settings[0].receive_port = port;
  }
  DDS_ReturnCode_t convert(DDS_Long domain = 0) {
    return DDS_MultiChannelQosPolicy_to_presentation_qos_property(&policy_, &property_, 4, domain, &DEFAULT_PORTS, "",
                                                                  registry_, worker_);
  }
  DDS_MultiChannelQosPolicy policy_;
  PRESLocatorFilterQosProperty property_{};
};

TEST_F(WriterQosMultiChannelLocators, AChannelGetsTheDomainsMulticastPortAndLendsItsTexts) {
  addChannel("x > 5", "239.255.1.1", 0, 3);
  addChannel("", "239.255.1.2", 7777, -1);
  ASSERT_EQ(convert(), DDS_RETCODE_OK);
  ASSERT_EQ(property_._seq_length, 2u);
  EXPECT_EQ(property_._filter_name, policy_.filter_name) << "the filter name is lent";
  const PRESLocatorFilterProperty &first = property_._seq_buffer[0];
  ASSERT_EQ(first.locators.count, 1);
  EXPECT_EQ(first.locators.locators[0].port, 7401u) << "port base + user multicast offset in domain 0";
  EXPECT_EQ(first.filterExpression._buffer, reinterpret_cast<uint8_t *>(policy_.channels[0].filter_expression));
  EXPECT_EQ(first.filterExpression._length, std::strlen("x > 5") + 1);
  EXPECT_EQ(first.filterValue, 3);
  const PRESLocatorFilterProperty &second = property_._seq_buffer[1];
  ASSERT_EQ(second.locators.count, 1);
  EXPECT_EQ(second.locators.locators[0].port, 7777u);
  EXPECT_EQ(second.filterValue, -1);
}

TEST_F(WriterQosMultiChannelLocators, TheAnnouncedChannelCompilesItsExpression) {
  // As writer creation does: the channels become the announced property, then compile.
  addChannel("x > 5", "239.255.1.1", 0, 0);
  ASSERT_EQ(convert(), DDS_RETCODE_OK);
  EXPECT_EQ(property_._seq_buffer[0].locators.locators[0].port, 7401u);
  DDS_TypeCodeFactory *factory = DDS_TypeCodeFactory_get_instance();
  DDS_ExceptionCode_t ex = DDS_EXCEPTION_NONE;
  DDS_StructMemberSeq none;
  DDS_TypeCode *tc = DDS_TypeCodeFactory_create_struct_tc_ex(factory, "Reading", DDS_FINAL_EXTENSIBILITY, &none, &ex);
  ASSERT_NE(tc, nullptr);
  ASSERT_GE(DDS_TypeCode_add_member(tc, "x", 0x7FFFFFFF, DDS_TypeCodeFactory_get_primitive_tc(factory, DDS_TK_LONG),
                                    DDS_MEMBER_FLAG_REQUIRED, &ex),
            0);
  PRESTypePlugin plugin{};
  plugin.typeCode = tc;
  PRESSequenceLocatorFilterPolicy compiled{};
  const DDS_Topic *topic = reinterpret_cast<const DDS_Topic *>(&plugin);  // only checked for presence
  ASSERT_EQ(DDS_MultiChannelQosPolicy_compile(nullptr, topic, &plugin, &policy_, &compiled, worker_), DDS_RETCODE_OK);
  ASSERT_EQ(compiled._seq_length, 1u);
  void *program = compiled._seq_buffer[0].compiledFilter;
  ASSERT_NE(program, nullptr);
  DDS_Long six = 6;
  DDS_Long five = 5;
  EXPECT_EQ(compiled.evaluate(compiled.classFilterData, program, &six, nullptr), 1);
  EXPECT_EQ(compiled.evaluate(compiled.classFilterData, program, &five, nullptr), 0);
  compiled.finalize(compiled.classFilterData, program);
  QEXOsapiHeap_freeArray(compiled._seq_buffer);
  DDS_TypeCodeFactory_delete_tc(factory, tc, &ex);
}

TEST_F(WriterQosMultiChannelLocators, NoChannelsEmptyTheProperty) {
  property_._seq_length = 9;
  ASSERT_EQ(convert(), DDS_RETCODE_OK);
  EXPECT_EQ(property_._seq_length, 0u);
  EXPECT_EQ(property_._data_buffer, nullptr);
}

TEST_F(WriterQosMultiChannelLocators, FailuresAreReported) {
  // Domain 300 puts the default port outside 16 bits: the channel gives no locator.
  addChannel("x > 5", "239.255.1.1", 0, 0);
  ApiLogCapture log;
  EXPECT_EQ(convert(300), DDS_RETCODE_ERROR);
  EXPECT_TRUE(log.contains("DDS_TransportMulticastSettingsSeq_to_locators failure")) << log.text();
  QEXOsapiHeap_freeArray(property_._seq_buffer);
  property_ = PRESLocatorFilterQosProperty{};
  log.clear();
  EXPECT_EQ(DDS_MultiChannelQosPolicy_to_presentation_qos_property(nullptr, &property_, 4, 0, &DEFAULT_PORTS, "",
                                                                   registry_, worker_),
            DDS_RETCODE_BAD_PARAMETER);
  EXPECT_EQ(DDS_MultiChannelQosPolicy_to_presentation_qos_property(&policy_, nullptr, 4, 0, &DEFAULT_PORTS, "",
                                                                   registry_, worker_),
            DDS_RETCODE_BAD_PARAMETER);
  EXPECT_EQ(log.count("ERROR: Bad parameter: self"), 1);
  EXPECT_EQ(log.count("ERROR: Bad parameter: dst"), 1);
}

}  // namespace
}  // namespace korvane::test
