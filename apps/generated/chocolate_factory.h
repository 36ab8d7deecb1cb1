// The data model of the chocolate production line, module com::qex::pralinova::generated: the
// station kinds, the lot states, recipes and their steps, with their type functions, type codes,
// plug-in support functions and sequences.
//
// Every string is bounded to 256 characters and every sequence to 9 elements. The type functions
// allocate full 257-byte texts, and copies and deserialization write into those buffers in place.
// The enumerations have a 32-bit underlying type, so a value received from a peer that is not an
// enumerator is held, copied and printed without undefined behaviour.
#pragma once

#include <cstdint>

#include "korvane/dds_allocation_params.h"
#include "korvane/dds_sequence.h"
#include "korvane/dds_string_seq.h"
#include "korvane/dds_typecode.h"
#include "korvane/dds_types.h"

namespace com::qex::pralinova::generated {

enum KeldraneKind : int32_t {
  INVALID_CONTROLLER = 0,
  SUGAR_CONTROLLER = 1,
  COCOA_BUTTER_CONTROLLER = 2,
  COCOA_LIQUOR_CONTROLLER = 3,
  VANILLA_CONTROLLER = 4,
  MILK_CONTROLLER = 5
};

enum LotStatusKind : int32_t { ASSIGNED_TO_QJ = 0, WAITING_AT_QJ = 1, PROCESSING_AT_QJ = 2, LOT_COMPLETED = 3 };

struct RecipeStep {
  KeldraneKind keldrane{};
  DDS_Long seconds{};
};

}  // namespace com::qex::pralinova::generated

using com::qex::pralinova::generated::KeldraneKind;
using com::qex::pralinova::generated::LotStatusKind;
using com::qex::pralinova::generated::RecipeStep;

// The bounds of the model.
inline constexpr DDS_UnsignedLong CHOCOLATE_STRING_MAX_LENGTH = 256;
inline constexpr DDS_Long CHOCOLATE_SEQUENCE_MAX_LENGTH = 9;

extern const char *const ChocolateLotStateTYPENAME;
extern const char *const ChocolateRecipeTYPENAME;
extern const char *const RecipeStepTYPENAME;
extern const char *const LotStatusKindTYPENAME;
extern const char *const KeldraneKindTYPENAME;

// Type functions of the enumerations and the step.
#define CHOCOLATE_TYPE_FUNCTIONS(T)                                                                   \
  DDS_Boolean T##_initialize(T *self);                                                                \
  DDS_Boolean T##_initialize_ex(T *self, DDS_Boolean allocate_pointers, DDS_Boolean allocate_memory); \
  DDS_Boolean T##_initialize_w_params(T *self, const DDS_TypeAllocationParams_t *params);            \
  void T##_finalize(T *self);                                                                         \
  void T##_finalize_ex(T *self, DDS_Boolean delete_pointers);                                         \
  void T##_finalize_w_params(T *self, const DDS_TypeDeallocationParams_t *params);                   \
  void T##_finalize_optional_members(T *self, DDS_Boolean delete_pointers);                          \
  DDS_Boolean T##_copy(T *dst, const T *src);                                                         \
  const DDS_TypeCode *T##_get_typecode();

CHOCOLATE_TYPE_FUNCTIONS(KeldraneKind)
CHOCOLATE_TYPE_FUNCTIONS(LotStatusKind)
CHOCOLATE_TYPE_FUNCTIONS(RecipeStep)

void KeldraneKindPluginSupport_print_data(const KeldraneKind *sample, const char *desc, int indent);
void LotStatusKindPluginSupport_print_data(const LotStatusKind *sample, const char *desc, int indent);

DDS_SEQUENCE_DECLARE(KeldraneKindSeq, DDSPlainElement<KeldraneKind>);
DDS_SEQUENCE_DECLARE(LotStatusKindSeq, DDSPlainElement<LotStatusKind>);
DDS_SEQUENCE_DECLARE(RecipeStepSeq, DDSHookedElementWithParams<RecipeStep, &RecipeStep_initialize_w_params,
                                                               &RecipeStep_copy, &RecipeStep_finalize_w_params>);

namespace com::qex::pralinova::generated {

// A recipe, keyed by its name. Construction value-initializes every member (a null recipeName,
// an empty steps sequence); the texts are released only by the finalize functions.
struct ChocolateRecipe {
  char *recipeName{};
  RecipeStepSeq steps{};

