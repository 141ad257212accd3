// Scenario of the example host: holes. A block of 80 x 50 x 20 mm (drawn in
// metres: 80,000 mm³, 6 faces) gets four holes from profiles on its top
// face, each cut downwards: a simple Ø8.5 hole 15 deep to the tip of a 118°
// vee, a counterbore hole through all (Ø6.6, counterbore Ø11 × 6.5), a
// countersink hole through all (Ø6.6, countersink Ø13 × 90°) and a tapped
// M8 hole (Ø6.8, 16 deep to the shoulder of a 118° vee, thread 14 long)
// whose wall carries the thread in its hole attribute; last a Ø10 hole from
// a reference plane in the top face to one at z = 5. Then the block grows
// to 25 mm, the sketches and the upper plane move up and the part
// regenerates.
#include "example_output.h"

#include <featutil/fu_hole.h>
#include <gmkernel/gm.h>
#include <host/body_facts.h>
#include <host/hole_data.h>
#include <host/host.h>
#include <relengine/relengine.h>

#include <cmath>
#include <cstdio>
#include <memory>
#include <string>
#include <vector>

using namespace tbhost;

namespace {

// Model coordinates are in metres while the tables below are in mm. Lengths are multiplied by the
// first factor on the way in, and volumes are divided by the second on the way out: the block is
// 8e-5 m³, and 8e-5 / 1e-9 gives 80000 mm³.
constexpr double kHoleScenarioMm = 0.001;
constexpr double kHoleScenarioMm3 = 1e-9;
constexpr int kHoleScenarioType = 40;
constexpr int kHoleScenarioVersion = 8;

// One row of the hole table: the inputs of a hole and the state of the whole part once it is cut.
// Lengths are in mm and angles in degrees.
struct ScenarioHole {
    const char* name;
    // In the rows used here, type 0 is simple, 1 countersunk and 2 counterbored; extent 13 is a
    // finite depth and 16 goes through all. A bottomReference of 2 measures the depth to the tip
    // of the vee, 1 to its shoulder.
    int type, extent, bottomReference, boreReference, treatment;
    // slot is the wider diameter at the mouth, of either the counterbore or the countersink, and 0
    // when the hole has neither.
    double x, y, diameter, depth, bottomAngle, slot, boreDepth, coneAngle;
    const char* designation;
    double threadLength;
    // Cumulative, so inserting, removing or resizing a row changes the values of every row after
    // it and of the from-to hole. The counterbore row removes π·5.5²·6.5 + π·3.3²·13.5 = 1079.577
    // from a 20 mm block: 79245.430 becomes 78165.853.
    double volume20, volume25;  // mm³ after this hole, block 20 and 25 high
    // Also cumulative: a counterbore through all adds three faces (two walls and the ledge), the
    // other holes two each.
    int faces;
};

// A simple hole between two reference planes.
struct HoleFromToCase {
    const char* name;
    // toZ is the height of the lower plane, not a depth; the depth follows from the distance
    // between the two planes.
    double x, y, diameter, toZ;
    double volume20, volume25;  // mm³ after this hole, block 20 and 25 high
    int faces;
};

// Passes only if the recompute succeeded without a feature error and both the face count and the
// volume match. The count catches a wrong shape whose volume happens to agree.
bool ReportHole(const char* name, const RecomputeResult& r, int body, double expected, int faces) {
    const double volume = BodyVolume(body) / kHoleScenarioMm3;
    // The tolerance is an absolute 0.01 mm³, enough for expected values rounded to three decimals.
    const bool ok = SUCCEEDED(r.status) && r.featureError == 0 && BodyFaceCount(body) == faces &&
                    std::fabs(volume - expected) < 1e-2;
    std::printf("%-28s status 0x%08x, feature error %6d, %2d faces, volume %10.3f mm3 (expected %10.3f, %d faces)%s\n",
                name, static_cast<unsigned>(r.status), r.featureError, BodyFaceCount(body), volume, expected, faces,
                ok ? "" : "  <-- FAILED");
    return ok;
}

using ReadHoleAttribute = int (*)(int, int, int*, int**, int*, int**, int*, int**, int*, int**, int*, IUnknown**, int*,
                                  tagGPosition*, tagGVector*, void*);

// The designation and hole diameter the attribute on the wall of radius r
// gives back (false when no such wall carries one).
bool ReadTappedWall(int body, double radius, std::string* designation, double* diameter) {
    // The export is looked up by name, so the compiler cannot check the cast: ReadHoleAttribute
    // has to match the library's signature exactly.
    auto read = reinterpret_cast<ReadHoleAttribute>(ReFindExport("QXGetHoleInfoForGivenAttribute"));
    if (!read) return false;
    for (int f : AskTags(GM_BODY_ask_faces, body)) {
        GM_tag_t surface = 0;
        GM_logical_t sense = 0;
        int cls = 0;
        GM_CYL_sf_t cyl{};
        // The order of the tests matters: the surface tag is valid only after the first call, and
        // the cylinder data is asked only of a cylinder. The radius tolerance is 1e-9 m, so a
        // search for 3.4 mm passes over the 3.3 mm walls.
        if (GM_FACE_ask_oriented_surf(f, &surface, &sense) != GM_ERR_OK || GM_ENTITY_ask_class(surface, &cls) != 0 ||
            cls != GM_CLASS_cyl || GM_CYL_ask(surface, &cyl) != GM_ERR_OK || std::fabs(cyl.radius - radius) > 1e-9)
            continue;
        // The attribute may be stored under either of two definitions, so both are tried on the
        // wall; one counts only if the face carries exactly one attribute of it.
        for (int attdef : {FuAskHoleAttdef(), FuAskHoleAttdefAlt()}) {
            int n = 0;
            GM_tag_t* attributes = nullptr;
            int attribute = 0;
            if (GM_ENTITY_ask_attribs(f, attdef, &n, &attributes) == GM_ERR_OK && n == 1) attribute = attributes[0];
            // The tag has been copied out by now, so the array can go before the loop moves on.
            GM_MEMORY_free(attributes);
            if (!attribute) continue;
            int counts[4] = {0, 0, 0, 0};
            int* lists[4] = {nullptr, nullptr, nullptr, nullptr};
            int endFlag = 0, version = 0;
            IUnknown* back = nullptr;
            tagGPosition origin{};
            tagGVector direction{};
            const int r = read(f, attribute, &counts[0], &lists[0], &counts[1], &lists[1], &counts[2], &lists[2],
                               &counts[3], &lists[3], &endFlag, &back, &version, &origin, &direction, nullptr);
            // The four lists are not used here, but they are the caller's to free. This comes
            // before the result is tested so that the early return does not leak them.
            for (int* l : lists) GM_MEMORY_free(l);
            if (r != 0 || !back) return false;
            void* raw = nullptr;
            if (SUCCEEDED(back->QueryInterface(IJHoleData::iid, &raw)) && raw) {
                auto* hole = static_cast<IJHoleData*>(raw);
                *designation = static_cast<HostHoleData*>(hole)->values.thread.thread.designation.str();
                *diameter = static_cast<HostHoleData*>(hole)->values.holeDiameter;
                hole->Release();
            }
            back->Release();
            return true;
        }
    }
    return false;
}

}  // namespace

