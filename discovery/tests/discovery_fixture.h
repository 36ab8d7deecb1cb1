// Test helpers of the discovery data: the log capture with the discovery module open, endpoints of
// the three plug-ins attached with limit properties, streams over byte vectors, and fully populated
// participant, publication and subscription samples that own their storage.
#pragma once

#include <gtest/gtest.h>

#include <cstring>
#include <fstream>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "discovery/participant_data.h"
#include "discovery/publication_data.h"
#include "discovery/subscription_data.h"
#include "discovery/tests/pl_reference.h"
#include "platform/tests/log_capture.h"
#include "testsupport/hex.h"

namespace disctest {

using pltest::Bytes;

// Each module is opened by handing its getter and setter of log bitmaps to the base class, so a
// test need only declare one LogCapture to cover the discovery module and the REDA, QEXCdr and
// PRES modules.
class LogCapture : public korvane::test::LogCapture {
 public:
  LogCapture() {
    openModule(&REDALog_getBitmaps, &REDALog_setBitmaps);
    openModule(&QEXCdrLog_getBitmaps, &QEXCdrLog_setBitmaps);
    openModule(&PRESLog_getBitmaps, &PRESLog_setBitmaps);
    openModule(&DISCLog_getBitmaps, &DISCLog_setBitmaps);
  }
};

// Vendor ids as a message header or a payload carries them. The plug-ins read some parameters only
// for their own vendor: the collator test gets access scope 1 from parameter 0x800c under OWN, and
// 0 under FOREIGN or 0.
constexpr uint16_t OWN = 0x0F01;
constexpr uint16_t FOREIGN = 0x0110;

using Limits = std::vector<std::pair<std::string, std::string>>;

// The participant-data endpoints' limits as simple participant discovery builds them.
inline Limits participantLimits(int userData = 64, int propertyList = 8, int propertyString = 256,
                                int transportInfo = 4, int identity = 512, int permissions = 512) {
  PRESPropertyQosPolicy list;
  EXPECT_TRUE(DISCSimpleParticipantDiscoveryPlugin_createProperties(&list, userData, propertyList, propertyString,
                                                                    transportInfo, identity, permissions));
  Limits out;
  // Each pair copies the name and the value into strings of its own, so the returned limits stay
  // usable after the policy that held them is deleted on the next line.
  for (uint32_t i = 0; i < list._length; ++i) out.emplace_back(list._buffer[i].name, list._buffer[i].value);
  DISCBuiltin_deleteProperties(&list);
  return out;
}

// The endpoint-data limits as simple endpoint discovery builds them (type 2 publication, 1
// subscription).
inline Limits endpointLimits(int endpointType, int typeObjectMaxDeserialized = 0) {
  PRESPropertyQosPolicy list;
  // typeObjectMaxDeserialized fills two neighbouring parameters, so both limits take the same
  // value. endpointType is the kind of endpoint the data describes, not the kind that reads it: a
  // builtin reader of publications passes the writer kind here.
  EXPECT_TRUE(DISCSimpleEndpointDiscoveryPlugin_createProperties(&list, 64, 64, 64, 0, 64, 256, 1024, 4096, 4096,
                                                                 typeObjectMaxDeserialized,
                                                                 typeObjectMaxDeserialized, 8, 256, 8, 4, 64,
                                                                 endpointType));
  Limits out;
  for (uint32_t i = 0; i < list._length; ++i) out.emplace_back(list._buffer[i].name, list._buffer[i].value);
  DISCBuiltin_deleteProperties(&list);
  return out;
}

// One endpoint of a plug-in: participant attach, endpoint attach with the limits as its properties.
class Endpoint {
 public:
  // kind is the role this endpoint plays itself, by default a reader, whatever its limits
  // describe. A failed attach does not throw: data() then returns null, and a caller has to test
  // it before taking a loan.
  Endpoint(PRESTypePlugin *plugin, const Limits &limits, PRESTypePluginEndpointKind kind = PRES_TYPEPLUGIN_ENDPOINT_READER,
           int32_t initialSamples = 2, int32_t maxSamples = 8)
      : plugin_(plugin), limits_(limits) {
    PRESTypePluginParticipantInfo participantInfo;
    memset(&participantInfo, 0, sizeof participantInfo);
    participant_ = plugin_->onParticipantAttached(nullptr, &participantInfo, 1, nullptr, nullptr);
    // The attributes borrow the characters of limits_, not those of the caller's list, which may
    // be a temporary. limits_ must therefore not change after this loop, since a moved string
    // would leave a pointer behind.
    for (const auto &l : limits_) attributes_.push_back({l.first.c_str(), l.second.c_str(), nullptr});
    PRESTypePluginEndpointInfo info;
    PRESTypePluginEndpointInfo_initialize(&info);
    info.endpointKind = kind;
    info.initialSamples = initialSamples;
    info.maxSamples = maxSamples;
    // The plug-in gets a pointer into attributes_, a member, so the array lives as long as the
    // endpoint even though info itself ends with the constructor.
    info.properties.length = static_cast<int32_t>(attributes_.size());
    info.properties.array = attributes_.data();
    endpoint_ = plugin_->onEndpointAttached(participant_, &info, 1, nullptr);
  }
  ~Endpoint() {
    // The endpoint was attached with the participant's data, so it is detached first. Each test
    // for null lets a half-attached object be destroyed too.
    if (endpoint_ != nullptr) plugin_->onEndpointDetached(endpoint_);
    if (participant_ != nullptr) plugin_->onParticipantDetached(participant_);
  }
  // A copy would detach the same endpoint and participant a second time, and its attributes would
  // still point at the strings of the first object.
  Endpoint(const Endpoint &) = delete;
  Endpoint &operator=(const Endpoint &) = delete;

