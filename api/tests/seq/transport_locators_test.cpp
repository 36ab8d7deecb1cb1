// Multicast receive entries turned into presentation locators through a real configurator with
// UDPv4 plug-ins on the loopback interface: the well-known port, the transport filters, a full
// list, alias lists at their limit, ports outside the 16-bit range, and partial results.
#include <gtest/gtest.h>

#include <climits>
#include <string>
#include <vector>

#include "api/seq/channel_settings_seq.h"
#include "api/seq/transport_seq.h"
#include "api/tests/api_log_capture.h"
#include "api/tests/qos/transport_fixture.h"
#include "korvane/dds_string.h"
#include "netio/configurator_util.h"
#include "netio/tests/netio_fixture.h"
#include "platform/heap.h"
#include "presentation/values/filter_property.h"
#include "presentation/values/value_types.h"
#include "transports/tests/udp_fixture.h"

namespace {

constexpr const char *METHOD = "DDS_TransportMulticastQosPolicy_to_locators";
constexpr DDS_RtpsWellKnownPorts_t DEFAULT_PORTS = {7400, 250, 2, 0, 10, 1, 11};

class TransportQosMulticastLocators : public korvane::test::TransportQosFixture {
 protected:
  void add(const std::vector<std::string> &aliases, const char *address, DDS_Long port) {
    const DDS_Long n = DDS_TransportMulticastSettingsSeq_get_length(&seq_);
    ASSERT_TRUE(DDS_TransportMulticastSettingsSeq_ensure_length(&seq_, n + 1, n + 1));
    DDS_TransportMulticastSettings_t &e = seq_[n];
    ASSERT_NO_FATAL_FAILURE(korvane::test::setAliases(&e.transports, aliases));
    if (address != nullptr) {
      ASSERT_NE(nullptr, DDS_String_replace(&e.receive_address, address));
    }
    e.receive_port = port;
  }
  DDS_ReturnCode_t convert(DDS_Long capacity = PRES_LOCATOR_LIST_MAX_SIZE, DDS_Long domain = 0,
                           const DDS_RtpsWellKnownPorts_t &ports = DEFAULT_PORTS, DDS_Long multicastOnly = 1) {
    return DDS_TransportMulticastSettingsSeq_to_presentation_locatorsI(&seq_, &out_, capacity, domain, &ports, "",
                                                                        registry_, multicastOnly, worker_, METHOD);
  }
  bool logged(const std::string &line) const { return TransportQosFixture::logged(METHOD, line); }
  DDS_TransportMulticastSettingsSeq seq_;
};

TEST_F(TransportQosMulticastLocators, PortZeroTakesTheDomainsWellKnownMulticastPort) {
  setupUdp("builtin.udpv4");
  out_.count = 5;
  EXPECT_EQ(DDS_RETCODE_OK, convert());
  EXPECT_EQ(0, out_.count);  // an empty sequence empties the list

  add({}, "239.255.0.1", 0);
  add({"builtin.udpv4"}, "239.255.0.2", 7500);
  struct Case {
    DDS_Long domain;
    uint32_t wellKnown;
  };
  for (const Case c : {Case{0, 7401}, Case{3, 8151}}) {
    SCOPED_TRACE(c.domain);
    ASSERT_EQ(DDS_RETCODE_OK, convert(PRES_LOCATOR_LIST_MAX_SIZE, c.domain));
    ASSERT_EQ(2, out_.count);
    EXPECT_EQ(c.wellKnown, out_.locators[0].port);
    EXPECT_EQ(239, out_.locators[0].address.network_ordered_value[12]);
    EXPECT_EQ(1, out_.locators[0].address.network_ordered_value[15]);
    EXPECT_EQ(7500u, out_.locators[1].port);  // a given port in every domain
  }
}

TEST_F(TransportQosMulticastLocators, UnicastAddressesAndDuplicatesFailOnlyEntriesThatNameTransports) {
  setupUdp("builtin.udpv4");
  add({}, "127.0.0.1", 7500);  // not multicast: passed over in silence
  add({}, "239.255.0.1", 7500);
  log_.clear();
  ASSERT_EQ(DDS_RETCODE_OK, convert());
  EXPECT_EQ(1, out_.count);
  EXPECT_FALSE(log_.contains(std::string(METHOD) + ":")) << log_.text();

  add({"builtin.udpv4"}, "239.255.0.1", 7500);  // repeats entry 1: adds nothing
  EXPECT_EQ(DDS_RETCODE_ERROR, convert());
  EXPECT_EQ(1, out_.count);
  EXPECT_TRUE(logged("no multicast locators for: multicast address = \"239.255.0.1\", transports = "
                                  "\"builtin.udpv4\", enabled_transports = \"\"\n"))
      << log_.text();

  // Without the multicast-only flag the unicast address makes a locator too.
  ASSERT_TRUE(DDS_TransportMulticastSettingsSeq_set_length(&seq_, 2));
  ASSERT_EQ(DDS_RETCODE_OK, convert(PRES_LOCATOR_LIST_MAX_SIZE, 0, DEFAULT_PORTS, 0));
  EXPECT_EQ(2, out_.count);
}

TEST_F(TransportQosMulticastLocators, AFullListKeepsWhatFitsAndStops) {
  setupUdp("builtin.udpv4");
  add({}, "239.255.0.1", 7500);
  add({}, "239.255.0.2", 7500);                // no room left for it
  add({"nothing.here"}, "239.255.0.9", 7500);  // would fail, but is never reached
  ASSERT_EQ(DDS_RETCODE_OK, convert(1)) << log_.text();
  ASSERT_EQ(1, out_.count);
  EXPECT_EQ(1, out_.locators[0].address.network_ordered_value[15]);
  EXPECT_TRUE(logged("too many (> 1) multicast transport locators, ignoring some; multicast address = "
                     "\"239.255.0.2\", transports = \"\", enabled_transports = \"\"\n"))
      << log_.text();
  EXPECT_FALSE(log_.contains("nothing.here"));
  // With room for both, the third entry is reached and fails.
  EXPECT_EQ(DDS_RETCODE_ERROR, convert(4));
  EXPECT_EQ(2, out_.count);
}

TEST_F(TransportQosMulticastLocators, ACapacityAboveTheListsRoomIsHeldToIt) {
  setupUdp("builtin.udpv4");
  for (int i = 1; i <= PRES_LOCATOR_LIST_MAX_SIZE + 1; ++i) {
    add({}, ("239.255.0." + std::to_string(i)).c_str(), 7500);
  }
  // The list has room for PRES_LOCATOR_LIST_MAX_SIZE: the seventeenth locator is left out, not
  // written past the end.
  ASSERT_EQ(DDS_RETCODE_OK, convert(PRES_LOCATOR_LIST_MAX_SIZE + 4));
  EXPECT_EQ(PRES_LOCATOR_LIST_MAX_SIZE, out_.count);
  EXPECT_TRUE(log_.contains("too many (> 20) multicast transport locators")) << log_.text();
}

TEST_F(TransportQosMulticastLocators, AliasListsHoldAtMost127Characters) {
  setupUdp("builtin.udpv4");
  // Two aliases joined by a comma: 63 + 1 + 63 = 127 characters fit, one more does not.
  add({std::string(63, 'a'), std::string(63, 'b')}, "239.255.0.1", 7500);
  EXPECT_EQ(DDS_RETCODE_ERROR, convert());  // fits, but names no installed transport
  EXPECT_TRUE(log_.contains("no multicast locators for"));
  log_.clear();
  ASSERT_NE(nullptr, DDS_String_replace(&seq_[0].transports[1], std::string(64, 'b').c_str()));
  EXPECT_EQ(DDS_RETCODE_OUT_OF_RESOURCES, convert());
  EXPECT_TRUE(logged("!determine enabled transport plugins\n")) << log_.text();
  EXPECT_EQ(0, out_.count);
  DDS_String_free(seq_[0].transports[1]);
  seq_[0].transports[1] = nullptr;
  EXPECT_EQ(DDS_RETCODE_BAD_PARAMETER, convert());
}

TEST_F(TransportQosMulticastLocators, PortsOutsideSixteenBitsFailWithTheirInputs) {
  setupUdp("builtin.udpv4");
  add({}, "239.255.0.1", 0);
  // Domain 300: 300 * 250 + 7400 + 1 = 82401.
  EXPECT_EQ(DDS_RETCODE_ERROR, convert(PRES_LOCATOR_LIST_MAX_SIZE, 300));
  EXPECT_EQ(0, out_.count);
  EXPECT_TRUE(logged("!multicast port 82401 outside 0..65535: receive_port = 0, domain_id = 300, "
                                  "domain_id_gain = 250, port_base = 7400, user_multicast_port_offset = 1, "
                                  "multicast address = \"239.255.0.1\", transports = \"\"\n"))
      << log_.text();
  // A gain whose product overflows 32 bits is refused the same way, never wrapped.
  DDS_RtpsWellKnownPorts_t huge = DEFAULT_PORTS;
  huge.domain_id_gain = INT_MAX;
  EXPECT_EQ(DDS_RETCODE_ERROR, convert(PRES_LOCATOR_LIST_MAX_SIZE, 2, huge));
  EXPECT_TRUE(log_.contains("!multicast port 4294974695 outside 0..65535"));
  // A given port outside the range too.
  ASSERT_TRUE(DDS_TransportMulticastSettingsSeq_set_length(&seq_, 0));
  add({}, "239.255.0.1", 70000);
  EXPECT_EQ(DDS_RETCODE_ERROR, convert());
  add({}, "239.255.0.1", 65535);
  seq_[0].receive_port = 65535;
  EXPECT_EQ(DDS_RETCODE_OK, convert());
  EXPECT_EQ(1, out_.count);
}

TEST_F(TransportQosMulticastLocators, AFailureKeepsWhatEarlierEntriesGave) {
  setupUdp("builtin.udpv4");
  add({}, "239.255.0.1", 7500);
  add({}, "", 7500);
  EXPECT_EQ(DDS_RETCODE_ERROR, convert());
  EXPECT_EQ(1, out_.count);
  EXPECT_TRUE(logged("!determine multicast transport locators, multicast address = \"\", transports = "
                                  "\"\", enabled_transports = \"\"\n"))
      << log_.text();
}

// ---- Channels to the presentation layer's locator-filter property ----

class TransportQosChannelConversion : public TransportQosMulticastLocators {
 protected:
  void TearDown() override {
    QEXOsapiHeap_freeArray(property_._data_buffer);
    // The policy's destructor releases its name (a copy the test made), never one of the
    // built-in filter names it starts with.
    TransportQosMulticastLocators::TearDown();
  }
  DDS_ChannelSettings_t &addChannel(const char *expression, const char *address, DDS_Long priority) {
    const DDS_Long n = policy_.channels.length();
    EXPECT_TRUE(DDS_ChannelSettingsSeq_ensure_length(&policy_.channels, n + 1, std::max<DDS_Long>(n + 1, 4)));
    DDS_ChannelSettings_t &c = policy_.channels[n];
    if (expression != nullptr) c.filter_expression = DDS_String_dup(expression);
    EXPECT_TRUE(DDS_TransportMulticastSettingsSeq_ensure_length(&c.multicast_settings, 1, 1));
    EXPECT_NE(nullptr, DDS_String_replace(&c.multicast_settings[0].receive_address, address));
    c.priority = priority;
    return c;
  }
  DDS_ReturnCode_t convertChannels() {
    return DDS_ChannelSettingsSeq_to_presentation_sequence(&policy_, &property_, 4, 0, &DEFAULT_PORTS, "", registry_,
                                                           worker_);
  }
  bool loggedChannels(const std::string &line) const {
    return log_.contains("DDS_ChannelSettingsSeq_to_presentation_sequence:" + line);
  }
  DDS_MultiChannelQosPolicy policy_;
  PRESLocatorFilterQosProperty property_{};
};

TEST_F(TransportQosChannelConversion, ChannelsBecomeRecordsThatBorrowTheirTexts) {
  setupUdp("builtin.udpv4");
  policy_.filter_name = DDS_String_dup("DDSSQL");
  // An empty list zeroes everything, the filter name included, and allocates nothing.
  property_._filter_name = policy_.filter_name;
  property_._seq_length = 3;
  ASSERT_EQ(DDS_RETCODE_OK, convertChannels());
  EXPECT_EQ(nullptr, property_._filter_name);
  EXPECT_EQ(nullptr, property_._data_buffer);
  EXPECT_EQ(0u, property_._seq_length);
  EXPECT_EQ(0u, property_._data_maximum);

  const DDS_ChannelSettings_t &first = addChannel("x > 5", "239.255.1.1", 7);
  const DDS_ChannelSettings_t &second = addChannel("abc", "127.0.0.1", -1);  // any kind of address
  ASSERT_EQ(DDS_RETCODE_OK, convertChannels()) << log_.text();
  EXPECT_EQ(4u, property_._seq_maximum);
  EXPECT_EQ(2u, property_._seq_length);
  EXPECT_EQ(reinterpret_cast<uint8_t *>(property_._seq_buffer), property_._data_buffer);
  EXPECT_EQ(4 * sizeof(PRESLocatorFilterProperty), property_._data_maximum);
  EXPECT_EQ(property_._data_maximum, property_._data_length);
  EXPECT_EQ(policy_.filter_name, property_._filter_name);
  const PRESLocatorFilterProperty &r0 = property_._seq_buffer[0];
  ASSERT_EQ(1, r0.locators.count);
  EXPECT_EQ(7401u, r0.locators.locators[0].port);
  EXPECT_EQ(reinterpret_cast<uint8_t *>(first.filter_expression), r0.filterExpression._buffer);
  EXPECT_EQ(6u, r0.filterExpression._length);
  EXPECT_EQ(6u, r0.filterExpression._maximum);
  EXPECT_EQ(7, r0.filterValue);
  const PRESLocatorFilterProperty &r1 = property_._seq_buffer[1];
  ASSERT_EQ(1, r1.locators.count);
  EXPECT_EQ(127, r1.locators.locators[0].address.network_ordered_value[12]);
  EXPECT_EQ(reinterpret_cast<uint8_t *>(second.filter_expression), r1.filterExpression._buffer);
  EXPECT_EQ(4u, r1.filterExpression._length);
  EXPECT_EQ(-1, r1.filterValue);
  EXPECT_EQ(0, property_._seq_buffer[2].locators.count);  // records past the length stay zero
}

TEST_F(TransportQosChannelConversion, AChannelWithoutExpressionIsABadStructure) {
  setupUdp("builtin.udpv4");
  addChannel("x > 5", "239.255.1.1", 0);
  addChannel(nullptr, "239.255.1.2", 0);
  EXPECT_EQ(DDS_RETCODE_ERROR, convertChannels());
  EXPECT_TRUE(loggedChannels("!bad structure\n")) << log_.text();
  // The records before it are complete; the array is the property's to free.
  ASSERT_NE(nullptr, property_._data_buffer);
  EXPECT_EQ(1, property_._seq_buffer[0].locators.count);
  EXPECT_EQ(0, property_._seq_buffer[1].locators.count);
}

TEST_F(TransportQosChannelConversion, ALocatorFailureFailsTheConversion) {
  setupUdp("builtin.udpv4");
  addChannel("x > 5", "", 0);
  EXPECT_EQ(DDS_RETCODE_ERROR, convertChannels());
  EXPECT_TRUE(loggedChannels("!DDS_TransportMulticastSettingsSeq_to_locators failure\n")) << log_.text();
  EXPECT_TRUE(loggedChannels("!determine multicast transport locators"));
  EXPECT_NE(nullptr, property_._data_buffer);
}

TEST_F(TransportQosChannelConversion, ARecordArrayBeyondThirtyTwoBitSizesIsRefused) {
  // A lent buffer whose stated maximum would need more than 4 GiB of records: the size is never
  // truncated into the 32-bit field.
  DDS_ChannelSettings_t lent[1];
  lent[0].filter_expression = DDS_String_dup("x > 5");
  const DDS_Long huge = static_cast<DDS_Long>(UINT32_MAX / sizeof(PRESLocatorFilterProperty) + 1);
  ASSERT_TRUE(DDS_ChannelSettingsSeq_loan_contiguous(&policy_.channels, lent, 1, huge));
  EXPECT_EQ(DDS_RETCODE_ERROR, convertChannels());
  EXPECT_TRUE(loggedChannels("!allocation failure\n")) << log_.text();
  EXPECT_EQ(nullptr, property_._data_buffer);
  ASSERT_TRUE(DDS_ChannelSettingsSeq_unloan(&policy_.channels));
}

}  // namespace
