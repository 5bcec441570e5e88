// The value parsers of argument lists: each takes one value (or, where it
// has a list argument, reads its words itself), checks it, stores it and
// returns 0, or reports at severity 4 and returns 1 leaving out unchanged
// (arrays and token results are stored before their checks). `param` is
// the token whose value is parsed, named in the reports.
#pragma once
#include <cstdint>
#include <initializer_list>
#include <span>

#include "toolkit/runtime/arg_list.h"

struct Comm_Type;

// Any real pointer (an address: not the end, a separator or a token).
int LX_Parse_Ptr(const char* caller, const void* value, const void** out, LdToken param);
// A raw address to be used as such (a callback, a node, a client record):
// as LX_Parse_Ptr, and only from a compiled caller's list.
int LX_Parse_Raw_Address(const char* caller, const LX_Arg_List& list, const void* value, const void** out,
                         LdToken param);
// A file name text; an empty text passes while allow_empty is set.
int LX_Parse_Filename(const char* caller, std::int16_t allow_empty, const void* value, const char** out,
                      LdToken param);

int LX_Parse_Float(const char* caller, const void* value, float* out, LdToken param);
int LX_Parse_Pos_Float(const char* caller, const void* value, float* out, LdToken param);     // >= 0
int LX_Parse_Pos_NZ_Float(const char* caller, const void* value, float* out, LdToken param);  // > 1e-6
int LX_Parse_Norm_Float(const char* caller, const void* value, float* out, LdToken param);    // 0..1
int LX_Parse_Long(const char* caller, const void* value, std::int32_t* out, LdToken param);
int LX_Parse_Pos_Long(const char* caller, const void* value, std::int32_t* out, LdToken param);     // >= 0
int LX_Parse_Pos_NZ_Long(const char* caller, const void* value, std::int32_t* out, LdToken param);  // > 0
int LX_Parse_Vector(const char* caller, const void* value, LdVector* out, LdToken param);

// Arrays of count elements: the pointer is stored, then the elements are
// tested (unit range wins over non-negative); count <= 0 tests nothing.
int LX_Parse_PtrToLdFloatArray(const char* caller, std::int16_t count, std::int16_t non_negative,
                               std::int16_t unit_range, const void* value, const float** out, LdToken param);
int LX_Parse_PtrToLdDoubleArray(const char* caller, std::int16_t count, std::int16_t non_negative,
                                std::int16_t unit_range, const void* value, const double** out, LdToken param);
int LX_Parse_PtrToLdIntArray(const char* caller, std::int16_t count, std::int16_t non_negative,
                             const void* value, const std::int32_t** out, LdToken param);

// Copied as given (the angle-axis with its axis normalised); a list that
// ends there or a token there is refused, never read.
int LX_Parse_Quaternion(const char* caller, const void* value, LdQuaternion* out, LdToken param);
int LX_Parse_AngleAxis(const char* caller, const void* value, LdAngleAxis* out, LdToken param);

// "on" or Lt_ON: 1; "off" or Lt_OFF: 0 (out is 0 first).
int LX_Parse_OnOff(const char* caller, const void* value, std::int16_t* out, LdToken param);
// Reads Lt_ENABLED and an on/off value from the list.
int LX_Parse_Enabled_OnOff(const char* caller, std::int16_t* out, LdToken param, LX_Arg_List& list);

// A token among allowed; the token found is stored even when refused, and a
// refusal lists the allowed tokens one line each.
int LX_Parse_Token_List(const char* caller, const void* value, LdToken param, LdToken* out,
                        std::initializer_list<LdToken> allowed);
// The same over a list built at run time (a table's members).
int LX_Parse_Token_List(const char* caller, const void* value, LdToken param, LdToken* out,
                        std::span<const LdToken> allowed);
// Lt_XAXIS, Lt_YAXIS, Lt_ZAXIS with codes 291..293.
int LX_Parse_Axis(const char* caller, const void* value, LdToken param, LdToken* out, std::int16_t* code);
// One of the thirteen colour-model tokens; its code.
int LX_Parse_Color_Type(const char* caller, const void* value, LdToken param, std::int16_t* code);
// A colour of the model: a colour name (545) or three non-negative floats,
// converted to RGB; out gets r, g, b and alpha 1.
int LX_Parse_Color(const char* caller, const void* value, LX_RGBA* out, std::int16_t model, LdToken param);
// The operands of a transformation operation, read from the list.
int LX_Parse_Transformations(LdToken operation, std::int16_t* code, LdMatrix* matrix, float* angle,
                             std::int16_t* axis, LdVector* first, LdVector* second, LdVector* xyz,
                             LX_Arg_List& list);
int LX_Parse_AnimChannel_Types(const char* caller, const void* value, LdToken param, LdToken* out);
int LX_Parse_AnimController_Types(const char* caller, const void* value, LdToken param, LdToken* out);

// Lt_CHANNELID with a channel node (compiled callers only, and only a known
// channel) or Lt_CHANNELNAME with a name; the channel, or null.
Comm_Type* LX_Parse_AnimChan_Pointers(const char* caller, LX_Arg_List& list);
// Answers Lt_GETCHANNELID / Lt_GETCHANNELNAME for a channel type of the
// owner's channels ([Lt_AUTOCREATE] type result-address), making the
// channel when asked to.
int LX_Parse_AnimChan_Inquire_Pointers(const char* caller, LX_Arg_List& list, LdToken inquiry,
                                       Comm_Type** channels, void* owner, LdToken owner_kind,
                                       const void* extra);

// Token <-> 16-bit code of the families of sampling methods, image file
// types, culling and numbered types.
std::int16_t Convert_SamplingMethod_To_Short(LdToken token);
LdToken Convert_SamplingMethod_To_LdToken(std::int16_t code);
std::int16_t Convert_ImageFileType_To_Short(LdToken token);
LdToken Convert_ImageFileType_To_LdToken(std::int16_t code);
std::int16_t Convert_CullingType_To_Short(LdToken token);
LdToken Convert_CullingType_To_LdToken(std::int16_t code);
std::int16_t Convert_TYPEx_To_Short(LdToken token);
LdToken Convert_TYPEx_To_LdToken(std::int16_t code);
