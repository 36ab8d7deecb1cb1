// The type functions, type codes, plug-in support functions and sequences of the chocolate
// production line's data model.
#include "apps/generated/chocolate_factory.h"

#include <mutex>
#include <new>

#include "api/seq/sequence_template.h"
#include "cdr/type_print.h"
#include "cdr/type_string.h"
#include "korvane/dds_string.h"
#include "korvane/dds_typecode_factory.h"
#include "korvane/dds_typecode_member_seq.h"
#include "platform/log.h"

// These qualified names go into the type codes built below. The print functions don't use them:
// the enumeration macro passes on its own argument, such as "KeldraneKind".
const char *const ChocolateLotStateTYPENAME = "com::qex::pralinova::generated::ChocolateLotState";
const char *const ChocolateRecipeTYPENAME = "com::qex::pralinova::generated::ChocolateRecipe";
const char *const RecipeStepTYPENAME = "com::qex::pralinova::generated::RecipeStep";
const char *const LotStatusKindTYPENAME = "com::qex::pralinova::generated::LotStatusKind";
const char *const KeldraneKindTYPENAME = "com::qex::pralinova::generated::KeldraneKind";

namespace {

// Buffer size in bytes including the terminator, 256 + 1 = 257. DDS_String_alloc takes the length
// without the terminator and so gets CHOCOLATE_STRING_MAX_LENGTH, while the text copy and the
// string array setup get this size.
constexpr uint32_t TEXT_BYTES = CHOCOLATE_STRING_MAX_LENGTH + 1;
// Handed both to the call that sets up the ingredient texts and to the two calls that print them,
// so that they stay in agreement.
constexpr int CHARACTER_KIND = 0;

// The initialize functions below branch on allocate_memory alone; allocate_pointers just travels
// along in the parameters, for example to the elements of a recipe's steps.
DDS_TypeAllocationParams_t allocationParams(DDS_Boolean allocatePointers, DDS_Boolean allocateMemory) {
  DDS_TypeAllocationParams_t params;
  params.allocate_pointers = allocatePointers;
  params.allocate_memory = allocateMemory;
  return params;
}

// The finalize functions of the two larger structures free their texts whatever delete_pointers
// says; the flag matters only where the parameters are handed on to the steps sequence.
DDS_TypeDeallocationParams_t deallocationParams(DDS_Boolean deletePointers) {
  DDS_TypeDeallocationParams_t params;
  params.delete_pointers = deletePointers;
  return params;
}

// A string member: with memory a new 257-byte text (the old one is not released: the sample is
// fresh); without, the text present becomes empty in its buffer and a null member stays null.
bool initializeText(char **member, bool allocateMemory) {
  // The buffer is requested at the full bound at once, so that later copies of up to 256
  // characters fit into it.
  if (allocateMemory) {
    *member = DDS_String_alloc(CHOCOLATE_STRING_MAX_LENGTH);
    return *member != nullptr;
  }
  // This path reads the pointer before it writes, so the member must already be null or point to a
  // valid text. It suits the reset of a sample that was initialized with memory before.
  if (*member != nullptr) (*member)[0] = 0;
  return true;
}

// Frees the text and sets the member to null, so finalizing the same sample twice doesn't free the
// buffer twice, and a sample whose initialization stopped before this text can be finalized too.
void finalizeText(char **member) {
  if (*member != nullptr) {
    DDS_String_free(*member);
    *member = nullptr;
  }
}

// The copy of a string member into the destination's own buffer, bounded to 256 characters.
bool copyText(char **dst, const char *src) { return QEXCdrType_copyStringEx(dst, src, TEXT_BYTES, 0) != 0; }

// Starts the printout of a structure: an indented "desc:" line, or an empty line when there is no
// description. For a null sample it also prints NULL, but it can't stop its caller, so each caller
// tests the sample again and returns before touching a member.
void printHeading(const void *sample, const char *desc, int indent) {
  if (desc != nullptr) {
    QEXCdrType_printIndent(indent);
    QEXLog_printf("%s:\n", desc);
  } else {
    QEXLog_printf("\n");
  }
  if (sample == nullptr) QEXLog_printf("NULL\n");
}

// Prints the description at the given indent and the value one level deeper. For a lot state
// printed at indent 0, the controller arrives with indent 1: "controller:" stands at 1 and its
// value at 2. Unlike printHeading, it prints no empty line when the description is null.
void printEnumValue(const int32_t *value, const char *desc, int indent, const char *enumName) {
  if (desc != nullptr) {
    QEXCdrType_printIndent(indent);
    QEXLog_printf("%s:\n", desc);
  }
  // The printer below isn't reached with a null value; NULL takes the value's place, at the
  // value's indent.
  if (value == nullptr) {
    QEXCdrType_printIndent(indent + 1);
    QEXLog_printf("NULL\n");
    return;
  }
  QEXCdrType_printEnum(value, enumName, indent + 1);
}

// Gives the step printer the untyped signature that the array printers call for each element. The
// pointer must really be a RecipeStep, since the cast checks nothing.
void printStepElement(const void *element, const char *name, int indent) {
  RecipeStepPluginSupport_print_data(static_cast<const RecipeStep *>(element), name, indent);
}

// ---------------------------------------------------------------------------------------------
// Type codes, completed once per process
// ---------------------------------------------------------------------------------------------
struct TypeCodes {
  // Either all five pointers are set or all five are null, because buildTypeCodes gives back an
  // empty object as soon as one step has failed. The get_typecode functions return these pointers
  // as they are, so their callers can receive null.
  DDS_TypeCode *keldraneKind = nullptr;
  DDS_TypeCode *lotStatusKind = nullptr;
  DDS_TypeCode *recipeStep = nullptr;
  DDS_TypeCode *chocolateRecipe = nullptr;
  DDS_TypeCode *chocolateLotState = nullptr;
};

// Creates an enumeration without members and then adds the listed ones in order. The result is
// either complete or null.
DDS_TypeCode *enumTypeCode(DDS_TypeCodeFactory *factory, const char *name,
                           std::initializer_list<std::pair<const char *, int32_t>> enumerators) {
  DDS_ExceptionCode_t ex = DDS_EXCEPTION_NONE;
  DDS_TypeCode *tc = DDS_TypeCodeFactory_create_enum_tc(factory, name, nullptr, &ex);
  if (tc == nullptr) return nullptr;
  for (const auto &[text, ordinal] : enumerators) {
    // A negative result means the member was not added. The half-filled code is deleted here,
    // since the caller only sees null and has nothing left to release.
    if (DDS_TypeCode_add_member_to_enum(tc, text, ordinal, &ex) < 0) {
      DDS_TypeCodeFactory_delete_tc(factory, tc, nullptr);
      return nullptr;
    }
  }
  return tc;
}

// Adds one member and reports success as a bool, so that calls can be chained with &&. Null
// arguments count as failure, which lets buildTypeCodes pass on the result of a create call
// without testing it first.
bool addMember(DDS_TypeCode *tc, const char *name, DDS_Long id, const DDS_TypeCode *type, DDS_Octet flags) {
  DDS_ExceptionCode_t ex = DDS_EXCEPTION_NONE;
  return tc != nullptr && type != nullptr &&
         DDS_TypeCode_add_member_ex(tc, name, id, type, flags, DDS_VISIBILITY_PUBLIC, DDS_BOOLEAN_FALSE, -1,
                                    DDS_BOOLEAN_TRUE, &ex) >= 0;
}

// Builds the codes from the inside out: enumerations first, then RecipeStep, then the two
// structures that refer to them. Failures are gathered in ok and handled once at the end, so there
// is a single place that cleans up.
TypeCodes buildTypeCodes() {
  TypeCodes t;
  DDS_TypeCodeFactory *f = DDS_TypeCodeFactory_get_instance();
  DDS_ExceptionCode_t ex = DDS_EXCEPTION_NONE;
  // The ordinals are written out here by hand, and samples hold the enumeration's own values. A
  // new or renumbered enumerator therefore has to be changed here as well, or the type code
  // describes other values than the samples carry.
  t.keldraneKind = enumTypeCode(f, KeldraneKindTYPENAME,
                                {{"INVALID_CONTROLLER", 0}, {"SUGAR_CONTROLLER", 1}, {"COCOA_BUTTER_CONTROLLER", 2},
                                 {"COCOA_LIQUOR_CONTROLLER", 3}, {"VANILLA_CONTROLLER", 4}, {"MILK_CONTROLLER", 5}});
  t.lotStatusKind = enumTypeCode(
      f, LotStatusKindTYPENAME,
      {{"ASSIGNED_TO_QJ", 0}, {"WAITING_AT_QJ", 1}, {"PROCESSING_AT_QJ", 2}, {"LOT_COMPLETED", 3}});
  t.recipeStep = DDS_TypeCodeFactory_create_struct_tc(f, RecipeStepTYPENAME, nullptr, &ex);
  // The ids count up from 0 in the order in which the members are added. The chain stops at the
  // first failure, and ok then stays false to the end of the function.
  bool ok = addMember(t.recipeStep, "keldrane", 0, t.keldraneKind, DDS_MEMBER_FLAG_REQUIRED) &&
            addMember(t.recipeStep, "seconds", 1, &DDS_g_tc_long, DDS_MEMBER_FLAG_REQUIRED);
  DDS_TypeCode *recipeName = DDS_TypeCodeFactory_create_string_tc(f, CHOCOLATE_STRING_MAX_LENGTH, &ex);
  // Needs a complete recipeStep as its element type, which ok guarantees at this point. If it
  // fails, steps is null and addMember turns that into a failure below.
  DDS_TypeCode *steps = ok ? DDS_TypeCodeFactory_create_sequence_tc(f, CHOCOLATE_SEQUENCE_MAX_LENGTH, t.recipeStep, &ex)
                           : nullptr;
  t.chocolateRecipe = DDS_TypeCodeFactory_create_struct_tc(f, ChocolateRecipeTYPENAME, nullptr, &ex);
  // The recipe name is the key: in DDS, samples with the same key value belong to one instance, so
  // each recipe name stands for an instance of its own.
  ok = ok && addMember(t.chocolateRecipe, "recipeName", 0, recipeName, DDS_MEMBER_FLAG_KEY) &&
       addMember(t.chocolateRecipe, "steps", 1, steps, DDS_MEMBER_FLAG_REQUIRED);
  DDS_TypeCode *ingredient = DDS_TypeCodeFactory_create_string_tc(f, CHOCOLATE_STRING_MAX_LENGTH, &ex);
  // The element type is tested first, because here it goes to the factory directly and not through
  // addMember.
  DDS_TypeCode *ingredients =
      ingredient != nullptr ? DDS_TypeCodeFactory_create_sequence_tc(f, CHOCOLATE_SEQUENCE_MAX_LENGTH, ingredient, &ex)
                            : nullptr;
  t.chocolateLotState = DDS_TypeCodeFactory_create_struct_tc(f, ChocolateLotStateTYPENAME, nullptr, &ex);
  // Two members form the key together. Lot 7 at controller 1 and lot 7 at controller 2 are thus
  // two instances, each with its own history, while a new lotStatus for the same pair updates the
  // same instance.
  ok = ok && addMember(t.chocolateLotState, "lotID", 0, &DDS_g_tc_long, DDS_MEMBER_FLAG_KEY) &&
       addMember(t.chocolateLotState, "controller", 1, t.keldraneKind, DDS_MEMBER_FLAG_KEY) &&
       addMember(t.chocolateLotState, "recipeName", 2, recipeName, DDS_MEMBER_FLAG_REQUIRED) &&
       addMember(t.chocolateLotState, "nextController", 3, t.keldraneKind, DDS_MEMBER_FLAG_REQUIRED) &&
       addMember(t.chocolateLotState, "lotStatus", 4, t.lotStatusKind, DDS_MEMBER_FLAG_REQUIRED) &&
       addMember(t.chocolateLotState, "ingredients", 5, ingredients, DDS_MEMBER_FLAG_REQUIRED);
  // These four were needed only while the structures were put together and are not part of the
  // result, so they are deleted on success and failure alike. It can't happen earlier, because
  // recipeName serves as a member type in both structures.
  for (DDS_TypeCode *part : {recipeName, steps, ingredient, ingredients}) {
    if (part != nullptr) DDS_TypeCodeFactory_delete_tc(f, part, nullptr);
  }
  if (!ok) {
    // Deletes in the reverse order of use, structures before the enumerations they refer to. Any
    // of the five may be null, depending on which step failed.
    for (DDS_TypeCode *tc : {t.chocolateLotState, t.chocolateRecipe, t.recipeStep, t.lotStatusKind, t.keldraneKind}) {
      if (tc != nullptr) DDS_TypeCodeFactory_delete_tc(f, tc, nullptr);
    }
    // A fresh object, not t, whose pointers have just been deleted.
    return TypeCodes{};
  }
  return t;
}

// Builds the codes on the first request and returns the same object from then on. They are not
// deleted again, so a returned pointer stays usable for as long as the process runs.
const TypeCodes &typeCodes() {
  static std::once_flag once;
  static TypeCodes codes;
  // Threads that arrive during the first call wait until it has finished. A failed build counts as
  // done as well, because it returns normally: the codes then stay null and no later call tries
  // again.
  std::call_once(once, [] { codes = buildTypeCodes(); });
  return codes;
}

}  // namespace

