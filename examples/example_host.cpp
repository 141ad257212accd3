// Example host: loads libtarnbrook.so the way the relationship engine does,
// runs each scenario and writes the bodies it built into the output
// directory.
#include "example_output.h"

#include <featsvc/fs_helpers.h>
#include <gmkernel/gm.h>
#include <gmkernel/testkit.h>
#include <namingsvc/namingsvc.h>

#include <dlfcn.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <string>
#include <system_error>

// Runs a fixed series of modelling scenarios against one feature library and supplies the helpers
// they share. main settles the library and output paths, tries the library once, then calls the
// scenarios in turn with both paths until one returns non-zero, which becomes the exit code. The
// helpers turn kernel and naming enquiries into vectors, find an edge by its position, and export
// a body. SaveBody does not rely on the exporter's return code alone: it reads the STEP file back
// and compares size and mass with the body still held by the kernel. Kernel figures are in metres,
// printed and read-back figures in millimetres, so a conversion by kMm sits at each crossing.
int RunProtrusionScenario(const char* libraryPath, const std::string& outDir);
int RunExtrudeScenario(const char* libraryPath, const std::string& outDir);
int RunRevolveBooleanScenario(const char* libraryPath, const std::string& outDir);
int RunDraftScenario(const char* libraryPath, const std::string& outDir);
int RunRoundScenario(const char* libraryPath, const std::string& outDir);
int RunChamferBlendScenario(const char* libraryPath, const std::string& outDir);
int RunBallBlendScenario(const char* libraryPath, const std::string& outDir);
int RunSkinningScenario(const char* libraryPath, const std::string& outDir);
int RunLoftScenario(const char* libraryPath, const std::string& outDir);
int RunTreatmentScenario(const char* libraryPath, const std::string& outDir);
int RunOpenProfileScenario(const char* libraryPath, const std::string& outDir);
int RunFromToScenario(const char* libraryPath, const std::string& outDir);
int RunHelixScenario(const char* libraryPath, const std::string& outDir);
int RunSweepScenario(const char* libraryPath, const std::string& outDir);
int RunLoftedSurfaceScenario(const char* libraryPath, const std::string& outDir);
int RunLoftedFeatureScenario(const char* libraryPath, const std::string& outDir);
int RunGuidedLoftScenario(const char* libraryPath, const std::string& outDir);
int RunLoftedEndScenario(const char* libraryPath, const std::string& outDir);
int RunLoftedCurveScenario(const char* libraryPath, const std::string& outDir);
int RunCurveScenario(const char* libraryPath, const std::string& outDir);
int RunPointCurveScenario(const char* libraryPath, const std::string& outDir);
int RunDerivedCurveScenario(const char* libraryPath, const std::string& outDir);
int RunWrapSketchScenario(const char* libraryPath, const std::string& outDir);
int RunTubeScenario(const char* libraryPath, const std::string& outDir);
int RunMultiSweepScenario(const char* libraryPath, const std::string& outDir);
int RunPickedEdgeSweepScenario(const char* libraryPath, const std::string& outDir);
int RunPipePenetrationScenario(const char* libraryPath, const std::string& outDir);
int RunSweepLawScenario(const char* libraryPath, const std::string& outDir);
int RunThreadTableScenario(const char* libraryPath, const std::string& outDir);
int RunHoleScenario(const char* libraryPath, const std::string& outDir);
int RunBodyPatternScenario(const char* libraryPath, const std::string& outDir);
int RunFastPatternScenario(const char* libraryPath, const std::string& outDir);
int RunCopyPatternScenario(const char* libraryPath, const std::string& outDir);
int RunPatternHoleScenario(const char* libraryPath, const std::string& outDir);
int RunFaceEditScenario(const char* libraryPath, const std::string& outDir);
int RunSimplifyScenario(const char* libraryPath, const std::string& outDir);
int RunThinWallScenario(const char* libraryPath, const std::string& outDir);
int RunNormalToFaceScenario(const char* libraryPath, const std::string& outDir);
int RunCoordinateSystemScenario(const char* libraryPath, const std::string& outDir);
int RunConstructionSurfaceScenario(const char* libraryPath, const std::string& outDir);
int RunExtrudedSurfaceScenario(const char* libraryPath, const std::string& outDir);
int RunProjectionPointScenario(const char* libraryPath, const std::string& outDir);
int RunExtendReplaceScenario(const char* libraryPath, const std::string& outDir);
int RunThinFeatureScenario(const char* libraryPath, const std::string& outDir);
int RunPartingScenario(const char* libraryPath, const std::string& outDir);
int RunSweptSurfaceScenario(const char* libraryPath, const std::string& outDir);
int RunRibWebScenario(const char* libraryPath, const std::string& outDir);
int RunWeldScenario(const char* libraryPath, const std::string& outDir);
int RunCoolVentScenario(const char* libraryPath, const std::string& outDir);
int RunSmartBossScenario(const char* libraryPath, const std::string& outDir);
int RunLipGrooveScenario(const char* libraryPath, const std::string& outDir);
int RunStitchWeldScenario(const char* libraryPath, const std::string& outDir);
int RunGrooveWeldScenario(const char* libraryPath, const std::string& outDir);
void EnableSweepLaws();