// Runs the scenario; 0 when it ran as expected (or the library has no hole
// feature yet), 1 on a failure.
int RunHoleScenario(const char* libraryPath, const std::string& outDir) {
    if (FAILED(ReLoadFeatureLibrary(libraryPath)) || !ReFindExport("JMHoleFunction")) {
        std::printf("the hole feature is not in this build of the library\n");
        return 0;
    }
    ComPtr<HostDocument> doc = HostDocument::Create();
    if (!doc) return 1;
    auto block = doc->AddProfile(MakePlaneRecord(tagGPosition{0, 0, 0}, tagGVector{0, 0, 1}, tagGVector{1, 0, 0}));
    block->Rectangle(80 * kHoleScenarioMm, 50 * kHoleScenarioMm);
    auto base = doc->AddFeature("Block", 1, 13);
    auto baseArgs = std::make_unique<ArgTable>(21);
    baseArgs->Set(0, static_cast<IJFeature*>(base.Get()), IJFeature::iid);
    baseArgs->List(2, {{static_cast<IJProfile*>(block.Get()), IJProfile::iid, 0}});
    // Slot 6 is the height of the block; the second half of the scenario overwrites this same slot
    // to make the block grow.
    baseArgs->Value(3, 13).Value(4, 2).Value(6, 20 * kHoleScenarioMm);
    base->SetRecompute("JMProtrusionFunction", std::move(baseArgs));
    std::printf("holes: block 80 x 50 x 20 mm, holes from its top face downwards\n");
    const RecomputeResult built = doc->Recompute(base.Get());
    bool ok = ReportHole("  block", built, doc->Part()->Body(), 80000.0, 6);

    // The first row shows the depth to the tip: the vee is 4.25 / tan 59° = 2.554 high, leaving
    // 12.446 of cylinder, and the hole removes 754.570. The tapped row is measured to the
    // shoulder, so its vee of 2.043 lies below the full 16 and 605.800 goes.
    const std::vector<ScenarioHole> holes = {
        {"  simple 8.5 x 15 to tip", 0, 13, 2, 1, 0, 15, 15, 8.5, 15, 118, 0, 0, 0, nullptr, 0, 79245.430, 99245.430, 8},
        {"  counterbore through all", 2, 16, 1, 1, 0, 40, 15, 6.6, 0, 0, 11, 6.5, 0, nullptr, 0, 78165.853, 97994.793, 11},
        {"  countersink through all", 1, 16, 1, 1, 0, 65, 15, 6.6, 0, 0, 13, 0, 90, nullptr, 0, 77341.139, 96999.019, 13},
        {"  tapped M8 x 16", 0, 13, 1, 1, 1, 15, 35, 6.8, 16, 118, 0, 0, 0, "M8", 14, 76735.339, 96393.219, 15},
    };
    // Keeps the objects of a hole at hand for the second pass, which moves the profile and
    // recomputes the feature.
    struct Made {
        ComPtr<HostFeature> feature;
        ComPtr<HostProfile> profile;
        ComPtr<HostHoleData> data;
    };
    // Filled in the order of the holes table, so that made[i] belongs to holes[i] in the second
    // pass.
    std::vector<Made> made;
    for (const ScenarioHole& h : holes) {
        Made m;
        const double z = 20 * kHoleScenarioMm, r = h.diameter / 2 * kHoleScenarioMm;
        const double x = h.x * kHoleScenarioMm, y = h.y * kHoleScenarioMm;
        m.profile = doc->AddProfile(MakePlaneRecord(tagGPosition{0, 0, z}, tagGVector{0, 0, 1}, tagGVector{1, 0, 0}));
        // Equal start and end points make one closed arc, a full circle. The expected face counts
        // rely on this single edge giving a single wall face.
        m.profile->Arc({x + r, y, z}, {x + r, y, z}, {x, y, z});
        m.data = ComMake<HostHoleData>();
        HostHoleData::Values& v = m.data->values;
        v.holeType = h.type;
        v.treatment = h.treatment;
        v.holeDiameter = h.diameter * kHoleScenarioMm;
        v.holeDepth = h.depth * kHoleScenarioMm;
        v.bottomAngle = h.bottomAngle;
        v.bottomDepthReference = h.bottomReference;
        // The table's one mouth diameter goes into both fields; holeType says which kind of hole
        // it is meant for.
        v.counterboreDiameter = v.countersinkDiameter = h.slot * kHoleScenarioMm;
        v.counterboreDepth = h.boreDepth * kHoleScenarioMm;
        v.countersinkAngle = h.coneAngle;
        v.counterboreDepthReference = h.boreReference;
        v.unitSystem = 1;
        if (h.designation) {
            v.thread.thread.designation = GUserText(h.designation);
            v.thread.thread.kind = 1;
            v.thread.thread.valueSelector = 0;
            v.thread.length = h.threadLength;
        }
        m.feature = doc->AddFeature("Hole", kHoleScenarioType, kHoleScenarioVersion);
        auto args = std::make_unique<ArgTable>(22);
        args->Set(0, static_cast<IJBodyFeature*>(m.feature.Get()), IJBodyFeature::iid);
        auto target = doc->AddPartTarget();
        args->Set(1, static_cast<IJBodyOwner*>(target.Get()), IJBodyOwner::iid);
        args->Set(2, static_cast<IJProfile*>(m.profile.Get()), IJProfile::iid);
        args->Set(3, static_cast<IJHoleData*>(m.data.Get()), IJHoleData::iid);
        args->Value(7, h.extent).Value(8, 1);
        // The direction points down into the block from the sketch on its top face. Holes through
        // all get a distance of 0 here, and their extent is what sets the length.
        auto depth = doc->AddDirectedDistance(h.depth * kHoleScenarioMm, tagGUnitVector{0, 0, -1});
        args->Set(9, static_cast<IJDirectedDistance*>(depth.Get()), IJDirectedDistance::iid);
        m.feature->SetRecompute("JMHoleFunction", std::move(args));
        const RecomputeResult cut = doc->Recompute(m.feature.Get());
        // ReportHole stands to the left of && so that it runs and prints even after an earlier
        // hole has failed.
        ok = ReportHole(h.name, cut, doc->Part()->Body(), h.volume20, h.faces) && ok;
        made.push_back(m);
    }
    // From the plane of the top face down to the plane z = 5: a blind Ø10
    // hole 15 deep, its flat floor in the lower plane.
    const HoleFromToCase fromTo{"  from-to 10, z 20 to z 5", 65, 35, 10, 5, 75557.242, 94822.423, 17};
    auto upper = doc->AddRefPlane(
        MakePlaneRecord(tagGPosition{0, 0, 20 * kHoleScenarioMm}, tagGVector{0, 0, 1}, tagGVector{1, 0, 0}));
    auto lower = doc->AddRefPlane(
        MakePlaneRecord(tagGPosition{0, 0, fromTo.toZ * kHoleScenarioMm}, tagGVector{0, 0, 1}, tagGVector{1, 0, 0}));
    // Declared outside the block below because its profile and feature are needed again after the
    // block has grown.
    Made between;
    {
        const double z = 20 * kHoleScenarioMm, r = fromTo.diameter / 2 * kHoleScenarioMm;
        const double x = fromTo.x * kHoleScenarioMm, y = fromTo.y * kHoleScenarioMm;
        between.profile =
            doc->AddProfile(MakePlaneRecord(tagGPosition{0, 0, z}, tagGVector{0, 0, 1}, tagGVector{1, 0, 0}));
        between.profile->Arc({x + r, y, z}, {x + r, y, z}, {x, y, z});
        between.data = ComMake<HostHoleData>();
        between.data->values.holeDiameter = fromTo.diameter * kHoleScenarioMm;
        between.data->values.unitSystem = 1;
        between.feature = doc->AddFeature("Hole", kHoleScenarioType, kHoleScenarioVersion);
        auto args = std::make_unique<ArgTable>(22);
        args->Set(0, static_cast<IJBodyFeature*>(between.feature.Get()), IJBodyFeature::iid);
        auto target = doc->AddPartTarget();
        args->Set(1, static_cast<IJBodyOwner*>(target.Get()), IJBodyOwner::iid);
        args->Set(2, static_cast<IJProfile*>(between.profile.Get()), IJProfile::iid);
        args->Set(3, static_cast<IJHoleData*>(between.data.Get()), IJHoleData::iid);
        // With extent 15 the planes in slots 10 and 11 bound the hole, so neither a directed
        // distance nor a hole depth is set.
        args->Value(7, 15).Value(8, 1);
        args->Set(10, static_cast<IJRefPlane*>(upper.Get()), IJRefPlane::iid);
        args->Set(11, static_cast<IJRefPlane*>(lower.Get()), IJRefPlane::iid);
        between.feature->SetRecompute("JMHoleFunction", std::move(args));
        const RecomputeResult cut = doc->Recompute(between.feature.Get());
        ok = ReportHole(fromTo.name, cut, doc->Part()->Body(), fromTo.volume20, fromTo.faces) && ok;
    }
    // These start values cannot pass the check, so a read that fills in neither is reported as a
    // failure.
    std::string designation;
    double tapDrill = 0.0;
    // Searches by radius, half of the 6.8 drill. The from-to hole has been cut since the thread
    // was made, so this also checks that the attribute outlives a later cut.
    const bool read = ReadTappedWall(doc->Part()->Body(), 3.4 * kHoleScenarioMm, &designation, &tapDrill);
    const bool readOk = read && designation == "M8" && std::fabs(tapDrill - 6.8 * kHoleScenarioMm) < 1e-12;
    std::printf("  the tapped wall's attribute: designation %s, hole diameter %.3f mm (expected M8, 6.800)%s\n",
                designation.c_str(), tapDrill / kHoleScenarioMm, readOk ? "" : "  <-- FAILED");
    ok = ok && readOk;
    // Saved before the block grows, so the files show the 20 mm state.
    if (doc->Part()->Body()) SaveBody(outDir, "holes", doc->Part()->Body());

    std::printf("the block grows to 25 mm, the sketches move up 5 mm\n");
    base->Inputs()->Value(6, 25 * kHoleScenarioMm);
    // Only the status is kept here: the sketches still lie at z = 20, so the volumes for the 25 mm
    // block do not apply yet.
    bool regenerated = SUCCEEDED(doc->Regenerate(base.Get()).status);
    // Must follow the order of creation, because each expected value counts only the holes up to
    // that one: the first check wants 8 faces, not 17.
    for (size_t i = 0; i < holes.size(); ++i) {
        // The sketch follows the top face, so a blind hole removes as much as before, while a hole
        // through all becomes 5 mm longer.
        made[i].profile->Translate(tagGVector{0, 0, 5 * kHoleScenarioMm});
        const RecomputeResult again = doc->Recompute(made[i].feature.Get());
        ok = ReportHole(holes[i].name, again, doc->Part()->Body(), holes[i].volume25, holes[i].faces) && ok;
    }
    between.profile->Translate(tagGVector{0, 0, 5 * kHoleScenarioMm});
    const HostPlaneRecord top =
        MakePlaneRecord(tagGPosition{0, 0, 25 * kHoleScenarioMm}, tagGVector{0, 0, 1}, tagGVector{1, 0, 0});
    // Only the upper plane moves. The lower one stays at z = 5, so the hole deepens from 15 to 20
    // and removes 1570.796 instead of 1178.097.
    upper->SetPlane(&top);
    const RecomputeResult again = doc->Recompute(between.feature.Get());
    ok = ReportHole(fromTo.name, again, doc->Part()->Body(), fromTo.volume25, fromTo.faces) && ok;
    return ok && regenerated ? 0 : 1;
}
