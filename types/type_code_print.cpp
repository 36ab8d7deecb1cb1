// IDL-like text of one type definition, read through the accessors of either form.
#include "cdr/type_print.h"
#include "types/type_code.h"

namespace {

const char *primitiveWord(QEXCdrTCKind kind) {
  switch (kind) {
    case QEX_CDR_TK_NULL: return "null";
    case QEX_CDR_TK_SHORT: return "short";
    case QEX_CDR_TK_LONG: return "long";
    case QEX_CDR_TK_USHORT: return "unsigned short";
    case QEX_CDR_TK_ULONG: return "unsigned long";
    case QEX_CDR_TK_FLOAT: return "float";
    case QEX_CDR_TK_DOUBLE: return "double";
    case QEX_CDR_TK_BOOLEAN: return "boolean";
    case QEX_CDR_TK_CHAR: return "char";
    case QEX_CDR_TK_OCTET: return "octet";
    case QEX_CDR_TK_LONGLONG: return "long long";
    case QEX_CDR_TK_ULONGLONG: return "unsigned long long";
    case QEX_CDR_TK_LONGDOUBLE: return "long double";
    case QEX_CDR_TK_WCHAR: return "wchar";
    default: return nullptr;
  }
}

int printTypeName(const QEXCdrTypeCode *self, int32_t depth) {
  QEXCdrTCKind kind;
  if (self == nullptr || depth > QEX_CDR_TYPE_CODE_MAX_DEPTH || !QEXCdrTypeCode_get_kind(self, &kind)) {
    return 0;
  }
  if (const char *word = primitiveWord(kind)) {
    QEXLog_printf("%s", word);
    return 1;
  }
  uint32_t length = 0;
  switch (kind) {
    case QEX_CDR_TK_STRING:
    case QEX_CDR_TK_WSTRING:
      if (!QEXCdrTypeCode_get_length(self, &length)) {
        return 0;
      }
      QEXLog_printf(kind == QEX_CDR_TK_STRING ? "string<%d>" : "wstring<%d>", static_cast<int>(length));
      return 1;
    case QEX_CDR_TK_SEQUENCE:
      if (!QEXCdrTypeCode_get_length(self, &length)) {
        return 0;
      }
      QEXLog_printf("sequence<");
      if (!printTypeName(QEXCdrTypeCode_get_content_type(self), depth + 1)) {
        return 0;
      }
      QEXLog_printf(",%d>", static_cast<int>(length));
      return 1;
    case QEX_CDR_TK_ARRAY: {
      uint32_t count = 0;
      if (!QEXCdrTypeCode_get_array_dimension_count(self, &count) || count == 0 ||
          !printTypeName(QEXCdrTypeCode_get_content_type(self), depth + 1)) {
        return 0;
      }
      for (uint32_t i = 0; i < count; ++i) {
        uint32_t dimension = 0;
        if (!QEXCdrTypeCode_get_array_dimension(self, static_cast<int32_t>(i), &dimension)) {
          return 0;
        }
        QEXLog_printf("[%d]", static_cast<int>(dimension));
      }
      return 1;
    }
    case QEX_CDR_TK_STRUCT:
    case QEX_CDR_TK_UNION:
    case QEX_CDR_TK_ENUM:
    case QEX_CDR_TK_ALIAS:
    case QEX_CDR_TK_VALUE:
    case QEX_CDR_TK_SPARSE: {
      const char *name = QEXCdrTypeCode_get_name(self);
      if (name == nullptr) {
        return 0;
      }
      QEXLog_printf("%s", name);
      return 1;
    }
    default:
      return 1;  // raw bytes: nothing
  }
}

int printClosing(int indent, QEXCdrExtensibilityKind ext) {
  QEXCdrType_printIndent(indent);
  QEXLog_printf("}; //@Extensibility %s\n", QEXCdrTypeCode_extensibilityKindToString(ext));
  return 1;
}

int printStructLike(const QEXCdrTypeCode *self, QEXCdrTCKind kind, QEXCdrExtensibilityKind ext, int indent) {
  const char *name = QEXCdrTypeCode_get_name(self);
  QEXCdrType_printIndent(indent);
  if (name == nullptr) {
    return 0;
  }
  if (kind == QEX_CDR_TK_STRUCT) {
    QEXLog_printf("struct %s {\n", name);
  } else {
    int16_t modifier = 0;
    if (!QEXCdrTypeCode_get_type_modifier(self, &modifier)) {
      return 0;
    }
    QEXLog_printf("%s", modifier == QEX_CDR_VM_CUSTOM       ? "custom "
                        : modifier == QEX_CDR_VM_ABSTRACT    ? "abstract "
                        : modifier == QEX_CDR_VM_TRUNCATABLE ? "truncatable "
                                                             : "");
    if (kind == QEX_CDR_TK_SPARSE) {
      QEXLog_printf("sparse ");
    }
    QEXLog_printf("struct %s ", name);
    const QEXCdrTypeCode *base = QEXCdrTypeCode_get_concrete_base_type(self);
    QEXCdrTCKind baseKind;
    if (base == nullptr || !QEXCdrTypeCode_get_kind(base, &baseKind)) {
      return 0;
    }
    if (baseKind != QEX_CDR_TK_NULL) {
      const char *baseName = QEXCdrTypeCode_get_name(base);
      if (baseName == nullptr) {
        return 0;
      }
      QEXLog_printf(": %s {\n", baseName);
    } else {
      QEXLog_printf("{\n");
    }
  }
  uint32_t count = 0;
  if (!QEXCdrTypeCode_get_member_count(self, &count)) {
    return 0;
  }
  for (int32_t i = 0; i < static_cast<int32_t>(count); ++i) {
    QEXCdrType_printIndent(indent + 1);
    if (kind != QEX_CDR_TK_STRUCT) {
      int16_t visibility = 0;
      if (!QEXCdrTypeCode_get_member_visibility(self, i, &visibility)) {
        return 0;
      }
      QEXLog_printf(visibility != 0 ? "public " : "private ");
    }
    uint8_t isPointer = 0;
    if (kind != QEX_CDR_TK_SPARSE &&
        (!printTypeName(QEXCdrTypeCode_get_member_type(self, i), 0) ||
         !QEXCdrTypeCode_is_member_pointer(self, i, &isPointer))) {
      return 0;
    }
    uint8_t key = 0, required = 0;
    if (!QEXCdrTypeCode_is_member_key(self, i, &key) || !QEXCdrTypeCode_is_member_required(self, i, &required)) {
      return 0;
    }
    const char *suffix = key ? " //@key" : (kind == QEX_CDR_TK_SPARSE && required) ? " //@required" : "";
    const char *memberName = QEXCdrTypeCode_get_member_name(self, i);
    if (memberName == nullptr) {
      return 0;
    }
    if (kind == QEX_CDR_TK_SPARSE) {
      QEXLog_printf("%s: %s\n", memberName, suffix);
      uint16_t reps = 0;
      if (!QEXCdrTypeCode_get_representation_count(self, i, &reps)) {
        return 0;
      }
      for (int32_t j = 0; j < reps; ++j) {
        int32_t id = 0;
        uint8_t repPointer = 0, repBitfield = 0;
        int16_t bits = -1;
        QEXCdrType_printIndent(indent + 2);
        if (!QEXCdrTypeCode_get_representation_id(self, i, j, &id)) {
          return 0;
        }
        QEXLog_printf("%d = ", id);
        if (!printTypeName(QEXCdrTypeCode_get_representation_type(self, i, j), 0) ||
            !QEXCdrTypeCode_is_representation_pointer(self, i, j, &repPointer) ||
            !QEXCdrTypeCode_is_representation_bitfield(self, i, j, &repBitfield)) {
          return 0;
        }
        const char end = j + 1 == reps ? ';' : ',';
        if (repPointer) {
          QEXLog_printf(" *%c\n", end);
        } else if (repBitfield) {
          QEXCdrTypeCode_get_representation_bitfield_bits(self, i, j, &bits);
          QEXLog_printf(" : %d%c\n", bits, end);
        } else {
          QEXLog_printf("%c\n", end);
        }
      }
      continue;
    }
    uint8_t bitfield = 0;
    if (!QEXCdrTypeCode_is_member_bitfield(self, i, &bitfield)) {
      return 0;
    }
    if (isPointer) {
      QEXLog_printf(" * %s;%s\n", memberName, suffix);
    } else if (bitfield) {
      int16_t bits = -1;
      QEXCdrTypeCode_get_member_bitfield_bits(self, i, &bits);
      QEXLog_printf(" %s : %d;%s\n", memberName, bits, suffix);
    } else {
      QEXLog_printf(" %s;%s\n", memberName, suffix);
    }
    int32_t id = 0;
    if (!QEXCdrTypeCode_get_representation_id(self, i, 0, &id)) {
      return 0;
    }
    QEXCdrType_printIndent(indent + 1);
    QEXLog_printf("//@ID %d\n", id);
    if (!required) {
      QEXCdrType_printIndent(indent + 1);
      QEXLog_printf("//@Optional\n");
    }
  }
  return printClosing(indent, ext);
}

int printUnion(const QEXCdrTypeCode *self, QEXCdrExtensibilityKind ext, int indent) {
  const char *name = QEXCdrTypeCode_get_name(self);
  QEXCdrType_printIndent(indent);
  if (name == nullptr) {
    return 0;
  }
  QEXLog_printf("union %s switch(", name);
  if (!printTypeName(QEXCdrTypeCode_get_discriminator_label(self), 0)) {
    return 0;
  }
  QEXLog_printf(") {\n");
  uint32_t count = 0;
  int32_t defaultIndex = -1;
  if (!QEXCdrTypeCode_get_member_count(self, &count) || !QEXCdrTypeCode_get_default_index(self, &defaultIndex)) {
    return 0;
  }
  for (int32_t i = 0; i < static_cast<int32_t>(count); ++i) {
    uint32_t labels = 0;
    if (!QEXCdrTypeCode_get_member_label_count(self, i, &labels) || labels == 0) {
      return 0;
    }
    for (int32_t j = 0; j < static_cast<int32_t>(labels); ++j) {
      QEXCdrType_printIndent(indent + 1);
      if (i == defaultIndex) {
        QEXLog_printf("default:\n");
        continue;
      }
      int32_t label = 0;
      if (!QEXCdrTypeCode_get_member_label(self, i, j, &label)) {
        return 0;
      }
      QEXLog_printf("case %d:\n", label);
    }
    QEXCdrType_printIndent(indent + 2);
    uint8_t isPointer = 0;
    int32_t id = 0;
    const char *memberName = QEXCdrTypeCode_get_member_name(self, i);
    if (!printTypeName(QEXCdrTypeCode_get_member_type(self, i), 0) ||
        !QEXCdrTypeCode_is_member_pointer(self, i, &isPointer) || memberName == nullptr ||
        !QEXCdrTypeCode_get_representation_id(self, i, 0, &id)) {
      return 0;
    }
    QEXLog_printf(isPointer ? " * %s;" : " %s;", memberName);
    QEXLog_printf(" //@ID %d\n", id);
  }
  return printClosing(indent, ext);
}

int printEnum(const QEXCdrTypeCode *self, QEXCdrExtensibilityKind ext, int indent) {
  const char *name = QEXCdrTypeCode_get_name(self);
  QEXCdrType_printIndent(indent);
  if (name == nullptr) {
    return 0;
  }
  QEXLog_printf("enum %s {\n", name);
  uint32_t count = 0;
  if (!QEXCdrTypeCode_get_member_count(self, &count)) {
    return 0;
  }
  for (int32_t i = 0; i < static_cast<int32_t>(count); ++i) {
    const char *memberName = QEXCdrTypeCode_get_member_name(self, i);
    int32_t ordinal = 0;
    if (memberName == nullptr || !QEXCdrTypeCode_get_member_ordinal(self, i, &ordinal)) {
      return 0;
    }
    QEXCdrType_printIndent(indent + 1);
    QEXLog_printf("%s = %d,\n", memberName, ordinal);
  }
  return printClosing(indent, ext);
}

}  // namespace

