// Small support maths of the kit: 4x4 matrix copies and the two numbers
// under which a scene description stores an element's wire colour.
#pragma once

// Copies the 16 floats of source (row by row) into target.
void SI_matrixCopy(const float source[16], float target[16]);
// The wire colour of a stored pair: 42 + index + 64 * row, cut to 16 bits.
short SI_mapIndexToWireColour(int index, int row);
// The stored index ((wire & 63) - 42) when wantIndex is set, else the row
// (bits 6 to 8 of the colour).
short SI_mapWireToIndexColour(int wire, int wantIndex);
