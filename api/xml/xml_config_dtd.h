// The built-in document type definition of configuration documents: the root, the libraries, the
// application elements, every QoS element with its policy elements, and the type definitions
// (the type-file parser's definition, which this one includes unchanged). The core parser checks
// membership only: an element must be declared and named in its parent's content, its attributes
// declared and the required ones present.
#pragma once

// The pieces of the definition, concatenated in order by the core parser; *count receives their
// number. The array lives as long as the program.
const char **DDS_XMLConfigDtd_get_pieces(int *count);

// The definition a parser checks a document with, into *pieces and *count: for a dtdPieceCount
// of 0 the parser's own, which defaultPieces gives (asked only then), else the caller's. False
// (logged under method as a bad "dtd_str") for a negative count or a positive one without pieces.
bool DDS_XMLDtd_chooseI(const char **dtdPieces, int dtdPieceCount, const char **(*defaultPieces)(int *count),
                        const char ***pieces, int *count, const char *method);
