// Depth-first visit of a channel chain with all its descendants: a channel,
// then its children, then the next channel of its chain. Kept without
// recursion, since a tree read from a file may be deep.
#pragma once
#include <vector>

#include "toolkit/animation/anim_records.h"

// Where the visit goes on after a channel's children: mostly a few levels,
// kept inline; deeper trees spill into the heap.
class LX_Channel_Resume_Stack {
 public:
  void push(Comm_Type* node) {
    if (inline_count_ < kInline)
      inline_[inline_count_++] = node;
    else
      more_.push_back(node);
  }
  bool empty() const { return inline_count_ == 0; }
  Comm_Type* pop() {
    if (!more_.empty()) {
      Comm_Type* node = more_.back();
      more_.pop_back();
      return node;
    }
    return inline_[--inline_count_];
  }

 private:
  static constexpr int kInline = 16;
  Comm_Type* inline_[kInline];
  int inline_count_ = 0;
  std::vector<Comm_Type*> more_;
};

// visit(node, level) answers true to stop; the result tells whether it did.
template <typename Visit>
bool lx_anim_visit_channels(Comm_Type* chain, Visit&& visit) {
  LX_Channel_Resume_Stack resume;
  Comm_Type* node = chain;
  int level = 0;
  while (node) {
    if (visit(node, level)) return true;
    const LX_AnimChannel_Struct* ch = LX_Channel_Of(node);
    Comm_Type* next = ch ? ch->next : nullptr;
    if (node->children) {
      resume.push(next);
      node = node->children;
      ++level;
      continue;
    }
    node = next;
    while (!node && !resume.empty()) {
      node = resume.pop();
      --level;
    }
  }
  return false;
}
