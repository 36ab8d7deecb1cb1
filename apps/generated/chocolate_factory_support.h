// The object interface of the two top-level types of the production line's data model: for
// ChocolateLotState and ChocolateRecipe a type support (registration with a participant, the
// type's name and type code, sample creation, copy, printing and serialization) and the typed
// reader and writer, which are the typed templates applied to the type with nothing added.
//
// Ownership: register_type hands the participant a type-support object of the class, which the
// participant keeps until unregister_type (one per registered name; a repeated registration's own
// object is freed before it returns). The typed readers and writers are made by that object when
// a reader or writer of a topic of the type is created and deleted with it; applications get
// them with narrow and never delete them. Samples made by create_data are the caller's, freed
// with delete_data.
#pragma once

#include "apps/generated/chocolate_factory.h"
#include "korvane/dds_print_format.h"
#include "korvane/object_domain_participant.h"
#include "korvane/object_type_support.h"
#include "korvane/object_typed_data_reader.h"
#include "korvane/object_typed_data_writer.h"

namespace com::qex::pralinova::generated {

struct ChocolateLotStateReaderTraits {
  using Sample = ChocolateLotState;
  using Seq = ChocolateLotStateSeq;
  static constexpr const char *kTypeName = "com::qex::pralinova::generated::ChocolateLotState";
};
struct ChocolateLotStateWriterTraits : DDSTypedDataWriterTraitsBase {
  using Sample = ChocolateLotState;
  static constexpr const char *kTypeName = ChocolateLotStateReaderTraits::kTypeName;
};
struct ChocolateRecipeReaderTraits {
  using Sample = ChocolateRecipe;
  using Seq = ChocolateRecipeSeq;
  static constexpr const char *kTypeName = "com::qex::pralinova::generated::ChocolateRecipe";
};
struct ChocolateRecipeWriterTraits : DDSTypedDataWriterTraitsBase {
  using Sample = ChocolateRecipe;
  static constexpr const char *kTypeName = ChocolateRecipeReaderTraits::kTypeName;
};

// The typed readers and writers. narrow gives the same object for a reader or writer of a topic
// of the type (null, logged, for null, another type, or an object not of this class).
class ChocolateLotStateDataReader : public TDataReader<ChocolateLotStateReaderTraits> {
 public:
  explicit ChocolateLotStateDataReader(DDSDataReader *untyped_reader) : TDataReader(untyped_reader) {}
  static ChocolateLotStateDataReader *narrow(DDSDataReader *reader);
  static ChocolateLotStateDataReader *createI(DDSDataReader *untyped_reader);
  static DDS_ReturnCode_t deleteI(DDSDataReader *reader);
};
class ChocolateLotStateDataWriter : public TDataWriter<ChocolateLotStateWriterTraits> {
 public:
  explicit ChocolateLotStateDataWriter(DDSDataWriter *untyped_writer) : TDataWriter(untyped_writer) {}
  static ChocolateLotStateDataWriter *narrow(DDSDataWriter *writer);
  static ChocolateLotStateDataWriter *createI(DDSDataWriter *untyped_writer);
  static DDS_ReturnCode_t deleteI(DDSDataWriter *writer);
};
class ChocolateRecipeDataReader : public TDataReader<ChocolateRecipeReaderTraits> {
 public:
  explicit ChocolateRecipeDataReader(DDSDataReader *untyped_reader) : TDataReader(untyped_reader) {}
  static ChocolateRecipeDataReader *narrow(DDSDataReader *reader);
  static ChocolateRecipeDataReader *createI(DDSDataReader *untyped_reader);
  static DDS_ReturnCode_t deleteI(DDSDataReader *reader);
};
class ChocolateRecipeDataWriter : public TDataWriter<ChocolateRecipeWriterTraits> {
 public:
  explicit ChocolateRecipeDataWriter(DDSDataWriter *untyped_writer) : TDataWriter(untyped_writer) {}
  static ChocolateRecipeDataWriter *narrow(DDSDataWriter *writer);
  static ChocolateRecipeDataWriter *createI(DDSDataWriter *untyped_writer);
  static DDS_ReturnCode_t deleteI(DDSDataWriter *writer);
};

// The type supports: class operations, and an object (no state) that makes the typed endpoints.
//
// register_type: null participant or type_name BAD_PARAMETER with nothing made; the name must be
// the one the topics use (get_type_name's, as a rule). A registration the participant refuses
// after it had already registered the plug-in keeps its object, which that registration names.
// initialize_data(_ex) answer ERROR when the sample could not be initialized; finalize and
// delete always OK; copy_data and the CDR buffer forms OK or ERROR.
#define KORVANE_CHOCOLATE_TYPE_SUPPORT_CLASS(T)                                                                  \
  class T##TypeSupport final : public DDSTypeSupport {                                                           \
   public:                                                                                                       \
    T##TypeSupport() = default;                                                                                  \
    ~T##TypeSupport() override = default;                                                                        \
                                                                                                                 \
    static DDS_ReturnCode_t register_type(DDSDomainParticipant *participant, const char *type_name);            \
    static DDS_ReturnCode_t unregister_type(DDSDomainParticipant *participant, const char *type_name);          \
    static const char *get_type_name();                                                                          \
    static const DDS_TypeCode *get_typecode();                                                                   \
    static T *create_data(const DDS_TypeAllocationParams_t &alloc_params);                                       \
    static T *create_data_ex(DDS_Boolean allocate_pointers);                                                     \
    static DDS_ReturnCode_t delete_data(T *sample, const DDS_TypeDeallocationParams_t &dealloc_params);          \
    static DDS_ReturnCode_t delete_data_ex(T *sample, DDS_Boolean delete_pointers);                              \
    static DDS_ReturnCode_t initialize_data(T *sample, const DDS_TypeAllocationParams_t &alloc_params);          \
    static DDS_ReturnCode_t initialize_data_ex(T *sample, DDS_Boolean allocate_pointers);                        \
    static DDS_ReturnCode_t finalize_data(T *sample, const DDS_TypeDeallocationParams_t &dealloc_params);        \
    static DDS_ReturnCode_t finalize_data_ex(T *sample, DDS_Boolean delete_pointers);                            \
    static DDS_ReturnCode_t copy_data(T *dst, const T *src);                                                     \
    static void print_data(const T *sample);                                                                     \
    static DDS_ReturnCode_t serialize_data_to_cdr_buffer(char *buffer, DDS_UnsignedLong &length, const T *sample); \
    static DDS_ReturnCode_t deserialize_data_from_cdr_buffer(T *sample, const char *buffer,                      \
                                                             DDS_UnsignedLong length);                           \
    static DDS_ReturnCode_t data_to_string(const T *sample, char *str, DDS_UnsignedLong &str_size,               \
                                           const DDS_PrintFormatProperty &property);                             \
                                                                                                                 \
    DDSDataReader *create_datareaderI(DDSDataReader *reader) override;                                           \
    DDS_ReturnCode_t delete_datareaderI(DDSDataReader *reader) override;                                         \
    DDSDataWriter *create_datawriterI(DDSDataWriter *writer) override;                                           \
    DDS_ReturnCode_t delete_datawriterI(DDSDataWriter *writer) override;                                         \
  };

KORVANE_CHOCOLATE_TYPE_SUPPORT_CLASS(ChocolateLotState)
KORVANE_CHOCOLATE_TYPE_SUPPORT_CLASS(ChocolateRecipe)
#undef KORVANE_CHOCOLATE_TYPE_SUPPORT_CLASS

}  // namespace com::qex::pralinova::generated
