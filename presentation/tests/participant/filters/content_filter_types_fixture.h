// Test helper: the string and content-filter-type tables of one participant over the table
// fixture, with an empty service registry.
#pragma once

#include "presentation/participant/filters/content_filter_types.h"
#include "presentation/tests/participant_table_fixture.h"

namespace korvane::test {

class ParticipantFiltersTest : public ParticipantTableTest {
 protected:
  void SetUp() override {
    ParticipantTableTest::SetUp();
    REDAFastBufferPoolGrowthProperty growth = {4, -1, -1};
    ASSERT_EQ(1, PRESParticipantStringTable_create(&strings_, database_, tableEA_, recordEA_, &growth, 8, worker_));
    REDAInlineList_init(&services_);
    ASSERT_EQ(1, PRESParticipantFilterTypeTable_create(&filters_, database_, tableEA_, recordEA_, &strings_,
                                                       &services_, &growth, 4, worker_));
  }
  void TearDown() override {
    PRESParticipantFilterTypeTable_destroy(&filters_, database_, worker_);
    PRESParticipantStringTable_destroy(&strings_, database_, worker_);
    ParticipantTableTest::TearDown();
  }

  // A filter with the two required operations; tag tells filters apart.
  static PRESContentFilter filterWith(void *filterData) {
    PRESContentFilter f;
    PRESContentFilter_initialize(&f);
    f.compile = [](void *, void **compiled, const char *, const PRESSequenceString *, const void *, const char *,
                   void *) {
      *compiled = nullptr;
      return 0;
    };
    f.evaluate = [](void *, void *, const void *, const void *) { return 0; };
    f.filterData = filterData;
    return f;
  }

  PRESParticipantStringTable strings_{};
  REDAInlineList services_{};
  PRESParticipantFilterTypeTable filters_{};
};

}  // namespace korvane::test
