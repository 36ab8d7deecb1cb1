// Heap use of the keyed built-in types where a configuration or a peer names huge sizes, measured
// with the heap's own monitoring (switched on before this program allocates anything): endpoints
// of unbounded keys attach small, key conversions size the key to its text, and a claimed value
// length that the data cannot hold allocates nothing.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "api/builtin/keyed_octets.h"
#include "api/builtin/keyed_string.h"
#include "api/tests/builtin/bheap_support.h"
#include "api/tests/builtin/bkeyed_support.h"
#include "api/tests/builtin/bstring_support.h"
#include "korvane/dds_builtin_keyed_octets.h"
#include "korvane/dds_builtin_keyed_string.h"
#include "korvane/dds_string.h"
#include "platform/heap.h"
#include "platform/heap_monitor.h"

namespace korvane::test {
namespace {

constexpr int64_t kOneMiB = 1 << 20;

class KeyedHeapTest : public ::testing::Test {
 protected:
  void SetUp() override { ASSERT_TRUE(g_heapMonitoring) << "heap monitoring could not be switched on"; }
};

// Unbounded keys (a maximum key size of 2147483647, which every endpoint's allocation key size
// then takes): no endpoint holds a key-hash stream or key of that size, and long keys still hash
// and convert.
TEST_F(KeyedHeapTest, EndpointsOfUnboundedKeysAttachSmallAndConvertKeysToTheirSize) {
  PluginPtr plugins[2] = {PluginPtr(DDS_KeyedStringPlugin_new()), PluginPtr(DDS_KeyedOctetsPlugin_new())};
  const std::string longKey(100000, 'u');
  for (int type = 0; type < 2; ++type) {
    SCOPED_TRACE(type == 0 ? "KeyedString" : "KeyedOctets");
    const PRESTypePlugin *plugin = plugins[type].get();
    ASSERT_NE(nullptr, plugin);
    const char *prefix = type == 0 ? "dds.builtin_type.keyed_string." : "dds.builtin_type.keyed_octets.";
    KeyedParticipant participant(
        type == 0 ? PRES_TYPEPLUGIN_BUILTIN_TYPE_KEYED_STRING : PRES_TYPEPLUGIN_BUILTIN_TYPE_KEYED_OCTETS,
        {{std::string(prefix) + "max_key_size", "2147483647"}});
    ASSERT_NE(nullptr, participant.data);
    ASSERT_EQ(0x7FFFFFFF, participant.config.allocKeySize[type == 0 ? 2 : 3]);
    struct Case {
      PRESTypePluginEndpointKind kind;
      Pairs properties;
    } cases[] = {
        {PRES_TYPEPLUGIN_ENDPOINT_WRITER, {}},
        {PRES_TYPEPLUGIN_ENDPOINT_READER, {}},
    };
    for (const Case &c : cases) {
      std::unique_ptr<KeyedEndpoint> ep;
      const int64_t attach =
          peakHeapOf([&] { ep = std::make_unique<KeyedEndpoint>(plugin, participant.data, c.kind, c.properties); });
      ASSERT_NE(nullptr, ep->ed);
      EXPECT_LT(attach, kOneMiB) << "bytes the attach held at once";

      // Key holders of this endpoint come without key string; both conversions make the key
      // the size of its text, and a key longer than the key-hash stream hashes through a
      // buffer of its own.
      DDS_KeyedString ks;
      DDS_KeyedOctets ko;
      void *holder = nullptr;
      void *sample = type == 0 ? static_cast<void *>(&ks) : static_cast<void *>(&ko);
      char **sampleKey = type == 0 ? &ks.key : &ko.key;
      void *handle = nullptr;
      const int64_t conversions = peakHeapOf([&] {
        const auto *config = DDS_BuiltinType_getEndpointConfigI(ep->ed);
        if (c.kind == PRES_TYPEPLUGIN_ENDPOINT_READER) {
          holder = plugin->getKeyFnc(ep->ed, &handle);  // from the reader's key-holder pool
        } else if (type == 0) {
          holder = DDS_KeyedStringPluginSupport_create_key_exI(1, config);
        } else {
          holder = DDS_KeyedOctetsPluginSupport_create_key_exI(1, config);
        }
        ASSERT_NE(nullptr, holder);
        ASSERT_EQ(nullptr, *static_cast<char **>(holder));
        *sampleKey = DDS_String_dup(longKey.c_str());
        ASSERT_TRUE(plugin->instanceToKeyFnc(ep->ed, holder, sample));
        DDS_String_free(*sampleKey);
        *sampleKey = nullptr;
        ASSERT_TRUE(plugin->keyToInstanceFnc(ep->ed, sample, holder));
        EXPECT_EQ(longKey, *sampleKey);
        PRESTypePluginKeyHash hash{};
        if (type == 1) ko.length = 0;
        if (type == 0) ks.value = DDS_String_dup("");
        ASSERT_TRUE(plugin->instanceToKeyHashFnc(ep->ed, &hash, sample));
        if (c.kind == PRES_TYPEPLUGIN_ENDPOINT_READER) {
          plugin->returnKeyFnc(ep->ed, holder, handle);
        } else if (type == 0) {
          DDS_KeyedStringPluginSupport_destroy_key_exI(static_cast<DDS_KeyedString *>(holder), 1);
        } else {
          DDS_KeyedOctetsPluginSupport_destroy_key_exI(static_cast<DDS_KeyedOctets *>(holder), 1);
        }
      });
      EXPECT_LT(conversions, 4 * static_cast<int64_t>(longKey.size())) << "bytes the conversions held at once";
    }
  }
}

// A received value length that the stream cannot hold is refused before anything is allocated for
// it, also where values are unbounded (the CDR-buffer conversion).
TEST_F(KeyedHeapTest, AClaimedValueLengthAllocatesNothing) {
  for (uint32_t claimed : {0x7FFFFFF0u, 0x80000000u, 0xFFFFFFFFu, 0x10000000u}) {
    SCOPED_TRACE(claimed);
    Bytes wire = {0x00, 0x01, 0x00, 0x00, 0x02, 0x00, 0x00, 0x00, 0x6B, 0x00, 0x00, 0x00};
    for (int i = 0; i < 4; ++i) wire.push_back(static_cast<unsigned char>(claimed >> (8 * i)));
    wire.insert(wire.end(), 8, 0x01);
    DDS_KeyedOctets s;
    BuiltinLogCapture log;
    bool ok = true;
    const int64_t peak = peakHeapOf([&] {
      ok = DDS_KeyedOctetsPlugin_deserialize_from_cdr_buffer(&s, reinterpret_cast<const char *>(wire.data()),
                                                            static_cast<DDS_UnsignedLong>(wire.size()));
    });
    EXPECT_FALSE(ok);
    EXPECT_LT(peak, 4096);
    EXPECT_EQ(nullptr, s.value);
    EXPECT_EQ(0, s.length);
  }
  // A claimed key length the stream cannot hold is refused the same way.
  const Bytes key = {0x00, 0x01, 0x00, 0x00, 0xF0, 0xFF, 0xFF, 0x7F, 0x6B, 0x00, 0x00, 0x00};
  DDS_KeyedString ks;
  BuiltinLogCapture log;
  bool ok = true;
  const int64_t peak = peakHeapOf([&] {
    ok = DDS_KeyedStringPlugin_deserialize_from_cdr_buffer(&ks, reinterpret_cast<const char *>(key.data()),
                                                          static_cast<DDS_UnsignedLong>(key.size()));
  });
  EXPECT_FALSE(ok);
  EXPECT_LT(peak, 4096);
}

}  // namespace
}  // namespace korvane::test
