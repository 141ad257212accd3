// Scenario of the example host: the thread tables and the thread attribute.
// The library reads its default hole-size file (or the file named by
// TARNBROOK_HOLE_SIZE_FILE) and finds threads by designation: "M10" (nominal
// 10, tap drill 8.5 mm), "M10 x 1.25" (8.8 mm) and "1/4-20 UNC" (0.25 in,
// minor diameter 0.1959 in). Then an M10 external thread, 12 mm long, is
// written into the hole attribute of a Ø10 x 15 mm shaft's cylindrical face
// and read back: designation M10, thread diameter 8.5 mm, length 12 mm, hole
// depth 15 mm. The shaft keeps its 3 faces and its volume, 375 pi =
// 1178.097 mm³: the thread is cosmetic.
#include "example_output.h"

#include <featutil/fu_hole.h>
#include <gmkernel/gm.h>
#include <gmkernel/testkit.h>
#include <host/body_facts.h>
#include <host/hole_data.h>
#include <host/host.h>
#include <prefsvc/prefsvc.h>
#include <relengine/relengine.h>
#include <tarnbrook/hole_records.h>

#include <cfloat>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <string>

using namespace tbhost;

namespace {

constexpr double kPi = 3.14159265358979323846;
constexpr double kMetresPerMillimetre = 0.001;
constexpr double kMetresPerInch = 0.0254;
// The unit codes, used both as the first argument of the lookup and as the unit system of the hole
// data.
constexpr int kInch = 0;
constexpr int kMetric = 1;
constexpr int kThreaded = 1;
constexpr int kExternal = 1;
// Passed when the attribute is written and expected back as the end flag when it is read.
constexpr int kStartEnd = 1;
constexpr int kSideFromFace = 2;

using LookupByDesignation = int (*)(int, GUserText*, JMThreadInfo*, double*);
using WriteAttribute = int (*)(IUnknown*, double, int, int*, int, int*, int, int*, int, int*, int, const tagGPosition*,
                               const tagGVector*, int, double, int);
using ReadAttribute = int (*)(int, int, int*, int**, int*, int**, int*, int**, int*, int**, int*, IUnknown**, int*,
                              tagGPosition*, tagGVector*, void*);
using FaceAttributes = int (*)(int, int*, int**);

// An absolute tolerance, used alike for table values in millimetres or inches and for lengths in
// metres, where it is a nanometre.
bool Near(double a, double b) { return std::fabs(a - b) < 1e-9; }

// Looks up one designation and checks three numbers: the nominal diameter and value1 in the
// table's own unit, and the nominal diameter in metres. For M10 these are 10, 8.5 and 0.01.
bool Lookup(LookupByDesignation lookup, int unit, const char* designation, double nominal, double value1,
            double metres) {
    GUserText d(designation);
    JMThreadInfo info;
    info.valueSelector = 0;
    // Starts at a value no diameter can have, so a lookup that leaves it unwritten fails the
    // check.
    double value = -1;
    const int r = lookup(unit, &d, &info, &value);
    const bool ok = r == 0 && Near(info.nominalDiameter, nominal) && Near(info.value1, value1) && Near(value, metres);
    std::printf("  %-12s result %d, nominal %7.4f, value1 %7.4f, nominal in metres %.6f%s\n", designation, r,
                info.nominalDiameter, info.value1, value, ok ? "" : "  <-- FAILED");
    return ok;
}

// Returns the first cylindrical face, or 0 if there is none. The bodies here have one round wall,
// so the first is the one wanted.
int CylindricalFace(int body) {
    for (int f : AskTags(GM_BODY_ask_faces, body)) {
        GM_tag_t surface = 0;
        GM_logical_t sense = 0;
        int cls = 0;
        // The order matters: the class is asked only of a surface that was found, and a face whose
        // query fails is passed over.
        if (GM_FACE_ask_oriented_surf(f, &surface, &sense) == GM_ERR_OK && GM_ENTITY_ask_class(surface, &cls) == 0 &&
            cls == GM_CLASS_cyl)
            return f;
    }
    return 0;
}

// The highest circular edge of a face (its top end).
int TopCircularEdge(int face) {
    int best = 0;
    // Below any real height, so the first circle found is always taken.
    double bestZ = -1e300;
    for (int e : AskTags(GM_FACE_ask_edges, face)) {
        GM_tag_t curve = 0;
        int cls = 0;
        GM_interval_t iv{};
        GM_vector_t p{};
        // One point at the start of the edge's interval is enough to give the height, since the
        // end circles of the upright boss are level. Edges that are not circles, or cannot be
        // evaluated, are skipped.
        if (GM_EDGE_ask_geometry(e, 1, &curve, &cls, nullptr, &iv, nullptr) != GM_ERR_OK || cls != GM_CLASS_circle ||
            GM_CURVE_eval(curve, iv.value[0], 0, &p) != GM_ERR_OK)
            continue;
        if (p.coord[2] > bestZ) {
            bestZ = p.coord[2];
            best = e;
        }
    }
    return best;
}

// The hole data of the face's one hole attribute, and its origin.
bool ReadThread(ReadAttribute read, int face, HostHoleData::Values* values, tagGPosition* origin) {
    // The hole attribute is looked up on the face first, then read by its tag. The result is false
    // if the face does not carry exactly one, if no data object comes back, or if the read reports
    // an error.
    int n = 0;
    GM_tag_t* attributes = nullptr;
    int attribute = 0;
    if (GM_ENTITY_ask_attribs(face, FuAskHoleAttdef(), &n, &attributes) == GM_ERR_OK && n == 1) attribute = attributes[0];
    // The array is released only after its first tag has been copied out.
    GM_MEMORY_free(attributes);
    if (!attribute) return false;
    int counts[4] = {0, 0, 0, 0};
    int* lists[4] = {nullptr, nullptr, nullptr, nullptr};
    int endFlag = -1, version = 0;
    IUnknown* back = nullptr;
    tagGVector direction{};
    const int r = read(face, attribute, &counts[0], &lists[0], &counts[1], &lists[1], &counts[2], &lists[2], &counts[3],
                       &lists[3], &endFlag, &back, &version, origin, &direction, nullptr);
    // Freed before any return below, so that a failed read gives its lists back too.
    for (int* l : lists) GM_MEMORY_free(l);
    if (!back) return false;
    void* raw = nullptr;
    if (SUCCEEDED(back->QueryInterface(IJHoleData::iid, &raw)) && raw) {
        // The cast after this line is not checked at run time: it holds only if the object that
        // came back is a HostHoleData.
        auto* hole = static_cast<IJHoleData*>(raw);
        *values = static_cast<HostHoleData*>(hole)->values;
        // Gives back the reference that QueryInterface added; the one held by the returned pointer
        // itself is released separately below.
        hole->Release();
    }
    back->Release();
    return r == 0;
}

// The thread feature on a block 80 x 50 x 20 mm with a Ø10 x 15 mm boss: an
// M10 thread from the boss's top edge, 12 mm long, changes neither volume
// nor faces; after the boss grows to 20 mm the thread's hole depth follows.
bool RunThreadFeature(ReadAttribute read) {
    // A library without the thread feature passes, so the caller's result then rests on its other
    // checks.
    if (!ReFindExport("JMThreadFunction")) return true;
    const double mm = kMetresPerMillimetre;
    ComPtr<HostDocument> doc = HostDocument::Create();
    if (!doc) return false;
    ComPtr<HostProfile> outline = doc->AddProfile(MakePlaneRecord({0, 0, 0}, {0, 0, 1}, {1, 0, 0}));
    outline->Line({0, 0, 0}, {80 * mm, 0, 0}).Line({80 * mm, 0, 0}, {80 * mm, 50 * mm, 0});
    outline->Line({80 * mm, 50 * mm, 0}, {0, 50 * mm, 0}).Line({0, 50 * mm, 0}, {0, 0, 0});
    ComPtr<HostFeature> block = doc->AddFeature("Block", 1, 13);
    auto blockArgs = std::make_unique<ArgTable>(21);
    blockArgs->Set(0, block->GetUnknown(), IJFeature::iid)
        .List(2, {{static_cast<IJProfile*>(outline.Get()), IJProfile::iid}})
        .Value(3, 13)
        .Value(4, 2)
        .Value(6, 20 * mm);
    block->SetRecompute("JMProtrusionFunction", std::move(blockArgs));
    // The boss's centre is the middle of the 80 x 50 top, and z is the height of the block, so the
    // circle is drawn on its top face.
    const double cx = 40 * mm, cy = 25 * mm, z = 20 * mm, r = 5 * mm;
    ComPtr<HostProfile> circle = doc->AddProfile(MakePlaneRecord({0, 0, z}, {0, 0, 1}, {1, 0, 0}));
    circle->Arc({cx + r, cy, z}, {cx - r, cy, z}, {cx, cy, z}).Arc({cx - r, cy, z}, {cx + r, cy, z}, {cx, cy, z});
    ComPtr<HostFeature> boss = doc->AddFeature("Boss", 1, 13);
    // The same target serves the boss and the thread as argument 1.
    auto target = doc->AddPartTarget();
    auto bossArgs = std::make_unique<ArgTable>(21);
    bossArgs->Set(0, boss->GetUnknown(), IJFeature::iid)
        .Set(1, static_cast<IJBodyOwner*>(target.Get()), IJBodyOwner::iid)
        .List(2, {{static_cast<IJProfile*>(circle.Get()), IJProfile::iid}})
        .Value(3, 13)
        .Value(4, 2)
        .Value(6, 15 * mm);
    // Taken before the table is moved into the feature, as bossArgs is empty after that. This
    // value is used further down to make the boss 20 high.
    IJValue* bossHeight = bossArgs->ValueAt(6);
    boss->SetRecompute("JMProtrusionFunction", std::move(bossArgs));
    // The block comes first because the boss is added to its body; a failure there stops the boss
    // from being computed.
    if (FAILED(doc->Recompute(block.Get()).status) || FAILED(doc->Recompute(boss.Get()).status)) return false;
    // Volumes come in cubic metres; dividing by this gives cubic millimetres. The block is 80 * 50
    // * 20 = 80000, and the boss adds pi * 25 * 15 = 375 pi.
    const double cubicMm = mm * mm * mm;
    int body = doc->Part()->Body();
    std::printf("thread feature: block 80 x 50 x 20 with a boss of diameter 10 and height 15: volume %.3f mm³, "
                "%d faces (expected 81178.097, 8)\n",
                BodyVolume(body) / cubicMm, BodyFaceCount(body));
    const int wall = CylindricalFace(body);
    const int top = TopCircularEdge(wall);
    // Both searches return 0 when they find nothing.
    if (!wall || !top) return false;

    // The hole depth is not filled in here. The check below expects 15 mm, the height of the boss,
    // so the feature has to work it out from the geometry.
    ComPtr<HostHoleData> data = ComMake<HostHoleData>();
    data->values.treatment = kThreaded;
    data->values.unitSystem = kMetric;
    // In millimetres, unlike the hole diameter and depth, which are read back in metres.
    data->values.thread.length = 12;
    data->values.thread.thread.kind = 1;
    data->values.thread.thread.valueSelector = kExternal;
    data->values.thread.thread.nominalDiameter = 10;
    data->values.thread.thread.value1 = 8.5;
    data->values.thread.thread.designation = GUserText("M10");
    // The boss's face and its top edge, picked as a host picks them.
    ComPtr<HostSelection> face = doc->AddSelection({wall});
    ComPtr<HostSelection> end = doc->AddSelection({top});
    ComPtr<HostFeature> thread = doc->AddFeature("Thread", 1, 3);
    auto threadArgs = std::make_unique<ArgTable>(11);
    threadArgs->Set(0, static_cast<IJBodyFeature*>(thread.Get()), IJBodyFeature::iid)
        .Set(1, static_cast<IJBodyOwner*>(target.Get()), IJBodyOwner::iid)
        .Set(2, static_cast<IJHoleData*>(data.Get()), IJHoleData::iid)
        .List(3, {{static_cast<IJTopoProxy*>(face.Get()), IJTopoProxy::iid}})
        .List(5, {{static_cast<IJTopoProxy*>(end.Get()), IJTopoProxy::iid}});
    auto code = doc->AddValue(30);
    threadArgs->List(4, {{static_cast<IJValue*>(code.Get()), IJValue::iid}});
    thread->SetRecompute("JMThreadFunction", std::move(threadArgs));
    RecomputeResult t = doc->Recompute(thread.Get());
    HostHoleData::Values values;
    tagGPosition origin{};
    // Read only if the feature reported no error. The face is the one picked before the thread was
    // made, so this also requires that the thread left its tag in place.
    bool read1 = t.featureError == 0 && ReadThread(read, wall, &values, &origin);
    body = doc->Part()->Body();
    const double volume1 = BodyVolume(body) / cubicMm;
    // The hole diameter must be the 8.5 given as value1, not the nominal 10. Eight faces are the
    // block's six plus the boss's wall and top.
    const bool ok1 = read1 && values.thread.thread.designation.str() == "M10" && Near(values.thread.length, 12) &&
                     Near(values.holeDiameter, 8.5 * mm) && Near(values.holeDepth, 15 * mm) &&
                     std::fabs(volume1 - (80000 + 375 * kPi)) < 1e-3 && BodyFaceCount(body) == 8;
    std::printf("  M10 from the top edge, 12 long: feature error %d; designation %s, thread diameter %.3f mm, "
                "length %.1f mm, hole depth %.1f mm, start at z = %.1f mm; volume %.3f mm³, %d faces%s\n",
                t.featureError, values.thread.thread.designation.c_str(), values.holeDiameter / mm,
                values.thread.length, values.holeDepth / mm, origin.z / mm, volume1, BodyFaceCount(body),
                ok1 ? "" : "  <-- FAILED");

    // The boss 20 high: the boss and the thread again.
    bossHeight->SetValue(20 * mm);
    // Regenerated with the changed height through the argument table the feature already has; the
    // thread is recomputed separately below.
    if (FAILED(doc->Regenerate(boss.Get()).status)) return false;
    body = doc->Part()->Body();
    const int grown = CylindricalFace(body);
    // Picked again on the regenerated boss.
    face->SetEntities({grown});
    // Both selections must be refilled before the thread is recomputed, so that it works on the
    // grown boss and not on tags from before.
    end->SetEntities({TopCircularEdge(grown)});
    t = doc->Recompute(thread.Get());
    // If this read fails, the values still hold those of the first one; read2 keeps them from
    // passing the check.
    bool read2 = t.featureError == 0 && ReadThread(read, grown, &values, &origin);
    body = doc->Part()->Body();
    const double volume2 = BodyVolume(body) / cubicMm;
    // The boss now holds pi * 25 * 20 = 500 pi, and the depth must have followed from 15 to 20 mm.
    const bool ok2 = read2 && Near(values.holeDepth, 20 * mm) && std::fabs(volume2 - (80000 + 500 * kPi)) < 1e-3 &&
                     BodyFaceCount(body) == 8;
    std::printf("  boss 20 high, regenerated: feature error %d; hole depth %.1f mm, start at z = %.1f mm; "
                "volume %.3f mm³, %d faces (expected 81570.796, 8)%s\n",
                t.featureError, values.holeDepth / mm, origin.z / mm, volume2, BodyFaceCount(body),
                ok2 ? "" : "  <-- FAILED");
    // Combined only here, so the second step runs and prints even if the first check failed.
    return ok1 && ok2;
}

}  // namespace