  PRESTypePluginEndpointData data() const { return endpoint_; }
  PRESTypePlugin *plugin() const { return plugin_; }

  // A loaned sample and its handle.
  struct Loan {
    void *sample = nullptr;
    void *handle = nullptr;
  };
  Loan loan() {
    Loan l;
    // The plug-in returns the sample and writes its handle through the second argument. The two
    // belong together, and giveBack needs both as they came from here.
    l.sample = plugin_->getSampleFnc(endpoint_, &l.handle);
    return l;
  }
  // Every loan has to come back before the endpoint is destroyed, because the call goes through
  // endpoint_.
  void giveBack(const Loan &l) { plugin_->returnSampleFnc(endpoint_, l.sample, l.handle); }

 private:
  PRESTypePlugin *plugin_;
  Limits limits_;
  // Holds pointers into the strings of limits_.
  std::vector<PRESTypePluginAttribute> attributes_;
  PRESTypePluginParticipantData participant_ = nullptr;
  PRESTypePluginEndpointData endpoint_ = nullptr;
};

// Buffers of a pool in use.
inline int32_t inUse(const REDAFastBufferPool *pool) {
  // A null pool counts as no buffers in use, so a caller can ask about a pool that an endpoint did
  // not create.
  if (pool == nullptr) return 0;
  REDAFastBufferPoolInfo info;
  REDAFastBufferPool_getInfo(pool, &info);
  return info.buffersInUse;
}

// A stream over bytes in a byte order, with the sender's vendor id.
struct Stream {
  // s works directly on the memory of bytes. Resizing bytes, or copying the whole struct, would
  // leave s on the old buffer.
  Bytes bytes;
  QEXCdrStream s;
  // For writing: the buffer starts as 0xAA throughout, so an octet that the serializer skips shows
  // up in a comparison instead of passing for a written zero.
  explicit Stream(size_t size = 1 << 17, bool little = true) : bytes(size, 0xAA) { reset(little); }
  // For reading: takes its own copy of the octets and starts as little-endian.
  explicit Stream(const Bytes &in, uint16_t vendor) : bytes(in) {
    reset(true);
    // Set after reset, which initializes the stream anew. Anyone who calls reset again on a
    // reading stream has to set the vendor id again as well.
    QEXCdrStream_setSourceVendorId(&s, vendor);
  }
  // Goes back to the start of the buffer in the given byte order. The octets already in the buffer
  // are kept, not filled with 0xAA again.
  void reset(bool little) {
    QEXCdrStream_init(&s);
    QEXCdrStream_set(&s, reinterpret_cast<char *>(bytes.data()), static_cast<int32_t>(bytes.size()));
    QEXCdrStream_setEndian(&s, little ? QEX_CDR_LITTLE_ENDIAN : QEX_CDR_BIG_ENDIAN);
    // Padding is written as zeros; otherwise the 0xAA fill would show through the gaps that
    // alignment leaves in the output.
    QEXCdrStream_setZeroOnAlign(&s, 1);
  }
  Bytes written() const {
    // The current position marks the end of what was written, so the unused rest of the buffer is
    // left out.
    return Bytes(bytes.begin(), bytes.begin() + QEXCdrStream_getCurrentPositionOffset(&s));
  }
};

// A stream over given octets: the window of one value.
struct Window {
  // Takes over the octets it is given. Unlike Stream it sets no vendor id and no zeroing of
  // padding. The same rule holds here: s points into bytes, which must keep its size.
  Bytes bytes;
  QEXCdrStream s;
  explicit Window(Bytes b, bool little = true) : bytes(std::move(b)) {
    QEXCdrStream_init(&s);
    QEXCdrStream_set(&s, reinterpret_cast<char *>(bytes.data()), static_cast<int32_t>(bytes.size()));
    QEXCdrStream_setEndian(&s, little ? QEX_CDR_LITTLE_ENDIAN : QEX_CDR_BIG_ENDIAN);
  }
};

// Serializes a sample with its encapsulation header; empty when the plug-in refuses.
inline Bytes encode(const Endpoint &e, const void *sample, bool little) {
  // The buffer has 262144 octets, twice the default of Stream. A sample that does not fit makes
  // the plug-in refuse, which the caller sees as an empty result.
  Stream out(1 << 18, little);
  // The encapsulation id has to agree with the byte order of the stream: 3 goes with little-endian
  // and 2 with big-endian, the RTPS ids for parameter lists.
  if (!e.plugin()->serializeFnc(e.data(), sample, &out.s, 1, little ? 3 : 2, 1, nullptr)) return {};
  return out.written();
}
// The same for a caller that holds a plug-in and its endpoint data without an Endpoint object.
inline Bytes encode(PRESTypePlugin *plugin, PRESTypePluginEndpointData data, const void *sample, bool little) {
  Stream out(1 << 18, little);
  if (!plugin->serializeFnc(data, sample, &out.s, 1, little ? 3 : 2, 1, nullptr)) return {};
  return out.written();
}

// Deserializes bytes with their encapsulation header into a sample, the sender being vendor.
inline int decode(const Endpoint &e, void *sample, const Bytes &bytes, uint16_t vendor) {
  // The stream works on a copy, so the caller's octets stay as they are and can be decoded again,
  // as the tests do to compare two readings of one payload.
  Stream in(bytes, vendor);
  int drop = 0;
  // The plug-in takes the address of the sample pointer, here that of the local parameter, so the
  // caller's own pointer cannot change. The drop flag stays local too: the caller sees just the
  // return value, which is 0 on failure.
  return e.plugin()->deserializeFnc(e.data(), &sample, &drop, &in.s, 1, 1, nullptr);
}

// Bytes read into a loan of the endpoint, the sender being vendor; the loan goes back with it.
template <typename Sample>
struct Received {
  // Held by reference, so the endpoint must outlive this object, whose destructor returns the loan
  // to it.
  Endpoint &e;
  Endpoint::Loan loan;
  int ok = 0;
  Received(Endpoint &endpoint, const Bytes &bytes, uint16_t vendor) : e(endpoint), loan(endpoint.loan()) {
    EXPECT_NE(nullptr, loan.sample);
    // Without a loan ok stays 0, so a test that asserts ok first stops before it reaches sample()
    // or p().
    if (loan.sample != nullptr) ok = decode(e, loan.sample, bytes, vendor);
  }
  ~Received() {
    if (loan.sample != nullptr) e.giveBack(loan);
  }
  // A copy would return the same loan twice.
  Received(const Received &) = delete;
  Received &operator=(const Received &) = delete;
  // The cast is unchecked: Sample has to be the data type of the endpoint's plug-in.
  Sample *sample() const { return static_cast<Sample *>(loan.sample); }
  // Needs a loan that succeeded, because it reads through the sample.
  auto *p() const { return sample()->parameter; }
};

// Octets follow each other with no separator. The tests use this text as a map key and look
// payloads up in the data file by it, so its form has to match that of the file.
inline std::string hex(const Bytes &b) { return korvane::test::hexOf(b.data(), b.size(), ""); }
inline Bytes unhex(const std::string &text) {
  std::vector<char> v = korvane::test::fromHex(text);
  // Converts each char to an unsigned octet modulo 256, so a char of -16 becomes 0xF0 where char
  // is signed.
  return Bytes(v.begin(), v.end());
}

// The lines of a test data file (comments and blank lines left out).
inline std::vector<std::string> dataLines(const std::string &name) {
  // A file that cannot be opened gives an empty list and no error, so a test has to check that it
  // found the lines it expects.
  std::ifstream in(std::string(KORVANE_TEST_DATA_DIR) + "/" + name);
  std::vector<std::string> out;
  for (std::string line; std::getline(in, line);) {
    // A comment needs its # in the first column; a line that starts with a blank counts as data.
    if (!line.empty() && line[0] != '#') out.push_back(line);
  }
  return out;
}

// ---------------------------------------------------------------------------------------------
// The other implementation's discovery writers, as its capture and payload file name them
// ---------------------------------------------------------------------------------------------
constexpr uint32_t PARTICIPANT_WRITER = 0x000100c2;
// These are object ids with the first wire octet in the highest bits: guidOctets turns this one
// into 00 00 03 c2.
constexpr uint32_t PUBLICATION_WRITER = 0x000003c2;
constexpr uint32_t SUBSCRIPTION_WRITER = 0x000004c2;

// Compares two samples of the data type that writer sends: 0 when equal.
inline int compareSamples(uint32_t writer, const void *a, const void *b) {
  // Both samples must be of the type that belongs to writer, since the casts are unchecked. An id
  // that is neither the participant nor the publication writer is compared as subscription data.
  if (writer == PARTICIPANT_WRITER) {
    return DISCBuiltinTopicParticipantDataPluginSupport_compare(static_cast<const DISCBuiltinTopicParticipantData *>(a),
                                                                static_cast<const DISCBuiltinTopicParticipantData *>(b));
  }
  if (writer == PUBLICATION_WRITER) {
    return DISCBuiltinTopicPublicationDataPluginSupport_compare(static_cast<const DISCBuiltinTopicPublicationData *>(a),
                                                                static_cast<const DISCBuiltinTopicPublicationData *>(b), 1);
  }
  return DISCBuiltinTopicSubscriptionDataPluginSupport_compare(static_cast<const DISCBuiltinTopicSubscriptionData *>(a),
                                                               static_cast<const DISCBuiltinTopicSubscriptionData *>(b), 1);
}

// Reads a key-only payload with the key deserializer of that writer's data type; its GUID in
// *guid.
inline int readKey(const Endpoint &e, uint32_t writer, const Bytes &payload, uint16_t vendor, MIGRtpsGuid *guid) {
  Stream in(payload, vendor);
  // The argument serves to pick the sample type. It arrives zero-initialized, so its parameter
  // pointer is null and the key has to be read into the sample's own guid.
  auto read = [&](auto sample) {
    void *sp = &sample;
    int ok = e.plugin()->deserializeKeyFnc(e.data(), &sp, nullptr, &in.s, 1, 1, nullptr);
    *guid = sample.guid;
    // *guid is overwritten on failure as well, with whatever the sample then holds, so the result
    // has to be tested before the GUID is used.
    return ok;
  };
  if (writer == PARTICIPANT_WRITER) return read(DISCBuiltinTopicParticipantData{});
  if (writer == PUBLICATION_WRITER) return read(DISCBuiltinTopicPublicationData{});
  return read(DISCBuiltinTopicSubscriptionData{});
}

// The 16 octets of a GUID as the wire and a key hash carry it.
inline Bytes guidOctets(const MIGRtpsGuid &g) {
  Bytes out;
  // The order of the words is fixed by the wire: three words of prefix, then the object id, four
  // octets each.
  for (uint32_t word : {g.prefix.hostId, g.prefix.appId, g.prefix.instanceId, g.objectId}) {
    // Highest octet first, whatever the byte order of the host: 0x01020304 gives 01 02 03 04.
    // shift is signed because the loop ends when it reaches -8.
    for (int shift = 24; shift >= 0; shift -= 8) out.push_back(static_cast<uint8_t>(word >> shift));
  }
  return out;
}

inline QEXNetioLocator udpv4(uint8_t a, uint8_t b, uint8_t c, uint8_t d, uint32_t port, int32_t kind = 1) {
  QEXNetioLocator l;
  // Clears the octets of the address in front of the last four, and the encapsulation list, so two
  // locators built from the same arguments are equal byte for byte.
  memset(&l, 0, sizeof l);
  l.kind = kind;
  // An IPv4 address takes the last four of the 16 octets. The samples use the same form for other
  // kinds of locator, where d = 9 simply sets octet 15.
  l.address.network_ordered_value[12] = a;
  l.address.network_ordered_value[13] = b;
  l.address.network_ordered_value[14] = c;
  l.address.network_ordered_value[15] = d;
  l.port = port;
  return l;
}

template <typename List>
inline void setLocators(List *list, std::initializer_list<QEXNetioLocator> locators) {
  // Replaces what the list held, defaults included. The loop appends at count and checks no limit,
  // so the caller must pass no more locators than the array has room for.
  DISCBuiltinTopicData_clearLocators(list);
  for (const QEXNetioLocator &l : locators) list->locators[list->count++] = l;
}

// Properties and their strings, owned.
struct OwnedProperties {
  // An index names one property across names, values and entries, so the three vectors have to
  // grow together, as add does.
  std::vector<std::string> names, values;
  std::vector<PRESProperty> entries;
  void add(const std::string &name, const std::string &value, int propagate = 1) {
    names.push_back(name);
    values.push_back(value);
    // The pointers stay null for now: a later add may move the strings to new memory, so attach
    // fills the pointers in at the end.
    entries.push_back({nullptr, nullptr, propagate});
  }
  // Points the policy at the entries (call after the last add).
  void attach(PRESPropertyQosPolicy *q) {
    for (size_t i = 0; i < entries.size(); ++i) {
      entries[i].name = const_cast<char *>(names[i].c_str());
      entries[i].value = const_cast<char *>(values[i].c_str());
    }
    memset(q, 0, sizeof *q);
    // Maximum equals length: the policy borrows exactly these entries and has no room for more.
    // This object must outlive the policy and stay unchanged while it is in use.
    q->_maximum = q->_length = static_cast<uint32_t>(entries.size());
    q->_buffer = entries.empty() ? nullptr : entries.data();
  }
};

// ---------------------------------------------------------------------------------------------
// A fully populated participant
// ---------------------------------------------------------------------------------------------
struct FullParticipant {
  // sample points to p, and p points to the arrays and property lists below, so the struct has to
  // stay where it was built; a copy would still refer to the first one.
  PRESParticipantParameter p;
  DISCBuiltinTopicParticipantData sample;
  uint8_t userData[5] = {'h', 'e', 'l', 'l', 'o'};
  OwnedProperties properties;
  char name[256] = "Keldrane station";
  char role[256] = "line 1";
  PRESTransportInfo transportInfo[2] = {{1, 65507}, {0x01000000, 65536}};
  OwnedProperties identityProperties, permissionsProperties;
  char identityClass[32] = "DDS:Auth:PKI-DH:1.0";
  char permissionsClass[32] = "DDS:Access:Permissions:1.0";
  char binaryName[8] = "c.id";
  uint8_t binaryValue[3] = {1, 2, 3};
  PRESBinaryProperty binary;

