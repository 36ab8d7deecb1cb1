// Test helpers of the publication built-in topic type: a publication reader's pool record attached
// through the plug-in with the endpoint properties the participant sets, pool usage counts, and
// publication discovery data filled directly, with its variable-size members in storage the
// fixture owns.
#pragma once

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <utility>
#include <vector>

#include "api/builtin/publication_builtin_topic.h"
#include "api/tests/builtin/bkeyed_support.h"
#include "api/tests/builtin/bstring_support.h"
#include "api/tests/builtin/builtin_topic_property_support.h"
#include "discovery/data/publication_data.h"
#include "korvane/dds_generated_types.h"
#include "korvane/dds_typecode_factory.h"
#include "types/type_code.h"

namespace korvane::test {

// The limits every fixture reader gets unless a test names others.
inline Pairs publicationLimits() {
  // fillAll stays inside these values: 5 octets of user data against 8, 2 of group data against 6,
  // 3 of topic data against 7, two filter channels against 2 and two properties against 3. Raising
  // a size there means raising the value here.
  return {{"DiscBuiltinUserDataMaxLength", "8"},
          {"DiscBuiltinTopicGroupDataMaxLength", "6"},
          {"DiscBuiltinTopicDataMaxLength", "7"},
          {"DiscBuiltinMaxPartitions", "3"},
          {"DiscBuiltinPartitionMaxLength", "8"},
          {"DiscBuiltinTypeCodeMaxLength", "512"},
          {"DiscBTOMSL", "8192"},
          {"DiscBSTODAT", "8192"},
          {"DiscBTOMDL", "16384"},
          {"DiscBDTODAT", "16384"},
          {"DiscBuiltinPropertyListMaxLength", "3"},
          {"DiscBuiltinPropertyStringMaxLength", "64"},
          {"DiscBuiltinLocatorFilterSeqMaxLength", "2"},
          {"DiscBuiltinLocatorFilterExpMaxLength", "8"}};
}

// The list is taken by value, so the caller's copy stays as it was. Only the first entry with the
// name is replaced; an unknown name is appended, so overriding one of the fourteen
// publicationLimits entries still gives fourteen.
inline Pairs withLimit(Pairs pairs, const std::string &name, const std::string &value) {
  for (auto &p : pairs) {
    if (p.first == name) {
      p.second = value;
      return pairs;
    }
  }
  pairs.emplace_back(name, value);
  return pairs;
}

// Buffers of pool in use (0 for no pool).
inline int32_t inUse(const REDAFastBufferPool *pool) {
  // A record may lack some pools; counting those as 0 lets usage() list them without a check of
  // its own.
  if (pool == nullptr) return 0;
  REDAFastBufferPoolInfo info{};
  REDAFastBufferPool_getInfo(pool, &info);
  return info.buffersInUse;
}

// The publication reader's pool record, attached through the plug-in; detached at the end.
struct PublicationReader {
  // Members are initialized in this order, so both property lists and the plug-in exist before the
  // constructor body uses them, and they outlive the detach calls in the destructor.
  Attributes participantProperties{};
  Attributes properties;
  PRESTypePlugin *plugin = DDS_PublicationBuiltinTopicDataPlugin_new();
  PRESTypePluginParticipantData participant = nullptr;
  DDS_PublicationBuiltinTopicDataPool *pool = nullptr;

