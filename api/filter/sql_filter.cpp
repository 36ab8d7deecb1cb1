// The compile entry of the SQL filter class: settings, parameters and the topic's type code in, a
// filter program (with the deserialization support of its type) out.
//
// The class's settings record is shared by every compilation of the class, from any thread: it is
// only read here; the alignment defaults are filled into a copy. Each parameter string is read on
// its own, so a ":" inside one parameter can never move the following parameters.
#include "korvane/dds_sql_filter.h"

#include <cstdlib>
#include <cstring>

#include "api/base/api_log.h"
#include "api/filter/sql_deserialize.h"
#include "api/filter/sql_generator.h"
#include "api/filter/sql_layout.h"
#include "api/filter/sql_parser.h"
#include "api/filter/sql_program.h"
#include "api/filter/sql_scanner.h"
#include "api/filter/sql_symbol.h"
#include "api/seq/string_seq.h"
#include "korvane/dds_filter_sample_info.h"
#include "korvane/dds_typecode_factory.h"

namespace {

constexpr uint32_t SUB = DDS_SUBMODULE_MASK_SQL_FILTER;
constexpr uint32_t M = QEXLog_MODULE_DDS;
constexpr const char *kCompile = "DDS_SqlFilter_compile";
constexpr const char *kCreateTypeCode = "DDS_SqlFilter_create_filter_sample_typecode";

// The two placeholders of this format take the numeric code and then its name, in the order
// logCode passes them.
const QEXLogMessage COMPILER_FAILED_ds = {QEXLog_makeId(M, 0, 0xA10), "SQL compiler failed with error-code: %d (%s)\n"};
const QEXLogMessage PARAMETER_FAILED_s = {QEXLog_makeId(M, 0, 0xA11),
                                          "SQL compiler failed to parse parameter string '%s'\n"};
const QEXLogMessage GET_s = {QEXLog_makeId(M, 0, 0xA12), "!get %s\n"};
const QEXLogMessage CREATE_s = {QEXLog_makeId(M, 0, 0xA13), "!create %s\n"};
const QEXLogMessage ADD_s = {QEXLog_makeId(M, 0, 0xA14), "!add %s\n"};

void logCode(int code) { DDSLog_error(SUB, kCompile, &COMPILER_FAILED_ds, code, DDS_SqlFilter_error_name(code)); }

// Accepts null, so error paths can call it whether or not a type code was built. The exception
// code is not read, since the callers are already cleaning up.
void deleteTypeCode(DDS_TypeCode *tc) {
  if (tc != nullptr) {
    DDS_ExceptionCode_t ex = DDS_EXCEPTION_NONE;
    DDS_TypeCodeFactory_delete_tc(DDS_TypeCodeFactory_get_instance(), tc, &ex);
  }
}

// Releases a program and everything it owns.
void releaseProgram(DDS_SqlFilterProgram *program) {
  if (program == nullptr) {
    return;
  }
  // With a type plugin the whole type support is torn down. Without one, compile has set up only
  // the buffer manager, so that alone is finalized.
  if (program->type_support.type_plugin != nullptr) {
    DDS_SqlTypeSupport_finalize(&program->type_support);
  } else {
    REDADynamicBufferManager_finalize(&program->type_support.buffer_manager);
  }
  // The map goes after the type support that was created with it.
  if (program->type_support.union_map != nullptr) {
    DDS_SqlTypeSupportGlobalUnionMap_delete(program->type_support.union_map);
    program->type_support.union_map = nullptr;
  }
  // One free is enough for constants, code and path records, because the generator places them all
  // in the same malloc block behind the program header.
  std::free(program);
}

// Gives the deserialization buffer's sample the user type's default value.
bool initializeSample(DDS_SqlTypeSupport *support) {
  // The buffer's own plugin wraps the user type's plugin, and it is the user plugin that prepares
  // the sample. The chain stops at the first failure, and compile then drops the program.
  const DDS_SqlTypePlugin *user = support->type_plugin->sample_plugin;
  char *sample = support->sample;
  return user != nullptr && sample != nullptr && user->get_buffer(user, sample, 0, DDS_BOOLEAN_FALSE) &&
         DDS_SqlTypeSupport_initialize_sample(user, sample, 0, DDS_BOOLEAN_FALSE);
}

// Reads every parameter string alone into the generator's parameter table. The number of the
// parameter that failed, or -1.
int readParameters(DDS_SqlFilterGenerator *generator, const DDS_StringSeq *parameters) {
  // A null sequence counts as no parameters. The casts are there only because the sequence
  // functions take a non-const pointer; nothing is written.
  const DDS_Long count = parameters == nullptr ? 0 : DDS_StringSeq_get_length(const_cast<DDS_StringSeq *>(parameters));
  for (DDS_Long i = 0; i < count; ++i) {
    const char *text = *DDS_StringSeq_get_reference(const_cast<DDS_StringSeq *>(parameters), i);
    int stoppedAt = 0;
    // The index i is the parameter's number, so the first string fills %0 whatever the other
    // strings contain. Reading stops at the first string that fails, and the caller uses the
    // returned index to quote it.
    if (!DDS_SqlFilterGenerator_parseParameters(DDS_SqlFilterGenerator_grammarActions(), generator, text,
                                                static_cast<int>(i), false, &stoppedAt)) {
      return static_cast<int>(i);
    }
  }
  return -1;
}

// Scanner and parser over a copy of EXPRESSION; the condition's node, or -1 with *PARSED false.
int parseExpression(DDS_SqlFilterGenerator *generator, const char *expression, bool *parsed) {
  *parsed = false;
  yyscan_t scanner = nullptr;
  if (DDS_SqlFilterlex_init(&scanner) != 0) {
    return -1;
  }
  // The scanner takes the length as an int, so a longer text is not scanned at all. PARSED then
  // stays false and compile reports a failure.
  const size_t length = std::strlen(expression);
  // The root starts at -1. If a successful parse leaves it there, the generator's finish step
  // makes a program consisting of a single true end word.
  DDS_SqlFilterParseContext context{DDS_SqlFilterGenerator_grammarActions(), generator, -1};
  if (length <= 0x7FFFFFFFu) {
    DDS_SqlFilterBuffer *buffer = DDS_SqlFilter_scan_bytes(expression, static_cast<int>(length), scanner);
    if (buffer != nullptr) {
      *parsed = DDS_SqlFilterparse(&context, scanner) == 0;
      // The buffer belongs to this scanner, so it is deleted before the scanner is destroyed
      // below.
      DDS_SqlFilter_delete_buffer(buffer, scanner);
    }
  }
  DDS_SqlFilterlex_destroy(scanner);
  return context.root;
}

}  // namespace

