// The entity-name policy, full names and the bare-policy name helpers.
#include "api/qos/entity_name.h"

#include <cstring>

#include "api/base/api_log.h"
#include "api/qos/qos_policy.h"
#include "korvane/dds_xml_helper.h"
#include "korvane/dds_string.h"

namespace {

// The policy operations log under the QoS policies' submodule, the full names and the name
// helpers under the XML entity configuration's.
constexpr uint32_t POLICY_SUB = DDS_SUBMODULE_MASK_INFRASTRUCTURE;
constexpr uint32_t NAME_SUB = DDS_SUBMODULE_MASK_XML_ENTITY;

// Counts characters without the terminator, so a buffer for the longest name needs one byte more.
constexpr size_t kMaxLength = static_cast<size_t>(DDS_ENTITY_NAME_MAX_LENGTH);

// The scan stops one character past the limit, which is enough to tell and avoids walking a very
// long string. Were the limit 4, "abcd" would measure 4 and pass, while "abcde" and anything
// longer would measure 5 and be refused. Null counts as not too long, so callers that go on to
// read the text must rule null out themselves.
bool tooLong(const char *s) { return s != nullptr && strnlen(s, kMaxLength + 1) > kMaxLength; }

// The pointer test also settles the case of two nulls, which are equal. A null and an empty string
// are different, because an unset name is not the same as a name of no characters.
bool sameText(const char *l, const char *r) {
  if (l == r) return true;
  if (l == nullptr || r == nullptr) return false;
  return strcmp(l, r) == 0;
}

// Copies a name of at most kMaxLength characters into a buffer of kMaxLength + 1.
DDS_ReturnCode_t copyIntoBuffer(char *buffer, const char *text) {
  // The text must not be null here: tooLong lets null through and strlen would then read it. Both
  // callers handle null first.
  if (buffer == nullptr || tooLong(text)) return DDS_RETCODE_ERROR;
  // After a name has been lent, both sides can hold the same pointer. There is nothing to copy
  // then, and memcpy must not be given overlapping ranges.
  if (buffer != text) memcpy(buffer, text, strlen(text) + 1);
  return DDS_RETCODE_OK;
}

// One field of to_presentation_qos_policy.
DDS_ReturnCode_t toPresentation(const char *mine, char **theirs) {
  // An unset name clears the other side, freeing the string held there.
  if (mine == nullptr) {
    DDS_String_free(*theirs);
    *theirs = nullptr;
    return DDS_RETCODE_OK;
  }
  // With no buffer on the other side, the pointer itself is handed over. It stays valid only until
  // the policy replaces or frees its string, and the length is not measured on this path.
  if (*theirs == nullptr) {
    *theirs = const_cast<char *>(mine);  // lent: the policy still owns it
    return DDS_RETCODE_OK;
  }
  return copyIntoBuffer(*theirs, mine);
}

// One field of from_presentation_qos_policy.
DDS_ReturnCode_t fromPresentation(char **mine, const char *theirs) {
  // The reverse direction does not lend: a null source clears the field, and any other source
  // needs a buffer already in place. A null field therefore gives an error, where toPresentation
  // would have shared the pointer.
  if (theirs == nullptr) {
    DDS_String_free(*mine);
    *mine = nullptr;
    return DDS_RETCODE_OK;
  }
  return copyIntoBuffer(*mine, theirs);
}

// One field of the copy with allocation: false stops the copy.
bool fromPresentationGrowing(char **mine, const char *theirs, const char *method, const char *outOfResources,
                             const char *copyText) {
  if (theirs == nullptr) {
    DDS_String_free(*mine);
    *mine = nullptr;
    return true;
  }
  // Both sides already share one string, so it is up to date, and freeing or copying over it would
  // destroy the source.
  if (*mine == theirs) return true;
  // A name over the limit is refused whole, not cut, and the field keeps what it held.
  if (tooLong(theirs)) {
    DDSLog_warning(POLICY_SUB, method, &QEX_LOG_ANY_FAILURE_s, copyText);
    return false;
  }
  const size_t length = strlen(theirs);
  // The capacity of the held buffer is not recorded, so the length of its present text serves as
  // the room known to exist. Holding "abc", the field takes "ab" in place, as 3 is not less than
  // 2. Holding "ab", it gets a new buffer for "abc", even if the old one was larger.
  if (*mine == nullptr || strlen(*mine) < length) {
    // The buffer is sized for the longest permitted name, not for this one, so it also meets the
    // capacity copyIntoBuffer relies on. It is allocated before the old string is freed, so
    // running out of memory leaves the old name intact.
    char *grown = DDS_String_alloc(kMaxLength);
    if (grown == nullptr) {
      DDSLog_warning(POLICY_SUB, method, &DDS_LOG_OUT_OF_RESOURCES_s, outOfResources);
      return false;
    }
    DDS_String_free(*mine);
    *mine = grown;
  }
  memcpy(*mine, theirs, length + 1);
  return true;
}

// Handles the name first and the role name only if that succeeded. There is no result to return,
// so a caller learns of a failure from the logged warning alone, and the policy may then hold a
// new name beside its old role name.
void fromPresentationGrowing(DDS_EntityNameQosPolicy *self, const PRESEntityNameQosPolicy *src, const char *method,
                             const char *nameText, const char *roleNameText) {
  // When both pointers match, both strings are shared or both are null, and nothing needs doing.
  if (self->name == src->name && self->role_name == src->roleName) return;
  if (!fromPresentationGrowing(&self->name, src->name, method, nameText, "copy name")) return;
  (void)fromPresentationGrowing(&self->role_name, src->roleName, method, roleNameText, "copy role_name");
}

// A heap copy of a name into a field, replacing what it held; false when memory runs out.
DDS_ReturnCode_t setName(char **field, const char *value, const char *method, const char *replaceText,
                         const char *setText) {
  // A null from the replace is taken as failure, which holds only because the value itself is not
  // null. The three public setters that call this refuse a null value first.
  if (*field != nullptr) {
    if (DDS_String_replace(field, value) == nullptr) {
      DDSLog_error(NAME_SUB, method, &QEX_LOG_ANY_FAILURE_s, replaceText);
      return DDS_RETCODE_ERROR;
    }
    return DDS_RETCODE_OK;
  }
  *field = DDS_String_dup(value);
  if (*field == nullptr) {
    DDSLog_error(NAME_SUB, method, &QEX_LOG_ANY_FAILURE_s, setText);
    return DDS_RETCODE_ERROR;
  }
  return DDS_RETCODE_OK;
}

// An empty element marked nil, on a line of its own: the reader sets the field to null.
void saveNil(const char *tag, QEXXMLSaveContext *dst) {
  QEXXMLSaveContext_indent(dst);
  DDS_XMLHelper_save_freeform(dst, "<%s xsi:nil=\"true\"/>\n", tag);
}

}  // namespace

