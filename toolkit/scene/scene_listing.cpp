// The scene listings for people: objects, instances, groups, the names of
// everything, the attachment tree, the extents of an object or instance,
// and one kind or all kinds of data to the console or to a file. Kinds
// kept by libraries above the database (textures, surfaces, colour names,
// primitives, script variables) are listed through their seams.
#include "toolkit/scene/scene_listing.h"

#include <algorithm>
#include <cfloat>
#include <cstdio>
#include <string>

#include "toolkit/runtime/api/lx_report.h"
#include "toolkit/runtime/arg_parsers.h"
#include "toolkit/runtime/filenames.h"
#include "toolkit/runtime/matrix.h"
#include "toolkit/runtime/remote_io.h"
#include "toolkit/runtime/seam.h"
#include "toolkit/runtime/error_report.h"
#include "toolkit/runtime/text_output.h"
#include "toolkit/runtime/write_fence.h"
#include "toolkit/scene/camera_record.h"
#include "toolkit/scene/files_services.h"
#include "toolkit/scene/geometry_services.h"
#include "toolkit/scene/hierarchy.h"
#include "toolkit/scene/light_record.h"
#include "toolkit/scene/mesh_record.h"
#include "toolkit/scene/render_params.h"
#include "toolkit/scene/scene_record.h"
#include "toolkit/scene/surface_record.h"
#include "toolkit/scene/surfaces_services.h"
#include "toolkit/scene/txtr_param_record.h"
#include "toolkit/scene/user_data.h"

namespace {

// Where list_children writes when it opens no file of its own.
std::FILE* console_stream() { return Lv_more_printf_file_handle ? Lv_more_printf_file_handle : stdout; }

// The file a listing goes to while it is written; closes it at the end.
class Listing_File {
 public:
  // Null or empty path: the console. 0 when the listing may go on.
  int open(const char* caller, const char* path, bool from_script) {
    // stream_ stays null, so the output goes wherever more_printf already writes and the
    // destructor changes nothing. list_data and list_all_data depend on this when they call
    // list_children with a null path while their own file is open.
    if (!path || !*path) return 0;
    // Asked before the open, because opening for writing could already create or empty the file.
    // Paths that do not come from a script skip this test.
    if (from_script && LX_Refuse_Given_Output_Name(caller, path)) return 1;
    // Without a current scene there is no setting to read, and the answer falls back to asking
    // before overwriting.
    const int confirm = curr_scene ? curr_scene->confirm_overwrites : 1;
    stream_ = LX_Search_Open_File(path, "w", confirm, nullptr, nullptr);
    if (!stream_) {
      Lx_Report_Error(LX_RECOVERABLE, "OUTERR_FILE_OPEN_WRITE", caller, "list", path);
      return 1;
    }
    // Saved only after a successful open, so a failed one leaves the redirection as it was.
    // Keeping the earlier handle lets one listing run inside another.
    saved_ = Lv_more_printf_file_handle;
    Lv_more_printf_file_handle = stream_;
    return 0;
  }
  // For code that writes with REMOTE_FPRINTF and therefore does not follow the more_printf
  // redirection by itself.
  std::FILE* stream() const { return stream_ ? stream_ : console_stream(); }
  ~Listing_File() {
    if (!stream_) return;
    // Put back before the close, so more_printf is not left with a closed stream.
    Lv_more_printf_file_handle = saved_;
    REMOTE_FCLOSE(stream_);
  }

