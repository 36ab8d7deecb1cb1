#include "cdr/type_code.h"

namespace {

uint32_t firstWord(const QEXCdrTypeCode *self) {
  uint32_t word;
  memcpy(&word, self, sizeof(word));
  return word;
}

bool isStreamForm(const QEXCdrTypeCode *self) { return (firstWord(self) & 0x80000080u) != 0; }

#define QEXCDR_TC_PRECONDITION(METHOD, COND, ACTION) \
  QEXCdr_preconditionIn(QEXCdrLog_SUBMODULE_TYPECODE, METHOD, COND, ACTION)

}  // namespace

int32_t QEXCdrTypeCode_initStreamReader(const QEXCdrTypeCode *self, QEXCdrStream *stream) {
  char *bytes = reinterpret_cast<char *>(const_cast<QEXCdrTypeCode *>(self));
  QEXCdrStream_init(stream);
  stream->_zeroOnAlign = 0;
  // Bit 31 of the natively read word: written in the host's order; otherwise every field swaps.
  QEXCdrStream_setEndian(stream, (firstWord(self) & QEX_CDR_TYPE_CODE_STREAM_MARKER) ? QEX_CDR_NATIVE_ENDIAN
                                                                                      : QEX_CDR_BIG_ENDIAN);
  QEXCdrStream_set(stream, bytes, 10);
  stream->_currentPosition = bytes + 4;
  uint16_t bodyLength = 0;
  QEXCdrStream_deserialize2ByteFast(stream, &bodyLength);
  int32_t total = 6 + static_cast<int32_t>(bodyLength);
  QEXCdrStream_set(stream, bytes, total);
  return total;
}

const char *QEXCdrTypeCode_skipStreamString(QEXCdrStream *stream) {
  uint32_t length = 0;
  if (!QEXCdrStream_readLengthWord(stream, &length)) {
    return nullptr;
  }
  // A name must carry its terminator inside the type code, or later readers would run past it.
  if (length == 0 || !QEXCdrStream_checkSize64(stream, length) || stream->_currentPosition[length - 1] != 0) {
    return nullptr;
  }
  const char *text = stream->_currentPosition;
  stream->_currentPosition += length;
  return text;
}

int QEXCdrTypeCode_get_kind(const QEXCdrTypeCode *self, QEXCdrTCKind *kind) {
  QEXCDR_TC_PRECONDITION("QEXCdrTypeCode_get_kind", self == ((void *)0) || kind==((void *)0), return 0);
  uint32_t word = firstWord(self);
  if (isStreamForm(self)) {
    if (!(word & QEX_CDR_TYPE_CODE_STREAM_MARKER)) {
      word = __builtin_bswap32(word);
    }
    word &= ~QEX_CDR_TYPE_CODE_STREAM_MARKER;
  }
  *kind = static_cast<QEXCdrTCKind>(word & ~QEX_CDR_TYPE_CODE_MODIFIER_MASK);
  return 1;
}

const char *QEXCdrTypeCode_get_name(const QEXCdrTypeCode *self) {
  static const char *const METHOD = "QEXCdrTypeCode_get_name";
  QEXCDR_TC_PRECONDITION(METHOD, self == ((void *)0), return nullptr);
  QEXCdrTCKind kind = QEX_CDR_TK_NULL;
  if (!QEXCdrTypeCode_get_kind(self, &kind)) {
    return nullptr;
  }
  QEXCDR_TC_PRECONDITION(METHOD,
                         kind != QEX_CDR_TK_STRUCT && kind != QEX_CDR_TK_UNION && kind != QEX_CDR_TK_ENUM &&
                             kind != QEX_CDR_TK_ALIAS && kind != QEX_CDR_TK_VALUE && kind != QEX_CDR_TK_SPARSE,
                         return nullptr);
  if (!isStreamForm(self)) {
    return self->_name;
  }
  QEXCdrStream stream;
  QEXCdrTypeCode_initStreamReader(self, &stream);
  stream._currentPosition = stream._buffer + 6;
  return QEXCdrTypeCode_skipStreamString(&stream);
}