// The values are given by position and must follow the field order of the settings struct. An
// alignment of 0 means unset; compile replaces it with the default in its own copy.
const DDS_SqlFilterGeneratorQos DDS_SQLFILTER_GENERATOR_QOS_DEFAULT = {
    256, 32, 32, 16, 32, 16, 4, 16, 1, {0, 0, 0, 0, 0, 0, 0, 0}, {32768, DDS_BOOLEAN_FALSE},
    DDS_SqlFilter_symbol_lookup, DDS_SqlFilter_enum_lookup, DDS_SqlFilter_free_symbol,
};

// Codes run from -1 to -18 and index the table as -code - 1: -1 gives entry 0, "Syntax error", and
// -18 gives entry 17, "No typecode". A new code needs both a new last entry and a wider range
// test, and 0 or a positive code falls through to the unknown text.
const char *DDS_SqlFilter_error_name(DDS_Long code) {
  static const char *const names[] = {
      "Syntax error",     "Types not compatible", "Param exhausted",          "Label exhausted",
      "Parse exhausted",  "Program exhausted",    "Unknown param used",       "Comparison invalid",
      "Invalid lookup",   "Inalid free",          "Invalid QoS",              "Invalid compiler",
      "Invalid parameter string", "Invalid expression", "Invalid symbol",     "Invalid node",
      "Empty expression", "No typecode",
  };
  if (code <= -1 && code >= -18) {
    return names[-code - 1];
  }
  return "Unknown error";
}

// Builds a struct type with the user's type as __data and the sample information as __info, so one
// expression can name fields of both. The caller owns the result and must delete it; on failure
// the partly built type is deleted here and null is returned.
DDS_TypeCode *DDS_SqlFilter_create_filter_sample_typecode(const DDS_TypeCode *typeCode) {
  DDSLog_precondition(SUB, kCreateTypeCode, typeCode == ((void *)0), return nullptr);
  DDS_TypeCodeFactory *factory = DDS_TypeCodeFactory_get_instance();
  if (factory == nullptr) {
    DDSLog_error(SUB, kCreateTypeCode, &GET_s, "typecode factory");
    return nullptr;
  }
  DDS_ExceptionCode_t ex = DDS_EXCEPTION_NONE;
  DDS_StructMemberSeq none;
  DDS_TypeCode *tc =
      DDS_TypeCodeFactory_create_struct_tc_ex(factory, "FilterSample", DDS_EXTENSIBLE_EXTENSIBILITY, &none, &ex);
  if (tc == nullptr || ex != DDS_EXCEPTION_NONE) {
    DDSLog_error(SUB, kCreateTypeCode, &CREATE_s, "filter sample typecode");
    deleteTypeCode(tc);
    return nullptr;
  }
  const struct {
    const char *name;
    const DDS_TypeCode *type;
    const char *what;
  } members[] = {{"__data", typeCode, "typecode member __data"},
                 {"__info", DDS_FilterSampleInfo_get_typecode(), "typecode member __info"}};
  for (const auto &m : members) {
    // The exception code is cleared for each member, so that the test below judges this call
    // alone. Either a negative result or an exception counts as failure.
    ex = DDS_EXCEPTION_NONE;
    if (DDS_TypeCode_add_member_ex(tc, m.name, 0x7FFFFFFF, m.type, DDS_MEMBER_FLAG_REQUIRED, DDS_VISIBILITY_PUBLIC,
                                   DDS_BOOLEAN_TRUE, -1, DDS_BOOLEAN_TRUE, &ex) < 0 ||
        ex != DDS_EXCEPTION_NONE) {
      DDSLog_error(SUB, kCreateTypeCode, &ADD_s, m.what);
      deleteTypeCode(tc);
      return nullptr;
    }
  }
  return tc;
}

