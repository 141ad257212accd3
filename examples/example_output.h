// Where the example host puts what it builds: per scenario, the final body
// as a STEP file and as an SVG drawing (visible edges solid, hidden ones
// dashed, isometric view).
#pragma once

#include <string>

// Writes <dir>/<name>.step and <dir>/<name>.svg for the body, replacing
// files of those names, and prints each path written. False when a file
// could not be written.
bool SaveBody(const std::string& dir, const char* name, int body);
