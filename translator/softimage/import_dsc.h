// Scenes (".dsc" descriptions inside a Softimage database): the road that
// opens the database, loads the scene and hands its models, camera and
// lights to the import, and what it asks of the model walk.
#pragma once
#include <string>

struct DK_Model;

// Reads the scene description at path; 0 success, 1 failure (fatal
// problems leave the import through the message callback). The database is
// set up and released again, and the loaded scene freed, however it ends.
int soft_read_scene_file(const char* path);

// The import's root instance (named after path) and the walk of every root
// model, in next-root order (each with its siblings); 0, or the import is
// left (a stop leaves nothing half made).
int soft_import_scene_models(DK_Model* first_root, const char* path);

// The statistics lines of a finished read (when asked for).
void soft_print_import_statistics();

// Where a description's database is: the parent of the folder holding it
// (made absolute), and the scene's name (file name without ".dsc", any
// letter case). False when path names no file in a folder.
bool soft_scene_location(const std::string& path, std::string* database, std::string* scene);
