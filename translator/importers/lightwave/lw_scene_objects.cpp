// The building steps of a LightWave scene: objects found by their candidate
// paths and read (or instanced again, or replaced by a null object when
// missing), null objects, pivots, the parent hierarchy (loops refused),
// lights from their settings and the first key of their motion, and the
// background.
#include <algorithm>
#include <cctype>
#include <cstdint>
#include <cstring>
#include <system_error>
#include <utility>
#include <vector>

#include "toolkit/runtime/filenames.h"
#include "toolkit/runtime/number_rule.h"
#include "toolkit/runtime/text_format.h"
#include "translator/importers/lightwave/lw_messages.h"
#include "translator/importers/lightwave/lw_scene.h"

namespace {

bool is_separator(char c) { return c == '/' || c == '\\'; }

// The last keep + 1 path components of a name as written.
std::string last_components(const std::string& name, int keep) {
  // Counts separators from the end, a drive colon included. For "C:\objs\car.lwo" keep 0 gives
  // "car.lwo" and keep 1 gives "objs\car.lwo"; a name with too few separators comes back whole.
  int seen = 0;
  for (std::size_t i = name.size(); i-- > 0;)
    if (is_separator(name[i]) || name[i] == ':') {
      if (seen++ == keep) return name.substr(i + 1);
    }
  return name;
}

// Only regular files are read as objects (LX_File_Reader::Open): a scene
// naming a device or a folder would otherwise block or fail mid-read.
bool open_object_file(LX_File_Reader& file, const std::string& path) { return file.Open(path.c_str()); }

// Only '/' counts here, unlike in last_components, so a name written with backslashes alone comes
// back whole.
std::string after_last_slash(const std::string& name) {
  const std::size_t at = name.find_last_of('/');
  return at == std::string::npos ? name : name.substr(at + 1);
}

// The name as this system opens it: '\' separates directories.
std::string as_path(std::string name) { return LX_Unix_Separators(std::move(name)); }

}  // namespace

// Entries are appended as objects are added, and a parent number is a position in this list, so
// the order must not change before Apply_Parenting.
void LWS_Reader::Add_Object_Info(const std::string& file, const std::string& instance, const std::string& object) {
  LWS_Object_Info info;
  info.file = file;
  info.object = object;
  info.instance = instance;
  // A null object has no object to ask about; its object_empty stays false and Apply_Parenting
  // sees it through no_master.
  if (!object.empty()) {
    std::int32_t primitives = 0;
    Lx_Inquire_Object(object.c_str(), Lt_NUMPRIMITIVES, &primitives, Lt_CMDEND);
    info.object_empty = primitives == 0;
  }
  const char* master = nullptr;
  Lx_Inquire_Instance(instance.c_str(), Lt_MASTEROBJECT, &master, Lt_CMDEND);
  info.no_master = master == nullptr;
  objects.push_back(std::move(info));
}

// Clears the pivot of a new instance. With origin_valid at 0, Apply_Object_Motion takes the pivot
// as zero until Set_Pivot gives one.
void LWS_Reader::Reset_Local_Axes(const std::string& instance) {
  LdAxes* record = nullptr;
  Lx_Inquire_Instance(instance.c_str(), Lt_LOCALAXES, &record, Lt_CMDEND);
  if (!record) return;
  // Changes are made on a copy and handed back through the toolkit; the rest of the record goes
  // back as it was.
  LdAxes axes = *record;
  axes.axes[3][0] = axes.axes[3][1] = axes.axes[3][2] = 0;
  axes.origin_valid = 0;
  Lx_Instance(instance.c_str(), Lt_LOCALAXES, &axes, Lt_CMDEND);
}

void LWS_Reader::Set_Pivot() {
  // The pivot is read from the file first, so its words are used up even when the instance has no
  // axes record to change.
  const LdVector pivot = Position();
  LdAxes* record = nullptr;
  Lx_Inquire_Instance(current.c_str(), Lt_LOCALAXES, &record, Lt_CMDEND);
  if (!record) return;
  LdAxes axes = *record;
  axes.axes[3][0] = pivot.x;
  axes.axes[3][1] = pivot.y;
  axes.axes[3][2] = pivot.z;
  axes.origin_valid = 1;
  Lx_Instance(current.c_str(), Lt_LOCALAXES, &axes, Lt_CMDEND);
}

