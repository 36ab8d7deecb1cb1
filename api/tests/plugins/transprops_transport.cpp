// A transport plug-in library for the tests of transports loaded from properties. Its create
// function writes a network address, keeps a text of the properties it was given (one
// "name=value/propagate" line each) and returns a plug-in record whose delete counts its calls.
// It links no middleware code: the property sequence functions it calls are the test program's.
#include <cstdio>
#include <cstdlib>
#include <string>

#include "korvane/dds_transport_support.h"

namespace {

std::string g_properties;
int g_deleted = 0;

void deletePlugin(ZOVA_Transport_Plugin *self, void *) {
  ++g_deleted;
  std::free(self);
}

}  // namespace

extern "C" {

__attribute__((visibility("default"))) ZOVA_Transport_Plugin *TransPropsTestTransport_create(
    ZOVA_Transport_Address *network_address_out, const DDS_PropertyQosPolicy *property) {
  g_properties.clear();
  auto *seq = const_cast<DDS_PropertySeq *>(&property->value);
  const DDS_Long n = DDS_PropertySeq_get_length(seq);
  for (DDS_Long i = 0; i < n; ++i) {
    const DDS_Property_t *p = DDS_PropertySeq_get_reference(seq, i);
    g_properties += std::string(p->name) + "=" + p->value + "/" + std::to_string(p->propagate) + "\n";
  }
  network_address_out->network_ordered_value[15] = 99;
  auto *plugin = static_cast<ZOVA_Transport_Plugin *>(std::calloc(1, sizeof(ZOVA_Transport_Plugin)));
  if (plugin != nullptr) plugin->delete_ = &deletePlugin;
  return plugin;
}

// The properties the last creation was given.
__attribute__((visibility("default"))) const char *TransPropsTestTransport_properties() { return g_properties.c_str(); }

// How many plug-ins this library has deleted.
__attribute__((visibility("default"))) int TransPropsTestTransport_deleted() { return g_deleted; }

}  // extern "C"