 private:
  // Null means that this object redirected nothing and has nothing to undo.
  std::FILE* stream_ = nullptr;
  std::FILE* saved_ = nullptr;
};

void print_box(const float* box) {
  if (!box) return;
  // The low corner is in elements 0 to 2 and the high corner in 4 to 6; elements 3 and 7 are
  // skipped. A box of 0, 0, 0, 1, 2, 3, 4, 1 gives the corners (0, 0, 0) and (2, 3, 4).
  const LdHVector lo{box[0], box[1], box[2], 1}, hi{box[4], box[5], box[6], 1};
  more_printf("\t\t\tBounding box:\n\t\t\t\t");
  print_vertex(&lo, 0);
  more_printf(" to ");
  print_vertex(&hi, 0);
  more_printf("\n");
}

// The heading waits for the first match. A name that matches nothing therefore prints nothing,
// while a listing of all items says so when there are none.
void list_user_data(const char* name) {
  const LX_Scene* s = curr_scene;
  bool any = false;
  for (std::int32_t i = 0; i < s->user_data_count; ++i) {
    const LX_User_Data* u = s->user_data[i];
    // The table can have empty slots, so the pointer is tested before its name is read.
    if (!u || (name && std::string(name) != u->name)) continue;
    if (!any) more_printf("\nUser data:\n");
    any = true;
    more_printf("\t\"%s\" : tag %u, %d element(s) of type %u\n", u->name, static_cast<unsigned>(u->tag),
                static_cast<int>(u->count), static_cast<unsigned>(u->type));
  }
  if (!any && !name) more_printf("\nNo user data defined.\n");
}

void list_output_drivers(const char* name) {
  for (const Comm_Type* n = curr_scene->output_drivers.head; n; n = n->next)
    if (!name || std::string(name) == n->name) more_printf("\tHandle name = \"%s\"\n", n->name);
}


void print_txtr_params(const LdTxtrParam* t) {
  if (!t) return;
  more_printf("\t\tExplicit texture coordinate parameterization:\n");
  more_printf("\t\t\tEnable = ");
  print_on_off(t->enabled);
  const LdHVector origin{t->origin.x, t->origin.y, t->origin.z, 1};
  more_printf("\n\t\t\tOrigin = ");
  print_vertex(&origin, 1);
}

// Lines and surface entries are printed here; other kinds go to the geometry library through its
// seam.
void list_primitive(LX_Prim_Node* p) {
  if (p->kind == LX_PRIM_LINE) {
    // The data of a line is an array of two points, its start and its end.
    const auto* line = static_cast<const LdHVector*>(p->data);
    more_printf("\t\tLine:\n\t\t\tfrom ");
    if (line) {
      print_vertex(&line[0], 0);
      more_printf(" to ");
      print_vertex(&line[1], 1);
    } else {
      more_printf("\n");
    }
  } else if (p->kind == LX_PRIM_SURFACE) {
    const auto* surface = static_cast<const Surface_Type*>(p->data);
    // An entry without a surface or a name prints an empty name, because a null pointer must not
    // reach %s.
    more_printf("\t\tSurface:\n\t\t\tName = \"%s\"\n", surface && surface->name ? surface->name : "");
  } else {
    Lv_Scene_Geometry_Seam.list_primitive(p);
  }
  // Placed after the branches so that it covers the kinds listed through the seam as well.
  if (p->matrix) {
    more_printf("\t\t\tPrivate transformation matrix:\n");
    show_matrix(p->matrix);
  }
}

// The parent is reached through the attachment link, whose owner is the node the instance hangs
// from. Null means the instance is not attached.
Comm_Type* parent_of(const Comm_Type* instance) {
  return instance->parent_link ? instance->parent_link->owner : nullptr;
}

void print_names_of(const LX_Node_List& list, const char* plural) {
  if (!list.head) {
    more_printf("\nNo %s have been defined yet\n", plural);
    return;
  }
  more_printf("\nCurrently defined %s:\n", plural);
  for (const Comm_Type* n = list.head; n; n = n->next) more_printf("\t\"%s\"\n", n->name);
}

}  // namespace

void list_object(Comm_Type* object) {
  const LX_Object_Struct* o = LX_Object_Of(object);
  if (o->instance_count == 1) more_printf("\t\"%s\" : 1 instance\n", object->name);
  else more_printf("\t\"%s\" : %d instances\n", object->name, static_cast<int>(o->instance_count));
  print_box(o->bbox);
  more_printf("\t\t'Opened' flag = ");
  print_on_off(o->opened);
  more_printf("\n\t\tLocal axes:\n");
  LX_List_LdAxes_Structure(o->axes);
  print_txtr_params(o->txtr_params);
  more_printf("\t\tObject transformation matrix:\n");
  // A node without a matrix is shown with the identity, so the reader sees a full matrix either
  // way. The braces clear the elements and the loop fills the diagonal.
  LdMatrix identity{};
  for (int i = 0; i < 4; ++i) identity.m[i][i] = 1;
  show_matrix(object->matrix ? object->matrix : &identity);
  if (o->surface && o->surface->name) more_printf("\t\tSurface = \"%s\"\n", o->surface->name);
  if (object->children) {
    more_printf("\t\tAttached children:\n");
    // The children list holds links, not the instances themselves; the attached instance is the
    // payload of the link.
    for (const Comm_Type* link = object->children; link; link = link->next)
      more_printf("\t\t\t\"%s\"\n", static_cast<const Comm_Type*>(link->payload)->name);
  } else {
    more_printf("\t\tNo children instances are attached.\n");
  }
  if (!o->primitives) {
    more_printf("\t\t%s", "No primitives defined for this object\n");
    return;
  }
  for (LX_Prim_Node* p = o->primitives; p; p = p->next) list_primitive(p);
}