const char *QEXCdrTypeCode_extensibilityKindToString(QEXCdrExtensibilityKind kind) {
  switch (kind) {
    case FINAL_EXTENSIBILITY: return "FINAL_EXTENSIBILITY";
    case EXTENSIBLE_EXTENSIBILITY: return "EXTENSIBLE_EXTENSIBILITY";
    default: return "MUTABLE_EXTENSIBILITY";
  }
}

int QEXCdrTypeCode_printTypeName(const QEXCdrTypeCode *self) { return printTypeName(self, 0); }

int QEXCdrTypeCode_print_IDL(const QEXCdrTypeCode *self, int indent) {
  QEXCdr_preconditionIn(QEXCdrLog_SUBMODULE_TYPECODE, "QEXCdrTypeCode_print_IDL", self == ((void *)0), return 0);
  QEXCdrTCKind kind;
  QEXCdrExtensibilityKind ext;
  if (!QEXCdrTypeCode_get_kind(self, &kind) || !QEXCdrTypeCode_get_extensibility_kind(self, &ext)) {
    return 0;
  }
  switch (kind) {
    case QEX_CDR_TK_STRUCT:
    case QEX_CDR_TK_VALUE:
    case QEX_CDR_TK_SPARSE:
      return printStructLike(self, kind, ext, indent);
    case QEX_CDR_TK_UNION:
      return printUnion(self, ext, indent);
    case QEX_CDR_TK_ENUM:
      return printEnum(self, ext, indent);
    case QEX_CDR_TK_ALIAS: {
      QEXCdrType_printIndent(indent);
      QEXLog_printf("typedef ");
      uint8_t isPointer = 0;
      const char *name = QEXCdrTypeCode_get_name(self);
      if (!printTypeName(QEXCdrTypeCode_get_content_type(self), 0) || !QEXCdrTypeCode_is_alias_pointer(self, &isPointer) ||
          name == nullptr) {
        return 0;
      }
      QEXLog_printf(isPointer ? " * %s;\n" : " %s;\n", name);
      return 1;
    }
    default:
      return printTypeName(self, 0);
  }
}