void LWS_Reader::Add_Null_Object(const std::string& name) {
  // The motion collected so far belongs to the object before. It has to be applied while `current`
  // still names that instance, and cleared so that the new object does not receive it.
  Apply_Object_Motion(current);
  scn.object_motion.Clear();
  std::string instance;
  Import_IO_MakeAndSaveUniqueName(Lt_INSTANCE, name.empty() ? "null" : name.c_str(), &instance);
  Lx_Add_Empty_Node(Lt_INSTANCE, instance.c_str(), Lt_CMDEND);
  // Hangs under the scene's root object for now; Apply_Parenting moves it later if the file gives
  // it a parent.
  Lx_Attach(Lt_INSTANCE, instance.c_str(), Lt_OBJECT, root_object.c_str(), Lt_CMDEND);
  current = instance;
  Add_Object_Info("", instance, "");
}

void LWS_Reader::Load_Object(const std::string& name) {
  // As for a null object, the motion of the object before is finished before `current` changes.
  Apply_Object_Motion(current);
  scn.object_motion.Clear();
  std::string short_name = name;
  // Rewrites short_name, which is the key into `loaded`, and returns the number that sets how many
  // rounds of candidates are tried below.
  const int separators = convert_lw_filename(short_name, 0, false);

  // A file loaded before is one object with another instance.
  if (const auto seen = loaded.find(short_name); seen != loaded.end()) {
    const LWS_Object_Info& entry = objects[seen->second];
    std::string instance;
    Import_IO_MakeAndSaveUniqueName(Lt_INSTANCE, entry.object.c_str(), &instance);
    Lx_Add_Instance(Lt_INSTANCE, instance.c_str(), Lt_OBJECT, entry.object.c_str(), Lt_CMDEND);
    Lx_Attach(Lt_INSTANCE, instance.c_str(), Lt_OBJECT, root_object.c_str(), Lt_CMDEND);
    // The further instance starts without a pivot; the scene file may give each instance its own.
    Reset_Local_Axes(instance);
    current = instance;
    // The projection was set on the first instance when the file was read, and the file is not
    // read again, so it is copied over.
    lw_copy_txtrproj_info(entry.instance.c_str(), instance.c_str());
    // Copied out because entry refers into `objects`, and adding to that vector can move its
    // elements.
    const std::string object = entry.object;
    Add_Object_Info(short_name, instance, object);
    ++objects_read;
    return;
  }

  // The candidates, in order; the first that opens is read.
  std::vector<std::string> candidates;
  candidates.push_back(name);
  // At least one round, so that a bare file name also yields its converted form.
  const int steps = separators > 1 ? separators : 1;
  std::vector<std::string> lowered;
  // Round i adds the last i + 1 components as written and the converted name for i.
  // "C:\objs\car.lwo" gives "car.lwo" in round 0 and "objs\car.lwo" in round 1, if there is a
  // second round.
  for (int i = 0; i < steps; ++i) {
    std::string copy = name;
    convert_lw_filename(copy, i, false);
    candidates.push_back(last_components(name, i));
    candidates.push_back(copy);
    lowered.push_back(copy);
  }
  // Neither a leading separator nor a colon in second place: "car.lwo" is relative, "C:car.lwo" is
  // not.
  const bool relative = !name.empty() && !is_separator(name[0]) && !(name.size() > 1 && name[1] == ':');
  // The cast matters because isalpha is undefined for a negative char.
  const bool has_drive = name.size() > 1 && std::isalpha(static_cast<unsigned char>(name[0])) && name[1] == ':';
  const char* root = lw_newtek_root_directory;
  if (root && *root) {
    std::string prefix = root;
    // The backslash is turned round by as_path before opening, so a root "/lw" leads to
    // "/lw/objects/car.lwo".
    if (!is_separator(prefix.back())) prefix += '\\';
    if (relative) {
      candidates.push_back(prefix + name);
      candidates.push_back(prefix + after_last_slash(name));
    }
    if (has_drive)
      for (const std::string& c : lowered) candidates.push_back(prefix + c);
    if (relative) {
      candidates.push_back(prefix + "objects\\" + name);
      candidates.push_back(prefix + "objects\\" + after_last_slash(name));
    }
  }
  // The last forms take the name from the top of the file system: "car.lwo" becomes "\car.lwo".
  if (relative) candidates.push_back("\\" + name);
  if (name.size() > 2 && !is_separator(name[0]) && name[1] == ':')
    candidates.push_back("\\" + name.substr(is_separator(name[2]) ? 3 : 2));

  LX_File_Reader file;
  std::string opened;
  // The order of the list decides when several candidates exist: the name as written comes before
  // its shortened forms, and those before the root directory.
  for (const std::string& c : candidates) {
    const std::string path = as_path(c);
    // A relative name is looked for beside the scene file first.
    if (!path.empty() && path[0] != '/' && !folder.empty() && open_object_file(file, folder + path)) {
      opened = folder + path;
      break;
    }
    // Reached by absolute paths and by relative ones not found beside the scene; the latter are
    // then taken from the working directory.
    if (open_object_file(file, path)) {
      opened = path;
      break;
    }
  }
  // As a last resort the bare file name is looked up along the toolkit's search path.
  if (opened.empty()) {
    const std::string component = last_components(name, 0);
    std::string found;
    if (FILE* stream = Lx_Search_And_Open_File(component.c_str(), "r", 0, "LM_SEARCHPATH_DEFAULT", &found)) {
      // The search hands back an open stream, but read_LWOB needs an LX_File_Reader, so the stream
      // is closed and the found path opened again.
      Lx_Fclose_File(stream);
      if (open_object_file(file, found)) opened = found;
    }
  }
  if (opened.empty()) {
    Import_IO_Report_Error(LX_RECOVERABLE,
                           LX_Format(kLwNotLocated, short_name.c_str(), int(text.Lines() - 1), path.c_str()));
    // The null object gives later keywords an instance to act on and keeps an entry in the list,
    // so the numbers of the objects after it do not shift. The name does not enter `loaded`, so a
    // repeat is searched for again.
    Add_Null_Object(short_name);
    objects.back().file.clear();
    ++objects_missing;
    return;
  }
  // Carries data both ways: parent and folder go in, and the names of the object and instance made
  // are taken from it after the read.
  LW_Object_Place place;
  place.parent = root_object;
  place.from_scene = true;
  place.scene_folder = LX_Folder_Of_File(path);
  bool read = false;
  try {
    read = read_LWOB(file, opened.c_str(), mode, place) == 0;
  } catch (const LX_Number_Refused&) {
    // Said; the scene goes on without it, as without an object it cannot read.
  }
  // Reached both when the reader reports failure and when a number was refused, since `read` is
  // still false then.
  if (!read) {
    // What follows for this object has no object to act on.
    current.clear();
    ++objects_unread;
    return;
  }
  ++objects_read;
  current = place.instance;
  Reset_Local_Axes(current);
  // The size before the append is the position the new entry will get, so this must come before
  // Add_Object_Info.
  loaded.emplace(short_name, objects.size());
  Add_Object_Info(short_name, current, place.object);
}

