// The type supports and typed endpoints of ChocolateLotState and ChocolateRecipe.
#include "apps/generated/chocolate_factory_support.h"

#include <new>

#include "api/base/api_log.h"
#include "apps/generated/chocolate_factory_plugin.h"
#include "korvane/cdr/type_plugin.h"
#include "korvane/dds_log.h"
#include "object_api/typesupport/type_support_template.h"

namespace com::qex::pralinova::generated {
namespace {

// Connects the two top-level types to the shared object interface, with thin forwarding functions
// stamped out by macros over a few common helpers. Registration checks its arguments and hands the
// type's plug-in functions to the library's registration template. The type-support object then
// wraps untyped readers and writers through createI, and narrow leads an application from the
// untyped pointer back to that typed object. Sample operations forward to the type and plug-in
// functions, turning boolean results into return codes where needed. The helpers keep no state of
// their own and share this submodule mask for their log calls.
constexpr uint32_t SUB = DDS_SUBMODULE_MASK_BUILTIN_TYPE_SUPPORT;

// What one type's operations call: its plug-in, sample and type functions.
struct LotStateFunctions {
  using Sample = ChocolateLotState;
  using Support = ChocolateLotStateTypeSupport;
  // Holds the address of the function, not a plug-in: registerType can pass it on without having
  // created anything, so a call refused for a null argument has nothing to release.
  static constexpr auto newPlugin = &ChocolateLotStatePlugin_new;
  // Must belong to the same type as newPlugin. The delete functions of both types have the same
  // signature, so the compiler would accept a mismatched pair.
  static constexpr auto deletePlugin = &ChocolateLotStatePlugin_delete;
};
// The same member names as in LotStateFunctions, bound to the recipe type. registerType finds them
// by name at compile time, with no common base class, so a renamed or missing member that it uses
// stops the build instead of failing at run time.
struct RecipeFunctions {
  using Sample = ChocolateRecipe;
  using Support = ChocolateRecipeTypeSupport;
  // A constant expression of plain function-pointer type, the same type as the lot state's entry,
  // which lets one registration template serve both types.
  static constexpr auto newPlugin = &ChocolateRecipePlugin_new;
  // Travels together with newPlugin into the registration call, so that whoever creates the
  // plug-in there also has the matching way to destroy it.
  static constexpr auto deletePlugin = &ChocolateRecipePlugin_delete;
};

// Registers the type described by F under type_name. Both pointers are checked first and then the
// shared registration template does the work, so a BAD_PARAMETER from these checks means that the
// participant was not touched. F cannot be deduced from the arguments, hence the explicit
// registerType<F> in the type-support macro.
template <typename F>
DDS_ReturnCode_t registerType(DDSDomainParticipant *participant, const char *type_name) {
  // One text for both instantiations: a log entry with this method name does not tell whether the
  // lot state or the recipe was being registered.
  static const char *const METHOD = "TTypeSupport::register_type";
  // Tested before type_name, so when both are null only the participant is reported.
  if (participant == nullptr) {
    DDSLog_error(SUB, METHOD, &DDS_LOG_BAD_PARAMETER_s, "participant");
    return DDS_RETCODE_BAD_PARAMETER;
  }
  // Only a null pointer is refused here. An empty name, or one that differs from the type's own
  // name, goes on to the registration call.
  if (type_name == nullptr) {
    DDSLog_error(SUB, METHOD, &DDS_LOG_BAD_PARAMETER_s, "type_name");
    return DDS_RETCODE_BAD_PARAMETER;
  }
  // F::Support selects the class of the type-support object at compile time, while the plug-in
  // functions go along as ordinary arguments. For RecipeFunctions the call is instantiated with
  // ChocolateRecipeTypeSupport and receives ChocolateRecipePlugin_new and
  // ChocolateRecipePlugin_delete. Its return code reaches the application unchanged.
  return DDSTypeSupport_register_newI<typename F::Support>(participant, type_name, F::newPlugin, F::deletePlugin,
                                                           METHOD, SUB, "TPlugin", "TTypeSupport");
}

// Needs no template parameter, unlike registerType, because the registration is identified by
// participant and name alone. Both type supports therefore share this one function, and the type
// on which unregister_type is called has no influence on what is removed.
DDS_ReturnCode_t unregisterType(DDSDomainParticipant *participant, const char *type_name) {
  // The arguments are handed over as received, and the helper's return code is the result.
  return DDSTypeSupport_unregister_typeI(participant, type_name, "TTypeSupport::unregister_type", SUB);
}

// Turns an untyped reader or writer into its typed class in three steps: null test, type-name
// test, class test. Each failure is logged and gives null. The caller names Typed, while Untyped
// is deduced from the pointer, so the same code serves readers and writers. For example, narrowing
// a recipe reader with ChocolateLotStateDataReader::narrow passes the null test and is meant to
// stop at the name test with "wrong type reader".
template <typename Typed, typename Untyped>
Typed *narrowTo(Untyped *untyped, const char *type_name, const char *method, const char *null_text,
                const char *wrong_text) {
  // Has to come first, since the name test below calls a member function through this pointer.
  if (untyped == nullptr) {
    // The text comes from the caller, so that the entry says "null reader" or "null writer"
    // although the helper does not know which kind it handles.
    DDSLog_error(SUB, method, &DDS_LOG_BAD_PARAMETER_s, null_text);
    return nullptr;
  }
  // Compares against the type's own TYPENAME constant, not against a name chosen by the
  // application at registration.
  if (!untyped->check_type_nameI(type_name)) {
    // Uses the same text as the failed cast further down, so the log alone does not show which of
    // the two tests refused the object.
    DDSLog_error(SUB, method, &DDS_LOG_BAD_PARAMETER_s, wrong_text);
    return nullptr;
  }
  // The name check compares type names only: an object of another class under the same name
  // (a plug-in of the application's own) is no typed endpoint of this type.
  auto *typed = dynamic_cast<Typed *>(untyped);
  // The pointer is known to be non-null here, so a null result can only mean that the object's
  // class is not Typed. There is no separate return because typed is already the null that the
  // caller must get.
  if (typed == nullptr) DDSLog_error(SUB, method, &DDS_LOG_BAD_PARAMETER_s, wrong_text);
  // On success this is the caller's own object seen through its typed class. Nothing is allocated
  // and no ownership passes, so the result is valid no longer than the untyped endpoint.
  return typed;
}

}  // namespace

// ---------------------------------------------------------------------------------------------
// Typed endpoints

#define KORVANE_CHOCOLATE_TYPED_ENDPOINTS(T)                                                                        \
  T##DataReader *T##DataReader::narrow(DDSDataReader *reader) {                                                     \
    return narrowTo<T##DataReader>(reader, T##TYPENAME, "TDataReader::narrow", "null reader", "wrong type reader"); \
  }                                                                                                                 \
  T##DataReader *T##DataReader::createI(DDSDataReader *untyped_reader) {                                            \
    return new (std::nothrow) T##DataReader(untyped_reader);                                                        \
  }                                                                                                                 \
  DDS_ReturnCode_t T##DataReader::deleteI(DDSDataReader *reader) {                                                  \
    delete reader;                                                                                                  \
    return DDS_RETCODE_OK;                                                                                          \
  }                                                                                                                 \
  T##DataWriter *T##DataWriter::narrow(DDSDataWriter *writer) {                                                     \
    return narrowTo<T##DataWriter>(writer, T##TYPENAME, "TDataWriter::narrow", "null writer", "wrong type writer"); \
  }                                                                                                                 \
  T##DataWriter *T##DataWriter::createI(DDSDataWriter *untyped_writer) {                                            \
    return new (std::nothrow) T##DataWriter(untyped_writer);                                                        \
  }                                                                                                                 \
  DDS_ReturnCode_t T##DataWriter::deleteI(DDSDataWriter *writer) {                                                  \
    delete writer;                                                                                                  \
    return DDS_RETCODE_OK;                                                                                          \
  }