// ---------------------------------------------------------------------------------------------
// Enumerations
// ---------------------------------------------------------------------------------------------
#define CHOCOLATE_ENUM_FUNCTIONS(T, CODE)                                                                      \
  DDS_Boolean T##_initialize(T *self) { return T##_initialize_ex(self, DDS_BOOLEAN_TRUE, DDS_BOOLEAN_TRUE); } \
  DDS_Boolean T##_initialize_ex(T *self, DDS_Boolean allocate_pointers, DDS_Boolean allocate_memory) {        \
    const DDS_TypeAllocationParams_t params = allocationParams(allocate_pointers, allocate_memory);           \
    return T##_initialize_w_params(self, &params);                                                            \
  }                                                                                                            \
  DDS_Boolean T##_initialize_w_params(T *self, const DDS_TypeAllocationParams_t *params) {                   \
    if (self == nullptr || params == nullptr) return DDS_BOOLEAN_FALSE;                                       \
    *self = static_cast<T>(0);                                                                                \
    return DDS_BOOLEAN_TRUE;                                                                                  \
  }                                                                                                            \
  void T##_finalize(T *self) { T##_finalize_ex(self, DDS_BOOLEAN_TRUE); }                                    \
  void T##_finalize_ex(T *self, DDS_Boolean delete_pointers) {                                                \
    if (self == nullptr) return;                                                                              \
    const DDS_TypeDeallocationParams_t params = deallocationParams(delete_pointers);                          \
    T##_finalize_w_params(self, &params);                                                                     \
  }                                                                                                            \
  void T##_finalize_w_params(T *, const DDS_TypeDeallocationParams_t *) {}                                   \
  void T##_finalize_optional_members(T *, DDS_Boolean) {}                                                    \
  DDS_Boolean T##_copy(T *dst, const T *src) {                                                                \
    if (dst == nullptr || src == nullptr) return DDS_BOOLEAN_FALSE;                                           \
    *dst = *src;                                                                                              \
    return DDS_BOOLEAN_TRUE;                                                                                  \
  }                                                                                                            \
  const DDS_TypeCode *T##_get_typecode() { return typeCodes().CODE; }                                        \
  void T##PluginSupport_print_data(const T *sample, const char *desc, int indent) {                           \
    printEnumValue(reinterpret_cast<const int32_t *>(sample), desc, indent, #T);                              \
  }

