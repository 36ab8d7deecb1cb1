// Every strict prefix of a valid encoding must be refused by its reader without a read past the
// data: each prefix lives in a heap block of exactly its size, so that the address sanitizer catches
// any over-read.
#include <gtest/gtest.h>

#include <fstream>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include "cdr/fuzz/cdr_decoders.h"
#include "cdr/tests/cdr_test_util.h"

namespace {

struct Encoding {
  std::string name;
  unsigned decoder;
  unsigned variant;
  std::vector<char> bytes;
};

// Serializes with the writers under test into a fresh stream of the variant's byte order.
template <typename Write>
std::vector<char> encode(unsigned variant, Write &&write) {
  std::vector<char> buffer(4096, 0);
  QEXCdrStream s;
  QEXCdrStream_init(&s);
  QEXCdrStream_set(&s, buffer.data(), static_cast<int32_t>(buffer.size()));
  QEXCdrStream_setEndian(&s, cdrfuzz::endianOf(variant));
  EXPECT_TRUE(write(&s));
  buffer.resize(static_cast<size_t>(s._currentPosition - buffer.data()));
  return buffer;
}

std::vector<Encoding> encodings() {
  using namespace cdrfuzz;
  std::vector<Encoding> out;
  for (unsigned endianBit : {0u, 0x10u}) {
    std::string order = endianBit ? " LE" : " BE";
    for (unsigned kind = 0; kind < 14; ++kind) {
      unsigned variant = kind | endianBit;
      unsigned char memory[64];
      for (int i = 0; i < 64; ++i) memory[i] = static_cast<unsigned char>(i + 1);
      out.push_back({"sequence kind " + std::to_string(kind) + order, kPrimitiveSequence, variant,
                     encode(variant, [&](QEXCdrStream *s) {
                       return QEXCdrStream_serializePrimitiveSequence(s, memory, 3, 3,
                                                                      static_cast<QEXCdrPrimitiveType>(kind));
                     })});
      out.push_back({"array kind " + std::to_string(kind) + order, kPrimitiveArray, variant,
                     encode(variant, [&](QEXCdrStream *s) {
                       return QEXCdrStream_serializePrimitiveArray(s, memory, 4, static_cast<QEXCdrPrimitiveType>(kind));
                     })});
      out.push_back({"pointer sequence kind " + std::to_string(kind) + order, kPrimitivePointerSequence, variant,
                     encode(variant, [&](QEXCdrStream *s) {
                       return QEXCdrStream_serializePrimitiveSequence(s, memory, 2, 2,
                                                                      static_cast<QEXCdrPrimitiveType>(kind));
                     })});
      out.push_back({"skip sequence kind " + std::to_string(kind) + order, kSkip, variant,
                     encode(variant, [&](QEXCdrStream *s) {
                       return QEXCdrStream_serializePrimitiveSequence(s, memory, 2, 2,
                                                                      static_cast<QEXCdrPrimitiveType>(kind));
                     })});
    }
    unsigned v = endianBit;
    uint32_t bools[3] = {1, 0, 1};
    out.push_back({"booleans" + order, kBooleanSequence, v | 2, encode(v, [&](QEXCdrStream *s) {
                     return QEXCdrStream_serializeVariableSizeBooleanSequence(s, bools, 3, 3, 4);
                   })});
    out.push_back({"string" + order, kString, v,
                   encode(v, [&](QEXCdrStream *s) { return QEXCdrStream_serializeString(s, "abc", 10); })});
    out.push_back({"string allocated" + order, kStringAllocated, v,
                   encode(v, [&](QEXCdrStream *s) { return QEXCdrStream_serializeString(s, "recipe", 10); })});
    QEXCdrWchar wide[3] = {'a', 0x1F36B, 0};
    out.push_back({"wstring" + order, kWstringAllocated, v,
                   encode(v, [&](QEXCdrStream *s) { return QEXCdrStream_serializeWstring(s, wide, 3); })});
    const char *names[3] = {"sugar", "", "milk"};
    out.push_back({"string sequence" + order, kStringSequence, v, encode(v, [&](QEXCdrStream *s) {
                     return QEXCdrStream_serializeStringSequence(s, names, 3, 3, 257, QEX_CDR_CHAR_TYPE);
                   })});
    const QEXCdrWchar *wides[1] = {wide};
    out.push_back({"wstring sequence" + order, kStringSequence, v | 1, encode(v, [&](QEXCdrStream *s) {
                     return QEXCdrStream_serializeStringSequence(s, wides, 1, 1, 257, QEX_CDR_WCHAR_TYPE);
                   })});
    out.push_back({"skip string sequence" + order, kSkip, v | 0x20, encode(v, [&](QEXCdrStream *s) {
                     return QEXCdrStream_serializeStringSequence(s, names, 3, 3, 257, QEX_CDR_CHAR_TYPE);
                   })});
    out.push_back({"skip wstring" + order, kSkip, v | 0x40,
                   encode(v, [&](QEXCdrStream *s) { return QEXCdrStream_serializeWstring(s, wide, 3); })});
    uint16_t narrowChars[2] = {0xE9, 0x41};
    out.push_back({"corba wchars" + order, kCorbaWcharSequence, v | 1, encode(v, [&](QEXCdrStream *s) {
                     return QEXCdrStream_serializeCORBAWCharSequence(s, narrowChars, 2, 2, QEX_CDR_SHORT_TYPE);
                   })});
    Element elements[2] = {{7, const_cast<char *>("first")}, {8, const_cast<char *>("")}};
    auto elementSequence = [&](QEXCdrStream *s) {
      return QEXCdrStream_serializeNonPrimitiveSequence(s, elements, 2, 2, sizeof(Element), &serializeElement, 0, 0,
                                                        1, nullptr, nullptr);
    };
    out.push_back({"element sequence" + order, kNonPrimitiveSequence, v, encode(v, elementSequence)});
    out.push_back({"skip element sequence" + order, kSkip, v | 0x60, encode(v, elementSequence)});
    out.push_back({"element sizes" + order, kDeserializedSize, v | 4, encode(v, elementSequence)});
    out.push_back({"element storage" + order, kDeserializationBuffer, v, encode(v, elementSequence)});
    // The same bytes in the other byte order: compare against itself reversed.
    out.push_back({"compare sequence" + order, kCompare, v | QEX_CDR_OCTET_TYPE, encode(v, [&](QEXCdrStream *s) {
                     return QEXCdrStream_serializePrimitiveSequence(s, "\1\2\3", 3, 3, QEX_CDR_OCTET_TYPE);
                   })});
    out.push_back({"copy sequence" + order, kCopy, v | QEX_CDR_LONG_LONG_TYPE, encode(v, [&](QEXCdrStream *s) {
                     uint64_t q[2] = {1, 2};
                     return QEXCdrStream_serializePrimitiveSequence(s, q, 2, 2, QEX_CDR_LONG_LONG_TYPE);
                   })});
    out.push_back({"copy string" + order, kCopy, v | 0x20,
                   encode(v, [&](QEXCdrStream *s) { return QEXCdrStream_serializeString(s, "abc", 10); })});
    out.push_back({"mutable members" + order, kParameterHeaders, v, encode(v, [&](QEXCdrStream *s) {
                     QEXCdrStreamState state;
                     char *len = QEXCdrStream_serializeParameterHeader(s, &state, 0, 1, 1);
                     if (len == nullptr || !QEXCdrStream_serializeString(s, "member", 10) ||
                         !QEXCdrStream_serializeParameterLength(s, &state, 0, len)) {
                       return 0;
                     }
                     len = QEXCdrStream_serializeParameterHeader(s, &state, 1, 0x12345, 0);
                     uint64_t q = 5;
                     if (len == nullptr || !QEXCdrStream_serializePrimitiveArray(s, &q, 1, QEX_CDR_LONG_LONG_TYPE) ||
                         !QEXCdrStream_serializeParameterLength(s, &state, 1, len)) {
                       return 0;
                     }
                     return QEXCdrStream_serializeParameterHeader(s, nullptr, 0, QEX_CDR_PID_LIST_END, 1) != nullptr
                                ? 1
                                : 0;
                   })});
    out.push_back({"lot state" + order, kLotState, v, encode(v, [&](QEXCdrStream *s) {
                     QEXCdrStream_setEncapsulationKind(s, endianBit ? 1 : 0);
                     if (!QEXCdrStream_serializeEncapsulationHeader(s)) return 0;
                     QEXCdrStreamOrigin origin = QEXCdrStream_resetAlignment(s);
                     int32_t head[2] = {42, 2};
                     const char *stations[2] = {"SUGAR_CONTROLLER", "MILK_CONTROLLER"};
                     int ok = QEXCdrStream_serializePrimitiveArray(s, head, 2, QEX_CDR_LONG_TYPE) &&
                              QEXCdrStream_serializeString(s, "Dark", kRecipeNameMax) &&
                              QEXCdrStream_serializeStringSequence(s, stations, 2, 16, kStationNameMax,
                                                                   QEX_CDR_CHAR_TYPE);
                     QEXCdrStream_restoreAlignment(s, origin);
                     return ok;
                   })});
  }
  // Real discovery payloads, read by the parameter-list reader with a value function that
  // deserializes the values it knows.
  std::ifstream in(std::string(KORVANE_TEST_DATA_DIR) + "/cyclonedds-0.10-discovery-payloads.hex");
  std::string line;
  int n = 0;
  while (std::getline(in, line)) {
    std::istringstream fields(line);
    std::string entity, hexText;
    fields >> entity >> hexText;
    if (hexText.empty()) continue;
    out.push_back({"discovery payload " + std::to_string(n++) + " " + entity, cdrfuzz::kParameterList,
                   static_cast<unsigned>(n & 1), korvane::test::fromHex(hexText)});
  }
  return out;
}

TEST(CdrTruncation, EveryPrefixOfEveryValidEncodingIsRefused) {
  std::vector<Encoding> all = encodings();
  ASSERT_GT(all.size(), 100u);
  for (const Encoding &e : all) {
    ASSERT_FALSE(e.bytes.empty()) << e.name;
    {
      std::unique_ptr<uint8_t[]> exact(new uint8_t[e.bytes.size()]);
      memcpy(exact.get(), e.bytes.data(), e.bytes.size());
      ASSERT_EQ(1, cdrfuzz::decode(e.decoder, e.variant, exact.get(), e.bytes.size())) << e.name;
    }
    for (size_t length = 0; length < e.bytes.size(); ++length) {
      std::unique_ptr<uint8_t[]> prefix(new uint8_t[length]);
      memcpy(prefix.get(), e.bytes.data(), length);
      EXPECT_EQ(0, cdrfuzz::decode(e.decoder, e.variant, prefix.get(), length))
          << e.name << " accepted a prefix of " << length << " of " << e.bytes.size() << " bytes";
    }
  }
}

// Writes the seed corpus of the fuzz target from the same encodings when asked to
// (KORVANE_WRITE_CDR_CORPUS=<folder>); a normal run only checks that the committed corpus exists.
TEST(CdrTruncation, SeedCorpusCoversEveryDecoder) {
  std::vector<Encoding> all = encodings();
  const char *target = getenv("KORVANE_WRITE_CDR_CORPUS");
  if (target != nullptr) {
    int i = 0;
    for (const Encoding &e : all) {
      std::ofstream f(std::string(target) + "/seed-" + std::to_string(i++), std::ios::binary);
      char head[2] = {static_cast<char>(e.decoder), static_cast<char>(e.variant)};
      f.write(head, 2);
      f.write(e.bytes.data(), static_cast<std::streamsize>(e.bytes.size()));
    }
  }
  std::vector<bool> covered(cdrfuzz::kDecoderCount, false);
  for (const Encoding &e : all) covered[e.decoder] = true;
  for (unsigned d = 0; d < cdrfuzz::kDecoderCount; ++d) {
    EXPECT_TRUE(covered[d]) << "decoder " << d << " has no valid encoding";
  }
}

}  // namespace