void LWS_Reader::Start_Light() {
  // A light is finished only when the next one starts. This must come before the motion is
  // cleared, because Apply_Light needs the first key of the old light.
  if (mode == 0 && scn.light_pending) Apply_Light();
  scn.light_motion.Clear();
  const std::string_view word = Next_Keyword();
  if (word.empty()) Cut_Short(kLwCutName);
  if (word != "LightName") return;
  std::string_view name;
  if (!text.Next_Word(&name)) Cut_Short(kLwCutName);
  const std::string base(name);
  Import_IO_MakeAndSaveUniqueName(Lt_LIGHT, base.c_str(), &scn.light);
  Lx_Light(scn.light.c_str(), Lt_MODEL, Lt_DIRECTION, Lt_CMDEND);
  // Back to the "not given" values, so that settings of the light before do not carry over to this
  // one.
  scn.light_fields = LWS_Light_Fields{};
  scn.light_pending = false;
}

float LWS_Reader::Look_Distance(const LdVector& from) {
  LdVector lo{}, hi{};
  Lx_Compute_Worldspace_Extents(&lo, &hi, Lt_CMDEND);
  // Extents at the limits of float give no usable centre, so the least distance is used.
  if (lo.x <= -3.4028235e38f || hi.x >= 3.4028235e38f) return 4.0f;
  const LdVector centre{(lo.x + hi.x) / 2, (lo.y + hi.y) / 2, (lo.z + hi.z) / 2};
  LdVector direction;
  const float d = Lx_Vector_Direction(&from, &centre, &direction);
  // The distance to the centre of the scene, but at least 4: with extents from -1 to 1, a point 10
  // away gives 10 and one 2 away gives 4.
  return d > 4.0f ? d : 4.0f;
}

