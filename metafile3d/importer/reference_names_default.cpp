// Stand-in for the names recorded for references until reference
// recording is built: the reader's tracker never holds a last object in
// this build, and with no last object each of these does nothing.
#include "metafile3d/importer/attributes.h"

void QD3D_Add_Object_List_Name(const char*) {}
void QD3D_Add_Object_Surf_Name(const char*) {}
void QD3D_Add_ObjectSpec_List_Name(const char*, const char*) {}
void QD3D_Add_ObjectSpec_Surf_Name(const char*, const char*) {}
