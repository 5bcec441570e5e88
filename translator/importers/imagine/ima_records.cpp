// The world records' life: object chains released without deep recursion,
// the placement of externally loaded objects, the face count rule, the
// linking of loaded chains into a tree, and the door that opens a file
// named inside another one (open-file set, nesting limit, the prompt).
#include <cstring>
#include <filesystem>
#include <unistd.h>

#include "toolkit/runtime/text_format.h"
#include "translator/importers/imagine/ima_import.h"
#include "translator/importers/imagine/ima_messages.h"

// Builds and releases the object tree of a world and loads files named inside other files.
// ima_place_desc_object and ima_close_object move the cursor world.current and compare the counts
// of opened and closed objects with the caller's depth to choose between child and sibling.
// load_external_object reads through ima_read_named_file, applies the placement and returns a
// parentless chain of the kind ima_append_chain splices in at the cursor. ima_open_files lists the
// files being read at the moment, which is how a file that includes itself is stopped.
Ima_Open_Files ima_open_files;

// The move empties a node's next before that node is deleted, so its own destructor finds no
// siblings. Children are still released by nested calls, as deep as the tree.
TDDD_Object::~TDDD_Object() {
  // A long sibling chain is released in a loop, not by recursion.
  std::unique_ptr<TDDD_Object> rest = std::move(next);
  while (rest) rest = std::move(rest->next);
}

TDDD_StagingObject::~TDDD_StagingObject() {
  for (TDDD_StageEntry*& head : lists) {
    while (head) {
      // The link must be read before delete frees the entry.
      TDDD_StageEntry* following = head->next;
      delete head;
      head = following;
    }
  }
}

TDDD_Staging::~TDDD_Staging() {
  while (first) {
    TDDD_StagingObject* following = first->next;
    delete first;
    first = following;
  }
}

// Does not return. The message is printed through "%s", so a percent sign in a file's name is not
// taken as a conversion.
void ima_fail(const std::string& message) {
  Import_IO_printf("%s", message.c_str());
  throw Import_IO_Abort("imagine", message);
}

void move_extr(TDDD_Object* object, const TDDD_Extr& extr) {
  if (!object) return;
  if (TDDD_Desc* d = object->desc.get()) {
    const TDDD_Vec3& t = extr.translation;
    const TDDD_Vec3& s = extr.scale;
    if (d->position) {
      d->position->x += t.x;
      d->position->y += t.y;
      d->position->z += t.z;
    }
    const TDDD_Vec3* r = extr.rows;
    for (TDDD_Vec3& p : d->points) {
      // Scale comes first, then rotation, then translation: with identity rows, scale 2 and shift
      // 5, x = 3 becomes 11. The scaled values are kept aside because p is overwritten one
      // coordinate at a time.
      const double a = p.x * s.x, b = p.y * s.y, c = p.z * s.z;
      p.x = r[0].x * a + r[0].y * b + r[0].z * c + t.x;
      p.y = r[1].x * a + r[1].y * b + r[1].z * c + t.y;
      p.z = r[2].x * a + r[2].y * b + r[2].z * c + t.z;
    }
    if (d->size) d->size = s;
  }
  // Visits children but not the object's own siblings; load_external_object loops over the top
  // level itself.
  for (TDDD_Object* child = object->child.get(); child; child = child->next.get()) move_extr(child, extr);
}

void tddd_set_face_count(std::size_t count, TDDD_Desc& desc, const TDDD_RGB defaults[3]) {
  // A flag, not a test for emptiness, since a first count of 0 is also binding.
  if (!desc.face_count_set) {
    desc.face_count_set = true;
    desc.faces.assign(count, TDDD_Face{});
    desc.face_colours.assign(count, defaults[0]);
    desc.face_reflects.assign(count, defaults[1]);
    desc.face_filters.assign(count, defaults[2]);
    return;
  }
  if (count != desc.faces.size()) ima_fail(kImaFaceCountsDiffer);
}

void ima_append_chain(TDDD_World& world, std::unique_ptr<TDDD_Object> chain) {
  if (!chain) return;
  TDDD_Object* parent = world.current ? world.current->parent : nullptr;
  TDDD_Object* last = chain.get();
  for (TDDD_Object* o = chain.get(); o; o = o->next.get()) {
    o->parent = parent;
    last = o;
  }
  if (world.current) {
    // The old followers must be taken over before current->next is replaced: X, Y put in at A of
    // A, C gives A, X, Y, C.
    last->next = std::move(world.current->next);
    world.current->next = std::move(chain);
  } else if (!world.objects) {
    world.objects = std::move(chain);
  } else {
    // No current object but a tree already: after its last top-level object.
    TDDD_Object* tail = world.objects.get();
    while (tail->next) tail = tail->next.get();
    tail->next = std::move(chain);
  }
  world.current = last;
}