void LWS_Reader::Apply_Light() {
  const LWS_Light_Fields& f = scn.light_fields;
  // Needs a named light, settings that arrived and at least one key; a light without motion keeps
  // what Start_Light gave it.
  if (scn.light.empty() || !scn.light_pending || !scn.light_motion.read || scn.light_motion.keys.empty()) return;
  const char* name = scn.light.c_str();
  // Only the first key counts: the light is placed once and not animated.
  const LWS_Key& key = scn.light_motion.keys.front();
  if (f.colour.x >= 0) {
    LdVector c = f.colour;
    Lx_Light(name, Lt_COLOR, Lt_RGB, &c, Lt_CMDEND);
  }
  if (f.intensity >= 0) {
    float v = f.intensity;
    Lx_Light(name, Lt_INTENSITY, &v, Lt_CMDEND);
  }
  // Without a type the light keeps its model and place; only colour and intensity have been set by
  // now.
  if (f.type < 0) return;
  if (f.type == 0) {
    Lx_Light(name, Lt_MODEL, Lt_DIRECTION, Lt_CMDEND);
  } else if (f.type == 1) {
    Lx_Light(name, Lt_MODEL, Lt_POINT, Lt_CMDEND);
  } else if (f.type == 2) {
    Lx_Light(name, Lt_MODEL, Lt_SPOT, Lt_CMDEND);
    float cone = f.cone_angle, edge = f.edge_angle;
    // An angle of -1 was not given and leaves the toolkit's own value in place.
    if (f.cone_angle >= 0) Lx_Light(name, Lt_CUTOFF, &cone, Lt_CMDEND);
    if (f.edge_angle >= 0) Lx_Light(name, Lt_DELTA, &edge, Lt_CMDEND);
  }
  const LdMatrix turn = LWS_Key_Rotation(key);
  LdVector position = key.position;
  if (f.type == 0) {
    // Distant lights and spots start from opposite directions: unturned, this one gets (0, 0, 1)
    // while a spot aims along (0, 0, -1).
    LdVector d = LWS_Turn({0, 0, 1}, turn);
    Lx_Vector_Normalize(&d);
    Lx_Light(name, Lt_SHINEDIR, &d, Lt_CMDEND);
  } else if (f.type == 2) {
    LdVector d = LWS_Turn({0, 0, -1}, turn);
    Lx_Vector_Normalize(&d);
    const float distance = Look_Distance(position);
    // A spot is aimed by a target point, so the direction is stretched by a distance measured to
    // the scene. An unturned spot at z 10 with distance 10 aims at z 0.
    LdVector at{position.x + d.x * distance, position.y + d.y * distance, position.z + d.z * distance};
    // One call: the light check between two would reset a spot whose
    // place equals the target it had before (a spot at the origin).
    Lx_Light(name, Lt_SHINEFROM, &position, Lt_CMDSEP, Lt_SHINEAT, &at, Lt_CMDEND);
  } else {
    Lx_Light(name, Lt_SHINEFROM, &position, Lt_CMDEND);
  }
  if (f.shadow_type == 1) {
    Lx_Light(name, Lt_SHADOWTYPE, Lt_RAYTRACE, Lt_CMDEND);
  } else {
    Lx_Light(name, Lt_SHADOWTYPE, Lt_SHADOWMAP, Lt_CMDEND);
    // Type 2 switches the shadow map on. Any other value that gets here switches it off, so the
    // light casts no mapped shadow.
    Lx_Light(name, Lt_SHADOWMAP, "default", Lt_ENABLED, f.shadow_type == 2 ? Lt_ON : Lt_OFF, Lt_CMDEND);
  }
  // Sizes up to 128 are not passed on and leave the map's own size in place.
  if (f.shadow_map_size > 128) {
    std::int32_t size = f.shadow_map_size;
    Lx_Light(name, Lt_SHADOWMAP, "default", Lt_SHADOWMAPSIZE, &size, Lt_USEGLOBALVALUES, Lt_ENABLED, Lt_OFF,
             Lt_CMDEND);
  }
  // Falloff acts as a switch: any value above 0 gives decay 1, and the amount itself is not used.
  std::int32_t decay = f.falloff > 0 ? 1 : 0;
  Lx_Light(name, Lt_DECAY, &decay, Lt_CMDEND);
  // Marks the light as done, so that a second call does not apply it again.
  scn.light_pending = false;
}

