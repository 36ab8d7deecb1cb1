// What the three discovery data types (participant, publication and subscription data) share: the
// parameter ids of their lists, the encapsulation header, the parameter-list frame with the
// sender's vendor gate, the GUID key and its hash, the limit properties read at endpoint attach and
// the parameter writers and readers of the small values.
//
// The vendor gate: a parameter of id 0x8000 and above carries this system's own meaning only when
// the sender is this system. The sender is the stream's source vendor id (the RTPS header of the
// message that carried the sample; 0 when unknown); a vendor-id parameter inside the list may
// narrow that (it names another vendor), never widen it.
#pragma once

#include <cstdint>

#include "cdr/endpoint_data.h"
#include "cdr/parameter_list.h"
#include "cdr/type_print.h"
#include "discovery/data/builtin.h"
#include "rtps/primitives.h"

// Parameter ids of the discovery data.
constexpr uint32_t DISC_PID_PAD = 0x0000;
constexpr uint32_t DISC_PID_LEASE_DURATION = 0x0002;
constexpr uint32_t DISC_PID_PERSISTENCE = 0x0003;
constexpr uint32_t DISC_PID_TIME_BASED_FILTER = 0x0004;
constexpr uint32_t DISC_PID_TOPIC_NAME = 0x0005;
constexpr uint32_t DISC_PID_OWNERSHIP_STRENGTH = 0x0006;
constexpr uint32_t DISC_PID_TYPE_NAME = 0x0007;
constexpr uint32_t DISC_PID_METATRAFFIC_MULTICAST_IPADDRESS = 0x000b;
constexpr uint32_t DISC_PID_METATRAFFIC_UNICAST_IPADDRESS = 0x000c;
constexpr uint32_t DISC_PID_METATRAFFIC_UNICAST_PORT = 0x000d;
constexpr uint32_t DISC_PID_DEFAULT_UNICAST_PORT = 0x000e;
constexpr uint32_t DISC_PID_EXPECTS_ACK = 0x0010;
constexpr uint32_t DISC_PID_PARTICIPANT_MANAGER_KEY = 0x0012;
constexpr uint32_t DISC_PID_SEND_QUEUE_SIZE = 0x0013;
constexpr uint32_t DISC_PID_PROTOCOL_VERSION = 0x0015;
constexpr uint32_t DISC_PID_VENDOR_ID = 0x0016;
constexpr uint32_t DISC_PID_RECV_QUEUE_SIZE = 0x0018;
constexpr uint32_t DISC_PID_RELIABILITY = 0x001a;
constexpr uint32_t DISC_PID_LIVELINESS = 0x001b;
constexpr uint32_t DISC_PID_DURABILITY = 0x001d;
constexpr uint32_t DISC_PID_DURABILITY_SERVICE = 0x001e;
constexpr uint32_t DISC_PID_OWNERSHIP = 0x001f;
constexpr uint32_t DISC_PID_PRESENTATION = 0x0021;
constexpr uint32_t DISC_PID_DEADLINE = 0x0023;
constexpr uint32_t DISC_PID_DESTINATION_ORDER = 0x0025;
constexpr uint32_t DISC_PID_LATENCY_BUDGET = 0x0027;
constexpr uint32_t DISC_PID_PARTITION = 0x0029;
constexpr uint32_t DISC_PID_LIFESPAN = 0x002b;
constexpr uint32_t DISC_PID_USER_DATA = 0x002c;
constexpr uint32_t DISC_PID_GROUP_DATA = 0x002d;
constexpr uint32_t DISC_PID_TOPIC_DATA = 0x002e;
constexpr uint32_t DISC_PID_UNICAST_LOCATOR = 0x002f;
constexpr uint32_t DISC_PID_MULTICAST_LOCATOR = 0x0030;
constexpr uint32_t DISC_PID_DEFAULT_UNICAST_LOCATOR = 0x0031;
constexpr uint32_t DISC_PID_METATRAFFIC_UNICAST_LOCATOR = 0x0032;
constexpr uint32_t DISC_PID_METATRAFFIC_MULTICAST_LOCATOR = 0x0033;
constexpr uint32_t DISC_PID_CONTENT_FILTER_PROPERTY = 0x0035;
constexpr uint32_t DISC_PID_EXPECTS_INLINE_QOS = 0x0043;
constexpr uint32_t DISC_PID_DEFAULT_MULTICAST_LOCATOR = 0x0048;
constexpr uint32_t DISC_PID_PARTICIPANT_GUID = 0x0050;
constexpr uint32_t DISC_PID_GROUP_ENTITYID = 0x0053;
constexpr uint32_t DISC_PID_BUILTIN_ENDPOINT_SET = 0x0058;
constexpr uint32_t DISC_PID_PROPERTY_LIST = 0x0059;
constexpr uint32_t DISC_PID_ENDPOINT_GUID = 0x005a;
constexpr uint32_t DISC_PID_TYPE_MAX_SIZE_SERIALIZED = 0x0060;
constexpr uint32_t DISC_PID_ENTITY_NAME = 0x0062;
constexpr uint32_t DISC_PID_TYPE_OBJECT = 0x0072;
constexpr uint32_t DISC_PID_TYPE_CONSISTENCY = 0x0074;
constexpr uint32_t DISC_PID_IDENTITY_TOKEN = 0x1001;
constexpr uint32_t DISC_PID_PERMISSIONS_TOKEN = 0x1002;
// This system's own meanings (read only from this system).
constexpr uint32_t DISC_PID_PRODUCT_VERSION = 0x8000;
constexpr uint32_t DISC_PID_PLUGIN_PROMISCUITY_KIND = 0x8001;
constexpr uint32_t DISC_PID_ENTITY_VIRTUAL_GUID = 0x8002;
constexpr uint32_t DISC_PID_SERVICE_KIND = 0x8003;
constexpr uint32_t DISC_PID_TYPE_CODE = 0x8004;
constexpr uint32_t DISC_PID_DISABLE_POSITIVE_ACKS = 0x8005;
constexpr uint32_t DISC_PID_LOCATOR_FILTER_LIST = 0x8006;
constexpr uint32_t DISC_PID_UNICAST_LOCATOR_EX = 0x8007;
constexpr uint32_t DISC_PID_MULTICAST_LOCATOR_EX = 0x8008;
constexpr uint32_t DISC_PID_EXPECTS_VIRTUAL_HB = 0x8009;
constexpr uint32_t DISC_PID_ROLE_NAME = 0x800a;
constexpr uint32_t DISC_PID_ACK_KIND = 0x800b;
constexpr uint32_t DISC_PID_ACCESS_SCOPE = 0x800c;
constexpr uint32_t DISC_PID_GROUP_VIRTUAL_GUID = 0x800d;
constexpr uint32_t DISC_PID_PEER_HOST_EPOCH = 0x800e;
constexpr uint32_t DISC_PID_DOMAIN_ID = 0x800f;
constexpr uint32_t DISC_PID_TRANSPORT_INFO_LIST = 0x8010;
constexpr uint32_t DISC_PID_DIRECT_COMMUNICATION = 0x8011;
constexpr uint32_t DISC_PID_TOPIC_QUERY_PUBLICATION = 0x8014;
constexpr uint32_t DISC_PID_PROPERTY_CHANGE_EPOCH = 0x8015;
constexpr uint32_t DISC_PID_REACHABILITY_LEASE_DURATION = 0x8016;
constexpr uint32_t DISC_PID_VENDOR_BUILTIN_ENDPOINT_SET = 0x8017;
constexpr uint32_t DISC_PID_ENDPOINT_SECURITY_ATTRIBUTES = 0x8018;