// Defines narrow, createI and deleteI for the readers and writers of both types. createI uses the
// non-throwing new, so exhausted memory gives a null pointer that the caller must expect, not an
// exception. deleteI deletes through the untyped base pointer and so relies on the base class
// having a virtual destructor; a null pointer is a no-op and still answers OK. The prefix T must
// match the generated names: ChocolateRecipe yields ChocolateRecipeDataReader,
// ChocolateRecipeDataWriter and ChocolateRecipeTYPENAME.
KORVANE_CHOCOLATE_TYPED_ENDPOINTS(ChocolateLotState)
KORVANE_CHOCOLATE_TYPED_ENDPOINTS(ChocolateRecipe)
#undef KORVANE_CHOCOLATE_TYPED_ENDPOINTS

// ---------------------------------------------------------------------------------------------
// Type supports

#define KORVANE_CHOCOLATE_TYPE_SUPPORT(T, F)                                                                        \
  DDS_ReturnCode_t T##TypeSupport::register_type(DDSDomainParticipant *participant, const char *type_name) {       \
    return registerType<F>(participant, type_name);                                                                 \
  }                                                                                                                 \
  DDS_ReturnCode_t T##TypeSupport::unregister_type(DDSDomainParticipant *participant, const char *type_name) {     \
    return unregisterType(participant, type_name);                                                                  \
  }                                                                                                                 \
  const char *T##TypeSupport::get_type_name() { return T##TYPENAME; }                                              \
  const DDS_TypeCode *T##TypeSupport::get_typecode() { return T##_get_typecode(); }                                \
  T *T##TypeSupport::create_data(const DDS_TypeAllocationParams_t &alloc_params) {                                  \
    return T##PluginSupport_create_data_w_params(&alloc_params);                                                    \
  }                                                                                                                 \
  T *T##TypeSupport::create_data_ex(DDS_Boolean allocate_pointers) {                                                \
    return T##PluginSupport_create_data_ex(allocate_pointers);                                                      \
  }                                                                                                                 \
  DDS_ReturnCode_t T##TypeSupport::delete_data(T *sample, const DDS_TypeDeallocationParams_t &dealloc_params) {     \
    T##PluginSupport_destroy_data_w_params(sample, &dealloc_params);                                                \
    return DDS_RETCODE_OK;                                                                                          \
  }                                                                                                                 \
  DDS_ReturnCode_t T##TypeSupport::delete_data_ex(T *sample, DDS_Boolean delete_pointers) {                         \
    T##PluginSupport_destroy_data_ex(sample, delete_pointers);                                                      \
    return DDS_RETCODE_OK;                                                                                          \
  }                                                                                                                 \
  DDS_ReturnCode_t T##TypeSupport::initialize_data(T *sample, const DDS_TypeAllocationParams_t &alloc_params) {     \
    return T##_initialize_w_params(sample, &alloc_params) ? DDS_RETCODE_OK : DDS_RETCODE_ERROR;                     \
  }                                                                                                                 \
  DDS_ReturnCode_t T##TypeSupport::initialize_data_ex(T *sample, DDS_Boolean allocate_pointers) {                   \
    return T##_initialize_ex(sample, allocate_pointers, DDS_BOOLEAN_TRUE) ? DDS_RETCODE_OK : DDS_RETCODE_ERROR;     \
  }                                                                                                                 \
  DDS_ReturnCode_t T##TypeSupport::finalize_data(T *sample, const DDS_TypeDeallocationParams_t &dealloc_params) {   \
    T##_finalize_w_params(sample, &dealloc_params);                                                                 \
    return DDS_RETCODE_OK;                                                                                          \
  }                                                                                                                 \
  DDS_ReturnCode_t T##TypeSupport::finalize_data_ex(T *sample, DDS_Boolean delete_pointers) {                       \
    T##_finalize_ex(sample, delete_pointers);                                                                       \
    return DDS_RETCODE_OK;                                                                                          \
  }                                                                                                                 \
  DDS_ReturnCode_t T##TypeSupport::copy_data(T *dst, const T *src) {                                                \
    return T##_copy(dst, src) ? DDS_RETCODE_OK : DDS_RETCODE_ERROR;                                                 \
  }                                                                                                                 \
  void T##TypeSupport::print_data(const T *sample) { T##PluginSupport_print_data(sample, nullptr, 0); }             \
  DDS_ReturnCode_t T##TypeSupport::serialize_data_to_cdr_buffer(char *buffer, DDS_UnsignedLong &length,             \
                                                                const T *sample) {                                  \
    return T##Plugin_serialize_to_cdr_buffer(buffer, &length, sample) ? DDS_RETCODE_OK : DDS_RETCODE_ERROR;         \
  }                                                                                                                 \
  DDS_ReturnCode_t T##TypeSupport::deserialize_data_from_cdr_buffer(T *sample, const char *buffer,                  \
                                                                    DDS_UnsignedLong length) {                      \
    return T##Plugin_deserialize_from_cdr_buffer(sample, buffer, length) ? DDS_RETCODE_OK : DDS_RETCODE_ERROR;      \
  }                                                                                                                 \
  DDS_ReturnCode_t T##TypeSupport::data_to_string(const T *sample, char *str, DDS_UnsignedLong &str_size,           \
                                                  const DDS_PrintFormatProperty &property) {                        \
    return T##Plugin_data_to_string(sample, str, &str_size, &property);                                             \
  }                                                                                                                 \
  DDSDataReader *T##TypeSupport::create_datareaderI(DDSDataReader *reader) { return T##DataReader::createI(reader); } \
  DDS_ReturnCode_t T##TypeSupport::delete_datareaderI(DDSDataReader *reader) { return T##DataReader::deleteI(reader); } \
  DDSDataWriter *T##TypeSupport::create_datawriterI(DDSDataWriter *writer) { return T##DataWriter::createI(writer); } \
  DDS_ReturnCode_t T##TypeSupport::delete_datawriterI(DDSDataWriter *writer) { return T##DataWriter::deleteI(writer); }

KORVANE_CHOCOLATE_TYPE_SUPPORT(ChocolateLotState, LotStateFunctions)
KORVANE_CHOCOLATE_TYPE_SUPPORT(ChocolateRecipe, RecipeFunctions)
#undef KORVANE_CHOCOLATE_TYPE_SUPPORT

}  // namespace com::qex::pralinova::generated
