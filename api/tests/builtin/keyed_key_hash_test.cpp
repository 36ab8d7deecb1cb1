// The key hash of the keyed built-in types on endpoints attached through their plug-in records:
// the padded key below 17 octets and MD5 above, decided by the type's maximum key size (never by an
// endpoint's own allocation key size) or forced; equal for a sample and for its serialized form
// in either byte order; equal for KeyedString and KeyedOctets; keys longer than the key-hash
// stream.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "api/tests/builtin/bkeyed_support.h"
#include "api/tests/builtin/bstring_support.h"
#include "korvane/dds_builtin_keyed_octets.h"
#include "korvane/dds_builtin_keyed_string.h"

namespace korvane::test {
namespace {

// MD5 (RFC 1321) of 00 00 00 04 61 62 63 00, the key-hash input of "abc".
const char *const kMd5OfAbc = "1a 69 74 ca e0 ba 21 bf 15 f8 8d 75 9c 31 ea f8";
const char *const kPaddedAbc = "00 00 00 04 61 62 63 00 00 00 00 00 00 00 00 00";

struct Plugins {
  PluginPtr keyedString{DDS_KeyedStringPlugin_new()};
  PluginPtr keyedOctets{DDS_KeyedOctetsPlugin_new()};
};

// The key hash of key (and a value) on an endpoint of each keyed type, from the sample and from
// its serialized form in both byte orders; every form must agree.
struct Hashes {
  Bytes string, octets;
};

Bytes hashOfSerialized(const PRESTypePlugin *plugin, PRESTypePluginEndpointData ed, const void *sample,
                       QEXEncapsulationId id) {
  StreamBuffer b(8192);
  EXPECT_TRUE(plugin->serializeFnc(ed, sample, &b.stream, 1, id, 1, nullptr));
  StreamBuffer in(b.written());
  PRESTypePluginKeyHash hash{};
  EXPECT_TRUE(plugin->serializedSampleToKeyHashFnc(ed, &in.stream, &hash, 1, nullptr));
  EXPECT_EQ(16u, hash.length);
  return bytesOf(hash);
}

Hashes hashesOf(const Plugins &plugins, const Pairs &participantProperties, const Pairs &endpointProperties,
                int forceMd5, const std::string &key) {
  Hashes h;
  const std::vector<DDS_Octet> octets = {1, 2, 3};
  for (int type = 0; type < 2; ++type) {
    const PRESTypePlugin *plugin = type == 0 ? plugins.keyedString.get() : plugins.keyedOctets.get();
    KeyedParticipant participant(
        type == 0 ? PRES_TYPEPLUGIN_BUILTIN_TYPE_KEYED_STRING : PRES_TYPEPLUGIN_BUILTIN_TYPE_KEYED_OCTETS,
        participantProperties);
    DDS_KeyedString ks;
    DDS_KeyedOctets ko;
    ks.key = ko.key = const_cast<char *>(key.c_str());
    ks.value = const_cast<char *>("the value plays no part");
    ko.value = const_cast<DDS_Octet *>(octets.data());
    ko.length = 3;
    const void *sample = type == 0 ? static_cast<const void *>(&ks) : static_cast<const void *>(&ko);
    Bytes first;
    for (PRESTypePluginEndpointKind kind : {PRES_TYPEPLUGIN_ENDPOINT_WRITER, PRES_TYPEPLUGIN_ENDPOINT_READER}) {
      KeyedEndpoint ep(plugin, participant.data, kind, endpointProperties, forceMd5);
      EXPECT_NE(nullptr, ep.ed);
      if (ep.ed == nullptr) break;
      PRESTypePluginKeyHash hash{};
      EXPECT_TRUE(plugin->instanceToKeyHashFnc(ep.ed, &hash, sample));
      EXPECT_EQ(16u, hash.length);
      const Bytes fromSample = bytesOf(hash);
      if (first.empty()) first = fromSample;
      EXPECT_EQ(hex(first), hex(fromSample)) << "writer and reader hash alike";
      for (QEXEncapsulationId id : {1, 0}) {
        EXPECT_EQ(hex(fromSample), hex(hashOfSerialized(plugin, ep.ed, sample, id))) << "identifier " << id;
      }
    }
    ks.key = ks.value = nullptr;
    ko.key = nullptr;
    ko.value = nullptr;
    (type == 0 ? h.string : h.octets) = first;
  }
  return h;
}

TEST(BuiltinKeyedKeyHash, TheTypeLevelBoundDecidesBetweenPaddingAndMd5) {
  Plugins plugins;
  ASSERT_NE(nullptr, plugins.keyedString);
  ASSERT_NE(nullptr, plugins.keyedOctets);
  struct Row {
    const char *what;
    Pairs participant;  // names without the type's prefix
    Pairs endpoint;
    int forceMd5;
    const char *expected;
  } rows[] = {
      {"default maximum key size (1024)", {}, {}, 0, kMd5OfAbc},
      {"maximum key size 12", {{"max_key_size", "12"}}, {}, 0, kPaddedAbc},
      {"maximum key size 13", {{"max_key_size", "13"}}, {}, 0, kMd5OfAbc},
      {"maximum key size 12, MD5 forced", {{"max_key_size", "12"}}, {}, 1, kMd5OfAbc},
      {"endpoint allocation key size 8 under 1024", {}, {{"alloc_key_size", "8"}}, 0, kMd5OfAbc},
      {"endpoint allocation key size 8 under 12", {{"max_key_size", "12"}}, {{"alloc_key_size", "8"}}, 0, kPaddedAbc},
  };
  for (const Row &row : rows) {
    SCOPED_TRACE(row.what);
    Pairs participant, endpoint;
    for (const char *prefix : {"dds.builtin_type.keyed_string.", "dds.builtin_type.keyed_octets."}) {
      for (const auto &[n, v] : row.participant) participant.emplace_back(prefix + n, v);
      for (const auto &[n, v] : row.endpoint) endpoint.emplace_back(prefix + n, v);
    }
    const Hashes h = hashesOf(plugins, participant, endpoint, row.forceMd5, "abc");
    EXPECT_EQ(row.expected, hex(h.string));
    EXPECT_EQ(row.expected, hex(h.octets)) << "KeyedOctets hashes as KeyedString does";
  }
}

TEST(BuiltinKeyedKeyHash, KeysOfEveryLengthUpToTheBound) {
  Plugins plugins;
  // Maximum key size 12: an 11-character key fills all 16 octets.
  const Pairs twelve = {{"dds.builtin_type.keyed_string.max_key_size", "12"},
                        {"dds.builtin_type.keyed_octets.max_key_size", "12"}};
  Hashes full = hashesOf(plugins, twelve, {}, 0, "abcdefghijk");
  EXPECT_EQ("00 00 00 0c 61 62 63 64 65 66 67 68 69 6a 6b 00", hex(full.string));
  EXPECT_EQ(hex(full.string), hex(full.octets));
  // The empty key hashes like any other key.
  Hashes empty = hashesOf(plugins, twelve, {}, 0, "");
  EXPECT_EQ("00 00 00 01 00 00 00 00 00 00 00 00 00 00 00 00", hex(empty.string));
  Hashes emptyMd5 = hashesOf(plugins, {}, {}, 0, "");
  EXPECT_EQ("11 3b 7f 2f 33 d9 03 5e 4d 9c 5f 52 fc 8b 54 d6", hex(emptyMd5.string));

  // A key longer than the endpoint's key-hash stream (of at most 1028 octets) is hashed whole
  // through a temporary buffer.
  const Pairs large = {{"dds.builtin_type.keyed_string.max_key_size", "5000"},
                       {"dds.builtin_type.keyed_octets.max_key_size", "5000"}};
  const std::string longKey(3000, 'z');
  Hashes a = hashesOf(plugins, large, {}, 0, longKey);
  Hashes b = hashesOf(plugins, large, {}, 0, longKey.substr(0, 2999) + "y");
  EXPECT_EQ(hex(a.string), hex(a.octets));
  EXPECT_NE(hex(a.string), hex(b.string)) << "the last character counts";
}

}  // namespace
}  // namespace korvane::test