namespace {

// The lowest-numbered entry of each loop of parent numbers, in order. Each
// entry's parents are followed once, so a chain of any depth costs its
// length: 0 not yet followed, 1 on the path followed now, 2 done.
std::vector<std::int32_t> loop_breakers(const std::vector<LWS_Object_Info>& objects) {
  const auto count = static_cast<std::int32_t>(objects.size());
  std::vector<std::uint8_t> state(objects.size(), 0);
  std::vector<std::int32_t> path, lowest;
  for (std::int32_t i = 0; i < count; ++i) {
    std::int32_t p = i;
    // The walk stops at an object without a parent, at a number past the list, or at an entry
    // already seen.
    while (p >= 0 && p < count && state[std::size_t(p)] == 0) {
      state[std::size_t(p)] = 1;
      path.push_back(p);
      p = objects[std::size_t(p)].parent;
    }
    // State 1 means the walk ran back into its own path, which is a new loop. State 2 means it
    // joined an earlier walk whose loop, if any, is already noted.
    if (p >= 0 && p < count && state[std::size_t(p)] == 1) {
      std::int32_t least = p;
      // Goes back along the path as far as p, so entries that merely lead into the loop are left
      // out. With parents 1, 2, 1 the path is 0 1 2, p is 1, and the lowest entry of the loop is
      // 1, not 0.
      for (auto q = path.rbegin(); *q != p; ++q) least = std::min(least, *q);
      lowest.push_back(least);
    }
    for (std::int32_t q : path) state[std::size_t(q)] = 2;
    path.clear();
  }
  std::sort(lowest.begin(), lowest.end());
  return lowest;
}

}  // namespace