// The first id of the vendor range and this system's vendor id.
constexpr uint32_t DISC_PID_VENDOR_RANGE = 0x8000;
constexpr uint16_t DISC_OWN_VENDOR_ID = PRES_TYPEPLUGIN_OWN_VENDOR_ID;

// The plug-in record's language kind and version.
constexpr uint32_t DISC_BUILTIN_TOPIC_LANGUAGE_KIND = PRES_TYPEPLUGIN_BUILTIN_TYPE;

// ---------------------------------------------------------------------------------------------
// Parameter ids as the value functions receive them
// ---------------------------------------------------------------------------------------------
// A short id arrives with its low 14 bits, must-understand as bit 30 and the vendor bit as bit 31;
// an extended one as its 32-bit id. The table form: 0x8000 plus the id for vendor ids.
inline uint32_t DISCBuiltinTopicData_parameterId(uint32_t delivered) {
  if (delivered & 0xC0000000u) {
    return (delivered & 0x3FFFu) | ((delivered & 0x80000000u) ? DISC_PID_VENDOR_RANGE : 0u);
  }
  return delivered;
}
inline bool DISCBuiltinTopicData_mustUnderstand(uint32_t delivered) { return (delivered & 0x40000000u) != 0; }

// True when the record's sender is this system: the stream says so and the list named no other
// vendor.
inline bool DISCBuiltinTopicData_isOwnSender(uint16_t sourceVendorId, uint16_t recordVendorId) {
  return sourceVendorId == DISC_OWN_VENDOR_ID && recordVendorId == DISC_OWN_VENDOR_ID;
}