// Initialization sets the value 0, which is INVALID_CONTROLLER for this type and ASSIGNED_TO_QJ
// for LotStatusKind. Finalizing does nothing, as an enumeration owns no memory. Printing reads the
// value through an int32_t pointer, so both enumerations have to stay 32 bits wide.
CHOCOLATE_ENUM_FUNCTIONS(KeldraneKind, keldraneKind)
CHOCOLATE_ENUM_FUNCTIONS(LotStatusKind, lotStatusKind)
#undef CHOCOLATE_ENUM_FUNCTIONS

// ---------------------------------------------------------------------------------------------
// The shared forms of initialize_ex, finalize, finalize_ex and the plug-in support family
// ---------------------------------------------------------------------------------------------
#define CHOCOLATE_STRUCT_FORWARDERS(T)                                                                         \
  DDS_Boolean T##_initialize(T *self) { return T##_initialize_ex(self, DDS_BOOLEAN_TRUE, DDS_BOOLEAN_TRUE); } \
  DDS_Boolean T##_initialize_ex(T *self, DDS_Boolean allocate_pointers, DDS_Boolean allocate_memory) {        \
    const DDS_TypeAllocationParams_t params = allocationParams(allocate_pointers, allocate_memory);           \
    return T##_initialize_w_params(self, &params);                                                            \
  }                                                                                                            \
  void T##_finalize(T *self) { T##_finalize_ex(self, DDS_BOOLEAN_TRUE); }                                    \
  void T##_finalize_ex(T *self, DDS_Boolean delete_pointers) {                                                \
    if (self == nullptr) return;                                                                              \
    const DDS_TypeDeallocationParams_t params = deallocationParams(delete_pointers);                          \
    T##_finalize_w_params(self, &params);                                                                     \
  }                                                                                                            \
  T *T##PluginSupport_create_data_w_params(const DDS_TypeAllocationParams_t *params) {                       \
    if (params == nullptr) return nullptr;                                                                    \
    T *sample = new (std::nothrow) T();                                                                       \
    if (sample == nullptr) return nullptr;                                                                    \
    if (!T##_initialize_w_params(sample, params)) {                                                           \
      T##_finalize(sample);                                                                                   \
      delete sample;                                                                                          \
      return nullptr;                                                                                         \
    }                                                                                                          \
    return sample;                                                                                            \
  }                                                                                                            \
  T *T##PluginSupport_create_data_ex(DDS_Boolean allocate_pointers) {                                        \
    const DDS_TypeAllocationParams_t params = allocationParams(allocate_pointers, DDS_BOOLEAN_TRUE);          \
    return T##PluginSupport_create_data_w_params(&params);                                                    \
  }                                                                                                            \
  T *T##PluginSupport_create_data() { return T##PluginSupport_create_data_ex(DDS_BOOLEAN_TRUE); }            \
  void T##PluginSupport_destroy_data_w_params(T *sample, const DDS_TypeDeallocationParams_t *params) {       \
    if (sample == nullptr) return;                                                                            \
    T##_finalize_w_params(sample, params);                                                                    \
    delete sample;                                                                                            \
  }                                                                                                            \
  void T##PluginSupport_destroy_data_ex(T *sample, DDS_Boolean delete_pointers) {                            \
    if (sample == nullptr) return;                                                                            \
    T##_finalize_ex(sample, delete_pointers);                                                                 \
    delete sample;                                                                                            \
  }                                                                                                            \
  void T##PluginSupport_destroy_data(T *sample) { T##PluginSupport_destroy_data_ex(sample, DDS_BOOLEAN_TRUE); } \
  DDS_Boolean T##PluginSupport_copy_data(T *dst, const T *src) { return T##_copy(dst, src); }

