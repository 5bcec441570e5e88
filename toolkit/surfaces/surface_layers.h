// What the surface code needs of the texture layers of a surface (the
// layer records, their list and their part of the surface command and
// inquiry, and the owner links of their channels). Not written yet:
// texture_layers_default.cpp answers for them.
#pragma once
#include <cstdint>

class LX_Arg_List;
struct Comm_Type;
struct LdSurfTxtr;
struct Surface_Type;

// Unlinks and frees every layer of the surface (each texture loses a user).
void LX_Free_Surface_Layers(Surface_Type* surface);
// Appends copies of source's layers, in order, to target.
void copy_surftxtr_nodes(const Surface_Type* source, Surface_Type* target);
// 1 when both lists are empty, or equal layer by layer and end together.
int LX_Compare_SurfTxtr_Lists(const LdSurfTxtr* a, const LdSurfTxtr* b);

// The Lt_TEXTURE item of Lx_Surface and of Lx_Inquire_Surface, read after
// the token: LX_LIST_END, LX_LIST_MORE (a separator ended it) or
// LX_LIST_FAILED (reported).
int LX_Surface_Texture_Layer_Block(const char* caller, Surface_Type* surface, LX_Arg_List& list);
int LX_Inquire_Surface_Texture_Layer_Block(const char* caller, Surface_Type* surface, LX_Arg_List& list);

// Points the owner links of the channels of the surface's layers at them.
// (The surface's own channels: LX_Fixup_AnimChannel_ParentPtrs of the
// animation library.)
void LX_Fixup_SurfTxtrAnimChannel_ParentPtrs(Comm_Type* channels, Surface_Type* surface);
