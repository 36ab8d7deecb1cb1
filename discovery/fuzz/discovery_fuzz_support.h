// What the discovery fuzz targets share: endpoints of the three plug-ins attached with the limits
// the discovery plug-ins give them, streams over the input with a sender's vendor id, and a check
// that stops the run.
#pragma once

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <utility>
#include <vector>

#include "discovery/data/participant_data.h"
#include "discovery/data/publication_data.h"
#include "discovery/data/subscription_data.h"
#include "types/type_object_assignability.h"

namespace discfuzz {

inline void check(bool ok, const char *what = "invariant") {
  if (!ok) {
    std::fprintf(stderr, "discovery fuzz check failed: %s\n", what);
    std::abort();
  }
}

inline int discard(const char *) { return 0; }

constexpr uint16_t OWN = 0x0F01;
constexpr uint16_t FOREIGN = 0x0110;

// An endpoint of a plug-in with its limit properties.
struct Endpoint {
  PRESTypePlugin *plugin = nullptr;
  PRESTypePluginParticipantData participant = nullptr;
  PRESTypePluginEndpointData data = nullptr;
  std::vector<std::pair<std::string, std::string>> limits;
  std::vector<PRESTypePluginAttribute> attributes;

  void attach(PRESTypePlugin *p, const PRESPropertyQosPolicy &list) {
    plugin = p;
    for (uint32_t i = 0; i < list._length; ++i) limits.emplace_back(list._buffer[i].name, list._buffer[i].value);
    for (const auto &l : limits) attributes.push_back({l.first.c_str(), l.second.c_str(), nullptr});
    PRESTypePluginParticipantInfo info{};
    participant = plugin->onParticipantAttached(nullptr, &info, 1, nullptr, nullptr);
    PRESTypePluginEndpointInfo endpoint;
    PRESTypePluginEndpointInfo_initialize(&endpoint);
    endpoint.endpointKind = PRES_TYPEPLUGIN_ENDPOINT_READER;
    endpoint.initialSamples = 2;
    endpoint.maxSamples = 4;
    endpoint.properties.length = static_cast<int32_t>(attributes.size());
    endpoint.properties.array = attributes.data();
    data = plugin->onEndpointAttached(participant, &endpoint, 1, nullptr);
    check(data != nullptr, "attach");
  }
};

inline void attachParticipant(Endpoint *e) {
  PRESPropertyQosPolicy list;
  check(DISCSimpleParticipantDiscoveryPlugin_createProperties(&list, 128, 8, 256, 4, 512, 512), "limits");
  e->attach(*DISCBuiltinTopicParticipantDataPlugin_new(), list);
  DISCBuiltin_deleteProperties(&list);
}

inline void attachEndpoint(Endpoint *e, PRESTypePlugin *plugin, int endpointType) {
  PRESPropertyQosPolicy list;
  check(DISCSimpleEndpointDiscoveryPlugin_createProperties(&list, 128, 128, 128, 0, 128, 256, 1024, 4096, 4096, 8192,
                                                           8192, 8, 256, 8, 4, 64, endpointType),
        "limits");
  e->attach(plugin, list);
  DISCBuiltin_deleteProperties(&list);
}

inline QEXCdrStream streamOver(std::vector<char> &bytes, uint16_t vendor, bool little = true) {
  QEXCdrStream s;
  QEXCdrStream_init(&s);
  QEXCdrStream_set(&s, bytes.data(), static_cast<int32_t>(bytes.size()));
  QEXCdrStream_setEndian(&s, little ? QEX_CDR_LITTLE_ENDIAN : QEX_CDR_BIG_ENDIAN);
  QEXCdrStream_setZeroOnAlign(&s, 1);
  QEXCdrStream_setSourceVendorId(&s, vendor);
  return s;
}

// A received password property is kept but never written again: the comparison leaves it out.
inline void dropPasswords(PRESPropertyQosPolicy *list) {
  uint32_t kept = 0;
  for (uint32_t i = 0; list->_buffer != nullptr && i < list->_length; ++i) {
    if (!DISCBuiltin_isPasswordProperty(list->_buffer[i].name)) list->_buffer[kept++] = list->_buffer[i];
  }
  if (list->_buffer != nullptr) list->_length = kept;
}

// The endpoint fields a list carries only in some states: security attributes marked not to be
// sent, (publications) the group virtual GUID outside group access scope, and (subscriptions) the
// inline-QoS wish, which is read but never written. The comparison sees
// them as a read of the written list gives them.
template <typename Parameter>
void leaveOutUnsent(Parameter *p) {
  constexpr uint32_t NOT_SENT = 0x40000000u;
  if ((p->securityAttributes & NOT_SENT) != 0) p->securityAttributes = PRES_ENDPOINT_SECURITY_ATTRIBUTES_UNSET;
  if constexpr (requires { p->groupVirtualGuid; }) {
    if (p->presentationQosPolicy.accessScope != PRES_GROUP_PRESENTATION_QOS) p->groupVirtualGuid = MIGRtpsGuid{};
  }
  if constexpr (requires { p->expectsInlineQos; }) p->expectsInlineQos = 0;  // read, never written
}

// The endpoint comparison. A TypeObject whose type its own library does not hold equals nothing,
// itself included: such a pair is compared by presence alone.
template <typename Sample>
int compareEndpoints(const void *a, const void *b, int (*compare)(const Sample *, const Sample *, int)) {
  auto *l = static_cast<const Sample *>(a)->parameter;
  auto *r = static_cast<const Sample *>(b)->parameter;
  QEXCdrTypeObject *const left = l->typeObject;
  QEXCdrTypeObject *const right = r->typeObject;
  if (left != nullptr && right != nullptr && !QEXCdrTypeObject_equalsNoLog(left, left)) {
    l->typeObject = r->typeObject = nullptr;
  }
  const int c = compare(static_cast<const Sample *>(a), static_cast<const Sample *>(b), 0);
  l->typeObject = left;
  r->typeObject = right;
  return c;
}

// What a target tells the round trip about its sample type: the comparison, the sample's
// property list, its vendor id, and what of it the written list does not carry (may be null).
struct Kind {
  int (*compare)(const void *, const void *);
  PRESPropertyQosPolicy *(*properties)(void *sample);
  uint16_t (*vendorId)(const void *sample);
  void (*leaveOut)(void *sample);
};

// Reads the input into a loaned sample under the vendor id; when it reads, writes it, reads that
// again and has the kind find the two equal. A list read under this system's header that names
// another vendor late holds values of this system's range that its own write, naming that vendor
// before them, no longer carries: those are written and read back but not compared. The keys of
// the input are read as well.
inline void roundTrip(Endpoint &e, const uint8_t *data, size_t size, uint16_t vendor, const Kind &kind) {
  std::vector<char> input(reinterpret_cast<const char *>(data), reinterpret_cast<const char *>(data) + size);
  void *handle = nullptr;
  void *sample = e.plugin->getSampleFnc(e.data, &handle);
  check(sample != nullptr, "loan");
  QEXCdrStream in = streamOver(input, vendor);
  int drop = 0;
  if (e.plugin->deserializeFnc(e.data, &sample, &drop, &in, 1, 1, nullptr)) {
    std::vector<char> out(1 << 18);
    QEXCdrStream writer = streamOver(out, vendor);
    check(e.plugin->serializeFnc(e.data, sample, &writer, 1, 3, 1, nullptr) == 1, "a read sample writes");
    out.resize(static_cast<size_t>(QEXCdrStream_getCurrentPositionOffset(&writer)));
    void *againHandle = nullptr;
    void *again = e.plugin->getSampleFnc(e.data, &againHandle);
    check(again != nullptr, "second loan");
    QEXCdrStream back = streamOver(out, vendor);
    check(e.plugin->deserializeFnc(e.data, &again, &drop, &back, 1, 1, nullptr) == 1, "what we write reads");
    dropPasswords(kind.properties(sample));
    if (kind.leaveOut != nullptr) kind.leaveOut(sample);
    if (vendor != OWN || kind.vendorId(sample) == OWN) {
      check(kind.compare(sample, again) == 0, "what we write reads the same");
    }
    e.plugin->returnSampleFnc(e.data, again, againHandle);
  }
  e.plugin->returnSampleFnc(e.data, sample, handle);
  QEXCdrStream keyStream = streamOver(input, vendor);
  PRESTypePluginKeyHash hash;
  e.plugin->serializedSampleToKeyHashFnc(e.data, &keyStream, &hash, 1, nullptr);
}

// One input under this system's vendor id and another's.
inline int readUnderBothVendors(Endpoint &e, const uint8_t *data, size_t size, const Kind &kind) {
  for (uint16_t vendor : {OWN, FOREIGN}) roundTrip(e, data, size, vendor, kind);
  return 0;
}

inline void quiet() {
  QEXLog_setOutputFunction(&discard);
  QEXLog_setPrintFunction(&discard);
}

}  // namespace discfuzz