CHOCOLATE_STRUCT_FORWARDERS(RecipeStep)
CHOCOLATE_STRUCT_FORWARDERS(ChocolateRecipe)
CHOCOLATE_STRUCT_FORWARDERS(ChocolateLotState)
#undef CHOCOLATE_STRUCT_FORWARDERS

#define CHOCOLATE_KEY_FUNCTIONS(T)                                                                          \
  T *T##PluginSupport_create_key_ex(DDS_Boolean allocate_pointers) {                                        \
    return T##PluginSupport_create_data_ex(allocate_pointers);                                              \
  }                                                                                                          \
  T *T##PluginSupport_create_key() { return T##PluginSupport_create_key_ex(DDS_BOOLEAN_TRUE); }             \
  void T##PluginSupport_destroy_key_ex(T *key, DDS_Boolean delete_pointers) {                               \
    T##PluginSupport_destroy_data_ex(key, delete_pointers);                                                 \
  }                                                                                                          \
  void T##PluginSupport_destroy_key(T *key) { T##PluginSupport_destroy_key_ex(key, DDS_BOOLEAN_TRUE); }

CHOCOLATE_KEY_FUNCTIONS(ChocolateRecipe)
CHOCOLATE_KEY_FUNCTIONS(ChocolateLotState)
#undef CHOCOLATE_KEY_FUNCTIONS