void list_objects(const char* name) {
  if (name) {
    // With a name, only that object is listed, and the messages about an empty scene are not
    // printed.
    if (Comm_Type* n = lookup_name(&curr_scene->objects, name)) list_object(n);
    return;
  }
  if (!curr_scene->objects.head) {
    more_printf("No master objects have been defined.\n");
    return;
  }
  more_printf("Master object names, their associated instances, ctm, children and primitives:\n");
  for (Comm_Type* n = curr_scene->objects.head; n; n = n->next) list_object(n);
}

void list_instance(Comm_Type* instance) {
  const LX_Instance_Struct* in = LX_Instance_Of(instance);
  if (in->master) more_printf("\t%s : %s\n", instance->name, in->master->name);
  else more_printf("\t%s : No master object\n", instance->name);
  // A parent can be a master object or another instance, and a state of -1 is what marks the
  // object.
  if (const Comm_Type* parent = parent_of(instance))
    more_printf("\t\tis attached to %s %s\n", parent->state == -1 ? "object" : "instance", parent->name);
  more_printf("\t\t'Opened' flag = ");
  print_on_off(in->opened);
  more_printf("\n\t\tLocal axes:\n");
  LX_List_LdAxes_Structure(in->axes);
  const LX_Instance_Attributes* a = in->attributes;
  // An instance without an attribute record is listed as if its flags were 3 and its culling
  // override 489. Both fallbacks must agree with what the rest of the toolkit assumes for such an
  // instance.
  const std::int16_t flags = a ? a->flags : 3;
  more_printf("\t\tInstance attributes:\n");
  more_printf((flags & LX_ATTR_CASTS_SHADOWS) ? "\t\t\tInstance casts shadows.\n"
                                              : "\t\t\tInstance does not cast shadows.\n");
  more_printf((flags & LX_ATTR_SHADOWED) ? "\t\t\tInstance can get shadowed.\n"
                                         : "\t\t\tInstance does not get shadowed.\n");
  more_printf("\t\t\tThis instance is currently %shidden.\n", (flags & LX_ATTR_HIDDEN) ? "" : "not ");
  more_printf("\t\t\tThis instance's 'inherit hide flag' is %s.\n", (flags & LX_ATTR_INHERIT_HIDDEN) ? "on" : "off");
  more_printf("\t\t\tFace culling override option is: ");
  print_token_name(Convert_CullingType_To_LdToken(a ? a->culling_override : 489));
  more_printf("\n");
  if (a && a->light_overrides) {
    more_printf("\t\tDisabled lights:\n");
    for (const LX_Light_Override* o = a->light_overrides; o; o = o->next) {
      more_printf("\t\t\t%s:\n", o->light_name);
      // A zero field means that part of the light is switched off for this instance. The tests are
      // independent: with illumination 1, diffuse 0 and specular 1 only the diffuse line follows
      // the light's name.
      if (!o->illumination) more_printf("\t\t\t\tCompletely disabled\n");
      if (!o->diffuse) more_printf("\t\t\t\tDiffuse illumination disabled\n");
      if (!o->specular) more_printf("\t\t\t\tSpecular illumination disabled\n");
    }
  } else {
    more_printf("\t\tNo disabled lights\n");
  }
  print_txtr_params(in->txtr_params);
  if (in->surface && in->surface->name) more_printf("\t\tSurface definition = %s\n", in->surface->name);
  more_printf("\t\tInstance transformation matrix:\n");
  LdMatrix identity{};
  for (int i = 0; i < 4; ++i) identity.m[i][i] = 1;
  show_matrix(instance->matrix ? instance->matrix : &identity);
}

void list_instances(const char* name) {
  if (name) {
    if (Comm_Type* n = lookup_name(&curr_scene->instances, name)) list_instance(n);
    return;
  }
  more_printf("\nInstances, their associated master objects, and ctm:\n");
  // Unlike the object and group listings, an empty list leaves just the heading.
  for (Comm_Type* n = curr_scene->instances.head; n; n = n->next) list_instance(n);
}