  explicit PublicationReader(const Pairs &limits, int32_t maxSamples = 2,
                             PRESTypePluginEndpointKind kind = PRES_TYPEPLUGIN_ENDPOINT_READER)
      : properties(limits) {
    PRESTypePluginParticipantInfo pinfo{};
    pinfo.properties = participantProperties.list;
    participant = plugin->onParticipantAttached(nullptr, &pinfo, 1, nullptr, nullptr);
    PRESTypePluginEndpointInfo info = endpointInfo(kind, properties.list, 0);
    // The initial count is kept at 1 or more, while the maximum is passed on unchanged: maxSamples
    // 0 gives initial 1 and maximum 0, maxSamples 2 gives 2 and 2.
    info.initialSamples = maxSamples < 1 ? 1 : maxSamples;
    info.maxSamples = maxSamples;
    // The endpoint data returned by the attach call is the pool record itself. It stays null when
    // attaching fails, which a test can check before it uses the pool.
    pool = static_cast<DDS_PublicationBuiltinTopicDataPool *>(plugin->onEndpointAttached(participant, &info, 1, nullptr));
  }
  // Teardown runs in the reverse order of attachment, and the plug-in goes last because both
  // detach calls are made through it. Samples must be back in the pool before this point.
  ~PublicationReader() {
    if (pool != nullptr) plugin->onEndpointDetached(pool);
    if (participant != nullptr) plugin->onParticipantDetached(participant);
    DDS_PublicationBuiltinTopicDataPlugin_delete(plugin);
  }
  // Every buffer pool's usage, in the order of the record.
  std::vector<int32_t> usage() const {
    // Needs an attached pool. The result has a fixed eleven entries, so a vector taken before an
    // operation can be compared with one taken after it to find a buffer that was not returned.
    return {inUse(pool->userDataPool),         inUse(pool->groupDataPool),      inUse(pool->topicDataPool),
            inUse(pool->partitionStringPtrPool), inUse(pool->partitionPool),    inUse(pool->typeCodePool),
            inUse(pool->propertyPool),         inUse(pool->unicastLocatorsPool), inUse(pool->locatorFilterPool),
            inUse(pool->locatorFilterLocatorsPool), inUse(pool->publicationNamePool)};
  }
  // A copy would detach the same endpoint and participant and delete the same plug-in a second
  // time.
  PublicationReader(const PublicationReader &) = delete;
  PublicationReader &operator=(const PublicationReader &) = delete;
};

// The rest of the address stays zero, so bytes 12 to 15 read 127, 0, 0, last: an IPv4 loopback
// address in the final four bytes.
inline QEXNetioLocator udpLocator(uint8_t last, uint32_t port) {
  QEXNetioLocator l{};
  l.kind = 1;
  l.port = port;
  l.address.network_ordered_value[12] = 127;
  l.address.network_ordered_value[15] = last;
  return l;
}

// Publication discovery data: a parameter at discovery's defaults, then what a test fills in. The
// octets, partition text, filter records and names live in the fixture.
struct PublicationDiscovery {
  DISCBuiltinTopicPublicationData data{};
  std::vector<uint8_t> userData, topicData, groupData;
  std::string partition;
  std::vector<PRESLocatorFilterProperty> channels;
  std::vector<std::string> expressions;
  std::string filterName = "DDSSQL";
  std::string publicationName, roleName;
  std::vector<PRESProperty> properties;
  std::vector<std::string> propertyText;
  std::vector<char> typeCodeBuffer;

  PublicationDiscovery() {
    // A constructor cannot use the ASSERT macros, which return from the function, so the failure
    // is recorded and construction goes on.
    if (!DISCBuiltinTopicPublicationDataPluginSupport_initializeDataEx(&data, 1)) {
      ADD_FAILURE() << "no discovery parameter";
    }
  }
  // The body runs before the members are destroyed, so the strings and vectors that the parameter
  // points at still exist during finalization.
  ~PublicationDiscovery() { DISCBuiltinTopicPublicationDataPluginSupport_finalizeDataEx(&data, 1); }
  // A copied parameter would keep pointing into the other fixture's storage and be finalized
  // twice.
  PublicationDiscovery(const PublicationDiscovery &) = delete;
  PublicationDiscovery &operator=(const PublicationDiscovery &) = delete;

  PRESPsPublicationParameter &p() { return *data.parameter; }

