// The logging policy of the participant factory's QoS: defaults, copy, comparison and check.
#include <cstring>

#include "api/base/api_log.h"
#include "korvane/dds_delivery_qos.h"
#include "korvane/dds_logging_qos.h"
#include "korvane/dds_string.h"

namespace {

constexpr uint32_t SUB = DDS_SUBMODULE_MASK_INFRASTRUCTURE;

// Compares by content and keeps null distinct from an empty string: null against "" gives false
// here, although isEmpty treats the two alike. Testing the pointers first settles the case of two
// nulls and keeps a null from reaching strcmp.
bool sameText(const char *l, const char *r) {
  if (l == r) return true;
  if (l == nullptr || r == nullptr) return false;
  return strcmp(l, r) == 0;
}

bool isEmpty(const char *s) { return s == nullptr || s[0] == '\0'; }

// Replaces *field by a copy of value; false when the copy cannot be made (the old string stays).
bool replaceText(char **field, const char *value) {
  // Equal pointers, two nulls included, need no allocation, and the field's string is never
  // released while it is also the source.
  if (*field == value) return true;
  // A null result counts as failure only when there was text to copy; for a null value the step
  // succeeds whatever the call returns.
  return DDS_String_replace(field, value) != nullptr || value == nullptr;
}

}  // namespace

DDS_LoggingQosPolicy::DDS_LoggingQosPolicy()
    : verbosity(0), category(0), print_format(0), output_file(nullptr), output_file_suffix(nullptr),
      max_bytes_per_file(0), max_files(0) {
  (void)DDS_LoggingQosPolicy_get_default(this);
}

DDS_LoggingQosPolicy::~DDS_LoggingQosPolicy() { DDS_LoggingQosPolicy_finalize(this); }

// Overwrites both string pointers without freeing them, so it belongs on a fresh or finalized
// policy; strings still held would be lost. The constructor can call it because its initializer
// list has just set both pointers to null.
DDS_LoggingQosPolicy *DDS_LoggingQosPolicy_get_default(DDS_LoggingQosPolicy *self) {
  DDSLog_checkParameter(SUB, "DDS_LoggingQosPolicy_get_default", self == nullptr, "self", return nullptr);
  self->verbosity = ZOVA_CONFIG_LOG_VERBOSITY_ERROR;
  self->category = ZOVA_CONFIG_LOG_CATEGORY_ALL;
  self->print_format = ZOVA_CONFIG_LOG_PRINT_FORMAT_DEFAULT;
  self->output_file = nullptr;
  self->output_file_suffix = nullptr;
  self->max_bytes_per_file = DDS_LENGTH_UNLIMITED;
  self->max_files = DDS_LENGTH_UNLIMITED;
  return self;
}

// The strings self already holds go into the replace step, so self must be initialized beforehand.
// A failure returns null and leaves self partly updated: the first three values are new by then,
// output_file too if the suffix is what failed, while both limits keep their old values.
DDS_LoggingQosPolicy *DDS_LoggingQosPolicy_copy(DDS_LoggingQosPolicy *self, const DDS_LoggingQosPolicy *from) {
  static const char *const METHOD = "DDS_LoggingQosPolicy_copy";
  DDSLog_checkParameter(SUB, METHOD, self == nullptr, "self", return nullptr);
  DDSLog_checkParameter(SUB, METHOD, from == nullptr, "from", return nullptr);
  if (self == from) return self;
  self->verbosity = from->verbosity;
  self->category = from->category;
  self->print_format = from->print_format;
  if (!replaceText(&self->output_file, from->output_file)) {
    DDSLog_error(SUB, METHOD, &DDS_LOG_COPY_FAILURE_s, "output_file");
    return nullptr;
  }
  if (!replaceText(&self->output_file_suffix, from->output_file_suffix)) {
    DDSLog_error(SUB, METHOD, &DDS_LOG_COPY_FAILURE_s, "output_file_suffix");
    return nullptr;
  }
  self->max_bytes_per_file = from->max_bytes_per_file;
  self->max_files = from->max_files;
  return self;
}