// The fields are set to null before the body runs, and the result can be dropped because
// initialize fails only for a null policy.
DDS_EntityNameQosPolicy::DDS_EntityNameQosPolicy() : name(nullptr), role_name(nullptr) {
  (void)DDS_EntityNameQosPolicy_initialize(this);
}

DDS_EntityNameQosPolicy::~DDS_EntityNameQosPolicy() { (void)DDS_EntityNameQosPolicy_finalize(this); }

// An assignment cannot report failure, so the result is dropped. Code that must know whether the
// strings were copied should call the copy function and test for null.
DDS_EntityNameQosPolicy &DDS_EntityNameQosPolicy::operator=(const DDS_EntityNameQosPolicy &other) {
  (void)DDS_EntityNameQosPolicy_copy(this, &other);
  return *this;
}

// The old pointers are overwritten without being read or freed. This makes it fit for raw memory,
// but a policy that already owns strings has to be finalized first.
DDS_Boolean DDS_EntityNameQosPolicy_initialize(DDS_EntityNameQosPolicy *self) {
  DDSLog_checkParameter(POLICY_SUB, "DDS_EntityNameQosPolicy_initialize", self == nullptr, "self",
                        return DDS_BOOLEAN_FALSE);
  self->name = nullptr;
  self->role_name = nullptr;
  return DDS_BOOLEAN_TRUE;
}