namespace {

// The stream is a parameter because the same text serves two outcomes: standard output with exit
// code 0 for --help, standard error with exit code 2 after a bad argument.
void Usage(FILE* to) {
    std::fprintf(to,
                 "usage: tarnbrook-example [--out DIR] [LIBRARY]\n"
                 "\n"
                 "Drives the feature library the way a part-modelling host does: an extruded\n"
                 "protrusion regenerated with a stored face path, a sample part of extruded\n"
                 "features regenerated after a change, a turned hub with a groove, a keyway and\n"
                 "a facing cut. Prints per feature the status, feature error, face count and\n"
                 "volume, and writes each scenario's final body as STEP and as an SVG drawing\n"
                 "(isometric view, hidden edges dashed).\n"
                 "\n"
                 "  --out DIR   where the files go (default: tarnbrook-example in the working\n"
                 "              directory; created when missing, files of the same names replaced)\n"
                 "  --help      this text\n"
                 "  LIBRARY     the libtarnbrook.so to load (default: $TARNBROOK_LIBDIR/libtarnbrook.so\n"
                 "              when TARNBROOK_LIBDIR is set, else the one of this build)\n");
}

}  // namespace

// The enquiry hands back an array that the caller must release with GM_MEMORY_free. The tags are
// copied out first, so the vector stays valid afterwards. An entity without tags and a failed call
// both give an empty vector, and callers can loop over the result without a check.
std::vector<int> AskTags(int (*f)(GM_tag_t, int*, GM_tag_t**), int entity) {
    int n = 0;
    GM_tag_t* a = nullptr;
    std::vector<int> out;
    if (f(entity, &n, &a) == GM_ERR_OK && a) out.assign(a, a + n);
    GM_MEMORY_free(a);
    return out;
}

// Same copy-then-release pattern as AskTags, but this array belongs to the naming service and goes
// back through NmFreeNameInts, not GM_MEMORY_free. A failed enquiry looks the same as an entity
// without a name.
std::vector<int> NameInts(int entity) {
    std::vector<int> ids;
    int count = 0;
    int* ints = nullptr;
    if (NmAskEntityNameInts(entity, &count, &ints) == S_OK && ints) ids.assign(ints, ints + count);
    NmFreeNameInts(ints);
    return ids;
}

// Holds one entry per face, including unnamed faces and repeated names, so the length of the
// result also tells the number of faces.
std::vector<std::vector<int>> FaceNames(int body) {
    std::vector<std::vector<int>> out;
    for (int face : AskTags(GM_BODY_ask_faces, body)) {
        out.push_back(NameInts(face));
    }
    // Vectors compare element by element, so {} comes before {3, 1}, and {3, 1} before {3, 2}.
    // Without the sort, two equal sets of names could differ merely by face order.
    std::sort(out.begin(), out.end());
    return out;
}

// An edge counts as vertical when both its end vertices lie over the same (x, y); their heights
// are not compared. The first match wins, so where several edges stand above one another at that
// point the kernel's edge order decides.
int VerticalEdgeAt(int body, double x, double y) {
    for (int e : AskTags(GM_BODY_ask_edges, body)) {
        int v[2] = {0, 0};
        // An edge lacking a vertex at either end, such as a closed circle, has no two positions to
        // compare and is passed over.
        if (GM_EDGE_ask_vertices(e, v) != GM_ERR_OK || !v[0] || !v[1]) continue;
        tagGPosition a{}, b{};
        FsAskVertexPosition(v[0], &a);
        FsAskVertexPosition(v[1], &b);
        // The arguments are scaled to metres here, so the limit of 1e-9 is a millionth of a
        // millimetre. Only points that agree up to rounding match.
        if (std::hypot(a.x - x * kMm, a.y - y * kMm) < 1e-9 && std::hypot(b.x - x * kMm, b.y - y * kMm) < 1e-9)
            return e;
    }
    return 0;
}