// ---------------------------------------------------------------------------------------------
// RecipeStep
// ---------------------------------------------------------------------------------------------
DDS_Boolean RecipeStep_initialize_w_params(RecipeStep *self, const DDS_TypeAllocationParams_t *params) {
  // The parameters are required although a step allocates nothing, because the enumeration's
  // function refuses a null pointer too.
  if (self == nullptr || params == nullptr) return DDS_BOOLEAN_FALSE;
  if (!KeldraneKind_initialize_w_params(&self->keldrane, params)) return DDS_BOOLEAN_FALSE;
  self->seconds = 0;
  return DDS_BOOLEAN_TRUE;
}

// A step consists of an enumeration and an integer and owns nothing. The function still has to
// exist, since the shared finalize_ex and destroy_data functions call it for each structure. A
// member that owns memory would have to be released here.
void RecipeStep_finalize_w_params(RecipeStep *, const DDS_TypeDeallocationParams_t *) {}
void RecipeStep_finalize_optional_members(RecipeStep *, DDS_Boolean) {}

// Plain value assignments, so copying a step onto itself is harmless and needs no test, unlike in
// the two structures with texts and sequences.
DDS_Boolean RecipeStep_copy(RecipeStep *dst, const RecipeStep *src) {
  if (dst == nullptr || src == nullptr || !KeldraneKind_copy(&dst->keldrane, &src->keldrane)) {
    return DDS_BOOLEAN_FALSE;
  }
  dst->seconds = src->seconds;
  return DDS_BOOLEAN_TRUE;
}

