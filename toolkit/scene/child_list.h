// The child-link lists of instances and objects: adding a link in its
// place (children with geometry in name order ahead of the others, which
// keep their attach order) and removing one, both without walking long
// lists.
#pragma once

struct Comm_Type;

// Links child into parent's list at its place; returns the link.
Comm_Type* LX_Child_Link_Insert(Comm_Type* parent, Comm_Type* child);
// Unlinks and frees a link of parent's list; the child is left unattached
// bookkeeping-wise (its state is the caller's).
void LX_Child_Link_Remove(Comm_Type* parent, Comm_Type* link);
// Frees the name order kept for a parent's list.
void LX_Child_Index_Free(Comm_Type* parent);
// Number of links in parent's list.
int LX_Child_Count(const Comm_Type* parent);