// Returns 0 when the checks pass or the lookup is absent from the library, and 1 on a failure.
int RunThreadTableScenario(const char* libraryPath, const std::string& /*outDir*/) {
    if (FAILED(ReLoadFeatureLibrary(libraryPath)) || !ReFindExport("JMGetThreadInfoByDesignation")) {
        std::printf("the thread tables are not in this build of the library\n");
        return 0;
    }
    // The compiler cannot check these casts: each function type above has to match the library's
    // export in its arguments and their order.
    auto lookup = reinterpret_cast<LookupByDesignation>(ReFindExport("JMGetThreadInfoByDesignation"));
    // Used only for the printed line; an empty variable is shown as the default file.
    const char* own = std::getenv("TARNBROOK_HOLE_SIZE_FILE");
    std::printf("thread tables: hole-size file %s\n", own && *own ? own : JPrefsDefaultHoleSizeFile());
    bool ok = Lookup(lookup, kMetric, "M10", 10, 8.5, 10 * kMetresPerMillimetre);
    // The lookup stands before the && so that it runs and prints even after an earlier one failed.
    ok = Lookup(lookup, kMetric, "M10 x 1.25", 10, 8.8, 10 * kMetresPerMillimetre) && ok;
    // A quarter inch is 0.25 * 0.0254 = 0.00635 m.
    ok = Lookup(lookup, kInch, "1/4-20 UNC", 0.25, 0.1959, 0.25 * kMetresPerInch) && ok;

    auto write = reinterpret_cast<WriteAttribute>(ReFindExport("QXSetHoleInfoIntoAttribute"));
    auto read = reinterpret_cast<ReadAttribute>(ReFindExport("QXGetHoleInfoForGivenAttribute"));
    auto faces = reinterpret_cast<FaceAttributes>(ReFindExport("QXGetFacesWithHoleAttributes"));
    // Without the attribute functions the result rests on the lookups alone, and the thread
    // feature is not run either, as it needs the read function.
    if (!write || !read || !faces) return ok ? 0 : 1;

    std::printf("thread attribute: M10 external, 12 mm, on a shaft of diameter 10 and length 15\n");
    // Done before the first hole data is written or read back.
    RegisterHoleDataClass();
    GM_tag_t shaft = 0;
    // Radius and height in metres: pi * 25 * 15 gives the expected 375 pi cubic millimetres.
    if (GM_TEST_make_cylinder(5 * kMetresPerMillimetre, 15 * kMetresPerMillimetre, &shaft) != GM_ERR_OK) return 1;
    int wall = CylindricalFace(shaft);
    ComPtr<HostHoleData> data = ComMake<HostHoleData>();
    data->values.treatment = kThreaded;
    data->values.unitSystem = kMetric;
    // Given by the caller here and in metres, whereas the thread feature below has to find its
    // depth itself.
    data->values.holeDepth = 15 * kMetresPerMillimetre;
    data->values.thread.length = 12;
    data->values.thread.thread.kind = 1;
    data->values.thread.thread.valueSelector = kExternal;
    // Only the designation is given, with no diameters. The 8.5 mm expected on reading back
    // therefore has to come from the designation.
    data->values.thread.thread.designation = GUserText("M10");
    const tagGPosition start{0, 0, 0};
    const tagGVector axis{0, 0, 1};
    int list[1] = {wall};
    // Of the four pairs of count and list only the first is filled, with the shaft's wall; the
    // same pair must hold the wall when it is read back.
    const int written = write(data->GetUnknown(), 0.0, 1, list, 0, nullptr, 0, nullptr, 0, nullptr, kStartEnd, &start,
                              &axis, 0, 0.0, kSideFromFace);
    int count = 0;
    int* carrying = nullptr;
    faces(shaft, &count, &carrying);
    int attribute = 0;
    // Unless exactly one face carries hole data, the attribute stays 0 and the read below is
    // skipped.
    if (count == 1) {
        int n = 0;
        GM_tag_t* attributes = nullptr;
        if (GM_ENTITY_ask_attribs(wall, FuAskHoleAttdef(), &n, &attributes) == GM_ERR_OK && n == 1)
            attribute = attributes[0];
        GM_MEMORY_free(attributes);
    }
    // Outside the condition, so the list is freed whatever the count was.
    GM_MEMORY_free(carrying);
    int counts[4] = {0, 0, 0, 0};
    int* lists[4] = {nullptr, nullptr, nullptr, nullptr};
    int endFlag = -1, version = 0;
    IUnknown* back = nullptr;
    tagGPosition origin{};
    tagGVector direction{};
    // With no attribute to read, -1 stands for the result and makes the final check fail, while
    // the counts and lists keep their empty start values.
    const int r = attribute ? read(wall, attribute, &counts[0], &lists[0], &counts[1], &lists[1], &counts[2], &lists[2],
                                   &counts[3], &lists[3], &endFlag, &back, &version, &origin, &direction, nullptr)
                            : -1;
    HostHoleData::Values values;
    if (back) {
        void* raw = nullptr;
        if (SUCCEEDED(back->QueryInterface(IJHoleData::iid, &raw)) && raw) {
            auto* hole = static_cast<IJHoleData*>(raw);
            // The values are copied out before the object is released, as the checks and the
            // printed line need them afterwards.
            values = static_cast<HostHoleData*>(hole)->values;
            hole->Release();
        }
        back->Release();
    }
    // Must be worked out before the next line frees the lists it looks into.
    const bool listed = counts[0] == 1 && lists[0] && lists[0][0] == wall;
    for (int* l : lists) GM_MEMORY_free(l);
    const double volume = BodyVolume(shaft) / (kMetresPerMillimetre * kMetresPerMillimetre * kMetresPerMillimetre);
    // The three faces are the wall and the two caps; together with the unchanged volume they show
    // that the attribute did not alter the shaft.
    const bool threadOk = written == 0 && r == 0 && listed && version == 5 && endFlag == kStartEnd &&
                          values.thread.thread.designation.str() == "M10" &&
                          Near(values.holeDiameter, 8.5 * kMetresPerMillimetre) && Near(values.thread.length, 12) &&
                          Near(values.holeDepth, 15 * kMetresPerMillimetre) && BodyFaceCount(shaft) == 3 &&
                          std::fabs(volume - 375 * kPi) < 1e-3;
    std::printf("  written %d, read %d: version %d, designation %s, thread diameter %.3f mm, length %.1f mm, "
                "hole depth %.1f mm; %d faces, volume %.3f (expected 1178.097, 3 faces)%s\n",
                written, r, version, values.thread.thread.designation.c_str(), values.holeDiameter * 1000,
                values.thread.length, values.holeDepth * 1000, BodyFaceCount(shaft), volume,
                threadOk ? "" : "  <-- FAILED");
    // Deleted only after its last use in the printed line; the thread feature below builds its own
    // document.
    GM_ENTITY_delete(1, &shaft);
    const bool featureOk = RunThreadFeature(read);
    // All three parts have run by now, so one failure does not hide the output of the others.
    return ok && threadOk && featureOk ? 0 : 1;
}
