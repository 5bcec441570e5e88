// The polygon dump file: instead of rasterising, the poly-file output
// device writes every polygon or line the pipeline would draw, in world
// space, as script-language text (with the script format an object
// definition that reads back). Each call returns 0, or 1 after a report
// when the text could not be written.
#pragma once
#include <cstdio>

struct LX_Poly_Pipeline_Info;

inline constexpr short LX_POLYFILE_SCRIPT_FORMAT = 417;  // the keyword "lumora"

int initialize_polyfile(std::FILE* stream);
// The polygon's points, normals and tangents are transformed in place by
// the scene's object-to-world matrix and its normal matrix.
int append_to_polyfile(std::FILE* stream, LX_Poly_Pipeline_Info* polygon, int vertex_count, int normal_count,
                       int colour_count, int texture);
int finish_polyfile(std::FILE* stream);
