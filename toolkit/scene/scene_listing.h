// Listings of the current scene and its options for people, written with
// more_printf to the console or, while a listing goes to a file, to that
// file. A listing path handed on from a script (from_script, a whole path)
// must lead below the folder the script's run writes below (write_fence.h).
#pragma once
#include <cstdint>

struct Comm_Type;

void list_objects(const char* name);  // null: all
void list_object(Comm_Type* object);
void list_instances(const char* name);
void list_instance(Comm_Type* instance);
void list_groups(const char* name);
void list_group(Comm_Type* group);
void list_names();
// The attachment tree below the world instance; 0, or 1 when the file
// could not be opened (reported).
int list_children(const char* path, bool from_script = false);
void dimen_object(const char* name);
void dimen_instance(const char* name);
// One kind of data by its script keyword code (280 objects, 281 instances,
// 308 groups, 337 colours, 342 names, 344 CAD-3D objects, 366 lights, 395
// children, 410 meshes, 415 textures, 431 variables, 433 surfaces, 507
// cameras, 510 matrices, 580 output drivers, 641 user data) for one named
// item or all; 0, or 1 after a report.
int list_data(std::int16_t code, const char* name, const char* path, bool from_script = false);
// Everything, in the order objects, instances, groups, lights, children,
// textures, surfaces, cameras, user data, matrices.
int list_all_data(const char* path, bool from_script = false);
// Every global option of the current scene with its value.
void show_options();