// The default is two unset names. As in initialize, held strings are not freed, so the policy must
// not own any when this is called.
DDS_Boolean DDS_EntityNameQosPolicy_get_default(DDS_EntityNameQosPolicy *self) {
  DDSLog_checkParameter(POLICY_SUB, "DDS_EntityNameQosPolicy_get_default", self == nullptr, "self",
                        return DDS_BOOLEAN_FALSE);
  self->name = nullptr;
  self->role_name = nullptr;
  return DDS_BOOLEAN_TRUE;
}

DDS_Boolean DDS_EntityNameQosPolicy_finalize(DDS_EntityNameQosPolicy *self) {
  DDSLog_checkParameter(POLICY_SUB, "DDS_EntityNameQosPolicy_finalize", self == nullptr, "self",
                        return DDS_BOOLEAN_FALSE);
  // The pointers are set to null after the strings are freed because the destructor calls finalize
  // again. Without that, an explicit finalize followed by destruction would free the same strings
  // twice.
  DDS_String_free(self->name);
  DDS_String_free(self->role_name);
  self->name = nullptr;
  self->role_name = nullptr;
  return DDS_BOOLEAN_TRUE;
}

// Deep copy that returns self, or null on failure. A null result from the replace is a failure
// only if the source field was not null: copying an unset name also gives null and goes on to the
// role name. The fields are copied in turn, so a failure on the role name leaves the new name
// already in place.
DDS_EntityNameQosPolicy *DDS_EntityNameQosPolicy_copy(DDS_EntityNameQosPolicy *self,
                                                      const DDS_EntityNameQosPolicy *src) {
  static const char *const METHOD = "DDS_EntityNameQosPolicy_copy";
  DDSLog_checkParameter(POLICY_SUB, METHOD, self == nullptr, "self", return nullptr);
  DDSLog_checkParameter(POLICY_SUB, METHOD, src == nullptr, "src", return nullptr);
  // Self-copy ends here, before a field would be handed to the replace as both target and source.
  if (self == src) return self;
  // A replace that cannot allocate keeps the old string and gives null.
  if ((DDS_String_replace(&self->name, src->name) == nullptr && src->name != nullptr) ||
      (DDS_String_replace(&self->role_name, src->role_name) == nullptr && src->role_name != nullptr)) {
    DDSLog_error(POLICY_SUB, METHOD, &DDS_LOG_COPY_FAILURE_s, "entity name");
    return nullptr;
  }
  return self;
}

// Two null policies are equal, and a null and a real one are not. Otherwise both fields must match
// by text, with an unset name differing from an empty one.
DDS_Boolean DDS_EntityNameQosPolicy_equals(const DDS_EntityNameQosPolicy *left, const DDS_EntityNameQosPolicy *right) {
  if (left == nullptr || right == nullptr) {
    return left == right ? DDS_BOOLEAN_TRUE : DDS_BOOLEAN_FALSE;
  }
  return sameText(left->name, right->name) && sameText(left->role_name, right->role_name) ? DDS_BOOLEAN_TRUE
                                                                                          : DDS_BOOLEAN_FALSE;
}

