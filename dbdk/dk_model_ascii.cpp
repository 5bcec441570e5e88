// ASCII model blocks: nested "model" blocks written and read with an
// explicit stack.
#include <algorithm>
#include <cstdlib>
#include <string>
#include <vector>

#include "dbdk/dk_cluster.h"
#include "dbdk/dk_dynamics.h"
#include "dbdk/dk_geometry.h"
#include "dbdk/dk_memory.h"
#include "dbdk/dk_model_file.h"
#include "dbdk/dk_model_records.h"
#include "dbdk/dk_settings.h"
#include "dbdk/dk_skeleton.h"
#include "dbdk/dk_tokens.h"

namespace {

constexpr double masc_kRadiansToDegrees = 57.2957795;
constexpr float masc_kDegreesToRadians = 0.017453292f;
// Indentation stops growing here: deep trees stay linear in size (the
// reader doesn't need it).
constexpr std::size_t masc_kMaxIndentation = 78;

std::string masc_indentation(const std::string& base, std::size_t depth) {
  std::string in = base;
  in.append(std::min(depth * 2, masc_kMaxIndentation > base.size() ? masc_kMaxIndentation - base.size() : 0), ' ');
  return in;
}

void masc_triple(DK_Stream* s, const char* format, const std::string& in, const float* v, double scale = 1.0) {
  const int w = DK_FM, d = DK_FD;
  dk_printf(s, format, in.c_str(), w, d, v[0] * scale, w, d, v[1] * scale, w, d, v[2] * scale);
}

// Every surface record of a list, at most as many as the node counts.
template <typename T>
void masc_write_surfaces(DK_Stream* s, T* head, short count, T** (*next_link)(T*),
                    int (*write)(DK_Stream*, const T*, const char*, int), const std::string& in) {
  int i = 0;
  for (T* r = head; r && i < count; ++i) {
    write(s, r, in.c_str(), i);
    T** link = next_link(r);
    r = link ? *link : nullptr;
  }
}

bool masc_has_actor_data(const DK_Model* m) {
  // Every skeleton and dynamics record goes with it, so none is lost.
  return m->skeletonRole != 0 || m->envelopeType != 0 || m->physical || m->type == DK_MODEL_JOINT || m->dynaRoot ||
         m->joint || m->invKin || m->envelope;
}

// Lines 1 to 9 of a node's block: everything before its children.
void masc_write_head(DK_Stream* s, const DK_Model* m, const std::string& out, const std::string& in) {
  dk_printf(s, "\n%smodel\n", out.c_str());
  dk_printf(s, "%s{\n", out.c_str());
  dk_printf(s, "%sname         \"%s\"\n", in.c_str(), m->name ? m->name : "");
  masc_triple(s, "%sscaling      %*.*f %*.*f %*.*f\n", in, m->scaling);
  masc_triple(s, "%srotation     %*.*f %*.*f %*.*f\n", in, m->rotation, masc_kRadiansToDegrees);
  masc_triple(s, "%stranslation  %*.*f %*.*f %*.*f\n", in, m->translation);
  if (DK_geometryHasRecord(m->type)) DK_geometryWriteAscii(s, m->type, m->definition, in.c_str());
  if (m->clusters) DK_clustersWriteAscii(s, m, in.c_str());
  masc_write_surfaces(s, m->materials, m->nbMaterials, dk_materialNextLink, dk_materialWriteAscii, in);
  masc_write_surfaces(s, m->textures, m->nbTextures, dk_textureNextLink, dk_textureWriteAscii, in);
  masc_write_surfaces(s, m->textures3D, m->nbTextures3D, dk_texture3DNextLink, dk_texture3DWriteAscii, in);
  if (masc_has_actor_data(m)) DK_modelActorDataWriteAscii(s, m, in.c_str());
  if (DK_versionIndex() >= 4 && m->initialTransforms) {
    masc_triple(s, "%sinit_scl  %*.*f %*.*f %*.*f\n", in, m->initialTransforms->scaling);
    masc_triple(s, "%sinit_rot  %*.*f %*.*f %*.*f\n", in, m->initialTransforms->rotation);
    masc_triple(s, "%sinit_trs  %*.*f %*.*f %*.*f\n", in, m->initialTransforms->translation);
  }
  for (const DK_UserData* e = m->userData; e; e = e->next) DK_userDataWriteAscii(s, e, in.c_str());
}

}  // namespace

int DK_modelWriteAscii(DK_Stream* s, const DK_Model* node, const char* base) {
  if (!s || !node) return 0;
  const std::string start = base ? base : "";
  struct Frame {
    const DK_Model* node;
    std::size_t depth;
    bool opened;
  };
  std::vector<Frame> stack = {{node, 0, false}};
  while (!stack.empty()) {
    Frame& f = stack.back();
    const std::string out = masc_indentation(start, f.depth);
    if (!f.opened) {
      f.opened = true;
      masc_write_head(s, f.node, out, masc_indentation(start, f.depth + 1));
      if (f.node->child) stack.push_back({f.node->child, f.depth + 1, false});
      continue;
    }
    dk_printf(s, "%s}\n", out.c_str());
    // The siblings of the block's own node are not part of it.
    if (stack.size() > 1 && f.node->sibling) f = {f.node->sibling, f.depth, false};
    else stack.pop_back();
  }
  return 1;
}

