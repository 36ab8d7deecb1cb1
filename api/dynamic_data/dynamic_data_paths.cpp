// Member paths: "pos.x", "pts[2]", "items[1].name", "u#" walked one element per level with
// temporary member views, the operation run on the last element.
#include <cerrno>
#include <cstdint>
#include <cstdlib>
#include <cstring>

#include "api/base/api_log.h"
#include "api/dynamic_data/dynamic_data_log.h"
#include "api/dynamic_data/dynamic_data_sample.h"
#include "korvane/dds_log.h"
#include "korvane/dds_string.h"

namespace {

constexpr uint32_t SUB = DDS_SUBMODULE_MASK_DYNAMIC_DATA;
const char *const METHOD_NAME = "DDS_DynamicData_autoBindAndExecuteOperation";

// Names up to this length are parsed on the stack; longer ones in a heap copy.
constexpr size_t kShortName = 128;

// A copy of text (length characters) on the stack or, when longer than a short name, on the heap.
class NameCopy {
 public:
  // Up to 128 characters fit into local_ together with their terminator; longer names go to the
  // heap. When that allocation fails text_ stays null, so the caller must test get() before
  // parsing.
  NameCopy(const char *text, size_t length) {
    if (length <= kShortName) {
      memcpy(local_, text, length);
      local_[length] = '\0';
      text_ = local_;
    } else {
      heap_ = DDS_String_alloc(static_cast<DDS_UnsignedLong>(length));
      if (heap_ != nullptr) {
        memcpy(heap_, text, length);
        heap_[length] = '\0';
      }
      text_ = heap_;
    }
  }
  ~NameCopy() {
    if (heap_ != nullptr) {
      DDS_String_free(heap_);
    }
  }
  // text_ may point into the object's own local_, and the destructor frees heap_, so a member-wise
  // copy would point into another object or free the buffer twice.
  NameCopy(const NameCopy &) = delete;
  NameCopy &operator=(const NameCopy &) = delete;
  // The buffer is writable because the caller cuts it up in place, writing terminators over '[',
  // ']' and '#'.
  char *get() { return text_; }