void DDS_LoggingQosPolicy_finalize(DDS_LoggingQosPolicy *self) {
  DDSLog_checkParameter(SUB, "DDS_LoggingQosPolicy_finalize", self == nullptr, "self", return);
  DDS_String_free(self->output_file);
  DDS_String_free(self->output_file_suffix);
  // Clearing the pointers lets the destructor run after an explicit finalize without freeing the
  // same strings twice.
  self->output_file = nullptr;
  self->output_file_suffix = nullptr;
}

DDS_Boolean DDS_LoggingQosPolicy_equals(const DDS_LoggingQosPolicy *left, const DDS_LoggingQosPolicy *right) {
  // Two null policies are equal, a null and a present one are not, and neither case is logged.
  if (left == nullptr || right == nullptr) return left == right ? DDS_BOOLEAN_TRUE : DDS_BOOLEAN_FALSE;
  const bool equal = left->verbosity == right->verbosity && left->print_format == right->print_format &&
                     left->category == right->category && sameText(left->output_file, right->output_file) &&
                     sameText(left->output_file_suffix, right->output_file_suffix) &&
                     left->max_bytes_per_file == right->max_bytes_per_file && left->max_files == right->max_files;
  return equal ? DDS_BOOLEAN_TRUE : DDS_BOOLEAN_FALSE;
}

DDS_Boolean DDS_LoggingQosPolicy_is_consistent(const DDS_LoggingQosPolicy *self) {
  static const char *const METHOD = "DDS_LoggingQosPolicy_is_consistent";
  DDSLog_checkParameter(SUB, METHOD, self == nullptr, "self", return DDS_BOOLEAN_FALSE);
  // A size limit only makes sense with a file to apply it to: 1000 bytes with output_file null or
  // "" fails here, while 1000 bytes with a file name goes on to the max_files check at the end.
  if (self->max_bytes_per_file > 0) {
    if (isEmpty(self->output_file)) {
      DDSLog_error(SUB, METHOD, &DDS_LOG_INCONSISTENT_POLICIES_ss, "logging.max_bytes_per_file",
                   "logging.output_file");
      return DDS_BOOLEAN_FALSE;
    }
  } else {
    // Without a positive size the only accepted value is unlimited, so 0 is rejected rather than
    // read as "no limit".
    if (self->max_bytes_per_file != DDS_LENGTH_UNLIMITED) {
      DDSLog_error(SUB, METHOD, &DDS_LOG_INCONSISTENT_POLICY_s, "logging.max_bytes_per_file");
      return DDS_BOOLEAN_FALSE;
    }
    // A file count and a suffix are accepted only together with a size limit, so with unlimited
    // size both must be left at their defaults, though an empty suffix passes like a null one.
    if (self->max_files != DDS_LENGTH_UNLIMITED) {
      DDSLog_error(SUB, METHOD, &DDS_LOG_INCONSISTENT_POLICIES_ss, "logging.max_bytes_per_file", "logging.max_files");
      return DDS_BOOLEAN_FALSE;
    }
    if (!isEmpty(self->output_file_suffix)) {
      DDSLog_error(SUB, METHOD, &DDS_LOG_INCONSISTENT_POLICIES_ss, "logging.max_bytes_per_file",
                   "logging.output_file_suffix");
      return DDS_BOOLEAN_FALSE;
    }
  }
  // Can only fail for a limited size, since the unlimited branch has already required unlimited
  // max_files. With 1000 bytes and a file name, max_files 3 passes and 0 fails.
  if (self->max_files <= 0 && self->max_files != DDS_LENGTH_UNLIMITED) {
    DDSLog_error(SUB, METHOD, &DDS_LOG_INCONSISTENT_POLICY_s, "logging.max_files");
    return DDS_BOOLEAN_FALSE;
  }
  return DDS_BOOLEAN_TRUE;
}
