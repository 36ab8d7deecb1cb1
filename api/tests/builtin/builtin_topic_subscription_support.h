// Test helpers of the subscription built-in topic data: discovery subscription data filled
// directly (a remote reader property with name buffers and the strings it points at), a reader's
// pool record made through the plug-in's endpoint attach, and the pools' buffers in use.
#pragma once

#include <gtest/gtest.h>

#include <cstring>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "api/builtin/subscription_builtin_topic.h"
#include "api/tests/builtin/bstring_support.h"
#include "api/tests/builtin/builtin_topic_property_support.h"
#include "korvane/dds_string.h"

namespace korvane::test {

// The log capture with a check of one method's line.
class SubscriptionLog : public BuiltinLogCapture {
 public:
  // The two parts are joined by a bare colon, so a space expected after the colon has to be the
  // first character of text.
  bool logged(const std::string &method, const std::string &text) const { return contains(method + ":" + text); }
};

// A subscription as discovery describes it: every string lives in this object.
struct DiscoverySubscription {
  PRESPsRemoteReaderProperty property{};
  DISCBuiltinTopicSubscriptionData data{};
  // The name arrays hold 255 characters and the terminator. The parameter points straight at them,
  // so text written here later is seen without setting the pointer again.
  char topic[256] = "Square";
  char typeName[256] = "ShapeType";
  std::string partition;
  std::vector<uint8_t> userData, topicData, groupData;
  std::string cfName, cfRelated, cfClass, cfExpression, cfParameters;
  std::vector<PRESProperty> properties;
  std::vector<std::string> propertyText;
  std::string subscriptionName, roleName;

  DiscoverySubscription() {
    // Runs before the assignments below, so that they are applied on top of the initialized
    // values.
    PRESPsRemoteReaderProperty_initialize(&property);
    data.participantGuid = MIGRtpsGuid{{0x01020304, 0x05060708, 0x090A0B0C}, 0x1C1};
    data.guid = MIGRtpsGuid{{0x01020304, 0x05060708, 0x090A0B0C}, 0x104};
    // Points into this same object, so whatever a setter changes after construction is visible
    // through data as well.
    data.parameter = &property.parameter;
    p().topic = topic;
    p().typeName = typeName;
    p().unicastLocatorEmpty = 1;
    p().recvQueueSize = 1;
    p().typeConsistency.kind = 1;
  }
  // A copied object would keep pointers into the source's arrays and strings, and they would
  // dangle once the source is gone.
  DiscoverySubscription(const DiscoverySubscription &) = delete;
  DiscoverySubscription &operator=(const DiscoverySubscription &) = delete;

  PRESPsSubscriptionParameter &p() { return property.parameter; }