  void setNames(const std::string &topic, const std::string &type) {
    std::strcpy(p().topic, topic.c_str());
    std::strcpy(p().typeName, type.c_str());
  }
  // The three setters use different first octets, so data that ends up in the wrong field shows:
  // setUserData(5) stores 0x10 to 0x14, setTopicData(3) stores 0x20 to 0x22.
  void setUserData(size_t n) { setOctets(&userData, &p().userDataQosPolicy, n, 0x10); }
  void setTopicData(size_t n) { setOctets(&topicData, &p().topicDataQosPolicy, n, 0x20); }
  void setGroupData(size_t n) { setOctets(&groupData, &p().groupDataQosPolicy, n, 0x30); }
  void setPartition(const std::string &text) {
    partition = text;
    p().partitionQosPolicy.str = partition.data();
    // The length leaves out the terminating zero and the maximum counts it: "a,b," gives 4 and 5.
    p().partitionQosPolicy._length = static_cast<uint32_t>(partition.size());
    p().partitionQosPolicy._maximum = static_cast<uint32_t>(partition.size() + 1);
  }
  void setLocators(int32_t n) {
    p().unicastLocatorEmpty = n == 0 ? 1 : 0;
    p().unicastLocator.count = n;
    // The loop stops at the capacity of the array, while count keeps n as given. For n = 2 the
    // locators end in 1 and 2, with ports 7400 and 7401.
    for (int32_t i = 0; i < n && i < PRES_LOCATOR_LIST_MAX_SIZE; ++i) {
      p().unicastLocator.locators[i] = udpLocator(static_cast<uint8_t>(i + 1), 7400u + static_cast<uint32_t>(i));
    }
  }
  // One channel per expression, each with locatorCount locators.
  void setChannels(const std::vector<std::string> &exprs, int32_t locatorCount = 1) {
    // The expressions are stored before any pointer is taken, and the vector must not grow
    // afterwards: short strings keep their text inside the string object, so moving them would
    // leave the channels with stale pointers.
    expressions = exprs;
    channels.assign(exprs.size(), PRESLocatorFilterProperty{});
    for (size_t i = 0; i < exprs.size(); ++i) {
      PRESLocatorFilterProperty &c = channels[i];
      c.locators.count = locatorCount;
      for (int32_t k = 0; k < locatorCount && k < PRES_LOCATOR_LIST_MAX_SIZE; ++k) {
        // The port tells the channels apart and the last address byte tells the locators within
        // one apart: the second channel's first locator has byte 100 and port 7501.
        c.locators.locators[k] = udpLocator(static_cast<uint8_t>(100 + k), 7500u + static_cast<uint32_t>(i));
      }
      c.filterExpression._buffer = reinterpret_cast<uint8_t *>(expressions[i].data());
      // Unlike the partition text, the length here includes the terminating zero, so "x>1" gives
      // 4.
      c.filterExpression._length = static_cast<uint32_t>(expressions[i].size() + 1);
      c.filterExpression._maximum = c.filterExpression._length;
    }
    PRESLocatorFilterQosProperty &f = p().locatorFilterQosProperty;
    f._seq_buffer = channels.empty() ? nullptr : channels.data();
    f._seq_length = static_cast<uint32_t>(channels.size());
    f._seq_maximum = f._seq_length;
    f._filter_name = filterName.data();
  }
  void setPublicationName(const std::string &name, const std::string &role) {
    publicationName = name;
    roleName = role;
    p().publicationName.name = publicationName.data();
    // An empty role becomes a null pointer, whereas an empty name is still passed as a pointer to
    // an empty string.
    p().publicationName.roleName = roleName.empty() ? nullptr : roleName.data();
  }
  void setProperties(int n) { fillProperties(&p().propertyQosPolicy, &properties, &propertyText, "p", "v", n); }
  // A serialized (stream-form) type code of a generated structure.
  void setTypeCode() {
    typeCodeBuffer.assign(512, 0);
    DDS_TypeCode *out = reinterpret_cast<DDS_TypeCode *>(typeCodeBuffer.data());
    DDS_ExceptionCode_t ex = 0;
    DDS_TypeCodeFactory_clone_tc_no_mem(DDS_TypeCodeFactory_get_instance(), DDS_MessageIdentity_get_typecode(),
                                        DDS_BOOLEAN_FALSE, &out, 512, &ex);
    // On failure this returns from setTypeCode alone, leaving the parameter's type code as it was;
    // fillAll's caller still continues.
    ASSERT_EQ(0, ex);
    p().typeCode = reinterpret_cast<QEXCdrTypeCode *>(typeCodeBuffer.data());
  }
  int32_t typeCodeLength() const { return QEXCdrTypeCode_length(data.parameter->typeCode); }