void LWS_Reader::Apply_Parenting() {
  const auto count = static_cast<std::int32_t>(objects.size());
  // Parent numbers that run in a loop are refused: the loop's first object
  // keeps the root.
  for (std::int32_t i : loop_breakers(objects)) {
    Import_IO_Report_Error(LX_RECOVERABLE, LX_Format(kLwParentCycle, int(i + 1)));
    objects[std::size_t(i)].parent = -1;
  }
  for (std::int32_t i = 0; i < count; ++i) {
    LWS_Object_Info& child = objects[std::size_t(i)];
    const std::int32_t p = child.parent;
    if (p < 0) continue;
    // Parent numbers are checked only here, once the whole list is known. A number past the end
    // puts the child under the world and leaves the other objects alone.
    if (p >= count) {
      Import_IO_Report_Error(LX_RECOVERABLE, LX_Format(kLwParentRange, int(p + 1), int(count)));
      Lx_Detach(Lt_INSTANCE, child.instance.c_str(), Lt_CMDEND);
      Lx_Attach(Lt_INSTANCE, child.instance.c_str(), Lt_INSTANCE, "world", Lt_CMDEND);
      continue;
    }
    LWS_Object_Info& parent = objects[std::size_t(p)];
    if ((!parent.object_empty && !parent.no_master) || (parent.object_empty && !parent.instance.empty())) {
      // The parent carries an object: a group instance takes its place,
      // its matrix, animation and pivot, with the parent under it.
      LdToken kind = nullptr;
      const char* above = nullptr;
      // Place and matrix are read before the detach, because the group must take over both.
      Lx_Inquire_Instance(parent.instance.c_str(), Lt_PARENT, &kind, &above, Lt_CMDEND);
      const std::string above_name = above ? above : "world";
      if (!kind) kind = Lt_INSTANCE;
      LdMatrix m;
      Lx_Inquire_Instance(parent.instance.c_str(), Lt_MATRIX, &m, Lt_CMDEND);
      Lx_Detach(Lt_INSTANCE, parent.instance.c_str(), Lt_CMDEND);
      std::string group;
      Import_IO_MakeAndSaveUniqueName(Lt_INSTANCE, parent.instance.c_str(), &group);
      Lx_Add_Empty_Node(Lt_INSTANCE, group.c_str(), Lt_CMDEND);
      Lx_Attach(Lt_INSTANCE, group.c_str(), kind, above_name.c_str(), Lt_CMDEND);
      Lx_Attach(Lt_INSTANCE, parent.instance.c_str(), Lt_INSTANCE, group.c_str(), Lt_CMDEND);
      // The matrix now sits on the group above, so leaving it here too would apply it twice.
      Lx_Instance(parent.instance.c_str(), Lt_RESETMATRIX, Lt_CMDEND);
      Lx_Transform(Lt_INSTANCE, group.c_str(), Lt_POSTMULTIPLY, Lt_MATRIX, &m, Lt_CMDEND);
      // Keys exist only when whole motions are imported; they move to the group so that the
      // children follow the animation.
      if (!lw_import_keyframe0_only)
        Lx_Instance(parent.instance.c_str(), Lt_MOVEALLCHANNELS, Lt_INSTANCE, group.c_str(), Lt_CMDEND);
      LdAxes* axes = nullptr;
      Lx_Inquire_Instance(parent.instance.c_str(), Lt_LOCALAXES, &axes, Lt_CMDEND);
      if (axes && axes->origin_valid) {
        // The pivot goes with the matrix and channels to the group, and the instance below gets
        // plain axes so that it does not count twice.
        const LdAxes moved = *axes;
        Lx_Instance(group.c_str(), Lt_LOCALAXES, &moved, Lt_CMDEND);
        LdAxes identity{};
        for (int k = 0; k < 4; ++k) identity.axes[k][k] = 1;
        identity.scale = 1.0f;
        identity.axes_valid = identity.origin_valid = identity.aligned_to_global = 1;
        Lx_Instance(parent.instance.c_str(), Lt_LOCALAXES, &identity, Lt_CMDEND);
      }
      // With these flags the test above fails for the next child, which goes straight under the
      // same group instead of into a second one.
      parent.no_master = true;
      parent.object_empty = false;
      // The entry now stands for the group, so when this object is itself a child, the group moves
      // with everything in it.
      parent.instance = group;
    }
    LdMatrix m;
    // Read before the detach and put back after the new attachment, so the same matrix now counts
    // relative to the parent.
    Lx_Inquire_Instance(child.instance.c_str(), Lt_MATRIX, &m, Lt_CMDEND);
    LdToken kind = nullptr;
    const char* above = nullptr;
    Lx_Inquire_Instance(child.instance.c_str(), Lt_PARENT, &kind, &above, Lt_CMDEND);
    const std::string above_name = above ? above : "";
    Lx_Detach(Lt_INSTANCE, child.instance.c_str(), Lt_CMDEND);
    if (kind == Lt_INSTANCE && !above_name.empty() && above_name != "world") {
      const char* master = nullptr;
      std::int32_t children = 0;
      // Asked after the child has left, so a count of 0 means nothing else hangs there; an empty
      // holder without an object is then removed.
      Lx_Inquire_Instance(above_name.c_str(), Lt_MASTEROBJECT, &master, Lt_NUMCHILDREN, &children, Lt_CMDEND);
      if (!master && children == 0) {
        Lx_Detach(Lt_INSTANCE, above_name.c_str(), Lt_CMDEND);
        Lx_Remove(Lt_INSTANCE, above_name.c_str(), Lt_CMDEND);
      }
    }
    if (parent.object_empty)
      Lx_Attach(Lt_INSTANCE, child.instance.c_str(), Lt_OBJECT, parent.object.c_str(), Lt_CMDEND);
    else
      Lx_Attach(Lt_INSTANCE, child.instance.c_str(), Lt_INSTANCE, parent.instance.c_str(), Lt_CMDEND);
    // As above, the reset keeps the saved matrix from being multiplied onto another one.
    Lx_Instance(child.instance.c_str(), Lt_RESETMATRIX, Lt_CMDEND);
    Lx_Transform(Lt_INSTANCE, child.instance.c_str(), Lt_POSTMULTIPLY, Lt_MATRIX, &m, Lt_CMDEND);
  }
}