namespace {

struct masc_AsciiReader {
  DK_Stream* s;
  std::string word;
  // The end of the last node's user data, so a long list isn't walked
  // for every entry.
  DK_Model* tailOwner = nullptr;
  DK_UserData** userTail = nullptr;

  bool next() {
    if (dk_readWord(s, &word)) return true;
    word.clear();
    return false;
  }
  float real() { return next() ? dk_atof(word.c_str()) : 0.0f; }
  void three(float* v, float scale = 1.0f) {
    for (int i = 0; i < 3; ++i) v[i] = real() * scale;
  }

  template <typename T>
  void surface(T** head, short* count, T** (*next_link)(T*), T* (*read)(DK_Stream*)) {
    T* r = read(s);
    if (!r) return;
    T** tail = head;
    while (*tail && next_link(*tail)) tail = next_link(*tail);
    *tail = r;
    ++*count;
  }

  DK_InitialTransforms* transforms(DK_Model* m) {
    if (!m->initialTransforms)
      m->initialTransforms = static_cast<DK_InitialTransforms*>(dk_calloc(1, sizeof(DK_InitialTransforms)));
    return m->initialTransforms;
  }

  // One keyword of the node's block; true when the word after it is
  // already in `word` (the actor data leaves it there).
  bool keyword(DK_Model* m) {
    const int type = DK_geometryTypeOfKeyword(word);
    if (type >= 0) {
      DK_geometryDispose(m->type, &m->definition);
      m->type = type;
      m->definition = DK_geometryReadAscii(s, type, word);
    } else if (word == "name") {
      dk_replaceString(&m->name, DK_stringReadAscii(s));
    } else if (word == "scaling") {
      three(m->scaling);
    } else if (word == "rotation") {
      three(m->rotation, masc_kDegreesToRadians);
    } else if (word == "translation") {
      three(m->translation);
    } else if (word == "DK_clusters") {
      DK_clustersReadAscii(s, m);
    } else if (word == "material") {
      surface(&m->materials, &m->nbMaterials, dk_materialNextLink, dk_materialReadAscii);
    } else if (word == "texture") {
      surface(&m->textures, &m->nbTextures, dk_textureNextLink, dk_textureReadAscii);
    } else if (word == "texture3D") {
      surface(&m->textures3D, &m->nbTextures3D, dk_texture3DNextLink, dk_texture3DReadAscii);
    } else if (word == "actor_data") {
      DK_modelActorDataReadAscii(s, m, &word);
      return true;
    } else if (word == "init_scl" || word == "init_rot" || word == "init_trs") {
      float v[3];
      DK_InitialTransforms* t = transforms(m);
      float* to = !t ? v : word == "init_scl" ? t->scaling : word == "init_rot" ? t->rotation : t->translation;
      three(to);
    } else if (word == "userData") {
      DK_UserData* e = DK_userDataReadAscii(s);
      if (tailOwner != m || !userTail || *userTail) {
        tailOwner = m;
        userTail = &m->userData;
      }
      while (*userTail) userTail = &(*userTail)->next;
      *userTail = e;
    }
    return false;
  }
};

// The blocks of a model and its nested models, into `root`.
template <class Cut>
void read_blocks(masc_AsciiReader& r, DK_Model* root, const Cut& cut_short) {
  struct Frame {
    DK_Model* node;
    DK_Model* lastChild;
  };
  std::vector<Frame> stack = {{root, nullptr}};
  bool have = false;  // a word is waiting in r.word
  while (!stack.empty()) {
    if (!have && !r.next()) {
      cut_short();
      break;
    }
    have = false;
    Frame& f = stack.back();
    if (r.word == "}") {
      stack.pop_back();
    } else if (r.word == "model") {
      DK_Model* child = DK_modelAllocate();
      if (!child) break;
      child->parent = f.node;
      if (f.lastChild) f.lastChild->sibling = child;
      else f.node->child = child;
      f.lastChild = child;
      // A nested block that doesn't open stays an empty node.
      if (r.next() && r.word == "{") stack.push_back({child, nullptr});
    } else {
      have = r.keyword(f.node);
    }
  }
}

}  // namespace

DK_Model* DK_modelReadAscii(DK_Stream* s, DK_Model* parent) {
  DK_Model* root = DK_modelAllocate();
  if (!root || !s) return root;
  root->parent = parent;
  masc_AsciiReader r{s, {}};
  // The file ends inside a block: it is cut short, and no part of it says
  // it could stand without the rest.
  auto cut_short = [s] {
    DK_streamNoteReadFailure(kDK_CutShort);
    dk_fail(s);
  };
  if (!r.next()) {
    cut_short();
    return root;
  }
  if (r.word != "{") return root;
  // A shortage (of a word, of a frame) unwinds: the tree read so far goes.
  try {
    read_blocks(r, root, cut_short);
  } catch (...) {
    DK_modelDispose(&root);
    throw;
  }
  return root;
}