// True while vendor-specific ids are to be read: the sender is this system (stream) and no
// vendor-id parameter has named another vendor (the record's vendor id).
inline bool DISCBuiltinTopicData_isVendorGateOpen(const QEXCdrStream *stream, uint16_t recordVendorId) {
  return DISCBuiltinTopicData_isOwnSender(QEXCdrStream_getSourceVendorId(stream), recordVendorId);
}

// ---------------------------------------------------------------------------------------------
// The frame
// ---------------------------------------------------------------------------------------------
// Seeds a record for one reception after its defaults: its vendor id from the sender's.
typedef void (*DISCBuiltinTopicDataOpenReceptionFunction)(void *sample, uint16_t sourceVendorId);
// Finishes a record read whole: the values the list did not carry whose default depends on
// whether the sender is this system. seen has bit i set when the list carried trackedIds[i].
typedef void (*DISCBuiltinTopicDataCloseReceptionFunction)(void *sample, uint16_t sourceVendorId, uint32_t seen);

// The ids a member's reception notes (at most 32).
constexpr int DISC_BUILTIN_TOPIC_DATA_TRACKED_MAX = 32;

struct DISCBuiltinTopicDataMember {
  PRESTypePluginSerializeParametersFunction serializeParameters;
  PRESTypePluginSetDefaultParametersFunction setDefaults;
  DISCBuiltinTopicDataOpenReceptionFunction openReception;    // may be null
  PRESTypePluginDeserializeParameterValueFunction valueFunction;
  DISCBuiltinTopicDataCloseReceptionFunction closeReception;  // may be null
  const uint32_t *trackedIds;                                  // table-form ids, or null
  int trackedCount;
  uint16_t (*vendorIdOf)(const void *sample);                  // the record's vendor id so far
};


// The encapsulation header from the stream's byte order (0x0002 big-endian, 0x0003 little-endian).
int DISCBuiltinTopicData_serializeEncapsulation(QEXCdrStream *stream);
// Reads the header: 0x0002 and 0x0003 set the byte order; any other id fails.
int DISCBuiltinTopicData_deserializeEncapsulation(QEXCdrStream *stream);
int DISCBuiltinTopicData_serialize(const DISCBuiltinTopicDataMember *member, PRESTypePluginEndpointData endpointData,
                                   const void *sample, QEXCdrStream *stream, int serializeEncapsulation,
                                   QEXEncapsulationId encapsulationId, int serializeSample, void *endpointPluginQos);
// The parameter list into the sample: defaults, the reception seeds, then the parameters, with the
// stream's source vendor id handed to the list reader.
int DISCBuiltinTopicData_deserializeParameters(const DISCBuiltinTopicDataMember *member,
                                               PRESTypePluginEndpointData endpointData, void *sample,
                                               QEXCdrStream *stream, void *endpointPluginQos);
int DISCBuiltinTopicData_deserialize(const DISCBuiltinTopicDataMember *member, PRESTypePluginEndpointData endpointData,
                                     void *sample, QEXCdrStream *stream, int deserializeEncapsulation,
                                     int deserializeSample, void *endpointPluginQos);

// The seeds and accessors every member shares over its own sample type.
template <typename Sample>
void DISCBuiltinTopicData_openReception(void *sample, uint16_t sourceVendorId) {
  auto *p = static_cast<Sample *>(sample)->parameter;
  if (p != nullptr) p->vendorId = sourceVendorId;
}
template <typename Sample>
uint16_t DISCBuiltinTopicData_vendorIdOf(const void *sample) {
  const auto *p = static_cast<const Sample *>(sample)->parameter;
  return p != nullptr ? p->vendorId : 0;
}

// ---------------------------------------------------------------------------------------------
// Keys
// ---------------------------------------------------------------------------------------------
// The four words of the GUID, each most significant octet first; length 16.
void DISCBuiltinTopicData_guidToKeyHash(const MIGRtpsGuid *guid, PRESTypePluginKeyHash *keyHash);
uint32_t DISCBuiltinTopicData_getSerializedKeyMaxSize(int includeEncapsulation, uint32_t currentAlignment);
int DISCBuiltinTopicData_serializeKey(const MIGRtpsGuid *guid, uint32_t keyParameterId, QEXCdrStream *stream,
                                      int serializeEncapsulation, int serializeKey);