void list_group(Comm_Type* group) {
  more_printf("\t%s : %d\n", group->name, static_cast<int>(group->extra1));
  // The payload of a group is the first of a chain of member links, and the payload of each link
  // is the node that belongs to the group.
  const auto* member = static_cast<const Comm_Type*>(group->payload);
  if (!member) {
    more_printf("\t\tThis group empty (it shouldn't be!)\n");
    return;
  }
  for (; member; member = member->next) {
    const auto* node = static_cast<const Comm_Type*>(member->payload);
    // The link's state tells the kind of member: 366 a light, 280 an object, anything else an
    // instance. list_data uses the same two numbers for lights and objects.
    more_printf("\t\t%s : %s\n",
                member->state == 366 ? "Light" : member->state == 280 ? "Object" : "Instance",
                node && node->name ? node->name : "");
  }
}

void list_groups(const char* name) {
  if (name) {
    if (Comm_Type* n = lookup_name(&curr_scene->groups, name)) list_group(n);
    return;
  }
  if (!curr_scene->groups.head) {
    more_printf("\nNo groups defined.\n");
    return;
  }
  more_printf("\nGroup name, number of entries associated with it, and its entries:\n");
  for (Comm_Type* n = curr_scene->groups.head; n; n = n->next) list_group(n);
}

void list_names() {
  const LX_Scene* s = curr_scene;
  if (!s->objects.head) {
    more_printf("No master objects have been defined.\n");
  } else {
    more_printf("Master object names and number of associated instances:\n");
    for (const Comm_Type* n = s->objects.head; n; n = n->next)
      more_printf("\t\"%s\" : %d\n", n->name, static_cast<int>(LX_Object_Of(n)->instance_count));
  }
  more_printf("\nInstances and their associated master objects:\n");
  for (const Comm_Type* n = s->instances.head; n; n = n->next) {
    if (const Comm_Type* master = LX_Instance_Of(n)->master) more_printf("\t\"%s\" : \"%s\"\n", n->name, master->name);
    else more_printf("\t\"%s\" : No master\n", n->name);
  }
  print_names_of(s->groups, "groups");
  print_names_of(s->lights, "lights");
  // Surfaces are chained by their own next field and not kept in an LX_Node_List, so
  // print_names_of cannot serve them. The flag holds the heading back until a name passes the
  // filter.
  bool any_surface = false;
  for (const Surface_Type* f = s->surfaces; f; f = f->next) {
    // Searching backwards from position 0 can match only at the start, so this is a prefix test: a
    // name with the prefix further in is still listed. A scene holding only internal surfaces is
    // reported as having none.
    if (!f->name || std::string(f->name).rfind(LX_INTERNAL_PREFIX, 0) == 0) continue;
    if (!any_surface) more_printf("\nCurrently defined %s:\n", "surfaces");
    any_surface = true;
    more_printf("\t\"%s\"\n", f->name);
  }
  if (!any_surface) more_printf("\nNo %s have been defined yet\n", "surfaces");
  print_names_of(s->textures, "textures");
  print_names_of(s->cameras, "cameras");
  if (!s->output_drivers.head) {
    more_printf("\nNo %s have been defined yet\n", "output drivers");
  } else {
    more_printf("\nCurrently defined %s:\n", "output drivers");
    for (const Comm_Type* n = s->output_drivers.head; n; n = n->next)
      more_printf("\tHandle name = \"%s\". Device Name = \"%s\"\n", n->name, "");
  }
}

