// Transport properties come from configuration documents, environment-expanded profiles and code.
// Any list of name/value pairs, set up into a shared-memory or UDP record under or without a
// prefix, must leave every allocated interface list ended by null with its length equal to its
// element count, mark exactly what it allocated, and be released completely (no leak, no flag left).
// Input: one byte choosing the record and the prefix, then lines "name=value" (a line without "="
// is a name with an empty value).
// KORVANE_FUZZ_TEST_FIXTURES: the function interface's test doubles link in while it has some.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <string>

#include "api/fuzz/fuzz_quiet_start.h"
#include "korvane/dds_transport_properties.h"

namespace {

void require(bool condition) {
  if (!condition) std::abort();
}

void checkList(char **list, int32_t length, int32_t allocated) {
  if (!allocated) return;
  require(list != nullptr);
  int32_t n = 0;
  while (list[n] != nullptr) ++n;
  require(n == length);
}

void checkBase(const ZOVA_Transport_Property &p, const ZOVA_Transport_PropertyAllocations &a) {
  checkList(p.allow_interfaces_list, p.allow_interfaces_list_length, a.allow_interfaces_list);
  checkList(p.deny_interfaces_list, p.deny_interfaces_list_length, a.deny_interfaces_list);
  checkList(p.allow_multicast_interfaces_list, p.allow_multicast_interfaces_list_length,
            a.allow_multicast_interfaces_list);
  checkList(p.deny_multicast_interfaces_list, p.deny_multicast_interfaces_list_length,
            a.deny_multicast_interfaces_list);
}

bool cleared(const ZOVA_Transport_PropertyAllocations &a) {
  const ZOVA_Transport_PropertyAllocations none{};
  return std::memcmp(&a, &none, sizeof a) == 0;
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int *argc, char ***argv) {
  ApiFuzz_quietStart(argc, argv);
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
  if (size < 1) return 0;
  const uint8_t mode = data[0];
  const std::string text(reinterpret_cast<const char *>(data + 1), size - 1);
  DDS_PropertyQosPolicy properties;
  size_t start = 0;
  while (start < text.size()) {
    size_t end = text.find('\n', start);
    if (end == std::string::npos) end = text.size();
    const std::string line = text.substr(start, end - start);
    start = end + 1;
    if (line.find('\0') != std::string::npos) continue;
    const size_t eq = line.find('=');
    const std::string name = line.substr(0, eq);
    const std::string value = eq == std::string::npos ? "" : line.substr(eq + 1);
    DDS_PropertyQosPolicyHelper_assert_property(&properties, name.c_str(), value.c_str(), 0);
  }
  const char *prefix = (mode & 2) != 0 ? "dds.transport.UDPv4.builtin" : nullptr;
  ZOVA_Transport_PropertyAllocations a{};
  if ((mode & 1) == 0) {
    ZOVA_Transport_Shmem_Property p = ZOVA_TRANSPORT_SHMEM_PROPERTY_DEFAULT;
    uint32_t hostId = 0;
    ZOVA_Transport_setupShmemProperty(&p, &a, (mode & 4) != 0 ? &hostId : nullptr, &properties);
    require(a.public_address == 0);
    checkBase(p.parent, a);
    if ((mode & 8) != 0) ZOVA_Transport_setupShmemProperty(&p, &a, nullptr, &properties);  // set up twice
    checkBase(p.parent, a);
    ZOVA_Transport_Shmem_Property_releaseAllocations(&p, &a);
    require(p.parent.allow_interfaces_list == nullptr && p.parent.deny_multicast_interfaces_list == nullptr);
  } else {
    ZOVA_Transport_UDP_Property p = (mode & 4) != 0 ? ZOVA_TRANSPORT_UDPv6_PROPERTY_DEFAULT
                                                    : ZOVA_TRANSPORT_UDPv4_PROPERTY_DEFAULT;
    ZOVA_Transport_setupUDPProperty(&p, &a, &properties, prefix);
    checkBase(p.parent, a);
    require(a.public_address == (p.public_address != nullptr ? 1 : 0));
    if ((mode & 8) != 0) ZOVA_Transport_setupUDPProperty(&p, &a, &properties, prefix);
    checkBase(p.parent, a);
    ZOVA_Transport_UDP_Property_releaseAllocations(&p, &a);
    require(p.public_address == nullptr);
  }
  require(cleared(a));
  return 0;
}
