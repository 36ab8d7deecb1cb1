// The built-in QoS profile documents: constant text that the profile loading parses first, the
// root baseline document and then the library document into the same tree (the library document
// reopens the library "BuiltinQosLib" of the first). Each document is an array of pieces that form
// it when joined in order; the texts live as long as the program.
//
// Libraries and profiles they define:
//   "BuiltinQosLib": "Baseline.Root" (the policies of six QoS kinds at the values of version
//     5.0.0), "Baseline.5.0.0" to "Baseline.5.3.0" and "Baseline" (the current values), and the
//     generic profiles "Generic.Common" (the base of all generic and pattern profiles),
//     "Generic.Monitoring.Common", the compatibility profiles and "Generic.Security";
//   "BuiltinQosLibExp": the newer generic profiles (strict and keep-last reliability, best effort,
//     large data with three flow controllers, durability, auto-tuning, minimal memory footprint)
//     and the pattern profiles.
// Neither document marks a default profile.
#pragma once

#include <cstdint>

extern const char *const DDS_XMLBuiltinProfiles_g_rootDocument[];
extern const int32_t DDS_XMLBuiltinProfiles_g_rootDocumentPieceCount;
extern const char *const DDS_XMLBuiltinProfiles_g_libraryDocument[];
extern const int32_t DDS_XMLBuiltinProfiles_g_libraryDocumentPieceCount;
