// Images an input holds by their pixels (a 3DMF pixmap texture, a Strata
// image map): no file names them, so vx makes up their names. A made-up
// name never replaces a file that stands there already, whichever run or
// user made it, unless it is that very image: the next free name is taken,
// so that no run changes an image an earlier run's output names.
#pragma once
#include <functional>
#include <string>

// The folder such an image goes into, with its trailing '/' (empty for the
// current folder), by the importer's "texture_dest_directory_type": 0
// where the run writes its outputs ("-od", a "-of" name's folder, else the
// folder vx runs in; made when missing), 1 the folder of the input
// `input`, 2 `specific` (none when unset). Empty with `*failed` set after a
// report when the output folder cannot be made.
std::string Import_IO_Embedded_Image_Folder(int type, const char* input, const char* specific, bool* failed);

// Writes the image as the file `folder`, `stem`, a number, ".tif": `write`
// writes the whole image at the path it is given (false after its own
// report when it could not). The number is the first from `*number` on
// whose name nothing stands, or this very image does (the same bytes);
// `*number` then follows the one taken. The image is one of the files the
// run reads from then on, so that no output replaces it. The path of the
// image, or empty when none was made (reported).
std::string Import_IO_Write_Embedded_Image(const std::string& folder, const std::string& stem, unsigned* number,
                                           const std::function<bool(const std::string&)>& write);