// Only the key parameter may stand before the sentinel.
int DISCBuiltinTopicData_deserializeKey(const DISCBuiltinTopicDataMember *member, void *sample, MIGRtpsGuid *guid,
                                        uint32_t keyParameterId, QEXCdrStream *stream, int deserializeEncapsulation,
                                        int deserializeKey);
int DISCBuiltinTopicData_serializedSampleToKeyHash(QEXCdrStream *stream, PRESTypePluginKeyHash *keyHash,
                                                   uint32_t keyParameterId);
// The key operations of a member over its sample type (the key GUID is the sample's guid).
template <typename Sample>
int DISCBuiltinTopicData_serializeKeyOf(const void *sample, uint32_t keyParameterId, QEXCdrStream *stream,
                                        int serializeEncapsulation, int serializeKey) {
  if (sample == nullptr) return 0;
  return DISCBuiltinTopicData_serializeKey(&static_cast<const Sample *>(sample)->guid, keyParameterId, stream,
                                           serializeEncapsulation, serializeKey);
}
template <typename Sample>
int DISCBuiltinTopicData_deserializeKeyOf(const DISCBuiltinTopicDataMember *member, void **sample,
                                          uint32_t keyParameterId, QEXCdrStream *stream, int deserializeEncapsulation,
                                          int deserializeKey) {
  auto *s = sample != nullptr ? static_cast<Sample *>(*sample) : nullptr;
  return DISCBuiltinTopicData_deserializeKey(member, s, s != nullptr ? &s->guid : nullptr, keyParameterId, stream,
                                             deserializeEncapsulation, deserializeKey);
}
template <typename Sample>
int DISCBuiltinTopicData_instanceToKeyHashOf(PRESTypePluginKeyHash *keyHash, const void *sample) {
  if (keyHash == nullptr || sample == nullptr) return 0;
  DISCBuiltinTopicData_guidToKeyHash(&static_cast<const Sample *>(sample)->guid, keyHash);
  return 1;
}

// ---------------------------------------------------------------------------------------------
// Attach
// ---------------------------------------------------------------------------------------------
// A limit property of the endpoint: its leading decimal digits (text that is no number, or an
// absent property, gives 0).
int32_t DISCBuiltinTopicData_getLimit(const PRESTypePluginEndpointInfo *endpointInfo, const char *name);
// The growth of an endpoint's member pools: its sample counts, doubling.
REDAFastBufferPoolProperty DISCBuiltinTopicData_getPoolProperty(const PRESTypePluginEndpointInfo *endpointInfo);
// The same for a pool that serves two fields of every sample (the entity name and the role
// name): twice the counts, saturated.
REDAFastBufferPoolProperty DISCBuiltinTopicData_getDoublePoolProperty(const REDAFastBufferPoolProperty *growth);
// A pool of buffers of size octets, logging "!create %s" with its name on failure; onDemand: made
// by REDAFastBufferPool_newOnDemand (a page of buffers with the first one asked for).
REDAFastBufferPool *DISCBuiltinTopicData_createPool(int32_t size, int32_t alignment,
                                                    const REDAFastBufferPoolProperty *property, const char *name,
                                                    const char *method, bool onDemand = false);
// Gives a pooled buffer back and clears the pointer (nothing for a null pointer).
template <typename T>
inline void DISCBuiltinTopicData_returnBuffer(REDAFastBufferPool *pool, T **buffer) {
  if (*buffer != nullptr && pool != nullptr) REDAFastBufferPool_returnBuffer(pool, *buffer);
  *buffer = nullptr;
}

// ---------------------------------------------------------------------------------------------
// Parameter writers of the small values
// ---------------------------------------------------------------------------------------------
int DISCBuiltinTopicData_writeGuid(QEXCdrStream *stream, const MIGRtpsGuid *guid, uint32_t parameterId);
int DISCBuiltinTopicData_writeLong(QEXCdrStream *stream, int32_t value, uint32_t parameterId);
int DISCBuiltinTopicData_writeOctetPair(QEXCdrStream *stream, uint16_t value, uint32_t parameterId);
int DISCBuiltinTopicData_writeBoolean(QEXCdrStream *stream, int32_t value, uint32_t parameterId);
int DISCBuiltinTopicData_writeTime(QEXCdrStream *stream, const QEXNtpTime *time, uint32_t parameterId);
int DISCBuiltinTopicData_writeLocator(QEXCdrStream *stream, const QEXNetioLocator *locator, uint32_t parameterId);
int DISCBuiltinTopicData_writeLocatorWithEncapsulations(QEXCdrStream *stream, const QEXNetioLocator *locator,
                                                        uint32_t parameterId);