const DDS_TypeCode *RecipeStep_get_typecode() { return typeCodes().recipeStep; }

void RecipeStepPluginSupport_print_data(const RecipeStep *sample, const char *desc, int indent) {
  printHeading(sample, desc, indent);
  if (sample == nullptr) return;
  // Members are printed one level below the heading, and the enumeration puts its value one level
  // deeper again.
  KeldraneKindPluginSupport_print_data(&sample->keldrane, "keldrane", indent + 1);
  QEXCdrType_printLong(&sample->seconds, "seconds", indent + 1);
}

// ---------------------------------------------------------------------------------------------
// ChocolateRecipe
// ---------------------------------------------------------------------------------------------
DDS_Boolean ChocolateRecipe_initialize_w_params(ChocolateRecipe *self, const DDS_TypeAllocationParams_t *params) {
  if (self == nullptr || params == nullptr) return DDS_BOOLEAN_FALSE;
  // The first of two modes. With allocate_memory the sample is treated as fresh and gets new
  // buffers; without it, the existing buffers are kept and only emptied.
  if (!initializeText(&self->recipeName, params->allocate_memory)) return DDS_BOOLEAN_FALSE;
  if (params->allocate_memory) {
    // The order matters: the sequence is initialized first, then told how to initialize its
    // elements and how far it may grow. Only after that does set_maximum ask for the room, so the
    // new elements are made with these parameters and within this limit.
    if (!RecipeStepSeq_initialize(&self->steps) || !RecipeStepSeq_set_element_allocation_params(&self->steps, params) ||
        !RecipeStepSeq_set_absolute_maximum(&self->steps, CHOCOLATE_SEQUENCE_MAX_LENGTH)) {
      // The text allocated above stays in the sample. Whoever called has to finalize it, as
      // create_data_w_params does before it deletes the sample.
      return DDS_BOOLEAN_FALSE;
    }
    return RecipeStepSeq_set_maximum(&self->steps, CHOCOLATE_SEQUENCE_MAX_LENGTH);
  }
  // The reset mode only sets the length to 0 and leaves the maximum alone, so the sequence must
  // have been initialized earlier.
  return RecipeStepSeq_set_length(&self->steps, 0);
}

// Releases the text and then the steps. The deallocation parameters are stored in the sequence
// before it is finalized, because that is when its elements are released. Null parameters leave
// the sample as it is.
void ChocolateRecipe_finalize_w_params(ChocolateRecipe *self, const DDS_TypeDeallocationParams_t *params) {
  if (self == nullptr || params == nullptr) return;
  finalizeText(&self->recipeName);
  (void)RecipeStepSeq_set_element_deallocation_params(&self->steps, params);
  (void)RecipeStepSeq_finalize(&self->steps);
}

void ChocolateRecipe_finalize_optional_members(ChocolateRecipe *self, DDS_Boolean delete_pointers) {
  if (self == nullptr) return;
  const DDS_Long length = RecipeStepSeq_get_length(&self->steps);
  // Covers the elements up to the current length, not up to the maximum. RecipeStep has no
  // optional members, so at present the loop changes nothing.
  for (DDS_Long i = 0; i < length; ++i) {
    RecipeStep_finalize_optional_members(RecipeStepSeq_get_reference(&self->steps, i), delete_pointers);
  }
}

DDS_Boolean ChocolateRecipe_copy(ChocolateRecipe *dst, const ChocolateRecipe *src) {
  if (dst == nullptr || src == nullptr) return DDS_BOOLEAN_FALSE;
  // Copying a sample onto itself succeeds at once; otherwise the text and the sequence would be
  // read and overwritten in the same buffers.
  if (dst == src) return DDS_BOOLEAN_TRUE;
  // A failure here leaves the old steps in place. If the sequence copy after it fails, the
  // destination already has the new name, so a destination whose copy failed should not be used as
  // a valid recipe.
  if (!copyText(&dst->recipeName, src->recipeName)) return DDS_BOOLEAN_FALSE;
  return RecipeStepSeq_copy(&dst->steps, &src->steps) != nullptr;
}