void DDS_EntityNameQosPolicy_save(const char *tag_name, const DDS_EntityNameQosPolicy *self,
                                  const DDS_EntityNameQosPolicy *base, QEXXMLSaveContext *dst) {
  // Computed first because the two nil tests read through self and rely on it to stop them when
  // self is null.
  const bool missing = self == nullptr || dst == nullptr || tag_name == nullptr;
  // A null field over a base that has one is written nil: left out, the text read over the base
  // would give the base's name back.
  const bool nilName = !missing && self->name == nullptr && base != nullptr && base->name != nullptr;
  // The role name follows the same nil rule independently, so one field can be nil while the other
  // carries text.
  const bool nilRoleName =
      !missing && self->role_name == nullptr && base != nullptr && base->role_name != nullptr;
  // Nothing is written when both names are unset and the base has neither. If the base has a name,
  // the element is still needed to carry the nil. A missing argument does not leave here, since
  // the opening helper below has to be given that condition.
  if (!missing && self->name == nullptr && !nilName && !nilRoleName && self->role_name == nullptr) return;
  if (!DDS_QosPolicy_save_openI("DDS_EntityNameQosPolicy_save", missing,
                                "(self == (0) || dst == (0) || tag_name == (0))", tag_name, dst)) {
    return;
  }
  if (nilName) {
    saveNil("name", dst);
  } else {
    DDS_XMLHelper_save_string("name", self->name, dst);
  }
  if (nilRoleName) {
    saveNil("role_name", dst);
  } else {
    DDS_XMLHelper_save_string("role_name", self->role_name, dst);
  }
  DDS_QosPolicy_save_closeI(tag_name, dst);
}

// A null policy passes, and each name is measured on its own, not their sum. The check matters
// before a conversion, because toPresentation can lend a string without measuring it.
DDS_Boolean DDS_EntityNameQosPolicy_is_consistentI(const DDS_EntityNameQosPolicy *self) {
  if (self == nullptr) return DDS_BOOLEAN_TRUE;
  return tooLong(self->name) || tooLong(self->role_name) ? DDS_BOOLEAN_FALSE : DDS_BOOLEAN_TRUE;
}

// Prepares both sides for later conversions by giving each unset field its own buffer. With
// buffers in place, the conversions copy text into them instead of lending pointers one way or
// failing the other way.
DDS_ReturnCode_t DDS_EntityNameQosPolicy_setup_presentation_policyI(DDS_EntityNameQosPolicy *self,
                                                                    PRESEntityNameQosPolicy *dst, DDS_Long max_length) {
  static const char *const METHOD = "DDS_EntityNameQosPolicy_setup_presentation_policyI";
  DDSLog_checkParameter(POLICY_SUB, METHOD, self == nullptr, "self", return DDS_RETCODE_BAD_PARAMETER);
  DDSLog_checkParameter(POLICY_SUB, METHOD, dst == nullptr, "dst", return DDS_RETCODE_BAD_PARAMETER);
  DDSLog_checkParameter(POLICY_SUB, METHOD, max_length < 0, "max_length", return DDS_RETCODE_BAD_PARAMETER);
  // The table holds the addresses of the four fields, so the loop can store a new buffer through
  // each. The text names the field in the warning.
  const struct {
    char **field;
    const char *text;
  } buffers[] = {{&self->name, "entity name"},
                 {&dst->name, "entity name"},
                 {&self->role_name, "entity role_name"},
                 {&dst->roleName, "entity role_name"}};
  for (const auto &b : buffers) {
    // A string already present is kept with whatever capacity it has; max_length applies only to
    // buffers allocated here.
    if (*b.field != nullptr) continue;
    *b.field = DDS_String_alloc(static_cast<size_t>(max_length));
    if (*b.field == nullptr) {
      // Buffers made in earlier rounds stay in their fields. The finalize functions of the two
      // policies release them.
      DDSLog_warning(POLICY_SUB, METHOD, &DDS_LOG_OUT_OF_RESOURCES_s, b.text);
      return DDS_RETCODE_ERROR;
    }
  }
  return DDS_RETCODE_OK;
}

// Frees both strings unconditionally, so the presentation policy must own them, as it does after
// the setup above. A pointer lent by toPresentation still belongs to the DDS policy and must not
// be freed from here.
DDS_ReturnCode_t DDS_EntityNameQosPolicy_finalize_presentation_policyI(PRESEntityNameQosPolicy *dst) {
  DDSLog_checkParameter(POLICY_SUB, "DDS_EntityNameQosPolicy_finalize_presentation_policyI", dst == nullptr, "dst",
                        return DDS_RETCODE_BAD_PARAMETER);
  DDS_String_free(dst->name);
  DDS_String_free(dst->roleName);
  dst->name = nullptr;
  dst->roleName = nullptr;
  return DDS_RETCODE_OK;
}