  void setPartition(std::string text) {
    partition = std::move(text);
    // The pointer is taken after the move, because the characters may sit inside the string object
    // itself. The length leaves out the terminator and the maximum counts it: "A,B" gives 3 and 4.
    p().partitionQosPolicy.str = partition.data();
    p().partitionQosPolicy._length = static_cast<uint32_t>(partition.size());
    p().partitionQosPolicy._maximum = static_cast<uint32_t>(partition.size() + 1);
  }
  static void setOctets(PRESSequenceOctet *seq, std::vector<uint8_t> *store, size_t n, uint8_t first) {
    store->resize(n);
    // Bytes count up from first and wrap at 256: n = 3 with first = 0x40 stores 0x40, 0x41, 0x42.
    for (size_t i = 0; i < n; ++i) (*store)[i] = static_cast<uint8_t>(first + i);
    // With n = 0 the sequence gets a null buffer, and length and maximum are both zero.
    seq->_buffer = store->empty() ? nullptr : store->data();
    seq->_length = static_cast<uint32_t>(n);
    seq->_maximum = static_cast<uint32_t>(n);
  }
  // The three setters start at different bytes, so short contents of one kind can't be mistaken
  // for another's.
  void setUserData(size_t n) { setOctets(&p().userDataQosPolicy, &userData, n, 1); }
  void setTopicData(size_t n) { setOctets(&p().topicDataQosPolicy, &topicData, n, 0x40); }
  void setGroupData(size_t n) { setOctets(&p().groupDataQosPolicy, &groupData, n, 0x80); }
  // Locators of kind 1 (UDPv4), ports 7400 + i, address octet 15 = i.
  static void setLocators(QEXNetioLocator *locators, int32_t *count, int32_t n) {
    *count = n;
    // n = 2 gives ports 7400 and 7401 with last octets 1 and 2. Nothing checks n here, so it must
    // fit the array passed in.
    for (int32_t i = 0; i < n; ++i) {
      locators[i] = QEXNetioLocator{};
      locators[i].kind = 1;
      locators[i].port = 7400u + static_cast<uint32_t>(i);
      locators[i].address.network_ordered_value[15] = static_cast<unsigned char>(i + 1);
    }
  }
  void setUnicast(int32_t n) {
    // The constructor sets this flag to 1. It is cleared here even when n is 0.
    p().unicastLocatorEmpty = 0;
    setLocators(p().unicastLocator.locators, &p().unicastLocator.count, n);
  }
  void setMulticast(int32_t n) { setLocators(p().multicastLocator.locators, &p().multicastLocator.count, n); }
  // The content filter with its parameters packed one after another.
  void setContentFilter(std::string name, std::vector<std::string> parameters, std::string expression = "x > %0") {
    cfName = std::move(name);
    cfRelated = "Square";
    cfClass = "DDSSQL";
    cfExpression = std::move(expression);
    cfParameters.clear();
    // Each parameter keeps its own terminator: "10" and "200" pack into 3 + 4 = 7 bytes.
    for (const std::string &s : parameters) cfParameters += s + '\0';
    PRESContentFilterProperty &cf = p().contentFilterProperty;
    // Pointers are taken only once all the strings are final, since appending to cfParameters can
    // move its storage.
    cf.contentFilterName = cfName.data();
    cf.relatedTopicName = cfRelated.data();
    cf.filterName = cfClass.data();
    cf.filterExpression = cfExpression.data();
    cf.parameters = parameters.empty() ? nullptr : cfParameters.data();
    cf.parameterCount = static_cast<int32_t>(parameters.size());
    // The 4 counts the terminators of the four names, while cfParameters already includes its own.
    // Name "cf" with the default expression and parameters "10" and "200" gives 2 + 6 + 6 + 6 + 4
    // + 7 = 31.
    cf.length = static_cast<int32_t>(cfName.size() + cfRelated.size() + cfClass.size() + cfExpression.size() + 4 +
                                     cfParameters.size());
    cf.maximum = cf.length;
  }
  // The backing vectors are members, so what is stored in them lives as long as the property that
  // refers to it.
  void setProperties(int n) { fillProperties(&p().propertyQosPolicy, &properties, &propertyText, "name", "value", n); }
  void setSubscriptionName(std::string name, std::string role) {
    subscriptionName = std::move(name);
    roleName = std::move(role);
    p().subscriptionName.name = subscriptionName.data();
    p().subscriptionName.roleName = roleName.data();
  }
};

// The endpoint properties of a subscription reader, each a decimal string.
using Pairs = std::vector<std::pair<const char *, const char *>>;

// The pairs point at string literals, so they stay valid after the temporary vector is gone.
inline Pairs roomyLimits() {
  return {{"DiscBuiltinTopicDataMaxLength", "8"},       {"DiscBuiltinTopicGroupDataMaxLength", "8"},
          {"DiscBuiltinUserDataMaxLength", "8"},        {"DiscBuiltinPartitionMaxLength", "16"},
          {"DiscBuiltinMaxPartitions", "4"},            {"DiscBuiltinTypeCodeMaxLength", "1024"},
          {"DiscBuiltinPropertyListMaxLength", "4"},    {"DiscBuiltinPropertyStringMaxLength", "128"},
          {"DiscBuiltinCFTPropertyMaxLength", "64"},    {"DiscBTOMSL", "4096"},
          {"DiscBTOMDL", "8192"}};
}

// A subscription reader's pool record, attached through the plug-in and detached at the end.
struct SubscriptionReader {
  // Declared first, so it is built before the constructor body reads its list and destroyed only
  // after the destructor has detached the pool.
  Attributes properties;
  PRESTypePluginEndpointInfo info{};
  DDS_SubscriptionBuiltinTopicDataPool *pool = nullptr;

  explicit SubscriptionReader(const Pairs &limits, int32_t samples = 2) : properties(limits) {
    info.endpointKind = PRES_TYPEPLUGIN_ENDPOINT_READER;
    // Initial and maximum counts are the same.
    info.initialSamples = samples;
    info.maxSamples = samples;
    info.properties = properties.list;
    pool = static_cast<DDS_SubscriptionBuiltinTopicDataPool *>(
        DDS_SubscriptionBuiltinTopicDataPlugin_onEndpointAttached(nullptr, &info, 1, nullptr));
  }
  ~SubscriptionReader() {
    // A null pool means that the attach gave no record, so there is nothing to detach.
    if (pool != nullptr) DDS_SubscriptionBuiltinTopicDataPlugin_onEndpointDetached(pool);
  }
  // Two copies would detach the same pool record twice.
  SubscriptionReader(const SubscriptionReader &) = delete;
  SubscriptionReader &operator=(const SubscriptionReader &) = delete;

  std::vector<REDAFastBufferPool *> pools() const {
    // Reads through pool unchecked, so a test must first make sure that the attach succeeded.
    // Single entries may be null.
    return {pool->userDataPool,       pool->groupDataPool,           pool->topicDataPool,
            pool->partitionStringPtrPool, pool->partitionPool,       pool->typeCodePool,
            pool->propertyPool,       pool->unicastLocatorsPool,     pool->multicastLocatorsPool,
            pool->contentFilterTopicNamePool, pool->expressionParametersPtrPool, pool->subscriptionNamePool};
  }
  // The buffers in use in every pool, in the order of pools().
  std::vector<int32_t> inUse() const {
    std::vector<int32_t> n;
    for (REDAFastBufferPool *p : pools()) {
      REDAFastBufferPoolInfo i{};
      if (p != nullptr) REDAFastBufferPool_getInfo(p, &i);
      // A null pool still adds a 0, which keeps the positions matched to pools(): index 0 is user
      // data and index 11 the subscription name.
      n.push_back(p != nullptr ? i.buffersInUse : 0);
    }
    return n;
  }
  int32_t totalInUse() const {
    // Zero means that no pool has a buffer out, so a test can compare totals before and after an
    // operation to find one not returned.
    int32_t t = 0;
    for (int32_t n : inUse()) t += n;
    return t;
  }
};

}  // namespace korvane::test
