// Model nodes: allocation, the tree operations and the disposal of a tree.
#include "dbdk/dk_model.h"

#include <cstdlib>
#include <cstring>

#include "dbdk/dk_cluster.h"
#include "dbdk/dk_dynamics.h"
#include "dbdk/dk_fitting.h"
#include "dbdk/dk_geometry.h"
#include "dbdk/dk_lattice.h"
#include "dbdk/dk_memory.h"
#include "dbdk/dk_model_records.h"
#include "dbdk/dk_skeleton.h"
#include "dbdk/dk_spline.h"
#include "dbdk/dk_texture.h"
#include "dbdk/dk_texture3d.h"

DK_Model* DK_modelAllocate() {
  auto* m = static_cast<DK_Model*>(dk_calloc(1, sizeof(DK_Model)));
  if (!m) return nullptr;
  m->scaling[0] = m->scaling[1] = m->scaling[2] = 1.0f;
  m->wireColour = 490;
  m->lineType = 2;
  m->attribute23 = 7;
  return m;
}

namespace {

// Everything a node owns but its children, siblings and next roots.
void free_node(DK_Model* m) {
  for (char* text : {m->fileName, m->name, m->spareName, m->constraintModelName, m->pathModelName, m->shapeName,
                     m->substitutionModelName, m->substitutionPrescript, m->substitutionPostscript})
    std::free(text);
  DK_geometryDispose(m->type, &m->definition);
  DK_splineDispose(&m->pathSpline);
  // The shapes are geometry of the node's own type.
  for (int i = 0; m->shapes && i < m->nbShapes; ++i) DK_geometryDispose(m->type, &m->shapes[i]);
  std::free(m->shapes);
  dk_materialListDispose(&m->materials);
  dk_textureListDispose(&m->textures);
  dk_texture3DListDispose(&m->textures3D);
  DK_latticeDispose(&m->nodeLattices);
  DK_latticeDispose(&m->treeLattices);
  DK_clusterDispose(&m->clusterAnimation);
  DK_klusterDispose(&m->clusters);
  DK_dynaConstrInfoDispose(&m->dynaConstraints);
  DK_dynaChnVarDispose(&m->dynaRoot);
  DK_dynaMatterInfoDispose(&m->physical);
  DK_dynaJntInfoDispose(&m->joint);
  DK_invKinDispose(&m->invKin);
  DK_envelopDataDispose(&m->envelope);
  DK_spl_fittingDispose(&m->splineFittingNode);
  DK_spl_fittingDispose(&m->splineFittingTree);
  DK_ptch_fittingDispose(&m->patchFittingNode);
  DK_ptch_fittingDispose(&m->patchFittingTree);
  DK_constraintDispose(&m->constraint);
  DK_fcurveArrayDispose(m->fcurves, DK_MODEL_FCURVES);
  DK_actFcurveArrayDispose(m->activeFcurves, DK_MODEL_FCURVES);
  if (m->nbShapes > 0) {
    DK_fcurveArrayDispose(m->shapeFcurves, m->nbShapes);
    DK_actFcurveArrayDispose(m->activeShapeFcurves, m->nbShapes);
  }
  std::free(m->shapeFcurves);
  std::free(m->activeShapeFcurves);
  std::free(m->initialTransforms);
  DK_userDataDispose(&m->userData);
  std::free(m);
}

// True when `node` is `from` or one of its ancestors; a loop of parent
// links (caught by a walker of half the speed) counts as true.
bool on_path_to_root(const DK_Model* from, const DK_Model* node) {
  const DK_Model* slow = from;
  long i = 0;
  for (const DK_Model* p = from; p; p = p->parent, ++i) {
    if (p == node) return true;
    if (i > 0 && i % 2 == 0) slow = slow->parent;
    if (i > 0 && p == slow) return true;
  }
  return false;
}

}  // namespace

void DK_modelDispose(DK_Model** model) {
  if (!model || !*model) return;
  // The nodes still to free are kept in a list through their parent links,
  // which nothing else needs now: the tree goes without a block of the
  // heap, as it must when memory ran short, and without a recursion as
  // deep as the tree.
  DK_Model* pending = *model;
  pending->parent = nullptr;
  while (pending) {
    DK_Model* m = pending;
    pending = m->parent;
    for (DK_Model* next : {m->child, m->sibling, m->nextRoot})
      if (next) {
        next->parent = pending;
        pending = next;
      }
    free_node(m);
  }
  *model = nullptr;
}

int DK_modelCreateParentship(DK_Model* parent, DK_Model* child) {
  if (!parent || !child) return 0;
  // A sibling chain that loops back on itself never ends: refuse it.
  for (DK_Model *slow = child, *fast = child; fast && fast->sibling;) {
    slow = slow->sibling;
    fast = fast->sibling->sibling;
    if (slow == fast) return 0;
  }
  // Every node of the chain comes along: none may have a parent or lie on
  // the way from the parent to its root.
  for (DK_Model* c = child; c; c = c->sibling)
    if (c->parent || on_path_to_root(parent, c)) return 0;
  for (DK_Model* c = child; c; c = c->sibling) c->parent = parent;
  if (!parent->child) {
    parent->child = child;
  } else {
    DK_Model* tail = parent->child;
    while (tail->sibling) tail = tail->sibling;
    tail->sibling = child;
  }
  return 1;
}

int DK_modelCut(DK_Model* model) {
  if (!model) return 0;
  DK_Model* parent = model->parent;
  if (!parent) return 1;
  if (parent->child == model) {
    parent->child = model->sibling;
  } else {
    DK_Model* before = parent->child;
    while (before && before->sibling != model) before = before->sibling;
    if (!before) return 0;
    before->sibling = model->sibling;
  }
  model->parent = nullptr;
  model->sibling = nullptr;
  return 1;
}

DK_Model* DK_modelNextNode(const DK_Model* model) {
  if (!model) return nullptr;
  if (model->child) return model->child;
  for (const DK_Model* m = model; m; m = m->parent)
    if (m->sibling) return m->sibling;
  return nullptr;
}

DK_Model* DK_modelNodeFindByName(DK_Model* start, const char* name) {
  if (!name) return nullptr;
  for (DK_Model* m = start; m; m = DK_modelNextNode(m))
    if (m->name && std::strcmp(m->name, name) == 0) return m;
  return nullptr;
}