DDS_ReturnCode_t DDS_EntityNameQosPolicy_to_presentation_qos_policy(const DDS_EntityNameQosPolicy *self,
                                                                    PRESEntityNameQosPolicy *dst) {
  static const char *const METHOD = "DDS_EntityNameQosPolicy_to_presentation_qos_policy";
  DDSLog_checkParameter(POLICY_SUB, METHOD, self == nullptr, "self", return DDS_RETCODE_BAD_PARAMETER);
  DDSLog_checkParameter(POLICY_SUB, METHOD, dst == nullptr, "dst", return DDS_RETCODE_BAD_PARAMETER);
  // The name is converted before the role name, so an error on the role name leaves the name
  // already changed. Neither step logs anything; the return code is the only signal.
  if (toPresentation(self->name, &dst->name) != DDS_RETCODE_OK) return DDS_RETCODE_ERROR;
  return toPresentation(self->role_name, &dst->roleName);
}

// For each name the source has set, self must already hold a buffer, which the setup function
// provides. Unlike the two growing variants that follow, this one does not allocate and reports
// failure through its result.
DDS_ReturnCode_t DDS_EntityNameQosPolicy_from_presentation_qos_policy(DDS_EntityNameQosPolicy *self,
                                                                      const PRESEntityNameQosPolicy *src) {
  static const char *const METHOD = "DDS_EntityNameQosPolicy_from_presentation_qos_policy";
  DDSLog_checkParameter(POLICY_SUB, METHOD, self == nullptr, "self", return DDS_RETCODE_BAD_PARAMETER);
  DDSLog_checkParameter(POLICY_SUB, METHOD, src == nullptr, "src", return DDS_RETCODE_BAD_PARAMETER);
  if (fromPresentation(&self->name, src->name) != DDS_RETCODE_OK) return DDS_RETCODE_ERROR;
  return fromPresentation(&self->role_name, src->roleName);
}

// Allocates when the present string is too short, so no setup call is needed beforehand. Failures
// are only logged, as warnings.
void DDS_EntityNameQosPolicy_from_presentation_policyI(DDS_EntityNameQosPolicy *self,
                                                       const PRESEntityNameQosPolicy *src) {
  static const char *const METHOD = "DDS_EntityNameQosPolicy_from_presentation_policyI";
  DDSLog_checkParameter(POLICY_SUB, METHOD, self == nullptr, "self", return);
  DDSLog_checkParameter(POLICY_SUB, METHOD, src == nullptr, "src", return);
  fromPresentationGrowing(self, src, METHOD, "name", "role_name");
}

void DDS_EntityNameQosPolicy_from_participant_property(DDS_EntityNameQosPolicy *self,
                                                       const PRESParticipantProperty *src) {
  static const char *const METHOD = "DDS_EntityNameQosPolicy_from_participant_property";
  DDSLog_checkParameter(POLICY_SUB, METHOD, self == nullptr, "self", return);
  DDSLog_checkParameter(POLICY_SUB, METHOD, src == nullptr, "src", return);
  // The participant's name has the same form as an entity-name policy, with a name and a role
  // name, so the same growing copy serves. Only the log texts differ.
  fromPresentationGrowing(self, &src->parameter.participantName, METHOD, "participant name", "participant role_name");
}

// ---------------------------------------------------------------------------------------------
// Full names

DDS_Boolean DDS_EntityFullName_initialize(DDS_EntityFullName *self) {
  DDSLog_precondition(NAME_SUB, "DDS_EntityFullName_initialize", self == ((void *)0), return DDS_BOOLEAN_FALSE);
  // Level names are pointers into the object's own name_area, not separate strings. A plain byte
  // copy of the object would leave the copy's pointers aimed at the original.
  for (char *&n : self->level_names) n = nullptr;
  memset(self->name_area, 0, sizeof(self->name_area));
  self->level_count = 0;
  return DDS_BOOLEAN_TRUE;
}

