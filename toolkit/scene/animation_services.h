// What the scene database needs of the animation library: deleting an
// owner's channels, copying them and asking whether any is active. Defined
// in toolkit/animation.
#pragma once
#include <cstdint>

struct Comm_Type;

// Deletes every channel of the chain with its descendants; *head ends null.
void LX_Delete_AnimChannel_Nodes(Comm_Type** head);
// Copies the chain from first into *target_head for a new owner (and
// sub-owner, a surface-texture layer); 0 on success.
int LX_Copy_Local_Animation_Channels(Comm_Type* first, Comm_Type** target_head, Comm_Type* owner, void* sub_owner);
// Sets *flag to 1 when a channel of the chain or its descendants is active.
void LX_HasActiveChannels(std::int16_t* flag, std::int16_t exclude_noise, Comm_Type* chain);
// Frees every channel and controller left in the current scene's lists, for
// emptying a scene once its owners are gone.
void LX_Anim_Delete_Scene_Animation();