void LWS_Reader::Set_Background() {
  constexpr const char* kTexture = "LUMORA___BG_TEXTURE_NAME";
  constexpr const char* kSurface = "LUMORA___BG_SURFACE_NAME";
  // A red of exactly -1 marks a colour the file did not give.
  const auto given = [](const LdVector& c) { return c.x != -1.0f; };
  const auto solid = [](const LdVector& c, bool has_colour) {
    Lx_Background(Lt_COLORSCHEME, Lt_COLOR, Lt_CMDEND);
    if (has_colour) Lx_Background(Lt_COLORSCHEME, Lt_COLOR, Lt_RGB, &c.x, Lt_CMDEND);
  };
  // The cases exclude each other in this order: an image beats a solid backdrop, that beats a
  // zenith-only one, and the gradient is what remains.
  if (!scn.background_image.empty()) {
    LdToken type = nullptr;
    Lx_Determine_Image_File_Type(scn.background_image.c_str(), &type);
    // An image whose type cannot be determined is passed on as IFF.
    Lx_Texture(kTexture, Lt_IMAGE, Lt_TEXTUREIMAGE, type ? type : Lt_IFF, scn.background_image.c_str(), Lt_CMDSEP,
               Lt_FILTER, Lt_MIPMAP, Lt_CMDSEP, Lt_WRAPU, Lt_ENABLED, Lt_OFF, Lt_CMDSEP, Lt_WRAPV, Lt_ENABLED, Lt_OFF,
               Lt_CMDSEP, Lt_FROM, LX_Folder_Of_File(path).c_str(), Lt_CMDEND);
    Lx_Surface(kSurface, Lt_TEXTURE, "layer_1", Lt_ENABLED, Lt_ON, Lt_TEXTURELINK, kTexture, Lt_CMDSEP, Lt_CMDEND);
    Lx_Background(Lt_COLORSCHEME, Lt_SURFACELINK, kSurface, Lt_CMDEND);
  } else if (scn.solid_backdrop == 1) {
    solid(scn.backdrop, given(scn.backdrop));
  } else if (scn.zenith_only == 1) {
    solid(scn.zenith, given(scn.zenith));
  } else {
    // No background keyword at all still selects the gradient, with the
    // toolkit's own colours.
    float horizon = 0.5f;
    Lx_Background(Lt_COLORSCHEME, Lt_GRADIENT, Lt_HORIZTOP, Lt_ENABLED, Lt_ON, Lt_HORIZBOT, Lt_ENABLED, Lt_ON,
                  Lt_HORIZPOS, &horizon, Lt_CMDEND);
    // The slots run from top to bottom of the gradient: zenith, sky, ground, nadir. One that was
    // not given is skipped and keeps the toolkit's colour.
    const std::pair<LdToken, const LdVector*> colours[] = {
        {Lt_COLOR1, &scn.zenith}, {Lt_COLOR2, &scn.sky}, {Lt_COLOR3, &scn.ground}, {Lt_COLOR4, &scn.nadir}};
    for (const auto& [slot, colour] : colours)
      if (given(*colour)) Lx_Background(Lt_COLORSCHEME, Lt_GRADIENT, slot, Lt_RGB, &colour->x, Lt_CMDEND);
  }
}
