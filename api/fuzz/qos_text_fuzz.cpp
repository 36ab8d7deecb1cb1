// QoS values arrive as text from profile documents and property values, and entity full names from
// applications and profiles. Any text, in any value form, must be converted without reading past
// it, either with the context's error flag set and the destination untouched or with a value the
// form allows; a full name must split into at most three levels and format back into a destination
// of the formatted size without a write past it; a partition list read back from the presentation
// layer into lent buffers must give its names or a refusal, never a write past the lent buffers.
// Input: one byte choosing the form (value forms 0 to 5, the list tokenizers 6 and 7, full names
// 8, the partition split 9, which takes two more bytes: the lent element count and the slack of
// the lent character buffer), then the text.
// KORVANE_FUZZ_TEST_FIXTURES: the function interface's test doubles link in while it has some.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <algorithm>
#include <memory>
#include <string>
#include <vector>

#include "api/qos/data_qos.h"
#include "korvane/dds_entity_name.h"
#include "korvane/dds_log.h"
#include "korvane/dds_xml_helper.h"
#include "xml/parser.h"

namespace {

void require(bool condition) {
  if (!condition) std::abort();
}

constexpr int64_t kUntouched = 0x5A5A5A5A;

DDS_XMLContext detached() {
  DDS_XMLContext context{};
  return context;
}

void valueForm(uint8_t form, const char *text) {
  DDS_XMLContext context = detached();
  switch (form) {
    case 0: {
      DDS_Long v = static_cast<DDS_Long>(kUntouched);
      DDS_XMLHelper_str_to_int(&v, text, &context);
      break;
    }
    case 1: {
      DDS_UnsignedLong v = static_cast<DDS_UnsignedLong>(kUntouched);
      DDS_XMLHelper_str_to_unsigned_int(&v, text, &context);
      break;
    }
    case 2: {
      DDS_Boolean v = 0x5A;
      DDS_XMLHelper_str_to_boolean(&v, text, &context);
      require(context.error ? v == 0x5A : (v == 0 || v == 1));
      break;
    }
    case 3:
    case 4: {
      // [0, 10] and the whole signed range.
      const DDS_Long lo = form == 3 ? 0 : INT32_MIN, hi = form == 3 ? 10 : INT32_MAX;
      DDS_Long v = static_cast<DDS_Long>(kUntouched);
      DDS_XMLHelper_str_to_int_with_interval(&v, text, lo, hi, &context);
      if (!context.error) require(v >= lo && v <= hi);
      break;
    }
    default: {
      DDS_UnsignedLong v = static_cast<DDS_UnsignedLong>(kUntouched);
      DDS_XMLHelper_str_to_thread_settings_kind_mask(&v, text, &context);
      require(context.error ? v == static_cast<DDS_UnsignedLong>(kUntouched) : (v & ~0x1Bu) == 0);
      break;
    }
  }
  require(context.error == 0 || context.error == 1);
}

// Cutting the text element by element and joining the elements again gives the text back.
void tokenize(bool mask, std::string text) {
  const char separator = mask ? '|' : ',';
  std::vector<char> buffer(text.begin(), text.end());
  buffer.push_back('\0');
  std::string joined;
  size_t count = 0;
  for (char *element = buffer.data(); element != nullptr; ++count) {
    char *next = mask ? DDS_XMLHelper_separateFirstElementFromMask(element)
                      : DDS_XMLHelper_separateFirstElementFromCommaSeparatedlist(element);
    require(next == nullptr || (next > element && next <= buffer.data() + text.size()));
    if (count > 0) joined += separator;
    joined += element;
    element = next;
  }
  require(joined == text);
}

std::vector<std::string> pieces(const std::string &s) {
  std::vector<std::string> out;
  size_t start = 0;
  for (;;) {
    const size_t d = s.find("::", start);
    if (d == std::string::npos) {
      out.push_back(s.substr(start));
      return out;
    }
    out.push_back(s.substr(start, d - start));
    start = d + 2;
  }
}

void fullName(const std::string &text) {
  DDS_EntityFullName name;
  DDS_EntityFullName_initialize(&name);
  const bool ok = DDS_EntityNameHelper_toEntityFullName(&name, text.c_str());
  const std::vector<std::string> expected = pieces(text);
  const DDS_Long levels = DDS_EntityFullName_getLevel(&name);
  require(levels >= 1 && levels <= DDS_ENTITY_FULL_NAME_MAX_LEVELS);
  if (expected.size() > static_cast<size_t>(DDS_ENTITY_FULL_NAME_MAX_LEVELS)) {
    require(!ok);
  } else {
    require(ok ? levels == static_cast<DDS_Long>(expected.size()) : levels < static_cast<DDS_Long>(expected.size()));
  }
  // Each level is its piece, cut where the name area ran out.
  size_t used = 0;
  bool cut = false;
  for (DDS_Long i = 0; i < levels; ++i) {
    const char *level = DDS_EntityFullName_getName(&name, i);
    require(level != nullptr);
    const std::string &piece = expected[static_cast<size_t>(i)];
    const size_t n = std::strlen(level);
    require(n <= piece.size() && piece.compare(0, n, level) == 0);
    cut = cut || n < piece.size();
    used += n + 1;
  }
  require(used <= static_cast<size_t>(DDS_ENTITY_FULL_NAME_AREA_SIZE));

  const size_t size = static_cast<size_t>(DDS_ENTITY_FULL_NAME_FORMATTED_SIZE);
  std::vector<char> out(size + 32, '\x7f');
  DDS_EntityNameHelper_toFormattedFullEntityName(out.data(), &name);
  for (size_t i = size; i < out.size(); ++i) require(out[i] == '\x7f');
  const std::string formatted(out.data());
  require(formatted.size() < size);
  if (ok && !cut) {
    require(formatted == text);  // nothing was cut: the text comes back
  }
  DDS_EntityFullName_finalize(&name);
}

// The names of a partition list: none for the empty text, else the pieces between the commas.
std::vector<std::string> partitionNames(const std::string &text) {
  std::vector<std::string> out;
  if (text.empty()) return out;
  size_t start = 0;
  for (;;) {
    const size_t c = text.find(',', start);
    out.push_back(text.substr(start, c == std::string::npos ? std::string::npos : c - start));
    if (c == std::string::npos) return out;
    start = c + 1;
  }
}

void partitionSplit(uint8_t count, uint8_t slack, const std::string &text) {
  const DDS_Long elements = 1 + count % 16;
  const long extra = static_cast<long>(slack % 8) - 2;  // -2 to 5 octets around the exact size
  std::vector<char> twinText(text.begin(), text.end());
  twinText.push_back('\0');
  PRESPartitionQosPolicy twin{static_cast<uint32_t>(twinText.size()), static_cast<uint32_t>(text.size()),
                              twinText.data()};
  const size_t characterSize = static_cast<size_t>(std::max(0L, static_cast<long>(text.size()) + 1 + extra));
  // Exact heap blocks, so that a write past either is seen.
  std::unique_ptr<char *[]> lentElements(new char *[static_cast<size_t>(elements)]());
  std::unique_ptr<char[]> characters(new char[characterSize]);
  DDS_PartitionQosPolicy policy;
  const int result = DDS_PartitionQosPolicy_from_presentation_qos_policy_w_loansI(
      &policy, &twin, lentElements.get(), elements, elements, characters.get(),
      static_cast<DDS_UnsignedLong>(characterSize));
  const std::vector<std::string> names = partitionNames(text);
  const DDS_Long got = DDS_StringSeq_get_length(&policy.name);
  if (extra < 0) {
    require(result == 1 && got == 0);
  } else if (names.size() > static_cast<size_t>(elements)) {
    require(result == 1 && got == elements);
  } else {
    require(result == 0 && got == static_cast<DDS_Long>(names.size()));
  }
  for (DDS_Long i = 0; i < got; ++i) {
    const char *name = DDS_StringSeq_get(&policy.name, i);
    require(name >= characters.get() && name < characters.get() + characterSize);
    require(names[static_cast<size_t>(i)] == name);
  }
  require(DDS_StringSeq_unloan(&policy.name));
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int *, char ***) {
  // Refusals are expected here; keep the output quiet.
  DDS_Log_set_bitmaps(0, 0);
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
  if (size < 1 || size > (1 << 14)) return 0;
  const uint8_t form = data[0] % 10;
  if (form == 9) {
    if (size < 3) return 0;
    std::string text(reinterpret_cast<const char *>(data) + 3, size - 3);
    partitionSplit(data[1], data[2], text.c_str());
    return 0;
  }
  // The text up to its first zero, as a document or a property hands it over.
  std::string text(reinterpret_cast<const char *>(data) + 1, size - 1);
  text = text.c_str();
  if (form <= 5) {
    valueForm(form, text.c_str());
  } else if (form <= 7) {
    tokenize(form == 7, text);
  } else {
    fullName(text);
  }
  return 0;
}