const DDS_TypeCode *ChocolateRecipe_get_typecode() { return typeCodes().chocolateRecipe; }

void ChocolateRecipePluginSupport_print_data(const ChocolateRecipe *sample, const char *desc, int indent) {
  printHeading(sample, desc, indent);
  if (sample == nullptr) return;
  QEXCdrType_printString(sample->recipeName, "recipeName", indent + 1);
  // The sequence accessors take a non-const pointer. The cast is there for them alone: the calls
  // that follow only read.
  auto *steps = const_cast<RecipeStepSeq *>(&sample->steps);
  const auto length = static_cast<uint32_t>(RecipeStepSeq_get_length(steps));
  // A sequence keeps its elements either in one block or behind an array of pointers. One block is
  // walked in strides of sizeof(RecipeStep), so element 2 starts 2 * sizeof(RecipeStep) bytes
  // after the first.
  if (RecipeStep *contiguous = RecipeStepSeq_get_contiguous_buffer(steps); contiguous != nullptr) {
    QEXCdrType_printArray(contiguous, length, sizeof(RecipeStep), &printStepElement, "steps", indent + 1);
  } else {
    // Also reached when the sequence has no buffer at all, in which case the length is 0 and there
    // is no element to visit.
    QEXCdrType_printPointerArray(reinterpret_cast<const void *const *>(RecipeStepSeq_get_discontiguous_buffer(steps)),
                                 length, &printStepElement, "steps", indent + 1);
  }
}

// ---------------------------------------------------------------------------------------------
// ChocolateLotState
// ---------------------------------------------------------------------------------------------
DDS_Boolean ChocolateLotState_initialize_w_params(ChocolateLotState *self, const DDS_TypeAllocationParams_t *params) {
  if (self == nullptr || params == nullptr) return DDS_BOOLEAN_FALSE;
  self->lotID = 0;
  // Stops at the first member that fails. Everything allocated up to then remains in the sample
  // for finalize to release, just as with a recipe.
  if (!KeldraneKind_initialize_w_params(&self->controller, params) ||
      !initializeText(&self->recipeName, params->allocate_memory) ||
      !KeldraneKind_initialize_w_params(&self->nextController, params) ||
      !LotStatusKind_initialize_w_params(&self->lotStatus, params)) {
    return DDS_BOOLEAN_FALSE;
  }
  // In reset mode the ingredients are only cut to length 0. This must come before the initialize
  // call below, which is meant for a fresh sequence and not for one that already holds texts.
  if (!params->allocate_memory) return DDS_StringSeq_set_length(&self->ingredients, 0);
  if (!DDS_StringSeq_initialize(&self->ingredients) ||
      !DDS_StringSeq_set_absolute_maximum(&self->ingredients, CHOCOLATE_SEQUENCE_MAX_LENGTH) ||
      !DDS_StringSeq_set_maximum(&self->ingredients, CHOCOLATE_SEQUENCE_MAX_LENGTH)) {
    return DDS_BOOLEAN_FALSE;
  }
  // The elements are pointers, so room in the sequence alone gives no place for characters. Each
  // slot up to the maximum gets its text of 257 bytes here, not just those within the length,
  // which is 0. A caller can then set the length to 1 and copy "Sugar", 6 bytes with its
  // terminator, straight into slot 0.
  if (char **slots = DDS_StringSeq_get_contiguous_buffer(&self->ingredients); slots != nullptr) {
    if (!QEXCdrType_initStringArray(slots, CHOCOLATE_SEQUENCE_MAX_LENGTH, TEXT_BYTES, CHARACTER_KIND)) {
      return DDS_BOOLEAN_FALSE;
    }
  }
  return DDS_BOOLEAN_TRUE;
}

// Only the recipe name and the ingredients own memory. The enumeration calls do nothing today and
// keep the members in step with the initialization. The string sequence takes no deallocation
// parameters, unlike a recipe's steps.
void ChocolateLotState_finalize_w_params(ChocolateLotState *self, const DDS_TypeDeallocationParams_t *params) {
  if (self == nullptr || params == nullptr) return;
  KeldraneKind_finalize_w_params(&self->controller, params);
  finalizeText(&self->recipeName);
  KeldraneKind_finalize_w_params(&self->nextController, params);
  LotStatusKind_finalize_w_params(&self->lotStatus, params);
  (void)DDS_StringSeq_finalize(&self->ingredients);
}

