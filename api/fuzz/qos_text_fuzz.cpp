// QoS values arrive as text from profile documents and property values, and entity full names from
// applications and profiles. Any text, in any value form, must be converted without reading past
// it, either with the context's error flag set and the destination untouched or with a value the
// form allows; a full name must split into at most three levels and format back into a destination
// of the formatted size without a write past it.
// Input: one byte choosing the form (value forms 0 to 5, the list tokenizers 6 and 7, full names
// 8), then the text.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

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

}  // namespace

extern "C" int LLVMFuzzerInitialize(int *, char ***) {
  // Refusals are expected here; keep the output quiet.
  DDS_Log_set_bitmaps(0, 0);
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
  if (size < 1 || size > (1 << 14)) return 0;
  const uint8_t form = data[0] % 9;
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