namespace {

// How near the read-back figures must come to the body's: the box within a
// ten-thousandth of its diagonal, the volume (area, length) within a
// thousandth (the reader integrates a fitted B-surface a little otherwise
// than the kernel: a periodic loft's area differs by 0.07 %). A file written
// in the wrong unit is off by a factor of 1000.
constexpr double kReadBackBoxTolerance = 1e-4;
// Relative to the body's own figure: a block of 12000 cubic millimetres may read back up to 12
// off.
constexpr double kReadBackMassTolerance = 1e-3;

// Whether the STEP file, read back in millimetres as a CAD system shows it,
// has the body's box and volume (area for a sheet, length for a wire); a
// miss is printed.
bool ReadsBackAtTrueSize(const std::string& path, int body) {
    // The two boxes are in different units: box comes from the kernel in metres, back from the
    // reader in millimetres. Convert the former before comparing them.
    GM_box_t box{}, back{};
    double mass = 0, backMass = 0;
    int dimension = 0;
    // The calls run left to right and stop at the first failure, so the file is read only once the
    // body's own figures are known. A failure of any of the three counts as a miss.
    if (GM_TOPOL_find_box(body, &box) != GM_ERR_OK || GM_TEST_ask_mass(body, &mass) != GM_ERR_OK ||
        GM_TEST_read_step_in_mm(path.c_str(), &back, &backMass, &dimension) != GM_ERR_OK) {
        std::printf("cannot read %s back  <-- FAILED\n", path.c_str());
        return false;
    }
    // The first three box coordinates are the minimum corner, the last three the maximum. The
    // diagonal gives a length scale that does not vanish for a flat sheet or a straight wire.
    const double diagonal = std::hypot(ToMm(box.coord[3] - box.coord[0]), ToMm(box.coord[4] - box.coord[1]),
                                       ToMm(box.coord[5] - box.coord[2]));
    // One metre is 1000 mm, so the factor is 1000 to the power of the dimension: 1e9 for a solid,
    // 1e6 for a sheet, 1e3 for a wire. A block of 1.2e-5 cubic metres becomes 12000. The dimension
    // is the one the reader reports, so a solid that came back as a sheet would be scaled by 1e6
    // and miss.
    const double bodyMass = mass * std::pow(1 / kMm, dimension);
    // The comparison includes equality so that a body of zero mass, whose allowance is zero, still
    // passes when exactly zero is read back.
    bool same = std::fabs(backMass - bodyMass) <= kReadBackMassTolerance * std::fabs(bodyMass);
    // Each of the six coordinates is checked by itself, so a body of the right size in the wrong
    // place fails too. For a 40 x 30 x 10 block the diagonal is about 50.99 and the allowance
    // about 0.0051 mm. The added 1e-9 leaves room for rounding when the diagonal is zero.
    for (int i = 0; i < 6; ++i)
        same = same && std::fabs(back.coord[i] - ToMm(box.coord[i])) <= kReadBackBoxTolerance * diagonal + 1e-9;
    if (!same) {
        std::printf("%s read back: box %g %g %g .. %g %g %g mm, mass %g (dimension %d); the body: box %g %g %g .. "
                    "%g %g %g mm, mass %g  <-- FAILED\n",
                    path.c_str(), back.coord[0], back.coord[1], back.coord[2], back.coord[3], back.coord[4],
                    back.coord[5], backMass, dimension, ToMm(box.coord[0]), ToMm(box.coord[1]), ToMm(box.coord[2]),
                    ToMm(box.coord[3]), ToMm(box.coord[4]), ToMm(box.coord[5]), bodyMass);
    }
    return same;
}

}  // namespace

// Both formats are attempted even if the first one fails, and a single failure makes the result
// false. A tag of 0 stands for no body and fails before any existing file is touched.
bool SaveBody(const std::string& dir, const char* name, int body) {
    if (!body) {
        std::printf("%s: no body to write\n", name);
        return false;
    }
    bool ok = true;
    for (const char* ext : {".step", ".svg"}) {
        const std::string path = dir + "/" + name + ext;
        // The kernel layer creates its files new; an earlier run's file of
        // that name is replaced (a link is removed, never followed).
        if (::unlink(path.c_str()) != 0 && errno != ENOENT) {
            // A missing file is the normal case on a first run and is not an error. Any other
            // failure, for instance a directory of that name, skips only this format.
            std::printf("cannot replace %s: %s\n", path.c_str(), std::strerror(errno));
            ok = false;
            continue;
        }
        // The exporters take a count and an array of tags; a single body is passed as an array of
        // one.
        const int rc = std::strcmp(ext, ".step") == 0 ? GM_PART_export_step(1, &body, path.c_str())
                                                      : GM_PART_export_svg(1, &body, path.c_str());
        if (rc == GM_ERR_OK) {
            std::printf("wrote %s\n", path.c_str());
            // Only the STEP file is read back. On a miss the file stays on disk, although the
            // result turns false.
            if (std::strcmp(ext, ".step") == 0 && !ReadsBackAtTrueSize(path, body)) ok = false;
        } else {
            std::printf("cannot write %s (kernel error %d)\n", path.c_str(), rc);
            ok = false;
        }
    }
    return ok;
}

