// Lists read from files, environment variables, property values and peers' filter parameters are
// split into string sequences and joined again. Any text, split into an owning sequence or into a
// loaned one (contiguous or not, its strings of any length), must give exactly the pieces between
// the delimiters, never write past a lender's strings, and join back to the text it came from.
// Input: one byte choosing the delimiter (',', ';', ':', the zero character, or the byte itself),
// one byte of loan settings, then the text.
// KORVANE_FUZZ_TEST_FIXTURES: the function interface's test doubles link in while it has some.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "korvane/dds_log.h"
#include "korvane/dds_string_seq.h"
#include "platform/heap.h"

namespace {

void require(bool condition) {
  if (!condition) std::abort();
}

// The pieces of the text, by the rule the split follows.
std::vector<std::string> pieces(const std::vector<char> &text, char delimiter) {
  std::vector<std::string> out;
  if (delimiter == '\0') {
    for (const char *p = text.data(); *p != '\0'; p += std::strlen(p) + 1) out.emplace_back(p);
    return out;
  }
  const std::string s(text.data());
  if (s.empty()) return out;
  size_t start = 0;
  for (;;) {
    const size_t d = s.find(delimiter, start);
    if (d == std::string::npos) {
      out.push_back(s.substr(start));
      return out;
    }
    out.push_back(s.substr(start, d - start));
    start = d + 1;
  }
}

std::vector<std::string> texts(DDS_StringSeq *s) {
  std::vector<std::string> out;
  for (DDS_Long i = 0; i < DDS_StringSeq_get_length(s); ++i) {
    const char *e = DDS_StringSeq_get(s, i);
    require(e != nullptr);
    out.emplace_back(e);
  }
  return out;
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int *, char ***) {
  // Refusals are expected here; keep the output quiet.
  DDS_Log_set_bitmaps(0, 0);
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
  if (size < 2 || size > (1 << 16)) return 0;
  static const char kDelimiters[] = {',', ';', ':', '\0'};
  const char delimiter = data[0] < 4 ? kDelimiters[data[0]] : static_cast<char>(data[0]);
  const uint8_t loan = data[1];
  // The text and two terminators: a zero-delimited list always ends.
  std::vector<char> text(reinterpret_cast<const char *>(data) + 2, reinterpret_cast<const char *>(data) + size);
  text.push_back('\0');
  text.push_back('\0');
  const std::vector<std::string> expected = pieces(text, delimiter);

  // Into an owning sequence: exactly the pieces.
  DDS_StringSeq owned;
  require(DDS_StringSeq_from_delimited_string(&owned, text.data(), delimiter) == DDS_RETCODE_OK);
  require(texts(&owned) == expected);

  // Joined again, then split again: the same sequence.
  char *joined = nullptr;
  DDS_Long joinedSize = 0;
  require(DDS_StringSeq_to_delimited_string_w_alloc(&owned, &joined, &joinedSize, delimiter) == DDS_RETCODE_OK);
  if (delimiter != '\0') require(std::strcmp(joined, text.data()) == 0);
  DDS_StringSeq again;
  require(DDS_StringSeq_from_delimited_string(&again, joined, delimiter) == DDS_RETCODE_OK);
  require(DDS_StringSeq_equals(&owned, &again));
  // The fixed-size join needs the allocating join's size less one byte, and refuses one byte less.
  if (joinedSize > 2) {
    std::vector<char> exact(static_cast<size_t>(joinedSize - 1));
    require(DDS_StringSeq_to_delimited_string(&owned, exact.data(), static_cast<DDS_UnsignedLong>(exact.size()),
                                              delimiter) == DDS_RETCODE_OK);
    require(DDS_StringSeq_to_delimited_string(&owned, exact.data(), static_cast<DDS_UnsignedLong>(exact.size() - 1),
                                              delimiter) == DDS_RETCODE_OUT_OF_RESOURCES);
    require(exact[0] == '\0');
  }
  QEXOsapiHeap_freeArray(joined);

  // Into a loan: the lender's strings have room for (loan & 0x1F) characters each; there are as
  // many as the pieces, or one fewer; the buffer is contiguous or not.
  const size_t room = loan & 0x1F;
  const bool oneShort = (loan & 0x20) != 0 && !expected.empty();
  const bool discontiguous = (loan & 0x40) != 0;
  const size_t slots = expected.size() - (oneShort ? 1 : 0);
  std::vector<char *> lent(slots);
  for (char *&s : lent) {
    // Exactly the string and its terminator, on the heap, so that a write past it is seen.
    s = static_cast<char *>(std::malloc(room + 1));
    std::memset(s, 'x', room);
    s[room] = '\0';
  }
  std::vector<char **> pointers(slots);
  for (size_t i = 0; i < slots; ++i) pointers[i] = &lent[slots - 1 - i];
  const std::vector<char *> lenders = lent;
  DDS_StringSeq borrower;
  const DDS_Long n = static_cast<DDS_Long>(slots);
  require(discontiguous ? DDS_StringSeq_loan_discontiguous(&borrower, pointers.data(), n, n)
                        : DDS_StringSeq_loan_contiguous(&borrower, lent.data(), n, n));
  const DDS_ReturnCode_t r = DDS_StringSeq_from_delimited_string(&borrower, text.data(), delimiter);
  bool fits = !oneShort;
  for (const std::string &p : expected) fits = fits && p.size() <= room;
  if (fits) {
    require(r == DDS_RETCODE_OK);
    require(texts(&borrower) == expected);
  } else {
    require(r == DDS_RETCODE_OUT_OF_RESOURCES);
  }
  require(lent == lenders);  // the lender's pointers stay
  for (char *s : lent) require(std::strlen(s) <= room);
  require(DDS_StringSeq_unloan(&borrower));
  for (char *s : lent) std::free(s);
  return 0;
}
