// The boundary with the presentation layer: result codes, status masks and state kinds.
#include <gtest/gtest.h>

#include <cstdint>

#include "api/base/base_conversions.h"
#include "api/tests/api_log_capture.h"
#include "korvane/dds_status_mask.h"
#include "presentation/conditions/status_condition.h"

namespace {

using korvane::test::ApiLogCapture;

TEST(ReturnCodeFromPresentation, EveryCodeOfTheRangeAndAroundIt) {
  struct Case {
    uint32_t code;
    DDS_ReturnCode_t expected;
  };
  const Case cases[] = {
      {0x020D1000u, DDS_RETCODE_OK},
      {0x020D1001u, DDS_RETCODE_ERROR},
      {0x020D1002u, DDS_RETCODE_UNSUPPORTED},
      {0x020D1003u, DDS_RETCODE_OUT_OF_RESOURCES},
      {0x020D1004u, DDS_RETCODE_NOT_ENABLED},
      {0x020D1005u, DDS_RETCODE_IMMUTABLE_POLICY},
      {0x020D1006u, DDS_RETCODE_INCONSISTENT_POLICY},
      {0x020D1007u, DDS_RETCODE_PRECONDITION_NOT_MET},
      {0x020D1008u, DDS_RETCODE_ERROR},
      {0x020D1009u, DDS_RETCODE_BAD_PARAMETER},
      {0x020D100Au, DDS_RETCODE_TIMEOUT},
      {0x020D100Bu, DDS_RETCODE_ERROR},
      {0x020D100Cu, DDS_RETCODE_PRECONDITION_NOT_MET},
      {0x020D100Du, DDS_RETCODE_BAD_PARAMETER},
      {0x020D100Eu, DDS_RETCODE_PRECONDITION_NOT_MET},
      {0x020D100Fu, DDS_RETCODE_PRECONDITION_NOT_MET},
      {0x020D1010u, DDS_RETCODE_PRECONDITION_NOT_MET},
      {0x020D1011u, DDS_RETCODE_PRECONDITION_NOT_MET},
      {0x020D1012u, DDS_RETCODE_PRECONDITION_NOT_MET},
      {0x020D1013u, DDS_RETCODE_ERROR},
      {0x020D1014u, DDS_RETCODE_PRECONDITION_NOT_MET},
      {0x020D1015u, DDS_RETCODE_ERROR},
      {0x020D1016u, DDS_RETCODE_PRECONDITION_NOT_MET},
      {0x020D1017u, DDS_RETCODE_ERROR},  // past the table
      {0x020D0FFFu, DDS_RETCODE_ERROR},  // just below it
      {0u, DDS_RETCODE_ERROR},
      {0xFFFFFFFFu, DDS_RETCODE_ERROR},
      {0x80000000u, DDS_RETCODE_ERROR},
  };
  for (const Case &c : cases) {
    EXPECT_EQ(c.expected, DDS_ReturnCode_from_presentation_return_codeI(static_cast<int32_t>(c.code)))
        << std::hex << c.code;
  }
}

struct MaskRow {
  uint32_t dds;
  uint32_t presentation;
};

// The status bits of both sides, written out as numbers.
constexpr MaskRow kRows[] = {
    {0x00000001u, 0x00001u}, {0x00000002u, 0x00200u}, {0x00000004u, 0x00020u},  {0x00000020u, 0x00400u},
    {0x00000040u, 0x00040u}, {0x00000080u, 0x00002u}, {0x00000100u, 0x00008u},  {0x00000200u, 0x00004u},
    {0x00000400u, 0x00080u}, {0x00000800u, 0x00100u}, {0x00001000u, 0x00010u},  {0x00002000u, 0x02000u},
    {0x00004000u, 0x04000u}, {0x00200000u, 0x100000u}, {0x00400000u, 0x80000u}, {0x00800000u, 0x40000u},
    {0x01000000u, 0x08000u}, {0x02000000u, 0x00800u}, {0x40000000u, 0x10000u},  {0x80000000u, 0x20000u},
};

TEST(StatusMaskTranslation, EachBitBothWays) {
  uint32_t ddsSeen = 0;
  for (const MaskRow &r : kRows) {
    EXPECT_EQ(r.presentation, DDS_StatusMask_to_presentation_maskI(r.dds)) << std::hex << r.dds;
    EXPECT_EQ(r.dds, DDS_StatusMask_from_presentation_maskI(r.presentation)) << std::hex << r.presentation;
    ddsSeen |= r.dds;
  }
  // Every other bit, alone, vanishes in either direction.
  const uint32_t presSeen = DDS_StatusMask_to_presentation_maskI(ddsSeen);
  for (int b = 0; b < 32; ++b) {
    const uint32_t bit = 1u << b;
    if ((ddsSeen & bit) == 0) {
      EXPECT_EQ(0u, DDS_StatusMask_to_presentation_maskI(bit)) << std::hex << bit;
    }
    if ((presSeen & bit) == 0) {
      EXPECT_EQ(0u, DDS_StatusMask_from_presentation_maskI(bit)) << std::hex << bit;
    }
  }
}

TEST(StatusMaskTranslation, CombinedMasksAndTheImagesOfAllOnes) {
  EXPECT_EQ(0x84u, DDS_StatusMask_to_presentation_maskI(DDS_DATA_ON_READERS_STATUS | DDS_DATA_AVAILABLE_STATUS));
  EXPECT_EQ(0x600u, DDS_StatusMask_from_presentation_maskI(PRES_DATA_ON_READERS_STATUS | PRES_DATA_AVAILABLE_STATUS));
  EXPECT_EQ(0u, DDS_StatusMask_to_presentation_maskI(0x18u));
  EXPECT_EQ(0x1FEFFFu, DDS_StatusMask_to_presentation_maskI(DDS_STATUS_MASK_ALL));
  EXPECT_EQ(0xC3E07FE7u, DDS_StatusMask_from_presentation_maskI(0xFFFFFFFFu));
  EXPECT_EQ(0xC3E07FE7u, DDS_StatusMask_from_presentation_maskI(0x1FEFFFu));
  EXPECT_EQ(0x1FEFFFu, DDS_StatusMask_to_presentation_maskI(0xC3E07FE7u));
  EXPECT_EQ(0u, DDS_StatusMask_to_presentation_maskI(DDS_STATUS_MASK_NONE));
}

TEST(StateKindsFromPresentation, KnownStatesPassUnknownOnesAreLogged) {
  ApiLogCapture log;
  for (int32_t s : {1, 2}) {
    EXPECT_EQ(static_cast<uint32_t>(s), DDS_SampleStateKind_from_presentation_state(s));
    EXPECT_EQ(static_cast<uint32_t>(s), DDS_ViewStateKind_from_presentation_state(s));
  }
  for (int32_t s : {1, 2, 4}) EXPECT_EQ(static_cast<uint32_t>(s), DDS_InstanceStateKind_from_presentation_state(s));
  EXPECT_TRUE(log.all().empty());

  EXPECT_EQ(0xFFFFu, DDS_InstanceStateKind_from_presentation_state(3));
  EXPECT_EQ(1, log.count("DDS_InstanceStateKind_from_presentation_state():"
                         "ERROR: Failed to get instance state (unknown state)\n"));
  struct Unknown {
    DDS_UnsignedLong (*convert)(DDS_Long);
    int32_t value;
    const char *line;
  };
  const Unknown unknown[] = {
      {&DDS_SampleStateKind_from_presentation_state, 4,
       "DDS_SampleStateKind_from_presentation_state():ERROR: Failed to get sample state (unknown state)\n"},
      {&DDS_SampleStateKind_from_presentation_state, 0,
       "DDS_SampleStateKind_from_presentation_state():ERROR: Failed to get sample state (unknown state)\n"},
      {&DDS_ViewStateKind_from_presentation_state, 3,
       "DDS_ViewStateKind_from_presentation_state():ERROR: Failed to get view state (unknown state)\n"},
      {&DDS_ViewStateKind_from_presentation_state, -1,
       "DDS_ViewStateKind_from_presentation_state():ERROR: Failed to get view state (unknown state)\n"},
      {&DDS_InstanceStateKind_from_presentation_state, 8,
       "DDS_InstanceStateKind_from_presentation_state():ERROR: Failed to get instance state (unknown state)\n"},
  };
  for (const Unknown &u : unknown) {
    log.clear();
    EXPECT_EQ(0xFFFFu, u.convert(u.value)) << u.line;
    EXPECT_EQ(1, log.count(u.line)) << u.value;
  }
  // The message belongs to the subscription submodule.
  log.clear();
  DDS_Log_set_bitmaps(~DDS_SUBMODULE_MASK_SUBSCRIPTION, 0xFFFFFFFFu);
  EXPECT_EQ(0xFFFFu, DDS_InstanceStateKind_from_presentation_state(3));
  EXPECT_EQ(0, log.count("unknown state"));
}

}  // namespace
