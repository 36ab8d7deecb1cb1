// The primitive types and the return code of the function interface: what every other public
// header of the interface builds on.
#pragma once

#include <cstdint>

typedef uint8_t DDS_Boolean;  // one byte: 0 false, 1 true (a byte, so that a stored 2 survives)
typedef char DDS_Char;
typedef uint8_t DDS_Octet;
typedef int16_t DDS_Short;
typedef uint16_t DDS_UnsignedShort;
typedef int32_t DDS_Long;
typedef uint32_t DDS_UnsignedLong;
typedef int64_t DDS_LongLong;
typedef uint64_t DDS_UnsignedLongLong;
typedef float DDS_Float;
typedef double DDS_Double;
typedef uint32_t DDS_Wchar;  // a 32-bit wide character
typedef int32_t DDS_Enum;

// A 16-byte extended floating-point value, held as opaque bytes and never converted.
struct DDS_LongDouble {
  char bytes[16];
};

inline constexpr DDS_Boolean DDS_BOOLEAN_TRUE = 1;
inline constexpr DDS_Boolean DDS_BOOLEAN_FALSE = 0;

// The outcome of an operation, with the names of the standard's C mapping.
typedef int32_t DDS_ReturnCode_t;
enum : DDS_ReturnCode_t {
  DDS_RETCODE_OK = 0,
  DDS_RETCODE_ERROR = 1,
  DDS_RETCODE_UNSUPPORTED = 2,
  DDS_RETCODE_BAD_PARAMETER = 3,
  DDS_RETCODE_PRECONDITION_NOT_MET = 4,
  DDS_RETCODE_OUT_OF_RESOURCES = 5,
  DDS_RETCODE_NOT_ENABLED = 6,
  DDS_RETCODE_IMMUTABLE_POLICY = 7,
  DDS_RETCODE_INCONSISTENT_POLICY = 8,
  DDS_RETCODE_ALREADY_DELETED = 9,
  DDS_RETCODE_TIMEOUT = 10,
  DDS_RETCODE_NO_DATA = 11,
  DDS_RETCODE_ILLEGAL_OPERATION = 12,
};

static_assert(sizeof(DDS_LongDouble) == 16);
