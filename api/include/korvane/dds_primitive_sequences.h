// The sequences of the primitive types: elements copied by value, as many bytes as the type is
// wide. Types that share an element type (octets and booleans, unsigned longs and wide characters)
// are distinct sequence types and log under their own names.
#pragma once

#include "korvane/dds_sequence.h"
#include "korvane/dds_types.h"

struct DDS_BooleanSeq;
struct DDS_CharSeq;
struct DDS_DoubleSeq;
struct DDS_FloatSeq;
struct DDS_LongDoubleSeq;
struct DDS_LongLongSeq;
struct DDS_LongSeq;
struct DDS_OctetSeq;
struct DDS_ShortSeq;
struct DDS_UnsignedLongLongSeq;
struct DDS_UnsignedLongSeq;
struct DDS_UnsignedShortSeq;
struct DDS_WcharSeq;

DDS_SEQUENCE_DECLARE(DDS_BooleanSeq, DDSPlainElement<DDS_Boolean>);
DDS_SEQUENCE_DECLARE(DDS_CharSeq, DDSPlainElement<DDS_Char>);
DDS_SEQUENCE_DECLARE(DDS_DoubleSeq, DDSPlainElement<DDS_Double>);
DDS_SEQUENCE_DECLARE(DDS_FloatSeq, DDSPlainElement<DDS_Float>);
DDS_SEQUENCE_DECLARE(DDS_LongDoubleSeq, DDSPlainElement<DDS_LongDouble>);
DDS_SEQUENCE_DECLARE(DDS_LongLongSeq, DDSPlainElement<DDS_LongLong>);
DDS_SEQUENCE_DECLARE(DDS_LongSeq, DDSPlainElement<DDS_Long>);
DDS_SEQUENCE_DECLARE(DDS_OctetSeq, DDSPlainElement<DDS_Octet>);
DDS_SEQUENCE_DECLARE(DDS_ShortSeq, DDSPlainElement<DDS_Short>);
DDS_SEQUENCE_DECLARE(DDS_UnsignedLongLongSeq, DDSPlainElement<DDS_UnsignedLongLong>);
DDS_SEQUENCE_DECLARE(DDS_UnsignedLongSeq, DDSPlainElement<DDS_UnsignedLong>);
DDS_SEQUENCE_DECLARE(DDS_UnsignedShortSeq, DDSPlainElement<DDS_UnsignedShort>);
DDS_SEQUENCE_DECLARE(DDS_WcharSeq, DDSPlainElement<DDS_Wchar>);