  FullParticipant() {
    memset(&sample, 0, sizeof sample);
    // Has to come before the defaults call, which reaches p through this pointer. The assignments
    // after that call then override the defaults.
    sample.parameter = &p;
    DISCBuiltinTopicParticipantDataPluginSupport_setDefaultParameterValues(&sample);
    sample.guid = MIGRtpsGuid{{0x01020304, 0x05060708, 0x090A0B0C}, 0x000001C1};
    p.protocolVersion = 0x0203;
    p.vendorId = OWN;
    // The count has to match the number of keys set below it.
    p.managerKeyCount = 2;
    p.managerKey[0] = 0x11;
    p.managerKey[1] = 0x22;
    p.participantLivelinessLeaseDuration = {30, 0x80000000u};
    p.productVersion = {5, 3, 'a', 1};
    p.pluginPromiscuityKind = 2;
    p.builtinEndpointMask = 0x00000C3F;
    p.domainId = 7;
    // Lists two transports, of kinds 1 and 0x01000000. The default unicast locators below use one
    // locator of each kind.
    p.transportInfo = {2, 2, transportInfo};
    p.locatorReachabilityLeaseDuration = {10, 0};
    p.vendorBuiltinEndpointMask = 0x9;
    p.serviceKind = 1;
    setLocators(&p.defaultUnicastLocators, {udpv4(127, 0, 0, 1, 7411), udpv4(0, 0, 0, 9, 7411, 0x01000000)});
    setLocators(&p.defaultMulticastLocators, {udpv4(239, 255, 0, 1, 7401)});
    setLocators(&p.metatrafficUnicastLocators, {udpv4(127, 0, 0, 1, 7410)});
    setLocators(&p.metatrafficMulticastLocators, {udpv4(239, 255, 0, 1, 7400)});
    // Five octets of plain data: the array has no terminating zero, so its length has to travel
    // with it.
    p.userData = {sizeof userData, sizeof userData, userData};
    p.peerHostEpoch = 3;
    properties.add("dds.sys_info.hostname", "keldrane");
    properties.add("dds.sys_info.process_id", "4242");
    // Comes after the last add, since it takes the addresses of the strings as they are now. The
    // two token lists below keep the same order.
    properties.attach(&p.properties);
    p.participantName = {name, role};
    identityProperties.add("dds.cert.sn", "42");
    identityProperties.add("dds.ca.sn", "7");
    identityProperties.attach(&p.identityToken.properties);
    p.identityToken.classId = identityClass;
    // The two 3s are the maximum and length of binaryValue and must follow its size.
    binary = {binaryName, {3, 3, binaryValue}, 1};
    p.identityToken.binaryProperties = {1, 1, &binary};
    permissionsProperties.add("dds.perm_ca.sn", "3");
    permissionsProperties.attach(&p.permissionsToken.properties);
    p.permissionsToken.classId = permissionsClass;
  }
};

// ---------------------------------------------------------------------------------------------
// Fully populated endpoints
// ---------------------------------------------------------------------------------------------
struct EndpointStorage {
  // The arrays are writable and belong to the sample, because the parameter structs of the derived
  // types point straight into them. Those types must therefore not be copied either.
  char topic[256] = "LineStatus";
  char typeName[256] = "korvane::LineStatus";
  char name[256] = "status reader";
  char role[256] = "station";
  uint8_t userData[3] = {1, 2, 3};
  uint8_t groupData[2] = {4, 5};
  uint8_t topicData[4] = {6, 7, 8, 9};
  // Four characters in a buffer of eight, which is why the partition policies below are set to
  // maximum 8 and length 4, without the terminator.
  char partition[8] = "A,BC";
  OwnedProperties properties;
};

struct FullSubscription : EndpointStorage {
  PRESPsSubscriptionParameter p;
  DISCBuiltinTopicSubscriptionData sample;
  char filter[96];