void DDS_EntityFullName_finalize(DDS_EntityFullName *self) {
  DDSLog_precondition(NAME_SUB, "DDS_EntityFullName_finalize", self == ((void *)0), return);
  // Nothing is freed, because the names lie inside the object. The second bound keeps the loop
  // within the array even if level_count is too large. The old bytes stay in name_area, but with a
  // count of zero the next addName starts again from its beginning.
  for (DDS_Long i = 0; i < self->level_count && i < DDS_ENTITY_FULL_NAME_MAX_LEVELS; ++i) {
    self->level_names[i] = nullptr;
  }
  self->level_count = 0;
}

// Appends one level by packing its text behind the previous one in name_area. The object must have
// been initialized, as the count and the last pointer decide where the text goes.
DDS_Boolean DDS_EntityFullName_addName(DDS_EntityFullName *self, const char *name) {
  static const char *const METHOD = "DDS_EntityFullName_addName";
  DDSLog_precondition(NAME_SUB, METHOD, self == ((void *)0) || name == ((void *)0), return DDS_BOOLEAN_FALSE);
  if (self->level_count >= DDS_ENTITY_FULL_NAME_MAX_LEVELS) {
    DDSLog_error(NAME_SUB, METHOD, &QEX_LOG_ANY_FAILURE_s, "Level equal to maximum");
    return DDS_BOOLEAN_FALSE;
  }
  // The next free byte is found from the last name: its offset, plus its length, plus one for the
  // terminator. After "ab" at 0, the next name starts at 3; after "cde" there, the one following
  // starts at 7.
  size_t start = 0;
  if (self->level_count > 0) {
    const char *last = self->level_names[self->level_count - 1];
    start = static_cast<size_t>(last - self->name_area) + strlen(last) + 1;
  }
  const size_t room = sizeof(self->name_area) - start;
  // If the last terminator took the final byte, start equals the area's size. This must be caught
  // before the subtraction below, where an unsigned zero minus one would wrap to a huge length.
  if (room == 0) {
    DDSLog_error(NAME_SUB, METHOD, &QEX_LOG_ANY_FAILURE_s, "Name area full");
    return DDS_BOOLEAN_FALSE;
  }
  // A name longer than the space left is cut to fit and still counts as added. With 4 bytes left,
  // "hello" is stored as "hel" and its terminator.
  const size_t length = strnlen(name, room - 1);
  char *at = self->name_area + start;
  memcpy(at, name, length);
  at[length] = '\0';
  self->level_names[self->level_count++] = at;
  return DDS_BOOLEAN_TRUE;
}

DDS_Long DDS_EntityFullName_getLevel(const DDS_EntityFullName *self) {
  // A null object gives 0, the same as a full name with no levels.
  DDSLog_precondition(NAME_SUB, "DDS_EntityFullName_getLevel", self == ((void *)0), return 0);
  return self->level_count;
}

const char *DDS_EntityFullName_getName(const DDS_EntityFullName *self, DDS_Long position) {
  // A negative position breaks the precondition, while one past the last level simply returns
  // null, so a caller can walk upward until null.
  DDSLog_precondition(NAME_SUB, "DDS_EntityFullName_getName", self == ((void *)0) || position < 0, return nullptr);
  if (position >= self->level_count || position >= DDS_ENTITY_FULL_NAME_MAX_LEVELS) return nullptr;
  return self->level_names[position];
}

