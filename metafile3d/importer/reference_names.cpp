// The names an object leaves on the reference record being built, so that
// playing the reference back later finds the same list and surface names.
#include <cstring>

#include "metafile3d/importer/output_state.h"
#include "metafile3d/reader/reference_tracker.h"
#include "translator/frontend/import_io_utils.h"

namespace {

// Stores object and surface names in the custom data of the reference tracker's last object. The
// four setters reach it through custom_data and cap_data, which create the records on first use
// and return the same ones afterwards. With no last object, nothing is recorded.
MF3DCustomData* custom_data() {
  MF3DReferenceObject* last = gMF3D_referenceTracker.lastObject;
  if (!last) return nullptr;
  if (!last->customData) last->customData = MF3D_AllocCustomData();
  return last->customData;
}

MF3DObjSpecData* cap_data() {
  MF3DCustomData* data = custom_data();
  if (!data) return nullptr;
  if (!data->capData) data->capData = MF3D_AllocObjSpecData();
  return data->capData;
}

// A name longer than 299 characters is cut. strncpy writes no terminator when the source fills its
// count, so the last byte is set here. A null name is stored as an empty one.
void copy_name(char (&slot)[300], const char* name) {
  std::strncpy(slot, name ? name : "", sizeof slot - 1);
  slot[sizeof slot - 1] = 0;
}

}  // namespace

void QD3D_Add_Object_List_Name(const char* name) {
  if (MF3DCustomData* data = custom_data()) copy_name(data->objectName, name);
}

void QD3D_Add_Object_Surf_Name(const char* name) {
  if (MF3DCustomData* data = custom_data()) Import_IO_Copy_String(&data->surfaceName, name);
}

void QD3D_Add_ObjectSpec_List_Name(const char* tag, const char* name) {
  // The cap record is made before the tag is looked at, so an unknown tag still leaves one behind,
  // without a new name.
  MF3DObjSpecData* caps = cap_data();
  if (!caps || !tag) return;
  if (!std::strcmp(tag, "bcas")) copy_name(caps->bottomCapObjectName, name);
  else if (!std::strcmp(tag, "tcas")) copy_name(caps->topCapObjectName, name);
  else if (!std::strcmp(tag, "fcas")) copy_name(caps->faceCapObjectName, name);
}

void QD3D_Add_ObjectSpec_Surf_Name(const char* tag, const char* name) {
  MF3DObjSpecData* caps = cap_data();
  if (!caps || !tag) return;
  if (!std::strcmp(tag, "bcas")) Import_IO_Copy_String(&caps->bottomCapSurfaceName, name);
  else if (!std::strcmp(tag, "tcas")) Import_IO_Copy_String(&caps->topCapSurfaceName, name);
  else if (!std::strcmp(tag, "fcas")) Import_IO_Copy_String(&caps->faceCapSurfaceName, name);
}
