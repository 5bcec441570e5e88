// Collision objects: the triangles of a master object in its own
// coordinates, shared by the records of its instances. Each is built on
// first use and remembers a digest of the primitives it was built from, so
// that an update finds an object whose primitives changed since.
#pragma once
#include "toolkit/collision/col_records.h"

// The collision object of a master object, built on first use; null when
// the object yields no triangle (no primitives, or only lines).
LX_Col_Object* Col_Get_Instance_Object(Comm_Type* master);
// The collision object already built for a master object, or null.
LX_Col_Object* Col_Find_Instance_Object(Comm_Type* master);
// True when the master object was found to yield no triangle.
bool Col_Object_Without_Triangles(Comm_Type* master);
// Builds the object's triangles again when its master object's primitives
// no longer give the ones it holds; true when it did (the triangle count
// may then be 0). The records using it must rebuild their trees.
bool Col_Rebuild_If_Changed(LX_Col_Object* object);
// Releases one use of the object; it goes with its last.
void Col_Delete_Object(LX_Col_Object* object);
// Forgets the master objects found without triangles, so that they are
// looked at again.
void Col_Forget_Objects_Without_Triangles();
// Forgets every master object (their collision objects went with their
// records).
void Col_Forget_All_Objects();