// Returns 0 when the scenarios pass or help was asked for, 2 for a bad command line, 1 when the
// directory or the library cannot be used, and otherwise the code of the scenario that failed.
int main(int argc, char** argv) {
    std::string out = "tarnbrook-example", library;
    for (int i = 1; i < argc; ++i) {
        const std::string arg = argv[i];
        // Takes effect at once: arguments after it are not examined, and neither the directory nor
        // the library is touched.
        if (arg == "--help" || arg == "-h") {
            Usage(stdout);
            return 0;
        } else if (arg == "--out" && i + 1 < argc) {
            // The next argument is taken whatever it looks like, so "--out --help" names a
            // directory called --help. A trailing --out with nothing after it ends up in the last
            // branch as unexpected.
            out = argv[++i];
        } else if (arg.rfind("--out=", 0) == 0) {
            // Six is the length of "--out=", so "--out=parts" gives "parts".
            out = arg.substr(6);
        } else if (!arg.empty() && arg[0] != '-' && library.empty()) {
            // Only the first bare word is the library; a second one finds the name already set and
            // is rejected below.
            library = arg;
        } else {
            std::fprintf(stderr, "tarnbrook-example: unexpected argument %s\n\n", arg.c_str());
            Usage(stderr);
            return 2;
        }
    }
    if (library.empty()) {
        const char* dir = std::getenv("TARNBROOK_LIBDIR");
        // A variable that is set but empty counts as unset. Otherwise the path would become
        // /libtarnbrook.so in the root directory.
        library = dir && *dir ? std::string(dir) + "/libtarnbrook.so" : std::string(TB_LIBRARY_FILE);
    }

    // The relationship engine loads by absolute path only.
    std::error_code ec;
    // Relative paths are taken from the working directory. The normalising step folds "." and ".."
    // in the text alone, without resolving links on disk.
    library = std::filesystem::absolute(library, ec).lexically_normal().string();
    std::filesystem::path outDir = std::filesystem::absolute(out, ec).lexically_normal();
    // An existing directory is no error here, so the error code, not the return value, tells
    // whether this worked.
    if (!ec) std::filesystem::create_directories(outDir, ec);
    if (ec || !std::filesystem::is_directory(outDir)) {
        std::fprintf(stderr, "cannot make the output directory %s: %s\n", out.c_str(),
                     ec ? ec.message().c_str() : "not a directory");
        return 1;
    }
    const std::string dir = outDir.string();

    EnableSweepLaws();  // read once, when the library loads
    // With RTLD_NOW, undefined functions are reported here, through dlerror, instead of in the
    // middle of a scenario. RTLD_LOCAL keeps the library's symbols from being used to resolve
    // those of libraries loaded later.
    void* lib = dlopen(library.c_str(), RTLD_NOW | RTLD_LOCAL);
    if (!lib) {
        std::fprintf(stderr, "cannot load %s: %s\n", library.c_str(), dlerror());
        return 1;
    }
    std::printf("loaded %s\n", library.c_str());
    // This load was only a trial. The scenarios are given the path, not the handle, and load for
    // themselves, as RunExtendReplaceScenario does through ReLoadFeatureLibrary.
    dlclose(lib);
    // From here on each call is guarded by the result so far: the first non-zero code skips the
    // remaining scenarios and is kept unchanged for the exit. A new scenario needs the same guard,
    // or it would overwrite an earlier failure.
    int rc = RunProtrusionScenario(library.c_str(), dir);
    if (rc == 0) rc = RunExtrudeScenario(library.c_str(), dir);
    if (rc == 0) rc = RunRevolveBooleanScenario(library.c_str(), dir);
    if (rc == 0) rc = RunDraftScenario(library.c_str(), dir);
    if (rc == 0) rc = RunTreatmentScenario(library.c_str(), dir);
    if (rc == 0) rc = RunRoundScenario(library.c_str(), dir);
    if (rc == 0) rc = RunChamferBlendScenario(library.c_str(), dir);
    if (rc == 0) rc = RunBallBlendScenario(library.c_str(), dir);
    if (rc == 0) rc = RunSkinningScenario(library.c_str(), dir);
    if (rc == 0) rc = RunLoftScenario(library.c_str(), dir);
    if (rc == 0) rc = RunOpenProfileScenario(library.c_str(), dir);
    if (rc == 0) rc = RunFromToScenario(library.c_str(), dir);
    if (rc == 0) rc = RunHelixScenario(library.c_str(), dir);
    if (rc == 0) rc = RunSweepScenario(library.c_str(), dir);
    if (rc == 0) rc = RunLoftedSurfaceScenario(library.c_str(), dir);
    if (rc == 0) rc = RunLoftedFeatureScenario(library.c_str(), dir);
    if (rc == 0) rc = RunGuidedLoftScenario(library.c_str(), dir);
    if (rc == 0) rc = RunLoftedEndScenario(library.c_str(), dir);
    if (rc == 0) rc = RunLoftedCurveScenario(library.c_str(), dir);
    if (rc == 0) rc = RunTubeScenario(library.c_str(), dir);
    if (rc == 0) rc = RunMultiSweepScenario(library.c_str(), dir);
    if (rc == 0) rc = RunPickedEdgeSweepScenario(library.c_str(), dir);
    if (rc == 0) rc = RunSweepLawScenario(library.c_str(), dir);
    if (rc == 0) rc = RunPipePenetrationScenario(library.c_str(), dir);
    if (rc == 0) rc = RunThreadTableScenario(library.c_str(), dir);
    if (rc == 0) rc = RunHoleScenario(library.c_str(), dir);
    if (rc == 0) rc = RunBodyPatternScenario(library.c_str(), dir);
    if (rc == 0) rc = RunFastPatternScenario(library.c_str(), dir);
    if (rc == 0) rc = RunCopyPatternScenario(library.c_str(), dir);
    if (rc == 0) rc = RunFaceEditScenario(library.c_str(), dir);
    if (rc == 0) rc = RunSimplifyScenario(library.c_str(), dir);
    if (rc == 0) rc = RunThinWallScenario(library.c_str(), dir);
    if (rc == 0) rc = RunNormalToFaceScenario(library.c_str(), dir);
    if (rc == 0) rc = RunCoordinateSystemScenario(library.c_str(), dir);
    if (rc == 0) rc = RunConstructionSurfaceScenario(library.c_str(), dir);
    if (rc == 0) rc = RunExtrudedSurfaceScenario(library.c_str(), dir);
    if (rc == 0) rc = RunCurveScenario(library.c_str(), dir);
    if (rc == 0) rc = RunProjectionPointScenario(library.c_str(), dir);
    // Prints and checks figures but ignores the directory, so it adds no files. It also returns 0,
    // after a notice, when the library lacks the exports it needs, so a zero code does not prove
    // that its checks ran.
    if (rc == 0) rc = RunExtendReplaceScenario(library.c_str(), dir);
    if (rc == 0) rc = RunThinFeatureScenario(library.c_str(), dir);
    if (rc == 0) rc = RunPartingScenario(library.c_str(), dir);
    if (rc == 0) rc = RunPointCurveScenario(library.c_str(), dir);
    if (rc == 0) rc = RunSweptSurfaceScenario(library.c_str(), dir);
    if (rc == 0) rc = RunDerivedCurveScenario(library.c_str(), dir);
    if (rc == 0) rc = RunWrapSketchScenario(library.c_str(), dir);
    if (rc == 0) rc = RunPatternHoleScenario(library.c_str(), dir);
    if (rc == 0) rc = RunRibWebScenario(library.c_str(), dir);
    if (rc == 0) rc = RunWeldScenario(library.c_str(), dir);
    if (rc == 0) rc = RunCoolVentScenario(library.c_str(), dir);
    if (rc == 0) rc = RunSmartBossScenario(library.c_str(), dir);
    if (rc == 0) rc = RunStitchWeldScenario(library.c_str(), dir);
    if (rc == 0) rc = RunGrooveWeldScenario(library.c_str(), dir);
    if (rc == 0) rc = RunLipGrooveScenario(library.c_str(), dir);
    // Both formats take the directory as their one argument. After a failure, files from the
    // scenarios that had already run are left in place.
    std::printf(rc == 0 ? "files written to %s\n" : "failed; files so far in %s\n", dir.c_str());
    return rc;
}
