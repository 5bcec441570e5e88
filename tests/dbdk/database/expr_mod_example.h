// The model expression of a stored expressions file, byte for byte as the
// writer lays it out.
#pragma once

inline constexpr char kModBody[] =
    "MOD  scalx ret_el \n"
    "    ( \n"
    "       arg1 , \n"
    "       arg2 \n"
    "    ) \n"
    "{ \n"
    "    v = arg2.scaly * 2 ; \n"
    "    return( v + arg1.posx ); \n"
    "} \n";
