// Diagnostics of the extend surface's boundary route (see the header).
#include "surface/ExtendDiagnostics.h"

#include <gmkernel/gm.h>

#include <algorithm>
#include <cstdio>
#include <string>
#include <vector>

#include "frame/FrameReport.h"
#include "frame/Platform.h"
#include "frame/PlatformSurfaces.h"
#include "loft/LoftTestCase.h"

namespace surface {
namespace {

constexpr int kExtendTestCaseFlag = 5;
constexpr int kExtendDebugBodyFlag = 3;
constexpr int kExtendCaseFeatureId = 101;
constexpr int kExtendCaseNameRoom = 261;
// These two codes pick the name prefix of the test case and nothing else; the input file gets the
// type code as it was passed in.
constexpr int kExtendTypeLinearCode = 31;
constexpr int kExtendTypeNaturalCode = 113;
constexpr const char* kExtendCatalogue = "extendsurfATPentry.txt";

// One row pairs a kernel class code with the short name used in case names and comment lines.
struct SurfaceClassRow {
    int cls;
    const char* name;
};
constexpr SurfaceClassRow kSurfaceClassNames[] = {
    {GM_CLASS_plane, "plane"}, {GM_CLASS_cyl, "cyl"},       {GM_CLASS_cone, "cone"},     {GM_CLASS_sphere, "sphere"},
    {GM_CLASS_torus, "torus"}, {GM_CLASS_bsurf, "bsurf"},   {4007, "blendsf"},           {4008, "offset"},
    {4009, "swept"},           {4010, "spun"},              {4011, "fsurf"}};

// A failed query gives 0 instead of an error, so a face without a readable surface ends up without
// a class name and the capture still goes on.
int FaceSurface(int face) {
    int surface = 0;
    return pf::FaceAskSurface(face, &surface) == GM_ERR_OK ? surface : 0;
}

}  // namespace

const char* SurfaceClassName(int surface, int* cls) {
    int c = 0;
    // The class is reset to 0 on failure so that a caller reading cls never sees a half-written
    // value.
    if (pf::AskClass(surface, &c) != GM_ERR_OK) c = 0;
    if (cls) *cls = c;
    for (const SurfaceClassRow& row : kSurfaceClassNames)
        if (row.cls == c) return row.name;
    return nullptr;
}

// Gathers the faces, the body and the identifiers of the edges first, and creates files only when
// all of them were read. Then the order is fixed: reserve a case name, write the body file, write
// the input file, append the catalogue line. Each failure just ends the capture, with kernel
// errors reported, because the caller gets no status back.
void QXGenerateATPInfoForExtendSurface(TAG_LIST* edges, double distance, int extensionType) {
    static const char* const kFn = "QXGenerateATPInfoForExtendSurface";
    if (!edges || !pf::DebugFlag(kExtendTestCaseFlag)) return;
    std::vector<int> faces, bodies, identifiers;
    int count = 0;
    for (int i = 0; i < edges->Count(); ++i) {
        const int edge = (*edges)[i];
        if (!edge) continue;
        // Counts the nonzero tags only, so numberofedges agrees with the list of identifiers even
        // when the list has empty slots.
        ++count;
        std::vector<int> own;
        if (int err = pf::AskTopolOfClass(edge, GM_CLASS_face, own)) {
            TB_KERNEL_REPORT(err, nullptr, kFn);
            return;
        }
        // Faces are kept once each. Three edges of one face give one entry, which the test for a
        // single face below depends on.
        for (int f : own)
            if (std::find(faces.begin(), faces.end(), f) == faces.end()) faces.push_back(f);
        int body = 0;
        if (int err = pf::EntityAskOwningBody(edge, &body)) {
            TB_KERNEL_REPORT(err, nullptr, kFn);
            return;
        }
        if (std::find(bodies.begin(), bodies.end(), body) == bodies.end()) bodies.push_back(body);
        int id = 0;
        if (int err = pf::AskIdentifier(edge, &id)) {
            TB_KERNEL_REPORT(err, nullptr, kFn);
            return;
        }
        identifiers.push_back(id);
    }
    // The case file has room for one base body. Edges from two bodies, or a list without a usable
    // edge (no body at all), give no test case.
    if (bodies.size() != 1 || static_cast<int>(identifiers.size()) != count) return;
    const char* prefix = extensionType == kExtendTypeLinearCode    ? "Linear"
                         : extensionType == kExtendTypeNaturalCode ? "Natural"
                                                                   : "Unknown";
    int cls = 0;
    // A single face on a surface from plane to torus replaces the prefix by its class name. With
    // type 31, one cyl face gives "cyl", one bsurf face keeps "Linear", and two plane faces keep
    // "Linear" too.
    if (faces.size() == 1)
        if (const char* name = SurfaceClassName(FaceSurface(faces.front()), &cls);
            name && cls >= GM_CLASS_plane && cls <= GM_CLASS_torus)
            prefix = name;
    // reserves <case>.in in the private directory; with every number taken
    // nothing is written
    char name[kExtendCaseNameRoom] = {};
    if (!QX_ATP_GetUniqueFilename(nullptr, prefix, name)) return;
    const std::string caseName = name;
    // the body file is created new, never through a link, before the body
    // goes into it
    std::FILE* reserved = pf::CreateDiagnosticFile((caseName + ".kxt").c_str());
    if (!reserved) return;
    // Closed at once because the transmit call below takes the file by name, not by this handle.
    std::fclose(reserved);
    if (int err = pf::TransmitDiagnosticBodies(bodies, caseName + ".kxt")) {
        TB_KERNEL_REPORT(err, nullptr, kFn);
        return;
    }
    std::FILE* in = pf::AppendDiagnosticFile((caseName + ".in").c_str());
    if (!in) return;
    // The path is written with the bodies folder in front, the same folder the catalogue line
    // gives: a case named cyl7 is listed as bodies\cyl7.kxt.
    std::fprintf(in, "base_body: %s\n", ("bodies\\" + caseName + ".kxt").c_str());
    std::fprintf(in, "featureid: %d\n", kExtendCaseFeatureId);
    std::fprintf(in, "numberofedges: %d\n", count);
    std::fprintf(in, "edgeids: ");
    for (int id : identifiers) std::fprintf(in, "%d ", id);
    std::fprintf(in, "\n");
    // Sixteen decimals, so 2.5 is written as 2.5000000000000000.
    std::fprintf(in, "extenddistance: %.16f\n", distance);
    std::fprintf(in, "extensiontype: %d\n", extensionType);
    std::fprintf(in, "\n\n\n\n\n");
    std::fprintf(in, "[COMMENTS]\n");
    // One line per face in the order found; a class without a name still gets its empty line, so
    // lines and faces stay in step.
    for (int f : faces) {
        const char* className = SurfaceClassName(FaceSurface(f), nullptr);
        std::fprintf(in, "%s\n", className ? className : "");
    }
    // The catalogue is appended to, so lines of earlier cases stay. If it cannot be opened, the
    // input file is still finished and closed below.
    if (std::FILE* cat = pf::AppendDiagnosticFile(kExtendCatalogue)) {
        const char* n = caseName.c_str();
        // The calls up to the newline build a single catalogue line. Quotation marks hold the
        // comma-separated paths together as two fields: input, known result and bodies folder in
        // the first, output and log in the second.
        std::fprintf(cat, "[ATP#],Active,,Part,Inproc,Other,GMK-Based,EXTENDSURFACE,%s.in,", n);
        std::fprintf(cat, "FALVEK.DLL,AutoTestMain,Local,,");
        std::fprintf(cat, "\"Part\\files\\extendsurface\\input\\%s.in,", n);
        std::fprintf(cat, "Part\\files\\extendsurface\\knownres\\%s.rst,", n);
        std::fprintf(cat, "Part\\files\\extendsurface\\input\\bodies\\\",");
        std::fprintf(cat, "\"Part\\files\\extendsurface\\output\\%s.out,", n);
        std::fprintf(cat, "Part\\Tmp\\extendsurface.log\"");
        std::fprintf(cat, "\n");
        std::fclose(cat);
    }
    std::fclose(in);
}

void QX_SURF_save_to_file(int surface, const char* name) {
    static const char* const kFn = "QX_SURF_save_to_file";
    if (!name || !pf::DebugFlag(kExtendDebugBodyFlag)) return;
    // The sheet is built on a copy, which leaves the caller's surface out of the new body and out
    // of the deletion at the end.
    int copy = 0;
    if (int err = pf::Copy(surface, &copy)) {
        TB_KERNEL_REPORT(err, nullptr, kFn);
        return;
    }
    GM_uvbox_t box{};
    int sheet = 0;
    // Each step runs only if the one before it worked, and all branches meet at the deletion, so
    // the copy is removed on failure as well.
    if (int err = pf::SurfAskUvbox(copy, &box)) {
        TB_KERNEL_REPORT(err, nullptr, kFn);
    } else if (int err2 = pf::SurfMakeSheetBody(copy, box, &sheet)) {
        TB_KERNEL_REPORT(err2, nullptr, kFn);
    } else {
        pf::DebugCheckBody(sheet, name);
    }
    // The sheet tag is still 0 when no body was made; then the copy alone is deleted.
    pf::DeleteEntities(sheet ? std::vector<int>{sheet, copy} : std::vector<int>{copy});
}

void QX_CURVE_save_to_file(int curve, const char* name) {
    static const char* const kFn = "QX_CURVE_save_to_file";
    if (!name || !pf::DebugFlag(kExtendDebugBodyFlag)) return;
    // Same course as for a surface: copy, ask the interval, build the wire over it, check it,
    // delete both. A failed copy returns early since there is nothing to delete yet.
    int copy = 0;
    if (int err = pf::Copy(curve, &copy)) {
        TB_KERNEL_REPORT(err, nullptr, kFn);
        return;
    }
    GM_interval_t interval{};
    int wire = 0;
    if (int err = pf::CurveAskInterval(copy, &interval)) {
        TB_KERNEL_REPORT(err, nullptr, kFn);
    } else if (int err2 = pf::CurveMakeWireBody(copy, interval, &wire)) {
        TB_KERNEL_REPORT(err2, nullptr, kFn);
    } else {
        pf::DebugCheckBody(wire, name);
    }
    // the wire goes as the sheet does: nothing is left in the part
    pf::DeleteEntities(wire ? std::vector<int>{wire, copy} : std::vector<int>{copy});
}

}  // namespace surface