 private:
  char local_[kShortName + 1] = {};
  char *heap_ = nullptr;
  char *text_ = nullptr;
};

// A null name, as passed when a member is addressed by id alone, is no path, so the operation goes
// straight to the member.
bool isPath(const char *name) {
  return name != nullptr && (strchr(name, '[') != nullptr || strchr(name, '#') != nullptr || strchr(name, '.') != nullptr);
}

DDS_ReturnCode_t badParameter(const char *what) {
  DDSLog_error(SUB, METHOD_NAME, &DDS_LOG_BAD_PARAMETER_s, what);
  return DDS_RETCODE_BAD_PARAMETER;
}

// An element index: base 10, leading white space and a sign accepted, read up to the first
// character that is no digit. Only 0-based indexes whose member id (index + 1) is a 32-bit id
// are numbers here.
bool parseIndex(const char *text, DDS_Long *index) {
  const char *p = text;
  while (*p == ' ' || *p == '\t' || *p == '\n' || *p == '\r' || *p == '\f' || *p == '\v') {
    ++p;
  }
  bool negative = false;
  if (*p == '+' || *p == '-') {
    negative = *p == '-';
    ++p;
  }
  if (*p < '0' || *p > '9') {
    return false;
  }
  // The limit is tested after each digit, so value never exceeds ten times INT32_MAX plus nine and
  // the 64-bit sum cannot overflow, however many digits follow.
  int64_t value = 0;
  for (; *p >= '0' && *p <= '9'; ++p) {
    value = value * 10 + (*p - '0');
    if (value > INT32_MAX) {
      return false;
    }
  }
  if (negative) {
    value = -value;
  }
  // INT32_MAX itself is refused because index + 1 is the member id: 2147483646 is the largest
  // index accepted and gives id 2147483647. A text such as "-0" passes as 0, "-1" does not.
  if (value < 0 || value >= INT32_MAX) {
    return false;
  }
  *index = static_cast<DDS_Long>(value);
  return true;
}

// The operation on target's member (name and/or id); a name that is itself a path goes down one
// more level.
DDS_ReturnCode_t runOperation(DDS_DynamicData *target, void **outParams, void **inOutParams, const void **inParams,
                              const char *name, DDS_Long id, DDS_DynamicDataOperation opKind) {
  // Member information and key queries hand the name on as it is, while the other operations look
  // for a path in it first and start the next level here. Each level gets a shorter name than the
  // one before, so the recursion ends.
  switch (opKind.operation) {
    case DDS_DYNAMIC_DATA_OPERATION_MEMBER_INFO:
      return DDS_DynamicData_get_member_info(
          target, outParams != nullptr ? static_cast<DDS_DynamicDataMemberInfo *>(outParams[0]) : nullptr, name, id);
    case DDS_DYNAMIC_DATA_OPERATION_IS_KEY:
      return DDS_DynamicData_is_member_key(
          target, outParams != nullptr ? static_cast<DDS_Boolean *>(outParams[0]) : nullptr, name, id);
    case DDS_DYNAMIC_DATA_OPERATION_CLEAR_OPTIONAL:
      if (isPath(name)) {
        return DDS_DynamicData_autoBindAndExecuteOperation(target, outParams, inOutParams, inParams, name, opKind);
      }
      return DDS_DynamicData_clear_optional_member(target, name, id);
    default:
      if (isPath(name)) {
        return DDS_DynamicData_autoBindAndExecuteOperation(target, outParams, inOutParams, inParams, name, opKind);
      }
      return DDS_DynamicData_getSetPrimitive(target, outParams, inOutParams, inParams, name, id, opKind);
  }
}

void unbindLogged(DDS_DynamicData *parent, DDS_DynamicData *view) {
  // A view that was not bound to this parent, or has been let go already, is left alone, so the
  // closing calls can be made whichever branch ran.
  if (view->_bound_to != parent) {
    return;
  }
  if (DDS_DynamicData_unbind_complex_member(parent, view) != DDS_RETCODE_OK) {
    DDSLog_error(SUB, METHOD_NAME, &DDS_LOG_DYNAMIC_DATA_INTERNAL_ERROR_s, "DDS_DynamicData_unbind_complex_member");
  }
}

// NO_DATA passes as an outcome that needs no error log; the caller still gets the code itself
// back.
bool succeeded(DDS_ReturnCode_t rc) { return rc == DDS_RETCODE_OK || rc == DDS_RETCODE_NO_DATA; }

}  // namespace

