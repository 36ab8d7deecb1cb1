// The typed DynamicData reader and writer that the DynamicData type support makes over untyped
// readers and writers (defined with those classes). Delete gives the typed object back; null is
// ignored.
#pragma once

class DDSDataReader;
class DDSDataWriter;

DDSDataReader *DDSDynamicDataTypedReader_createI(DDSDataReader *untyped_reader);
DDSDataWriter *DDSDynamicDataTypedWriter_createI(DDSDataWriter *untyped_writer);
void DDSDynamicDataTypedReader_deleteI(DDSDataReader *typed_reader);
void DDSDynamicDataTypedWriter_deleteI(DDSDataWriter *typed_writer);
