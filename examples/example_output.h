// Where the example host puts what it builds: per scenario, the final body
// as a STEP file and as an SVG drawing (visible edges solid, hidden ones
// dashed, isometric view).
#pragma once

#include <com/unknown.h>
#include <gmkernel/gm.h>
#include <mathcore/mathcore.h>

#include <chrono>
#include <string>
#include <utility>
#include <vector>

// The scenarios give their sizes in millimetres; the kernel works in
// metres. Inputs are scaled by kMm on the way in, and the figures a
// scenario prints and checks are turned back into millimetres.
constexpr double kMm = 0.001;
inline double ToMm(double metres) { return metres / kMm; }
inline double ToMm2(double square_metres) { return square_metres / (kMm * kMm); }
inline double ToMm3(double cubic_metres) { return cubic_metres / (kMm * kMm * kMm); }
// A box in metres, in millimetres.
inline GM_box_t ToMmBox(GM_box_t box) {
    for (double& c : box.coord) c = ToMm(c);
    return box;
}
// A point given in millimetres, in metres.
inline tagGPosition MmPoint(double x, double y, double z) { return {x * kMm, y * kMm, z * kMm}; }

// Writes <dir>/<name>.step and <dir>/<name>.svg for the body, replacing
// files of those names, and prints each path written. False when a file
// could not be written.
bool SaveBody(const std::string& dir, const char* name, int body);

// The tags a kernel enquiry of the form f(entity, &n, &tags) gives for the
// entity (empty when it fails).
std::vector<int> AskTags(int (*f)(GM_tag_t, int*, GM_tag_t**), int entity);
// The persistent name (name ints) of an entity; empty when it has none.
std::vector<int> NameInts(int entity);
// The persistent names (name ints) of the body's faces, sorted, so that two
// states of a part compare whatever the kernel's order of faces.
std::vector<std::vector<int>> FaceNames(int body);
// The vertical edge of the body through (x, y), in millimetres; 0 when
// there is none.
int VerticalEdgeAt(int body, double x, double y);
// A new moniker table of the loaded feature library, for a feature that
// picks part edges (null when the library gives none).
ComPtr<IUnknown> NewMonikerTable();

// Runs f and sets *ms to the wall time it took, in milliseconds; f's result.
template <class F>
auto Timed(double* ms, F&& f) {
    const auto t0 = std::chrono::steady_clock::now();
    auto r = std::forward<F>(f)();
    *ms = std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - t0).count();
    return r;
}