  FullSubscription() {
    memset(&p, 0, sizeof p);
    memset(&sample, 0, sizeof sample);
    // The name buffers and the parameter pointer are put in place before the defaults call, so
    // that it finds them there.
    p.topic = topic;
    p.typeName = typeName;
    sample.parameter = &p;
    DISCBuiltinTopicSubscriptionDataPluginSupport_setDefaultParameterValues(&sample);
    // Written again after the defaults call, so the names hold whatever that call leaves in the
    // two buffers.
    strcpy(topic, "LineStatus");
    strcpy(typeName, "korvane::LineStatus");
    // The participant's GUID does not travel in the endpoint lists (the key's prefix names it).
    sample.guid = MIGRtpsGuid{{0x01020304, 0x05060708, 0x090A0B0C}, 0x00000A07};
    // Goes with the locator list set below, which has two entries.
    p.unicastLocatorEmpty = 0;
    QEXNetioLocator shm = udpv4(0, 0, 0, 9, 7413, 0x01000000);
    // The count must match the entries filled in below. It gives this locator a list of
    // encapsulations, which udpv4 leaves empty.
    shm.encapsulationCount = 2;
    shm.encapsulation[0] = 1;
    shm.encapsulation[1] = 3;
    setLocators(&p.unicastLocator, {udpv4(127, 0, 0, 1, 7413), shm});
    setLocators(&p.multicastLocator, {udpv4(239, 255, 0, 2, 7401)});
    p.groupObjectID = 0x000001C9;
    p.durabilityQosPolicy = {1, 0};
    p.reliabilityQosPolicy = {2, {1, 0}, 1};
    p.recvQueueSize = 64;
    p.minimumSeparation = {0, 0x40000000u};
    p.livelinessQosPolicy = {1, {5, 0}, 3};
    p.ownershipQosPolicy = {1};
    p.presentationQosPolicy = {3, 1, 1};
    p.destinationOrderQosPolicy.kind = 1;
    p.deadlineQosPolicy = {{2, 0}};
    p.latencyBudgetQosPolicy = {{0, 100}};
    p.userDataQosPolicy = {3, 3, userData};
    p.groupDataQosPolicy = {2, 2, groupData};
    p.topicDataQosPolicy = {4, 4, topicData};
    p.partitionQosPolicy = {8, 4, partition};
    // The content filter: its four names and two parameters packed in one buffer.
    static const char packed[] = "filtered\0LineStatus\0DDSSQL\0temperature > %0 AND line = %1\0" "40\0" "'1'";
    // Copies by size, since strcpy would stop after the first name. packed takes 65 of the 96
    // octets, final zero included. Its literal is split before 40 because a \0 directly followed
    // by 40 would be read as one octal escape, a space.
    memcpy(filter, packed, sizeof packed);
    PRESContentFilterProperty &cf = p.contentFilterProperty;
    cf.buffer = filter;
    cf.maximum = sizeof filter;
    cf.length = sizeof packed;
    cf.contentFilterName = filter;
    // Each string starts one past the terminator of the one before: the related topic at offset 9,
    // the filter name at 20, the expression at 27 and the parameters at 58. The order of these
    // lines has to follow the order in packed.
    cf.relatedTopicName = cf.contentFilterName + strlen(cf.contentFilterName) + 1;
    cf.filterName = cf.relatedTopicName + strlen(cf.relatedTopicName) + 1;
    cf.filterExpression = cf.filterName + strlen(cf.filterName) + 1;
    cf.parameters = cf.filterExpression + strlen(cf.filterExpression) + 1;
    // The parameters are two strings in a row, at offsets 58 and 61, so this count tells a reader
    // where they end.
    cf.parameterCount = 2;
    properties.add("dds.data_reader.role", "status");
    properties.attach(&p.propertyQosPolicy);
    p.virtualGuid = MIGRtpsGuid{{0x0A0A0A0A, 0x0B0B0B0B, 0x0C0C0C0C}, 0x00000A07};
    p.serviceQosPolicy = {2};
    p.protocolVersion = 0x0203;
    p.vendorId = OWN;
    p.productVersion = {5, 3, 'a', 1};
    p.disableAcks = 1;
    p.expectsVirtualHB = 0;
    p.subscriptionName = {name, role};
    p.typeConsistency = {2};
    p.securityAttributes = 0x00000005;
    // The two halves differ, 1 above and 2 below, so a reader that swaps or drops a 32-bit word
    // gives another value.
    p._propertyChangeEpoch = 0x0000000100000002LL;
  }
};

struct FullPublication : EndpointStorage {
  // As in the subscription, p refers to buffers of this object and of its base, so the object has
  // to stay in place.
  PRESPsPublicationParameter p;
  DISCBuiltinTopicPublicationData sample;
  PRESLocatorFilterProperty filters[1];
  uint8_t filterData[512];
  char filterName[256] = "by line";