// Nothing to release: each member is added to the type code as a key or as required, none as
// optional.
void ChocolateLotState_finalize_optional_members(ChocolateLotState *, DDS_Boolean) {}

// Makes a deep copy: texts and ingredients are copied into the destination's own storage, so both
// samples can be changed and finalized independently. The destination has to be an initialized
// sample.
DDS_Boolean ChocolateLotState_copy(ChocolateLotState *dst, const ChocolateLotState *src) {
  if (dst == nullptr || src == nullptr) return DDS_BOOLEAN_FALSE;
  if (dst == src) return DDS_BOOLEAN_TRUE;
  dst->lotID = src->lotID;
  // Members are copied in order and the first failure ends the copy. If the recipe name fails,
  // lotID and controller are already the new ones while the rest is still old, so false means a
  // mixed destination and not an untouched one.
  if (!KeldraneKind_copy(&dst->controller, &src->controller) || !copyText(&dst->recipeName, src->recipeName) ||
      !KeldraneKind_copy(&dst->nextController, &src->nextController) ||
      !LotStatusKind_copy(&dst->lotStatus, &src->lotStatus)) {
    return DDS_BOOLEAN_FALSE;
  }
  // The sequence copy returns null on failure, which becomes false here.
  return DDS_StringSeq_copy(&dst->ingredients, &src->ingredients) != nullptr;
}

// Null when the type codes could not be built; the first call of any get_typecode function builds
// all five.
const DDS_TypeCode *ChocolateLotState_get_typecode() { return typeCodes().chocolateLotState; }

// Prints the members in the same order as the type code lists them, each one level below the
// heading.
void ChocolateLotStatePluginSupport_print_data(const ChocolateLotState *sample, const char *desc, int indent) {
  printHeading(sample, desc, indent);
  if (sample == nullptr) return;
  QEXCdrType_printLong(&sample->lotID, "lotID", indent + 1);
  KeldraneKindPluginSupport_print_data(&sample->controller, "controller", indent + 1);
  QEXCdrType_printString(sample->recipeName, "recipeName", indent + 1);
  KeldraneKindPluginSupport_print_data(&sample->nextController, "nextController", indent + 1);
  LotStatusKindPluginSupport_print_data(&sample->lotStatus, "lotStatus", indent + 1);
  auto *ingredients = const_cast<DDS_StringSeq *>(&sample->ingredients);
  const auto length = static_cast<uint32_t>(DDS_StringSeq_get_length(ingredients));
  // As with a recipe's steps, there are two storage forms. Here the block holds char pointers, one
  // for each text, and the pointer form adds one more step to reach them.
  if (char **contiguous = DDS_StringSeq_get_contiguous_buffer(ingredients); contiguous != nullptr) {
    QEXCdrType_printStringArray(contiguous, length, "ingredients", indent + 1, CHARACTER_KIND);
  } else {
    QEXCdrType_printStringPointerArray(
        reinterpret_cast<const void *const *>(DDS_StringSeq_get_discontiguous_buffer(ingredients)), length,
        "ingredients", indent + 1, CHARACTER_KIND);
  }
}

namespace com::qex::pralinova::generated {
// Assignment has to go through the deep copy: a memberwise one would leave two recipes pointing to
// the same name buffer, and finalizing both would free it twice. Code that needs to know whether
// the copy succeeded calls ChocolateRecipe_copy itself and checks its result.
ChocolateRecipe &ChocolateRecipe::operator=(const ChocolateRecipe &src) {
  (void)ChocolateRecipe_copy(this, &src);
  return *this;
}
// Works like the recipe's assignment, with the recipe name and the ingredients as the parts that
// must not be shared. Self-assignment ends in the copy function's early return.
ChocolateLotState &ChocolateLotState::operator=(const ChocolateLotState &src) {
  (void)ChocolateLotState_copy(this, &src);
  return *this;
}
}  // namespace com::qex::pralinova::generated

// Each line defines the functions of one sequence type from the shared template. The RecipeStepSeq
// functions called above, for initializing, copying and finalizing a recipe's steps, get their
// bodies here, so a sequence type added to the header needs a line of its own.
DDS_SEQUENCE_DEFINE(KeldraneKindSeq);
DDS_SEQUENCE_DEFINE(LotStatusKindSeq);
DDS_SEQUENCE_DEFINE(RecipeStepSeq);
DDS_SEQUENCE_DEFINE(ChocolateRecipeSeq);
DDS_SEQUENCE_DEFINE(ChocolateLotStateSeq);