namespace {

// Prints one chain of siblings and, by recursion, what hangs below them. On entry the caller has
// already written the marker for the first name, and indent is the column where that name starts.
// The children of a master object are repeated under each of its instances. The recursion ends
// only because the hierarchy has no loops.
void do_list_children(std::FILE* out, int level, const Comm_Type* link, int indent) {
  // The width is kept at zero or more because printf reads a negative one as left alignment with
  // the positive width: -4 would print four blanks.
  const auto blanks = [out](int n) { REMOTE_FPRINTF(out, "%*s", std::max(n, 0), ""); };
  for (; link; link = link->next) {
    const auto* node = static_cast<const Comm_Type*>(link->payload);
    // Level 2 is the world's own children. Each gets a fresh world line, and its name starts at
    // column 14: 8 for the tab, 2 blanks and 4 for the marker.
    if (level == 2) {
      REMOTE_FPRINTF(out, "\tworld\n\t  +-> ");
      indent = 14;
    }
    REMOTE_FPRINTF(out, "%s\n", node->name);
    if (const Comm_Type* master = LX_Master_Of(node)) {
      blanks(indent);
      REMOTE_FPRINTF(out, "--> (%s)\n", master->name);
      if (master->children) {
        // With indent 14 the marker starts at column 18 and takes 4, so the names below start at
        // 22, which is the indent + 8 passed on.
        blanks(indent + 4);
        REMOTE_FPRINTF(out, "+-> ");
        do_list_children(out, level + 1, master->children, indent + 8);
      }
    }
    if (node->children) {
      // Children of the instance itself sit one marker further in: with indent 14 the marker
      // starts at 14 and the names at 18.
      blanks(indent);
      REMOTE_FPRINTF(out, "+-> ");
      do_list_children(out, level + 1, node->children, indent + 4);
    }
    // Writes the marker for the next sibling, ending exactly at indent. Level 2 is left out
    // because its siblings start with their own world line.
    if (link->next && level >= 3) {
      blanks(indent - 4);
      REMOTE_FPRINTF(out, "+-> ");
    }
  }
}

}  // namespace

int list_children(const char* path, bool from_script) {
  Listing_File file;
  if (file.open("list_children()", path, from_script)) return 1;
  // The tree is written straight to this stream: the file opened here, else the file of an
  // enclosing listing, else the console.
  std::FILE* out = file.stream();
  REMOTE_FPRINTF(out, "\nChildren attached to the world:\n\n");
  const Comm_Type* world = curr_scene->world;
  if (!world || !world->children) {
    REMOTE_FPRINTF(out, "\t---> None");
  } else {
    do_list_children(out, 2, world->children, 0);
    REMOTE_FPRINTF(out, "\nNames surrounded with round brackets are object names. The name to\n");
    REMOTE_FPRINTF(out, "the left is an instance of this object, and the name(s) to the right\n");
    REMOTE_FPRINTF(out, "are instances attached to this object.");
  }
  REMOTE_FPRINTF(out, "\n");
  return 0;
}

namespace {

struct Extent {
  // Starts inside out, with lo above hi, so the first point added sets both ends on each axis.
  float lo[3] = {FLT_MAX, FLT_MAX, FLT_MAX};
  float hi[3] = {-FLT_MAX, -FLT_MAX, -FLT_MAX};
  void add(const LdHVector& p, const LdMatrix* m) {
    // The sums below read p and write v, so a coordinate already transformed does not leak into
    // the next one.
    float v[3] = {p.x, p.y, p.z};
    // Points are rows multiplied from the left, which puts the translation in row 3. With an
    // identity matrix whose m[3][0] is 10, the point (1, 2, 3, 1) becomes (11, 2, 3). Without a
    // matrix the coordinates are taken as they are.
    if (m) {
      for (int c = 0; c < 3; ++c)
        v[c] = p.x * m->m[0][c] + p.y * m->m[1][c] + p.z * m->m[2][c] + p.w * m->m[3][c];
    }
    for (int c = 0; c < 3; ++c) {
      lo[c] = std::min(lo[c], v[c]);
      hi[c] = std::max(hi[c], v[c]);
    }
  }
};

// 0 when printed; 1 after a report.
int find_bounds(const LX_Prim_Node* primitives, const LdMatrix* matrix) {
  Extent e;
  for (const LX_Prim_Node* p = primitives; p; p = p->next) {
    // A surface entry carries no points, so it is passed over and does not count as an unsupported
    // kind.
    if (p->kind == LX_PRIM_SURFACE) continue;
    if (p->kind == LX_PRIM_INDEXEDPOLYGONS && p->data) {
      const auto* mesh = static_cast<const LX_IndexedPolygons_Struct*>(p->data);
      // The array is tested along with the count, so a mesh that has a count but no array adds no
      // points.
      for (std::int32_t i = 0; i < mesh->vertices.count && mesh->vertices.values; ++i) {
        const LdVector& v = mesh->vertices.values[i];
        e.add({v.x, v.y, v.z, 1}, matrix);
      }
    } else if (p->kind == LX_PRIM_POLYGON && p->data) {
      // The list of a polygon mixes several kinds of data; only the vertex items are taken, with
      // their own fourth coordinate.
      for (const Data_Type* d = static_cast<const LX_Polygon_Struct*>(p->data)->list.head; d; d = d->next)
        if (d->kind == LX_DATA_VERTEX) e.add({d->values[0], d->values[1], d->values[2], d->values[3]}, matrix);
    } else {
      // A kind that cannot be measured, or a mesh or polygon without data, ends the whole
      // measurement. Nothing has been printed yet, so no partial extents appear.
      Lx_Report_Error(LX_RECOVERABLE, "ERR_DIMEN_PRIM", "find_bounds()");
      return 1;
    }
  }
  const char axis[3] = {'x', 'y', 'z'};
  for (int c = 0; c < 3; ++c)
    more_printf("Minimum %c = %f, maximum %c = %f\n", axis[c], static_cast<double>(e.lo[c]), axis[c],
                static_cast<double>(e.hi[c]));
  return 0;
}

}  // namespace