  FullPublication() {
    memset(&p, 0, sizeof p);
    memset(&sample, 0, sizeof sample);
    p.topic = topic;
    p.typeName = typeName;
    sample.parameter = &p;
    DISCBuiltinTopicPublicationDataPluginSupport_setDefaultParameterValues(&sample);
    strcpy(topic, "LineStatus");
    strcpy(typeName, "korvane::LineStatus");
    // Replaces the reader's name that the base class starts with.
    strcpy(name, "status writer");
    sample.guid = MIGRtpsGuid{{0x01020304, 0x05060708, 0x090A0B0C}, 0x00000902};
    p.unicastLocatorEmpty = 0;
    setLocators(&p.unicastLocator, {udpv4(127, 0, 0, 1, 7415)});
    p.groupObjectID = 0x000001C8;
    p.reliabilityQosPolicy = {2, {0, 100000}, 2};
    p.expectsAck = 0;
    p.sendQueueSize = 32;
    p.maxSampleSerializedSize = 1024;
    p.strength = 5;
    p.persistence = {1, 0};
    p.livelinessQosPolicy = {2, {3, 0}, 3};
    p.durabilityQosPolicy = {2, 1};
    p.durabilityServiceQosPolicy.serviceCleanupDelay = {1, 0};
    p.durabilityServiceQosPolicy.history.kind = 1;
    p.durabilityServiceQosPolicy.history.depth = 10;
    p.durabilityServiceQosPolicy.resourceLimits.maxSamples = 100;
    p.durabilityServiceQosPolicy.resourceLimits.maxInstances = 10;
    p.durabilityServiceQosPolicy.resourceLimits.maxSamplesPerInstance = 10;
    p.ownershipQosPolicy = {1};
    p.presentationQosPolicy = {2, 1, 0};
    p.destinationOrderQosPolicy.kind = 1;
    p.deadlineQosPolicy = {{2, 0}};
    p.latencyBudgetQosPolicy = {{0, 100}};
    p.lifespanQosPolicy = {{60, 0}};
    p.userDataQosPolicy = {3, 3, userData};
    p.groupDataQosPolicy = {2, 2, groupData};
    p.topicDataQosPolicy = {4, 4, topicData};
    p.partitionQosPolicy = {8, 4, partition};
    // Zeroed first, because setLocators and the lines below it fill in just some of the fields.
    memset(filters, 0, sizeof filters);
    memset(filterData, 0, sizeof filterData);
    static const char expression[] = "line = 1";
    // Nine octets: the eight characters of the expression and its terminator, which sizeof counts
    // as well.
    memcpy(filterData, expression, sizeof expression);
    setLocators(&filters[0].locators, {udpv4(127, 0, 0, 1, 7500)});
    // The filter's expression lies in filterData, the same buffer that the property below names as
    // its storage.
    filters[0].filterExpression = {sizeof expression, sizeof expression, filterData};
    // One filter out of at most one, then the storage: 512 octets, of which the 9 of the
    // expression are in use.
    p.locatorFilterQosProperty = {1, 1, filters, filterName, sizeof filterData, sizeof expression, filterData};
    properties.add("dds.data_writer.role", "status");
    properties.attach(&p.propertyQosPolicy);
    p.virtualGuid = MIGRtpsGuid{{0x0A0A0A0A, 0x0B0B0B0B, 0x0C0C0C0C}, 0x00000902};
    p.groupVirtualGuid = MIGRtpsGuid{{0x0A0A0A0A, 0x0B0B0B0B, 0x0C0C0C0C}, 0x000001C8};
    p.serviceQosPolicy = {2};
    p.protocolVersion = 0x0203;
    p.vendorId = OWN;
    p.productVersion = {5, 3, 'a', 1};
    p.disableAcks = 1;
    p.publicationName = {name, role};
    p.topicQueryPublicationProperty = {1, 8};
    p.securityAttributes = 0x00000001;
  }
};

// The plug-in records, built once for the test program.
inline PRESTypePlugin *participantPlugin() { return *DISCBuiltinTopicParticipantDataPlugin_new(); }
inline PRESTypePlugin *publicationPlugin() { return *DISCBuiltinTopicPublicationDataPlugin_new(); }
inline PRESTypePlugin *subscriptionPlugin() { return *DISCBuiltinTopicSubscriptionDataPlugin_new(); }

}  // namespace disctest