// Splits the text at each "::" and appends the pieces in order. It does not reset the target:
// pieces follow any levels already there, so start from an initialized object to get just this
// name. On failure, the levels added so far remain.
DDS_Boolean DDS_EntityNameHelper_toEntityFullName(DDS_EntityFullName *entityFullName,
                                                  const char *formattedFullEntityName) {
  static const char *const METHOD = "DDS_EntityNameHelper_toEntityFullName";
  DDSLog_precondition(NAME_SUB, METHOD,
                      entityFullName == ((void *)0) || formattedFullEntityName == ((void *)0),
                      return DDS_BOOLEAN_FALSE);
  // The splitting writes terminators over the separators, so it works on a private copy. Every
  // path after this point reaches the free at the end.
  char *copy = DDS_String_dup(formattedFullEntityName);
  if (copy == nullptr) {
    DDSLog_error(NAME_SUB, METHOD, &QEX_LOG_ANY_FAILURE_s, "Duplicate formatted global entity name");
    return DDS_BOOLEAN_FALSE;
  }
  DDS_Boolean ok = DDS_BOOLEAN_TRUE;
  char *piece = copy;
  for (;;) {
    // For "a::b" the separator is found at offset 1, "a" is added, and the next piece starts at
    // offset 3. An empty text gives one empty level, and a trailing "::" gives an empty last
    // level.
    char *separator = strstr(piece, "::");
    if (separator != nullptr) *separator = '\0';
    if (!DDS_EntityFullName_addName(entityFullName, piece)) {
      DDSLog_error(NAME_SUB, METHOD, &QEX_LOG_ANY_FAILURE_s, "Add name");
      ok = DDS_BOOLEAN_FALSE;
      break;
    }
    // Tested after the add, so the piece behind the last separator is included.
    if (separator == nullptr) break;
    piece = separator + 2;
  }
  DDS_String_free(copy);
  return ok;
}

// Joins the levels with "::", the reverse of the split above. No size is passed, so the
// destination must have room for DDS_ENTITY_FULL_NAME_FORMATTED_SIZE bytes. A level that itself
// contains "::" would come back as several levels.
void DDS_EntityNameHelper_toFormattedFullEntityName(char *formattedFullEntityName,
                                                    const DDS_EntityFullName *entityFullName) {
  static const char *const METHOD = "DDS_EntityNameHelper_toFormattedFullEntityName";
  DDSLog_precondition(NAME_SUB, METHOD, formattedFullEntityName == ((void *)0) || entityFullName == ((void *)0),
                      return);
  constexpr size_t kCapacity = static_cast<size_t>(DDS_ENTITY_FULL_NAME_FORMATTED_SIZE);
  size_t used = 0;
  // Terminated at once, so a full name with no levels gives an empty string and an early return
  // leaves readable text.
  formattedFullEntityName[0] = '\0';
  const DDS_Long levels = DDS_EntityFullName_getLevel(entityFullName);
  for (DDS_Long i = 0; i < levels; ++i) {
    const char *name = DDS_EntityFullName_getName(entityFullName, i);
    if (name == nullptr) {
      DDSLog_error(NAME_SUB, METHOD, &QEX_LOG_GET_FAILURE_s, "Name");
      return;
    }
    // Whatever a caller's full name holds, nothing is written past the destination's size.
    for (const char *part : {i > 0 ? "::" : "", name}) {
      // used stays at or below kCapacity - 1, so the unsigned subtraction cannot wrap, and once
      // the space is gone n is 0. With a capacity of 6, "ab" and "cde" would give "ab::c": 2
      // characters, then 4, then the one that still fits.
      const size_t n = strnlen(part, kCapacity - 1 - used);
      memcpy(formattedFullEntityName + used, part, n);
      used += n;
      formattedFullEntityName[used] = '\0';
    }
  }
}

// ---------------------------------------------------------------------------------------------
// Name helpers of a bare policy

const char *DDS_EntityNameHelper_getEntityNameInEntityNameQosPolicyI(const DDS_EntityNameQosPolicy *entityNameQosPolicy) {
  DDSLog_precondition(NAME_SUB, "DDS_EntityNameHelper_getEntityNameInEntityNameQosPolicyI",
                      entityNameQosPolicy == ((void *)0), return nullptr);
  // The policy's own string is returned, not a copy, so it must not be freed and lasts only until
  // the policy changes. Null can mean an unset name as well as a null policy.
  return entityNameQosPolicy->name;
}