void dimen_object(const char* name) {
  const Comm_Type* object = name ? lookup_name(&curr_scene->objects, name) : nullptr;
  if (!object) return;
  const LX_Prim_Node* prims = LX_Object_Of(object)->primitives;
  if (!prims) {
    more_printf("No primitives defined for this object\n");
    return;
  }
  // Measures the object's own primitives; attached children are not included. A null matrix is
  // accepted and leaves the points as stored.
  find_bounds(prims, object->matrix);
}

void dimen_instance(const char* name) {
  const Comm_Type* instance = name ? lookup_name(&curr_scene->instances, name) : nullptr;
  if (!instance) return;
  const Comm_Type* master = LX_Master_Of(instance);
  if (!master) {
    Lx_Report_Error(LX_RECOVERABLE, "ERR_DIMEN_NO_MAST", "dimen_instance()", name);
    return;
  }
  // An instance has no geometry of its own: the points come from its master and are placed with
  // the instance's matrix. A missing master or an empty one is reported as an error, while
  // dimen_object only prints a message for an object without primitives.
  const LX_Prim_Node* prims = LX_Object_Of(master)->primitives;
  if (!prims) {
    Lx_Report_Error(LX_RECOVERABLE, "ERR_DIMEN_NO_PRIM", "dimen_instance()", master->name);
    return;
  }
  find_bounds(prims, instance->matrix);
}

int list_data(std::int16_t code, const char* name, const char* path, bool from_script) {
  // The listers take null, not an empty string, to mean every item.
  if (name && !*name) name = nullptr;
  if (!name && path && *path) name = path;  // a path alone names the item
  // Must live until the function returns, since its destructor ends the redirection. That covers
  // the early return for an unknown code too.
  Listing_File file;
  if (file.open("list_data()", path, from_script)) return 1;
  switch (code) {
    case 280: list_objects(name); break;
    case 281: list_instances(name); break;
    case 308: list_groups(name); break;
    case 337: Lv_Scene_Surfaces_Seam.list_colour_names(); break;
    case 342: list_names(); break;
    case 344:
      // Loading CAD-3D object files is a feature this system does not have.
      if (!name) Lx_Report_Error(LX_RECOVERABLE, "ERR_CAD3D_NAME", "list_data()");
      break;
    case 366: list_lights(name); break;
    // Called without a path on purpose: the tree then follows the redirection set up above and
    // lands in the same file.
    case 395: list_children(nullptr, false); break;
    case 410: LX_Report_Not_In_Build("list_data()", "the mesh listing"); break;
    case 415: Lv_Scene_Surfaces_Seam.list_textures(name); break;
    case 431: Lv_Scene_Files_Seam.list_variables(); break;
    case 433: Lv_Scene_Surfaces_Seam.list_surfaces(name); break;
    case 507: list_cameras(name); break;
    case 510: list_matrices(nullptr); break;
    case 580: list_output_drivers(name); break;
    case 641: list_user_data(name); break;
    default: LX_Default_Reached("list_data()"); return 1;
  }
  return 0;
}

int list_all_data(const char* path, bool from_script) {
  // A single file object spans all the listings, so they share one file. Opening the path again in
  // a lister would start that file over.
  Listing_File file;
  if (file.open("list_all_data()", path, from_script)) return 1;
  list_objects(nullptr);
  list_instances(nullptr);
  list_groups(nullptr);
  list_lights(nullptr);
  list_children(nullptr, false);
  Lv_Scene_Surfaces_Seam.list_textures(nullptr);
  Lv_Scene_Surfaces_Seam.list_surfaces(nullptr);
  list_cameras(nullptr);
  list_user_data(nullptr);
  list_matrices(nullptr);
  return 0;
}
