// Filling the corners of the Import I/O polygon record that lack a value
// of an attribute which other corners of their polygon have.
#pragma once
#include <vector>

#include "translator/frontend/import_io.h"

// Fills such corners in the record's index arrays (hole-marker positions
// of a polygon with values become markers too). A missing normal becomes
// the polygon's facet normal, added behind the record's normals: the
// result is then the record's normals with those added, to be sent in
// their place; empty when none was added.
std::vector<LdVector> Import_IO_Fill_Missing_Corners(Import_Polygons_Record& record);