TDDD_Object* ima_place_desc_object(TDDD_World& world, int& depth) {
  auto node = std::make_unique<TDDD_Object>();
  // Kept because node is moved into the tree before the pointer is returned.
  TDDD_Object* placed = node.get();
  node->desc = std::make_unique<TDDD_Desc>();
  // True while the cursor's object is still open. Two descriptions in a row give 0 + 0 < 1, so the
  // second becomes a child; had the first been closed, 1 + 0 < 1 fails and it becomes a sibling.
  if (world.current && world.tobj_count + depth < world.desc_count) {
    if (ima_object_depth(world.current) + 1 > kImaMaxObjectDepth)
      ima_fail(LX_Format(kImaTooDeepObjects, kImaMaxObjectDepth));
    node->parent = world.current;
    node->next = std::move(world.current->child);
    world.current->child = std::move(node);
    ++depth;
    world.current = placed;
  } else {
    ima_append_chain(world, std::move(node));
  }
  ++world.desc_count;
  return placed;
}

bool ima_close_object(TDDD_World& world, int& depth) {
  // Nothing is open, so there is nothing to close.
  if (world.desc_count <= world.tobj_count) return false;
  ++world.tobj_count;
  // Climbs once the parent itself closes. With a parent and child open (2 opened, depth 1), the
  // first close gives 2 < 2 and stays; the second gives 2 < 3 and moves up.
  if (world.desc_count < world.tobj_count + depth && world.current && world.current->parent) {
    --depth;
    world.current = world.current->parent;
  }
  return true;
}

int ima_object_depth(const TDDD_Object* object) {
  int depth = 0;
  for (const TDDD_Object* p = object ? object->parent : nullptr; p; p = p->parent) ++depth;
  return depth;
}

std::string ima_prompt_file_name(const std::string& path, std::size_t limit) {
  Import_IO_printf(kImaCantLoadExtr, path.c_str());
  // Asking makes sense only of someone at a terminal; a batch run, or a
  // closed input, takes the empty answer.
  if (!isatty(STDIN_FILENO)) return {};
  Import_IO_printf("%s", kImaEnterFileName);
  // The prompt has no line break, so it is flushed before waiting for input.
  std::fflush(stdout);
  std::fflush(stderr);
  char line[512];
  if (!std::fgets(line, sizeof line, stdin)) return {};
  std::string answer(line);
  while (!answer.empty() && (answer.back() == '\n' || answer.back() == '\r')) answer.pop_back();
  if (answer.size() > limit) answer.resize(limit);
  return answer;
}

namespace {

// Makes different spellings of one file compare equal; on an error the path is used as given.
std::string canonical_of(const std::string& path) {
  std::error_code ec;
  std::filesystem::path p = std::filesystem::weakly_canonical(path, ec);
  return ec ? path : p.string();
}

}  // namespace

// A null result has two meanings: with *opened false the file could not be opened and another name
// may help; with true it was refused or its reading gave nothing.
std::unique_ptr<TDDD_World> ima_read_named_file(const std::string& path, bool* opened) {
  if (opened) *opened = false;
  const std::string key = canonical_of(path);
  for (const std::string& open : ima_open_files.paths)
    if (open == key) {
      if (opened) *opened = true;
      Import_IO_printf(kImaAlreadyReading, path.c_str());
      return nullptr;
    }
  if (ima_open_files.paths.size() >= kImaMaxNesting) {
    if (opened) *opened = true;
    Import_IO_printf(kImaTooDeep, path.c_str(), static_cast<int>(kImaMaxNesting));
    return nullptr;
  }
  LX_File_Reader file;  // a regular file only
  if (!file.Open(path.c_str())) return nullptr;
  if (opened) *opened = true;
  ima_open_files.paths.push_back(key);
  // Takes the entry off on return and also when read_World throws, so the list keeps matching the
  // files being read.
  struct Pop {
    ~Pop() { ima_open_files.paths.pop_back(); }
  } pop;
  return read_World(file);
}

std::unique_ptr<TDDD_Object> load_external_object(std::string path, const TDDD_Extr& extr) {
  std::unique_ptr<TDDD_World> world;
  for (;;) {
    bool opened = false;
    world = ima_read_named_file(path, &opened);
    if (opened) break;
    path = ima_prompt_file_name(path, 80);
    if (path.empty()) return nullptr;
  }
  if (!world) return nullptr;
  for (TDDD_Object* o = world->objects.get(); o; o = o->next.get()) move_extr(o, extr);
  // Taken out before world is destroyed, which would otherwise delete the objects.
  std::unique_ptr<TDDD_Object> chain = std::move(world->objects);
  for (TDDD_Object* o = chain.get(); o; o = o->next.get()) o->parent = nullptr;
  return chain;
}