const char *DDS_EntityNameHelper_getEntityRoleNameInEntityNameQosPolicyI(
    const DDS_EntityNameQosPolicy *entityNameQosPolicy) {
  DDSLog_precondition(NAME_SUB, "DDS_EntityNameHelper_getEntityRoleNameInEntityNameQosPolicyI",
                      entityNameQosPolicy == ((void *)0), return nullptr);
  return entityNameQosPolicy->role_name;
}

// A null name is refused, so this cannot be used to unset the name. The length is not checked here
// either; an overlong name is found by the consistency check.
DDS_ReturnCode_t DDS_EntityNameHelper_setEntityNameInEntityNameQosPolicy(DDS_EntityNameQosPolicy *entityNameQosPolicy,
                                                                         const char *entityName) {
  static const char *const METHOD = "DDS_EntityNameHelper_setEntityNameInEntityNameQosPolicy";
  DDSLog_precondition(NAME_SUB, METHOD, entityNameQosPolicy == ((void *)0) || entityName == ((void *)0),
                      return DDS_RETCODE_BAD_PARAMETER);
  return setName(&entityNameQosPolicy->name, entityName, METHOD, "Replace entity name", "Set value to the entity name");
}

namespace {
// Shared by the getter and the setter below, so that both look up the same property.
const char *const ENTITY_NAME_PROPERTY = "entity_name";
}  // namespace

const char *DDS_EntityNameHelper_getEntityNameInPropertyI(DDS_PropertyQosPolicy *propertyQosPolicy) {
  static const char *const METHOD = "DDS_EntityNameHelper_getEntityNameInPropertyI";
  DDSLog_precondition(NAME_SUB, METHOD, propertyQosPolicy == ((void *)0), return nullptr);
  const DDS_Property_t *property = DDS_PropertyQosPolicyHelper_lookup_property(propertyQosPolicy, ENTITY_NAME_PROPERTY);
  // A property that is not there is logged as an error, so this is not a silent way to test for
  // one.
  if (property == nullptr) {
    DDSLog_error(NAME_SUB, METHOD, &QEX_LOG_GET_FAILURE_s, "Entity name PropertyQosPolicy");
    return nullptr;
  }
  return property->value;
}

DDS_ReturnCode_t DDS_EntityNameHelper_setEntityNameInPropertyI(DDS_PropertyQosPolicy *propertyQosPolicy,
                                                               const char *entityName) {
  static const char *const METHOD = "DDS_EntityNameHelper_setEntityNameInPropertyI";
  DDSLog_precondition(NAME_SUB, METHOD, propertyQosPolicy == ((void *)0) || entityName == ((void *)0),
                      return DDS_RETCODE_BAD_PARAMETER);
  DDS_Property_t *property = DDS_PropertyQosPolicyHelper_lookup_property(propertyQosPolicy, ENTITY_NAME_PROPERTY);
  // A first set adds the property; later ones replace only the value string of the existing entry
  // and leave its other members alone.
  if (property == nullptr) {
    return DDS_PropertyQosPolicyHelper_add_property(propertyQosPolicy, ENTITY_NAME_PROPERTY, entityName,
                                                    DDS_BOOLEAN_TRUE);
  }
  return setName(&property->value, entityName, METHOD, "Replace entity name", "Set value to the entity name property");
}

// Same rules as the entity name's setter: null is refused, the text is copied to the heap, and the
// length is left to the consistency check.
DDS_ReturnCode_t DDS_EntityNameHelper_setEntityRoleNameInEntityNameQosPolicy(
    DDS_EntityNameQosPolicy *entityNameQosPolicy, const char *entityRoleName) {
  static const char *const METHOD = "DDS_EntityNameHelper_setEntityRoleNameInEntityNameQosPolicy";
  DDSLog_precondition(NAME_SUB, METHOD, entityNameQosPolicy == ((void *)0) || entityRoleName == ((void *)0),
                      return DDS_RETCODE_BAD_PARAMETER);
  return setName(&entityNameQosPolicy->role_name, entityRoleName, METHOD, "Replace entity role name",
                 "Set value to the entity role name");
}
