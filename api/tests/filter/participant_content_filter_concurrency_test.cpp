// The listing of filter classes while another thread registers and unregisters classes: the
// registry takes no lock of its own, so the table can grow between the count and the copy; the
// listing never writes past the room it counted, counts again once, and gives whole names.
#include <gtest/gtest.h>

#include <atomic>
#include <set>
#include <string>
#include <thread>
#include <vector>

#include "api/filter/participant_content_filters.h"
#include "api/tests/filter/content_filter_participant_fixture.h"

namespace korvane::test {
namespace {

DDS_ReturnCode_t compileNothing(void *, void **compiled, const char *, const DDS_StringSeq *, const DDS_TypeCode *,
                                const char *, void *) {
  *compiled = nullptr;
  return DDS_RETCODE_OK;
}
DDS_Boolean passAll(void *, void *, const void *, const DDS_FilterSampleInfo *) { return DDS_BOOLEAN_TRUE; }

class ParticipantContentFilterConcurrencyTest : public ContentFilterParticipantTest {};

TEST_F(ParticipantContentFilterConcurrencyTest, ListingWhileAnotherThreadRegistersClasses) {
  DDS_DomainParticipant *p = make();
  ASSERT_NE(p, nullptr);
  constexpr int kClasses = 64;
  constexpr int kRounds = 20;
  std::atomic<bool> done{false};
  std::atomic<int> registered{0};
  constexpr int kThreads = 3;
  std::atomic<int> running{kThreads};
  std::vector<std::thread> registrars;
  for (int t = 0; t < kThreads; ++t) {
    registrars.emplace_back([&, t] {
      DDS_ContentFilter f{};
      f.compile = &compileNothing;
      f.evaluate = &passAll;
      for (int round = 0; round < kRounds; ++round) {
        for (int i = 0; i < kClasses; ++i) {
          const std::string name = "Grow" + std::to_string(t) + "_" + std::to_string(i);
          if (DDS_DomainParticipant_register_contentfilter(p, name.c_str(), &f) == DDS_RETCODE_OK) ++registered;
        }
        for (int i = 0; i < kClasses; ++i) {
          const std::string name = "Grow" + std::to_string(t) + "_" + std::to_string(i);
          DDS_DomainParticipant_unregister_contentfilter(p, name.c_str());
        }
      }
      if (--running == 0) done = true;
    });
  }
  int listings = 0;
  int failures = 0;
  while (!done) {
    DDS_StringSeq names;
    const DDS_ReturnCode_t rc = DDS_DomainParticipant_get_registered_contentfilters(p, &names);
    ++listings;
    if (rc != DDS_RETCODE_OK) {
      ++failures;
      // A failed listing leaves an empty sequence.
      EXPECT_EQ(DDS_StringSeq_get_length(&names), 0);
    } else {
      const DDS_Long length = DDS_StringSeq_get_length(&names);
      EXPECT_LE(length, DDS_StringSeq_get_maximum(&names));
      EXPECT_LE(length, 4 + kThreads * kClasses);
      std::set<std::string> seen;
      bool builtins = false;
      for (DDS_Long i = 0; i < length; ++i) {
        const char *name = *DDS_StringSeq_get_reference(&names, i);
        ASSERT_NE(name, nullptr);
        const std::string text(name);
        EXPECT_TRUE(text.rfind("Grow", 0) == 0 || text == "DDSSQL" || text == "DDSSTRINGMATCH" ||
                    text == "DDSPRIFLTR" || text == "QEXSQLFILTER")
            << text;
        EXPECT_TRUE(seen.insert(text).second) << "listed twice: " << text;
        builtins = builtins || text == "DDSSQL";
      }
      EXPECT_TRUE(builtins);
    }
    DDS_StringSeq_finalize(&names);
  }
  for (std::thread &r : registrars) r.join();
  EXPECT_EQ(registered.load(), kThreads * kClasses * kRounds);
  EXPECT_GT(listings, 0);
  // The participant's lock, which registration needs too, spans the count and the copy: no listing
  // meets a table that grew under it.
  EXPECT_EQ(failures, 0) << failures << " of " << listings << " listings failed";
}

}  // namespace
}  // namespace korvane::test
