// A Softimage model file in its text form read short of memory at each
// allocation in turn: the shortage leaves the read by exception, and the
// records read so far (the tree, meshes, materials, textures, NURBS) go
// with it. What was not freed the leak check names when the binary ends.
// Allocations fail through this binary's own operator new
// (failing_allocations.h), so this test has a binary of its own.
#include <gtest/gtest.h>

#include <cctype>
#include <filesystem>
#include <fstream>
#include <new>
#include <sstream>
#include <string>

#include "dbdk/dk_anim.h"
#include "dbdk/dk_dynamics.h"
#include "dbdk/dk_face.h"
#include "dbdk/dk_fcurve.h"
#include "dbdk/dk_header.h"
#include "dbdk/dk_lattice.h"
#include "dbdk/dk_material.h"
#include "dbdk/dk_memory.h"
#include "dbdk/dk_model.h"
#include "dbdk/dk_model_file.h"
#include "dbdk/dk_nurbs.h"
#include "dbdk/dk_patch.h"
#include "dbdk/dk_skeleton.h"
#include "dbdk/dk_spline.h"
#include "dbdk/dk_udf.h"
#include "dbdk/dk_wave.h"
#include "tests/support/failing_allocations.h"
#include "tests/support/scratch_folder.h"

namespace {

const std::string kTests = std::string(VX_FIXTURES_DIR) + "/..";

// A name long enough to take memory when read.
char* long_name(char c) { return dk_strdup(std::string(40, c).c_str()); }

// The text with each number word made long enough to take memory when
// read, as the same number: zeros after a fraction, before a whole number.
// Growing, each is longer than the one before (a word read into a string
// that is kept then takes memory each time).
std::string long_numbers(const std::string& text, bool growing = false) {
  std::string out, word;
  std::size_t zeros = 16;
  auto flush = [&] {
    const bool digits = !word.empty() && word.find_first_not_of("0123456789.") == std::string::npos &&
                        std::isdigit(static_cast<unsigned char>(word.front())) &&
                        std::isdigit(static_cast<unsigned char>(word.back()));
    if (digits && word.find('.') != std::string::npos) word += std::string(zeros, '0');
    else if (digits) word.insert(0, zeros, '0');
    if (digits && growing) zeros += 4;
    out += word;
    word.clear();
  };
  for (const char c : text) {
    if (c == ' ' || c == '\t' || c == '\n') {
      flush();
      out += c;
    } else {
      word += c;
    }
  }
  flush();
  return out;
}

DK_Spline* two_key_spline(char c) {
  DK_Spline* sp = DK_splineAllocate();
  sp->name = long_name(c);
  sp->type = DK_SPLINE_LINEAR;
  sp->keys = DK_splineKeyAllocate(2);
  sp->nbKeys = 2;
  sp->keys[1].position[0] = 1;
  return sp;
}

DK_Model* child_of(DK_Model* parent, int type, void* definition) {
  DK_Model* child = DK_modelAllocate();
  child->name = long_name('c');
  child->type = type;
  child->definition = definition;
  DK_modelCreateParentship(parent, child);
  return child;
}

// A model whose records are those the text form holds besides meshes and
// NURBS surfaces: a spline, a patch, a spline face with a hole, a NURBS
// face, user data, a material with a shader, and actor data (physical
// and joint properties, inverse kinematics, a flexible envelope).
DK_Model* every_other_record() {
  DK_Model* root = DK_modelAllocate();
  root->name = long_name('r');
  DK_UserData* data = DK_userDataAllocate();
  data->name = long_name('d');
  data->data = static_cast<unsigned char*>(std::calloc(2, 1));
  data->size = 2;
  root->userData = data;
  DK_Material* material = DK_materialAllocate();
  material->name = long_name('m');
  material->mat_shader = DK_udfAllocate();
  material->mat_shader->name = long_name('u');
  root->materials = material;
  root->nbMaterials = 1;
  root->physical = DK_dynaMatterInfoAllocate();
  root->joint = DK_dynaJntInfoAllocate();
  root->invKin = DK_invKinAllocate();
  root->envelope = DK_envelopDataAllocate(1, nullptr);
  root->envelope->inner.data = static_cast<float*>(std::calloc(2, sizeof(float)));
  root->envelope->inner.count = 2;
  root->envelope->envelopes = DK_envelopListVertAllocate(0);
  root->envelope->envelopes->vertices = DK_envelopVertAllocate();
  child_of(root, DK_MODEL_SPLINE, two_key_spline('s'));
  DK_Patch* patch = DK_patchAllocate();
  patch->upoint = patch->vpoint = 2;
  patch->controlPoints = DK_patchAllocatePoints(2, 2);
  child_of(root, DK_MODEL_PATCH, patch);
  DK_Face* face = DK_faceAllocate();
  face->flag = DK_FACE_SPLINE;
  face->outline = two_key_spline('o');
  face->holes = static_cast<DK_Spline**>(std::calloc(1, sizeof(DK_Spline*)));
  face->holes[0] = two_key_spline('h');
  face->nbHoles = 1;
  child_of(root, DK_MODEL_FACE, face);
  DK_Face* nurbs = DK_faceAllocate();
  nurbs->flag = DK_FACE_NURBS;
  nurbs->curves = static_cast<DK_NurbsCrv**>(std::calloc(2, sizeof(DK_NurbsCrv*)));
  nurbs->curves[0] = DK_nurbsCrvAllocate();
  nurbs->curves[1] = DK_nurbsCrvAllocate();
  nurbs->nbCurves = 2;
  child_of(root, DK_MODEL_FACE, nurbs);
  return root;
}

TEST(AsciiModelShortOfMemory, WhatWasReadGoesWhereverTheMemoryRunsOut) {
  vx_test::Scratch_Folder folder("dk_ascii_short_");
  // A textured quad (a mesh, its material and texture) written in the
  // text form, and NURBS surfaces with trims as a text file holds them.
  const std::string quad = (folder.path / "quad.hrc").string();
  {
    DK_Model* binary = DK_modelReadFile((kTests + "/fixtures/softimage/textured_quad.hrc").c_str());
    ASSERT_NE(binary, nullptr);
    ASSERT_NE(DK_modelWriteAsciiFile(quad.c_str(), binary), 0);
    DK_modelDispose(&binary);
  }
  // The same with every name given twice, the second too long to be held
  // without an allocation: it replaces the first, which must stay the
  // record's until it does.
  const std::string twice = (folder.path / "twice.hrc").string();
  {
    std::ifstream in(quad);
    std::ofstream out(twice);
    for (std::string line; std::getline(in, line);) {
      out << line << '\n';
      std::istringstream words(line);
      std::string first;
      if (words >> first && (first == "name" || first == "glbname"))
        out << "  " << first << " \"" << std::string(40, 'n') << "\"\n";
    }
  }
  // A meta system whose group, primitive and unblend names take memory.
  const std::string meta = (folder.path / "meta.hrc").string();
  {
    const std::string a = '"' + std::string(40, 'a') + '"', b = '"' + std::string(40, 'b') + '"';
    std::ofstream(meta) << "HRCH: Softimage 4D Creative Environment v3.00\n\nmodel\n{\n  name \"m\"\n  metasystem\n  {\n"
                        << "    group\n    {\n      name " << a << "\n      primitive " << b << "\n    }\n"
                        << "    unblend " << a << " " << b << "\n  }\n}\n";
  }
  // The other records, their numbers made long.
  const std::string others = (folder.path / "others.hrc").string();
  {
    DK_Model* model = every_other_record();
    ASSERT_NE(DK_modelWriteAsciiFile(others.c_str(), model), 0);
    DK_modelDispose(&model);
    std::ifstream in(others);
    const std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    std::ofstream(others) << long_numbers(text);
  }
  {
    // With memory enough, every record reads back.
    DK_Model* back = DK_modelReadFile(others.c_str());
    ASSERT_NE(back, nullptr);
    EXPECT_NE(back->userData, nullptr);
    ASSERT_NE(back->materials, nullptr);
    EXPECT_NE(back->materials->mat_shader, nullptr);
    EXPECT_NE(back->physical, nullptr);
    EXPECT_NE(back->joint, nullptr);
    EXPECT_NE(back->invKin, nullptr);
    ASSERT_NE(back->envelope, nullptr);
    EXPECT_EQ(back->envelope->inner.count, 2);
    ASSERT_NE(back->envelope->envelopes, nullptr);
    EXPECT_NE(back->envelope->envelopes->vertices, nullptr);
    int geometries = 0;
    for (const DK_Model* child = back->child; child; child = child->sibling) geometries += child->definition != nullptr;
    EXPECT_EQ(geometries, 4);
    DK_modelDispose(&back);
  }
  const std::string surfaces = (folder.path / "surfaces.hrc").string();
  std::filesystem::copy_file(kTests + "/fuzz/corpus/softimage/seed-surfaces", surfaces);
  for (const std::string& path : {quad, twice, meta, others, surfaces}) {
    SCOPED_TRACE(path);
    int short_runs = 0;
    for (long at = 0;; ++at) {
      DK_Model* model = nullptr;
      vx_test::Fail_Allocations_After(at);
      try {
        model = DK_modelReadFile(path.c_str());
      } catch (const std::bad_alloc&) {
        EXPECT_EQ(model, nullptr);
      }
      const bool shortage = vx_test::Allocation_Failed();
      vx_test::Fail_Allocations_After(-1);
      if (!shortage) EXPECT_NE(model, nullptr);
      // A reader that took the shortage in and gave back less is the
      // importer's to judge: here only what it holds must be freed.
      DK_modelDispose(&model);
      if (!shortage) break;
      ++short_runs;
      ASSERT_LT(at, 100000) << "the read never ended without a shortage";
    }
    EXPECT_GT(short_runs, 0);
  }
}

// The animation sections of a scene file read short of memory at each
// allocation in turn: waves (curves, a path with its spline, model links),
// lattices and materials, the last into a material and without one. What
// was read goes with the shortage.
DK_Fcurve* two_key_curve(short type) {
  DK_Fcurve* c = DK_fcurveAllocate();
  c->type = type;
  c->keys = DK_fcvkeyAllocate(2);
  c->nbKeys = 2;
  c->keys[1].time = 10;
  c->keys[1].value = 1;
  return c;
}

TEST(AsciiAnimationShortOfMemory, WhatWasReadGoesWhereverTheMemoryRunsOut) {
  DK_Wave* wave = DK_waveAllocate();
  wave->name = long_name('w');
  for (int slot = 0; slot <= DK_WAVE_DECAY; ++slot) wave->fcv[slot] = two_key_curve(static_cast<short>(1 + slot % 9));
  wave->path = two_key_spline('p');
  wave->models = DK_wave_amodelAllocate();
  wave->models->modelName = long_name('m');
  wave->models->flag = 1;
  DK_Stream waves;
  ASSERT_EQ(DK_waveWriteAsciiAnimation(&waves, "g", wave), 1);
  dk_printf(&waves, " NEXT_SECTION");
  DK_waveDispose(&wave);
  DK_Lattice* lattice = DK_latticeAllocate();
  lattice->active = 1;
  lattice->nbKeys[0] = lattice->nbKeys[1] = lattice->nbKeys[2] = 2;
  lattice->points = static_cast<float(*)[3]>(std::calloc(8, 12));
  lattice->pointFlags = static_cast<short*>(std::calloc(8, 2));
  DK_Stream lattices;
  ASSERT_EQ(DK_latticeWriteAsciiAnimation(&lattices, 1, lattice, nullptr), 1);
  dk_printf(&lattices, " AFTER");
  DK_latticeDispose(&lattice);
  DK_Material* material = DK_materialAllocate();
  material->name = long_name('a');
  for (int slot : {0, 3, 12, 15}) material->fcurves[slot] = two_key_curve(1);
  DK_Stream materials;
  ASSERT_EQ(DK_materialWriteAsciiAnimation(&materials, material), 1);
  dk_printf(&materials, " AFTER");
  DK_materialDispose(&material);

  const std::string wave_text = long_numbers(std::string(waves.bytes.begin(), waves.bytes.end()), true);
  const std::string lattice_text = long_numbers(std::string(lattices.bytes.begin(), lattices.bytes.end()), true);
  const std::string material_text = long_numbers(std::string(materials.bytes.begin(), materials.bytes.end()), true);
  enum Section { waves_section, lattices_section, material_section, no_material_section };
  for (const Section section : {waves_section, lattices_section, material_section, no_material_section}) {
    SCOPED_TRACE(section);
    const bool is_wave = section == waves_section;
    int short_runs = 0;
    for (long at = 0;; ++at) {
      DK_animReset();
      DK_animToken.shrink_to_fit();  // every word read takes memory again
      DK_Stream in(is_wave ? wave_text : section == lattices_section ? lattice_text : material_text);
      char* group = nullptr;
      DK_Wave* read_waves = nullptr;
      DK_Lattice* read_lattices = nullptr;
      DK_Material* read_material = section == material_section ? DK_materialAllocate() : nullptr;
      short count = 0;
      vx_test::Fail_Allocations_After(at);
      try {
        if (is_wave) {
          DK_waveReadAsciiAnimation(&in, &group, &read_waves);
        } else if (section == lattices_section) {
          DK_in_animToken(&in);
          DK_latticeReadAsciiAnimation(&in, 0, &count, &read_lattices, nullptr);
        } else {
          DK_materialReadAsciiAnimation(&in, read_material);
        }
      } catch (const std::bad_alloc&) {
      }
      const bool shortage = vx_test::Allocation_Failed();
      vx_test::Fail_Allocations_After(-1);
      if (!shortage) {
        // With memory enough, all of it reads back.
        if (is_wave) {
          ASSERT_NE(read_waves, nullptr);
          EXPECT_NE(read_waves->path, nullptr);
          EXPECT_NE(read_waves->models, nullptr);
          EXPECT_NE(read_waves->fcv[DK_WAVE_DECAY], nullptr);
        } else if (section == lattices_section) {
          ASSERT_NE(read_lattices, nullptr);
          EXPECT_NE(read_lattices->points, nullptr);
        } else if (read_material) {
          EXPECT_NE(read_material->name, nullptr);
          EXPECT_NE(read_material->fcurves[15], nullptr);
        }
      }
      std::free(group);
      DK_waveDispose(&read_waves);
      DK_latticeDispose(&read_lattices);
      DK_materialDispose(&read_material);
      if (!shortage) break;
      ++short_runs;
      ASSERT_LT(at, 100000) << "the read never ended without a shortage";
    }
    EXPECT_GT(short_runs, 0);
  }
  DK_animReset();
}

}  // namespace