  ChocolateRecipe() = default;
  // Shares recipeName with the source (as the element form of a sequence does) and copies steps.
  ChocolateRecipe(const ChocolateRecipe &src) : recipeName(src.recipeName), steps(src.steps) {}
  // ChocolateRecipe_copy: the source's texts into this object's own buffers.
  ChocolateRecipe &operator=(const ChocolateRecipe &src);
  ~ChocolateRecipe() = default;
};

// The state of one lot at one station, keyed by (lotID, controller).
struct ChocolateLotState {
  DDS_Long lotID{};
  KeldraneKind controller{};
  char *recipeName{};
  KeldraneKind nextController{};
  LotStatusKind lotStatus{};
  DDS_StringSeq ingredients{};

  ChocolateLotState() = default;
  ChocolateLotState(const ChocolateLotState &src)
      : lotID(src.lotID),
        controller(src.controller),
        recipeName(src.recipeName),
        nextController(src.nextController),
        lotStatus(src.lotStatus),
        ingredients(src.ingredients) {}
  // ChocolateLotState_copy: the source's texts into this object's own buffers.
  ChocolateLotState &operator=(const ChocolateLotState &src);
  ~ChocolateLotState() = default;
};

}  // namespace com::qex::pralinova::generated

using com::qex::pralinova::generated::ChocolateLotState;
using com::qex::pralinova::generated::ChocolateRecipe;

CHOCOLATE_TYPE_FUNCTIONS(ChocolateRecipe)
CHOCOLATE_TYPE_FUNCTIONS(ChocolateLotState)
#undef CHOCOLATE_TYPE_FUNCTIONS

// Plug-in support functions of the three structures.
#define CHOCOLATE_SUPPORT_FUNCTIONS(T)                                                    \
  T *T##PluginSupport_create_data();                                                      \
  T *T##PluginSupport_create_data_ex(DDS_Boolean allocate_pointers);                     \
  T *T##PluginSupport_create_data_w_params(const DDS_TypeAllocationParams_t *params);    \
  void T##PluginSupport_destroy_data(T *sample);                                          \
  void T##PluginSupport_destroy_data_ex(T *sample, DDS_Boolean delete_pointers);          \
  void T##PluginSupport_destroy_data_w_params(T *sample, const DDS_TypeDeallocationParams_t *params); \
  DDS_Boolean T##PluginSupport_copy_data(T *dst, const T *src);                           \
  void T##PluginSupport_print_data(const T *sample, const char *desc, int indent);

CHOCOLATE_SUPPORT_FUNCTIONS(RecipeStep)
CHOCOLATE_SUPPORT_FUNCTIONS(ChocolateRecipe)
CHOCOLATE_SUPPORT_FUNCTIONS(ChocolateLotState)
#undef CHOCOLATE_SUPPORT_FUNCTIONS

ChocolateRecipe *ChocolateRecipePluginSupport_create_key();
ChocolateRecipe *ChocolateRecipePluginSupport_create_key_ex(DDS_Boolean allocate_pointers);
void ChocolateRecipePluginSupport_destroy_key(ChocolateRecipe *key);
void ChocolateRecipePluginSupport_destroy_key_ex(ChocolateRecipe *key, DDS_Boolean delete_pointers);
ChocolateLotState *ChocolateLotStatePluginSupport_create_key();
ChocolateLotState *ChocolateLotStatePluginSupport_create_key_ex(DDS_Boolean allocate_pointers);
void ChocolateLotStatePluginSupport_destroy_key(ChocolateLotState *key);
void ChocolateLotStatePluginSupport_destroy_key_ex(ChocolateLotState *key, DDS_Boolean delete_pointers);

DDS_SEQUENCE_DECLARE(ChocolateRecipeSeq,
                     DDSHookedElementWithParams<ChocolateRecipe, &ChocolateRecipe_initialize_w_params,
                                                &ChocolateRecipe_copy, &ChocolateRecipe_finalize_w_params>);
DDS_SEQUENCE_DECLARE(ChocolateLotStateSeq,
                     DDSHookedElementWithParams<ChocolateLotState, &ChocolateLotState_initialize_w_params,
                                                &ChocolateLotState_copy, &ChocolateLotState_finalize_w_params>);

// The records are exactly their members.
static_assert(std::is_standard_layout_v<ChocolateLotState> && std::is_standard_layout_v<ChocolateRecipe>);
static_assert(sizeof(RecipeStep) == 8 && sizeof(KeldraneKind) == 4 && sizeof(LotStatusKind) == 4);