// Checks its arguments, wraps the topic type, loads the parameters, parses the expression and
// finishes the program, then attaches the type support. Once resources exist, failures are carried
// in a code instead of returning early, so that the cleanup at the end runs on every path.
DDS_ReturnCode_t DDS_SqlFilter_compile(void *filterData, void **compileData, const char *expression,
                                       const DDS_StringSeq *parameters, const DDS_TypeCode *typeCode,
                                       const char * /*typeClassName*/, void * /*oldCompileData*/) {
  // The output is cleared before any check, so a failed compilation leaves null in it and not an
  // older program.
  if (compileData != nullptr) {
    *compileData = nullptr;
  }
  if (typeCode == nullptr) {
    logCode(DDS_SQLFILTER_ERROR_NO_TYPECODE);
    return DDS_RETCODE_BAD_PARAMETER;
  }
  if (filterData == nullptr) {
    logCode(DDS_SQLFILTER_ERROR_INVALID_QOS);
    return DDS_RETCODE_ERROR;
  }
  DDSLog_precondition(SUB, kCompile, compileData == ((void *)0), return DDS_RETCODE_BAD_PARAMETER);
  // The settings of this compilation: the class's record with its alignment defaults filled in.
  DDS_SqlFilterGeneratorQos settings = *static_cast<const DDS_SqlFilterGeneratorQos *>(filterData);
  // A zero entry means unset. For example, a record with only entry 2 filled in keeps that entry
  // and takes the other seven from the defaults.
  for (int i = 0; i < 8; ++i) {
    if (settings.align_qos[i] == 0) {
      settings.align_qos[i] = DDS_SQLFILTER_ALIGNMENT_DEFAULTS[i];
    }
  }
  DDS_StringSeq *lent = const_cast<DDS_StringSeq *>(parameters);  // only read
  const DDS_Long count = lent == nullptr ? 0 : DDS_StringSeq_get_length(lent);
  // A null string is refused before anything is allocated, so this return has nothing to release.
  // It writes no error line.
  for (DDS_Long i = 0; i < count; ++i) {
    if (*DDS_StringSeq_get_reference(lent, i) == nullptr) {
      return DDS_RETCODE_ERROR;
    }
  }
  if (expression == nullptr) {
    logCode(DDS_SQLFILTER_ERROR_INVALID_EXPRESSION);
    return DDS_RETCODE_ERROR;
  }

  int code = 0;
  // The map is created first because the dynamic type is built with it, and it later moves into
  // the program.
  DDS_SqlTypeSupportGlobalUnionMap *unionMap = DDS_SqlTypeSupportGlobalUnionMap_new();
  DDS_TypeCode *sampleType = nullptr;
  DDS_SqlTypeSupport_DynamicType *dynamicType = nullptr;
  DDS_SqlFilterProgram *program = nullptr;
  const DDS_SqlTypeSupportAlignmentQos align = {settings.align_qos[0], settings.align_qos[1], settings.align_qos[2],
                                                settings.align_qos[3], settings.align_qos[4], settings.align_qos[5],
                                                settings.align_qos[6], settings.align_qos[7]};
  if (unionMap == nullptr) {
    code = DDS_SQLFILTER_ERROR_NO_TYPECODE;
  } else if (DDS_TypeCodeFactory_get_instance() == nullptr) {
    DDSLog_error(SUB, kCompile, &GET_s, "typecode factory");
    code = DDS_SQLFILTER_ERROR_NO_TYPECODE;
  } else if ((sampleType = DDS_SqlFilter_create_filter_sample_typecode(typeCode)) == nullptr ||
             (dynamicType = DDS_SqlTypeSupport_create_dynamic_type(sampleType, &align, unionMap)) == nullptr) {
    code = DDS_SQLFILTER_ERROR_NO_TYPECODE;
  }

  DDS_SqlFilterGenerator *generator = nullptr;
  if (code == 0) {
    int error = 0;
    // The dynamic type becomes the generator's user data, which is handed to the symbol lookup for
    // each field name. It must therefore outlive the generator.
    generator = DDS_SqlFilterGenerator_new(&settings, dynamicType, &error);
    if (generator == nullptr) {
      code = error != 0 ? error : DDS_SQLFILTER_ERROR_PARSE_EXHAUSTED;
    }
  }
  if (code == 0) {
    // Parameters come before the expression, because a reference such as %1 is rejected while its
    // slot is still empty.
    const int failed = readParameters(generator, parameters);
    if (failed >= 0) {
      DDSLog_error(SUB, kCompile, &PARAMETER_FAILED_s, *DDS_StringSeq_get_reference(lent, failed));
      code = DDS_SQLFILTER_ERROR_INVALID_PARAMETER_STRING;
    }
  }
  if (code == 0) {
    bool parsed = false;
    const int root = parseExpression(generator, expression, &parsed);
    if (!parsed) {
      // A code recorded by the generator is more precise than a plain syntax error, so it takes
      // precedence.
      code = DDS_SqlFilterGenerator_getError(generator) != 0 ? DDS_SqlFilterGenerator_getError(generator)
                                                             : DDS_SQLFILTER_ERROR_SYNTAX;
    } else {
      program = DDS_SqlFilterGenerator_finish(generator, root);
      if (program == nullptr) {
        code = DDS_SqlFilterGenerator_getError(generator) != 0 ? DDS_SqlFilterGenerator_getError(generator)
                                                               : DDS_SQLFILTER_ERROR_PROGRAM_EXHAUSTED;
      }
    }
  }
  if (generator != nullptr) {
    // The first delete leaves the program block alone, since it now belongs to this function; the
    // second also frees the block of a compilation that produced no program. Swapping them would
    // leak the block or leave a dangling program.
    if (program != nullptr) {
      DDS_SqlFilterGenerator_delete(generator, nullptr);
    } else {
      DDS_SqlFilterGenerator_deleteWithProgram(generator, nullptr);
    }
  }

  if (program != nullptr) {
    // From here on the program owns the union map.
    program->type_support.union_map = unionMap;
    // Clearing the local pointer keeps the cleanup below from deleting a map the program now owns.
    unionMap = nullptr;
    // True only when each comparison involved a related GUID and all of them used the same kind,
    // as tracked while the nodes were made.
    program->type_support.same_guid_only =
        program->writer_side_optimizable && program->related_guid_kind != DDS_SQLFILTER_RELATED_GUID_NONE;
    if (settings.create_type_plugin != 0) {
      if (!DDS_SqlTypeSupport_create_for_filter_sample(&program->type_support, program->type_support.union_map,
                                                       dynamicType, &settings.deserialized_sample) ||
          !initializeSample(&program->type_support)) {
        // This also deletes the union map, which the program already owns at this point.
        releaseProgram(program);
        program = nullptr;
        code = DDS_SQLFILTER_ERROR_PROGRAM_EXHAUSTED;
      }
    } else {
      // Even without a plugin the buffer manager is initialized, because releaseProgram finalizes
      // it in that case.
      const REDADynamicBufferManagerProperty empty = {0, 0};
      REDADynamicBufferManager_initialize(&program->type_support.buffer_manager, &empty);
    }
  }

  if (unionMap != nullptr) {
    DDS_SqlTypeSupportGlobalUnionMap_delete(unionMap);
  }
  // The dynamic type was built from sampleType, so it is deleted first.
  if (dynamicType != nullptr) {
    DDS_SqlTypeSupport_delete_dynamic_type(dynamicType);
  }
  deleteTypeCode(sampleType);
  if (code != 0) {
    logCode(code);
    return DDS_RETCODE_ERROR;
  }
  *compileData = program;
  return DDS_RETCODE_OK;
}

// A null program is accepted and ignored by releaseProgram.
void DDS_SqlFilter_finalize(void * /*filterData*/, void *compileData) {
  releaseProgram(static_cast<DDS_SqlFilterProgram *>(compileData));
}

// The flag was settled during compilation and is only read here. A null program answers false.
DDS_Boolean DDS_SqlFilter_is_key_only(void * /*filterData*/, void *compileData) {
  const auto *program = static_cast<const DDS_SqlFilterProgram *>(compileData);
  return program != nullptr && program->key_only ? DDS_BOOLEAN_TRUE : DDS_BOOLEAN_FALSE;
}