// A structured value through its writer; the extended header when its body (the value padded to
// 4) would pass 0xFFFF octets, as bodySize tells.
int DISCBuiltinTopicData_writeValue(QEXCdrStream *stream, const void *value, PRESTypePluginSerializeFunction writer,
                                    uint32_t parameterId, PRESTypePluginEndpointData endpointData,
                                    QEXEncapsulationId encapsulationId, void *endpointPluginQos,
                                    uint64_t bodySize = 0);
// The padded body of an octet sequence parameter.
inline uint64_t DISCBuiltinTopicData_octetsBodySize(const PRESSequenceOctet *v) {
  return (4ull + v->_length + 3) & ~3ull;
}
// The header octets of a parameter that starts at offset (padding to 4 first).
inline uint32_t DISCBuiltinTopicData_headerSize(uint32_t offset, bool extended) {
  return PRESTypePlugin_getParameterHeaderSerializedSize(offset) + (extended ? 8u : 0u);
}

// Readers of the small values (the stream is the parameter's own window).
int DISCBuiltinTopicData_readOctetPair(QEXCdrStream *stream, uint16_t *value);
int DISCBuiltinTopicData_readLong(QEXCdrStream *stream, int32_t *value);

// The warning of a locator list that holds its capacity.
void DISCBuiltinTopicData_logLocatorOverflow(const MIGRtpsGuid *guid, const char *listName, int32_t capacity,
                                             const char *method);
// Appends a locator read from the stream to a list of the given capacity: 1 when added, 2 when the
// list is full (the locator is dropped with the warning), 0 when it cannot be read.
template <typename List>
int DISCBuiltinTopicData_appendLocator(List *list, int32_t capacity, QEXCdrStream *stream, bool withEncapsulations,
                                       const MIGRtpsGuid *guid, const char *listName, const char *method) {
  QEXNetioLocator locator;
  memset(&locator, 0, sizeof locator);
  int ok = withEncapsulations ? MIGRtps_deserializeLocatorWithEncapsulations(nullptr, &locator, stream)
                              : MIGRtps_deserializeLocator(nullptr, &locator, stream);
  if (!ok) return 0;
  if (list->count < 0 || list->count >= capacity) {
    DISCBuiltinTopicData_logLocatorOverflow(guid, listName, capacity, method);
    return 2;
  }
  list->locators[list->count++] = locator;
  return 1;
}
// Copies a name into the destination's existing buffer (room for 255 characters and the
// terminator); an absent source name leaves an existing buffer empty and never releases it.
// False when the source does not fit or the destination has no buffer for it.
bool DISCBuiltinTopicData_copyName(char **destination, const char *source);
// Copies an octet sequence into the destination's existing buffer: false when its maximum is below
// the source's length or a buffer is missing.
bool DISCBuiltinTopicData_copyOctets(PRESSequenceOctet *destination, const PRESSequenceOctet *source);
// -1, 0 or 1.
template <typename T>
inline int DISCBuiltinTopicData_order(T left, T right) {
  return left < right ? -1 : (left > right ? 1 : 0);
}
// Times: seconds, then the fraction.
inline int DISCBuiltinTopicData_compareTime(const QEXNtpTime *left, const QEXNtpTime *right) {
  if (int c = DISCBuiltinTopicData_order(left->sec, right->sec); c != 0) return c;
  return DISCBuiltinTopicData_order(left->frac, right->frac);
}

// Prints a locator list under its label: each counted locator in its text form.
template <typename List>
void DISCBuiltinTopicData_printLocators(const List &list, const char *label, int indent) {
  QEXCdrType_printNonPrimitivePreamble(&list, label, indent);
  const int32_t room = static_cast<int32_t>(sizeof list.locators / sizeof list.locators[0]);
  for (int32_t i = 0; i < list.count && i < room; ++i) {
    char text[QEX_NETIO_LOCATOR_STRING_BUFFER_SIZE];
    QEXNetioLocator_toString(&list.locators[i], nullptr, text, sizeof text);
    QEXCdrType_printString(text, "locator", indent + 1);
  }
}

// The invalid locator in every slot, count 0.
template <typename List>
void DISCBuiltinTopicData_clearLocators(List *list) {
  list->count = 0;
  for (QEXNetioLocator &l : list->locators) {
    memset(&l, 0, sizeof l);
    l.kind = QEX_NETIO_LOCATOR_KIND_INVALID;
  }
}