DDS_ReturnCode_t DDS_DynamicData_autoBindAndExecuteOperation(DDS_DynamicData *self, void **outParams,
                                                             void **inOutParams, const void **inParams,
                                                             const char *member_name,
                                                             DDS_DynamicDataOperation opKind) {
  DDSLog_checkParameter(SUB, METHOD_NAME, self == nullptr, "self", return DDS_RETCODE_BAD_PARAMETER);
  if (member_name == nullptr) {
    return badParameter("member name cannot be NULL");
  }
  if (member_name[0] == '.') {
    return badParameter("memberName cannot start with a '.'");
  }
  // The first element runs up to the first '.'; the rest is whatever follows the run of dots.
  const char *dot = strchr(member_name, '.');
  // For "pos.x" the first element is "pos" and the rest "x". For "pos." the dot is followed by
  // nothing, so there is no rest and the name counts as plain.
  const size_t firstLength = dot != nullptr ? static_cast<size_t>(dot - member_name) : strlen(member_name);
  const char *afterDots = dot;
  while (afterDots != nullptr && *afterDots == '.') {
    ++afterDots;
  }
  bool hasRest = afterDots != nullptr && *afterDots != '\0';
  // The rest handed down starts one character after the first element, so "a..b" gives ".b".
  const char *restName = dot != nullptr ? dot + 1 : nullptr;
  // Only an empty member_name gets here without a first element, as a leading '.' was refused
  // above.
  if (firstLength == 0) {
    return badParameter("baseName");
  }
  NameCopy element(member_name, firstLength);
  char *first = element.get();
  if (first == nullptr) {
    DDSLog_error(SUB, METHOD_NAME, &DDS_LOG_OUT_OF_RESOURCES_s, "member name");
    return DDS_RETCODE_OUT_OF_RESOURCES;
  }
  const bool bracket = strchr(first, '[') != nullptr;
  bool hash = strchr(first, '#') != nullptr;
  if (!hasRest && !bracket && !hash) {
    return DDS_RETCODE_ERROR;  // a plain name is no path
  }
  // A '#' can only end a path. This test has to come before the branch below, which sets hasRest
  // itself for name[i]#.
  if (hash && hasRest) {
    return badParameter(first);
  }
  if (hash && bracket) {
    // name[i]#: the element's discriminator form.
    if (first[firstLength - 1] != '#') {
      return badParameter(first);
    }
    // With the final '#' cut off, "items[1]#" continues as "items[1]" with the rest "#": the
    // element is bound and the operation runs on it with that name. A second '#' left in the text
    // is refused.
    first[firstLength - 1] = '\0';
    if (strchr(first, '#') != nullptr) {
      return badParameter(member_name);
    }
    hash = false;
    hasRest = true;
    restName = "#";
  }

  const char *memberName = first;
  DDS_Long index = 0;
  if (bracket) {
    // The copy is split in place: "pts[2]" becomes the name "pts" and the index text "2". An
    // element that starts with '[' leaves an empty name.
    char *open = strchr(first, '[');
    *open = '\0';
    char *indexText = open + 1;
    char *close = strchr(indexText, ']');
    if (close != nullptr) {
      *close = '\0';
    }
    if (*indexText == '\0') {
      return badParameter("index is missing");
    }
    if (!parseIndex(indexText, &index)) {
      return badParameter("the index should be a number");
    }
  } else if (hash) {
    *strchr(first, '#') = '\0';
  }

  DDS_DynamicData toBeBound(nullptr, DDS_DYNAMIC_DATA_DEFAULT_PROPERTY);
  DDS_DynamicData toBeBoundArray(nullptr, DDS_DYNAMIC_DATA_DEFAULT_PROPERTY);
  DDS_DynamicData *collection = self;
  DDS_ReturnCode_t rc = DDS_RETCODE_OK;
  // With an empty name, as in "[2]" or "#", the sample itself is the collection or union and no
  // view of a member is needed.
  if (memberName[0] != '\0') {
    rc = DDS_DynamicData_bind_complex_member(self, &toBeBound, memberName, 0);
    if (rc != DDS_RETCODE_OK) {
      DDSLog_error(SUB, METHOD_NAME, &DDS_LOG_DYNAMIC_DATA_BOUND_TO_MEMBER_d, static_cast<int>(rc));
      return rc;
    }
    collection = &toBeBound;
  }

  if (bracket && hasRest) {
    // Element ids are 1-based while paths count from 0: "items[1].name" binds the element with id
    // 2 and runs the operation on "name" in it.
    rc = DDS_DynamicData_bind_complex_member(collection, &toBeBoundArray, nullptr, index + 1);
    if (rc != DDS_RETCODE_OK) {
      DDSLog_error(SUB, METHOD_NAME, &DDS_LOG_DYNAMIC_DATA_BOUND_TO_MEMBER_d, static_cast<int>(rc));
    } else {
      rc = runOperation(&toBeBoundArray, outParams, inOutParams, inParams, restName, 0, opKind);
      if (!succeeded(rc)) {
        DDSLog_error(SUB, METHOD_NAME, &DDS_LOG_DYNAMIC_DATA_FIELD_NOT_FOUND_sd, restName, static_cast<int>(rc));
      }
    }
  } else if (bracket) {
    if (opKind.operation == DDS_DYNAMIC_DATA_OPERATION_CLEAR_OPTIONAL) {
      DDSLog_error(SUB, METHOD_NAME, &DDS_LOG_DYNAMIC_DATA_INTERNAL_ERROR_s,
                   "clear_optional_members cannot be executed on an element of the array");
      rc = DDS_RETCODE_ILLEGAL_OPERATION;
    } else {
      // "pts[2]" addresses the element by id 3 alone; with a null name runOperation goes no level
      // deeper.
      rc = runOperation(collection, outParams, inOutParams, inParams, nullptr, index + 1, opKind);
      if (rc != DDS_RETCODE_OK) {
        DDSLog_error(SUB, METHOD_NAME, &DDS_LOG_DYNAMIC_DATA_FIELD_NOT_FOUND_sd, "id", static_cast<int>(index + 1));
      }
    }
  } else if (hash) {
    // The discriminator form: what a union holds, or the collection member itself.
    if (opKind.operation != DDS_DYNAMIC_DATA_OPERATION_MEMBER_INFO) {
      DDSLog_error(SUB, METHOD_NAME, &DDS_LOG_DYNAMIC_DATA_INTERNAL_ERROR_s, "operation not valid on a discriminator");
      rc = DDS_RETCODE_ILLEGAL_OPERATION;
    } else {
      DDS_DynamicDataMemberInfo *info =
          outParams != nullptr ? static_cast<DDS_DynamicDataMemberInfo *>(outParams[0]) : nullptr;
      const DDS_TypeCode *type = DDS_DynamicData_get_type(collection);
      DDS_ExceptionCode_t ex = DDS_EXCEPTION_NONE;
      DDS_TCKind kind = DDS_TK_NULL;
      if (type == nullptr) {
        DDSLog_error(SUB, METHOD_NAME, &DDS_LOG_DYNAMIC_DATA_INTERNAL_ERROR_s, "typeCode");
        rc = DDS_RETCODE_ILLEGAL_OPERATION;
      } else {
        const DDS_TypeCode *resolved = type;
        kind = DDS_TypeCode_kind(type, &ex);
        // An alias has to be seen through before the kind is compared, since a union or collection
        // behind one reports DDS_TK_ALIAS. Each query is made only when the one before it
        // succeeded, and ex is judged once afterwards.
        if (ex == DDS_EXCEPTION_NONE && kind == DDS_TK_ALIAS) {
          resolved = DDS_TypeCode_resolve_alias(type, &ex);
          if (ex == DDS_EXCEPTION_NONE && resolved != nullptr) {
            kind = DDS_TypeCode_kind(resolved, &ex);
          }
        }
        if (ex != DDS_EXCEPTION_NONE || resolved == nullptr) {
          DDSLog_error(SUB, METHOD_NAME, &DDS_LOG_DYNAMIC_DATA_INTERNAL_ERROR_s, "typeKind");
          rc = DDS_RETCODE_ILLEGAL_OPERATION;
        } else if (kind == DDS_TK_UNION) {
          rc = DDS_DynamicData_get_member_info_by_index(collection, info, 0);
        } else if ((kind == DDS_TK_ARRAY || kind == DDS_TK_SEQUENCE) && memberName[0] != '\0') {
          // The information of the collection member itself, read while the view is let go.
          unbindLogged(self, &toBeBound);
          // This case needs a name: the information is asked of self by it, and a bare "#" does
          // not give one.
          rc = DDS_DynamicData_get_member_info(self, info, memberName, 0);
        } else {
          DDSLog_error(SUB, METHOD_NAME, &DDS_LOG_DYNAMIC_DATA_INTERNAL_ERROR_s, "operation not valid on this typeKind");
          rc = DDS_RETCODE_ILLEGAL_OPERATION;
        }
        if (rc != DDS_RETCODE_OK) {
          DDSLog_error(SUB, METHOD_NAME, &DDS_LOG_DYNAMIC_DATA_FIELD_NOT_FOUND_sd, "id", 0);
        }
      }
    }
  } else {
    rc = runOperation(&toBeBound, outParams, inOutParams, inParams, restName, 0, opKind);
    if (!succeeded(rc)) {
      DDSLog_error(SUB, METHOD_NAME, &DDS_LOG_DYNAMIC_DATA_FIELD_NOT_FOUND_sd, restName, static_cast<int>(rc));
    }
  }
  // The temporaries are let go from the inside out; a failure there is only logged.
  unbindLogged(&toBeBound, &toBeBoundArray);
  unbindLogged(self, &toBeBound);
  return rc;
}
