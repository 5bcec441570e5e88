// Resolvers of deferred binary scene file references whose targets belong
// to libraries above the scene database.
#pragma once
#include <cstdint>

// Codes 7 and 8: adds the instance named first (translated) to the
// disabled-instance list of the holder instance's automatic reflection map
// (7) or cubical environment map (8). A holder or target that is not found
// changes nothing. Always 0.
int LX_BDF_Resolve_DisabledInstance(const char* path, std::int16_t code, const char* holder, const char* first,
                                    const char* second);
