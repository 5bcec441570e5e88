// Objects and primitives in the toolkit API: the object definition bracket,
// polygons built vertex by vertex, Lx_Primitive with its kinds, changing and
// inquiring objects and primitives, and the creation of instances.
//
// Geometry enters the scene only between Lx_Object_Define and Lx_Object_End:
//
//   Lx_Object_Define("cube", Lt_CMDEND);
//   Lx_Primitive(Lt_INDEXEDPOLYGONS, Lt_DATA, &record, Lt_CMDEND);
//   Lx_Object_End(Lt_CMDEND);
//   Lx_Add_Instance(Lt_INSTANCE, "cube#1", Lt_OBJECT, "cube", Lt_CMDEND);
//   Lx_Attach(Lt_INSTANCE, "cube#1", Lt_INSTANCE, "world", Lt_CMDEND);
//
// Every list ends with Lt_CMDEND, also where the end is the only argument
// left. Every call returns 0 when it did its whole work and 1 after a report.
#pragma once
#include <cstdint>

#include "toolkit/runtime/api/lx_types.h"

// --- object definition -------------------------------------------------------

int Lx_Object_Define(const char* name, ...);
int Lx_Object_End(LdToken end, ...);
// Changes an existing object: Lt_BOUNDINGBOX, Lt_LOCALAXES, Lt_OPENED,
// Lt_RESETMATRIX, Lt_DISPLAYLISTCALLBACK, Lt_CONVERTTOIP, Lt_TRIANGULATE,
// Lt_CREATENURBMESH, Lt_APPLYTXTRPROJ.
int Lx_Object(const char* name, ...);
// Writes an object's attributes through result addresses.
int Lx_Inquire_Object(const char* name, ...);

// --- primitives ----------------------------------------------------------------

int Lx_Polygon_Begin(LdToken end, ...);
// One datum of the open polygon: Lt_VERTEX, Lt_NORMAL, Lt_COLOR (model and
// colour), Lt_TANGENTS (U and V) or Lt_TEXTURE, then Lt_CMDEND.
int Lx_Polygon_Data(LdToken keyword, ...);
int Lx_Polygon_End(LdToken end, ...);
// One primitive of the object being defined: the kind keyword, then its items.
int Lx_Primitive(LdToken kind, ...);

// Primitive number n (from 0, surface changes counted) of an object: *kind
// receives the primitive's keyword, then the items are answered.
int Lx_Inquire_Primitive(LdToken object_keyword, const char* object, LdInt n, LdToken* kind, ...);
int Lx_Modify_Primitive(LdToken object_keyword, const char* object, LdInt n, LdToken* kind, ...);

// --- instances -------------------------------------------------------------------

// Lx_Add_Instance(Lt_INSTANCE, instance, Lt_OBJECT, object, Lt_CMDEND).
int Lx_Add_Instance(LdToken instance_keyword, const char* instance, LdToken object_keyword, const char* object, ...);
// An instance without object (kind Lt_INSTANCE) or an object without
// primitives (Lt_OBJECT).
int Lx_Add_Empty_Node(LdToken kind, const char* name, ...);
// Changes an existing instance: flags, culling override, local axes, its
// matrix (Lt_RESETMATRIX; or Lt_MATRIX and the address of an LdMatrix that
// replaces it), light overrides, animation channels, emitter, receptor and
// automatic maps.
int Lx_Instance(const char* name, ...);
// Writes an instance's attributes through result addresses.
int Lx_Inquire_Instance(const char* name, ...);

// --- texture projection --------------------------------------------------------

// The texture-projection parameters of an object or instance (kind
// Lt_OBJECT or Lt_INSTANCE): Lt_ENABLED on/off, Lt_MODEL (Lt_ORTHOGRAPHIC,
// Lt_SPHERICAL, Lt_CYLINDRICAL, Lt_BOX), Lt_COORDSYSTEM (Lt_PRIMITIVE,
// Lt_OBJECT, Lt_INSTANCE, Lt_WORLD), Lt_ORIGIN, Lt_UPOINT, Lt_VPOINT,
// Lt_WPOINT vector; items separated by Lt_CMDSEP, ended by Lt_CMDEND. The
// projection changes only when the whole list is good.
void Lx_TxtrParam(LdToken kind, const char* name, ...);
// The same items, each with a result address; a node that never had
// projection parameters answers the defaults.
void Lx_Inquire_TxtrParam(LdToken kind, const char* name, ...);