  // Everything a sample can carry, within the fixture limits.
  void fillAll() {
    // Both identifiers share the three prefix words and differ in the last one, as an endpoint and
    // its participant do in RTPS.
    data.guid = MIGRtpsGuid{{0x01020304u, 0x05060708u, 0x090A0B0Cu}, 0x00000102u};
    data.participantGuid = MIGRtpsGuid{{0x01020304u, 0x05060708u, 0x090A0B0Cu}, 0x000001C1u};
    p().groupObjectID = 0x00000103u;
    setNames("Square", "ShapeType");
    p().maxSampleSerializedSize = 4000;
    p().strength = 7;
    p().sendQueueSize = 12;
    p().disableAcks = 1;
    p().protocolVersion = 0x0203;
    p().vendorId = 0x0131;
    p().productVersion = PRESProductVersion{5, 3, 1, 2};
    p().virtualGuid = MIGRtpsGuid{{0xAABBCCDDu, 2u, 3u}, 4u};
    setUserData(5);
    setTopicData(3);
    setGroupData(2);
    setPartition("a,b,");
    setLocators(2);
    setChannels({"x>1", "y<2"});
    setPublicationName("writer one", "role");
    setProperties(2);
    setTypeCode();
  }

 private:
  // The store is resized before its address is taken, and zero octets give a null buffer with
  // length 0. Values count up from base and wrap after 255.
  static void setOctets(std::vector<uint8_t> *store, PRESSequenceOctet *seq, size_t n, uint8_t base) {
    store->resize(n);
    for (size_t i = 0; i < n; ++i) (*store)[i] = static_cast<uint8_t>(base + i);
    seq->_buffer = store->empty() ? nullptr : store->data();
    seq->_length = static_cast<uint32_t>(n);
    seq->_maximum = static_cast<uint32_t>(n);
  }
};

// A TypeObject as discovery holds one: in a factory buffer (only those can be copied).
struct BufferTypeObject {
  QEXCdrTypeObjectFactory *factory =
      QEXCdrTypeObjectFactory_new(8192, 16384, 0, 0, &REDA_FAST_BUFFER_POOL_PROPERTY_DEFAULT);
  unsigned char key[16] = {};
  QEXCdrTypeObject *object = nullptr;
  // The object stays null when the factory or the type object could not be created, so a test
  // should check it before use.
  explicit BufferTypeObject(const QEXCdrTypeCode *tc) {
    if (factory != nullptr) object = QEXCdrTypeObjectFactory_createTypeObjectBufferFromTypeCode(factory, key, tc);
  }
  ~BufferTypeObject() {
    // The object goes back to its factory first, because the factory must still exist to take it.
    if (object != nullptr) (void)QEXCdrTypeObjectFactory_deleteTypeObject(factory, object);
    if (factory != nullptr) QEXCdrTypeObjectFactory_delete(factory);
  }
  BufferTypeObject(const BufferTypeObject &) = delete;
  BufferTypeObject &operator=(const BufferTypeObject &) = delete;
};

// A pooled sample of a reader, given back at the end.
struct PooledSample {
  // The sample holds a reference, so the reader has to be declared first and outlive it.
  PublicationReader &reader;
  void *handle = nullptr;
  DDS_PublicationBuiltinTopicData *sample = nullptr;
  explicit PooledSample(PublicationReader &r) : reader(r) {
    // The handle filled in here belongs to this sample and is needed again to return it.
    sample = static_cast<DDS_PublicationBuiltinTopicData *>(
        DDS_PublicationBuiltinTopicDataDataPool_getSample(reader.pool, &handle));
  }
  // Clearing the pointer makes a second call harmless, so a test can return the sample early,
  // check usage(), and leave the destructor with nothing to do.
  void giveBack() {
    if (sample != nullptr) DDS_PublicationBuiltinTopicDataPlugin_returnSample(reader.pool, sample, handle);
    sample = nullptr;
  }
  ~PooledSample() { giveBack(); }
  PooledSample(const PooledSample &) = delete;
  PooledSample &operator=(const PooledSample &) = delete;
};

}  // namespace korvane::test
