// Cap sheets: the cap faces of each body, grown across where they meet the
// thick faces in a concave edge and across their inner loops, and moved by
// their cap thicknesses. The thin body is closed against them.
#include <entlist/taglist.h>
#include <featutil/fu_geometry.h>
#include <gmkernel/gm.h>
#include <gmkernel/gm_solid_faces.h>

#include <algorithm>
#include <cmath>
#include <vector>

#include "frame/Platform.h"
#include "thin/ThinFeature.h"

namespace {

constexpr double kCapSlab = 0.0001;          // the thin slab a cap group is thickened to
constexpr double kCapGrowthMargin = 0.001;   // the slab's other faces pushed out before the copy
constexpr double kThickenTolerance = 1e-6;
constexpr double kOffsetTolerance = 1e-5;
constexpr int kThickenRecordVersion = 7;
constexpr int kThickenCheckToken = 18341;
constexpr int kVertexHasAttribute = 5020;    // the vertex carries the mark already
constexpr int kDebugJournal = 5;

GM_BODY_thicken_o_t CapThickenOptions() {
    GM_BODY_thicken_o_t o{};
    o.o_t_version = kThickenRecordVersion;
    o.check_fa_fa = kThickenCheckToken;
    o.token_a = GM_thicken_token_a;
    o.offset_token = GM_thicken_offset_token;
    o.token_b = GM_thicken_token_b;
    o.flag = 0;
    o.token_c = GM_thicken_token_c;
    return o;
}

// Deletes the body it holds when it goes.
struct BodyHolder {
    int body = 0;
    ~BodyHolder() { pf::DeleteIfAlive(body); }
    void Replace(int b) {
        if (b != body) pf::DeleteIfAlive(body);
        body = b;
    }
};

// Marks an edge of convexity 3 (concave) between the group and the thick
// faces, and its vertices, with the temporary face mark.
int MarkConcaveEdges(const TAG_LIST& group, const TAG_LIST& thickFaces, bool* sharesEdges) {
    TAG_LIST common;
    if (int err = JMCollectCommonEdges(group, thickFaces, &common)) return err;
    *sharesEdges = !common.IsEmpty();
    const int mark = pf::GetAttdef(pf::Attdef::TempFace);
    if (!mark) return kThinStatusMalformed;
    for (int edge : pf::TagsOf(common)) {
        int kind = 0;
        if (int err = pf::AskEdgeConvexity(edge, &kind)) return err;
        if (kind != FU_EDGE_concave) continue;
        int attrib = 0;
        if (int err = pf::AttribCreateEmpty(edge, mark, &attrib)) return err;
        int vertices[2] = {0, 0};
        if (int err = pf::EdgeAskVertices(edge, vertices)) return err;
        for (int v : vertices) {
            if (!v) continue;
            bool has = false;
            if (pf::EntityHasAttribute(v, mark, &has) == GM_ERR_OK && has) continue;
            const int err = pf::AttribCreateEmpty(v, mark, &attrib);
            if (err && err != kVertexHasAttribute) return err;
        }
    }
    return GM_ERR_OK;
}

// The slab's faces grown from marked edges and vertices, and the faces
// across the inner loops of the sheet's own faces.
int FacesToHeal(const std::vector<pf::ThickenRecord>& records, const std::vector<int>& sheetFaces,
                std::vector<int>& out) {
    const int mark = pf::GetAttdef(pf::Attdef::TempFace);
    TAG_LIST gathered;
    for (const pf::ThickenRecord& r : records) {
        if (r.sources.size() != r.products.size()) return kThinStatusMalformed;
        for (size_t i = 0; i < r.products.size(); ++i) {
            if (!pf::IsOfClass(r.products[i], GM_CLASS_face)) continue;
            bool marked = false;
            if (pf::EntityHasAttribute(r.sources[i], mark, &marked) == GM_ERR_OK && marked)
                gathered.Add(r.products[i]);
        }
    }
    for (int face : sheetFaces) {
        std::vector<int> loops;
        if (int err = pf::FaceAskLoops(face, loops)) return err;
        for (int loop : loops) {
            int type = 0;
            if (int err = pf::LoopAskType(loop, &type)) return err;
            if (type != GM_LOOP_type_inner) continue;
            std::vector<int> fins;
            if (int err = pf::LoopAskFins(loop, fins)) return err;
            for (int fin : fins) {
                int edge = 0;
                if (int err = pf::FinAskEdge(fin, &edge)) return err;
                std::vector<int> faces;
                if (int err = pf::EdgeAskFaces(edge, faces)) return err;
                for (int f : faces)
                    if (f != face) gathered.Add(f);
            }
        }
    }
    out = pf::TagsOf(gathered);
    return GM_ERR_OK;
}

// Offsets the cap-flagged faces of the sheet by their offsets.
int OffsetCapFaces(int sheet) {
    int count = 0;
    pf::KernelArray faces, offsets;
    if (int err = JMAskThinCapFaces(sheet, &count, faces.As<int>(), offsets.As<double>())) return err;
    std::vector<int> moved;
    std::vector<double> by;
    for (int i = 0; i < count; ++i) {
        if (std::fabs(offsets.Get<double>()[i]) <= 1e-8) continue;
        moved.push_back(faces.Get<int>()[i]);
        by.push_back(offsets.Get<double>()[i]);
    }
    if (moved.empty()) return GM_ERR_OK;
    return pf::FaceOffset(moved, by, kOffsetTolerance);
}

// How many solid regions the body has.
int SolidLumps(int body) {
    std::vector<int> regions;
    if (pf::BodyAskRegions(body, regions)) return 0;
    int solids = 0;
    for (int r : regions) {
        bool solid = false;
        if (pf::RegionIsSolid(r, &solid) == GM_ERR_OK && solid) ++solids;
    }
    return solids;
}

// The cap sheet of one group of cap faces of one body.
int CapSheetOfGroup(const TAG_LIST& group, const TAG_LIST& thickFaces, BodyHolder& thickened, int* capSheet) {
    *capSheet = 0;
    bool sharesEdges = false;
    if (int err = MarkConcaveEdges(group, thickFaces, &sharesEdges)) return err;
    thickened.Replace(0);
    int sheet = 0;
    if (int err = pf::FaceMakeSheetBodyLumps(pf::TagsOf(group), &sheet)) return err;
    if (!sharesEdges) {
        if (int err = JMDeleteThinSheetInnerLoops(sheet, 0, nullptr)) {
            pf::DeleteIfAlive(sheet);
            return err;
        }
        *capSheet = sheet;
        return GM_ERR_OK;
    }
    thickened.Replace(sheet);
    std::vector<int> sheetFaces;
    if (int err = pf::BodyAskFaces(sheet, sheetFaces)) return err;
    const GM_BODY_thicken_o_t options = CapThickenOptions();
    if (pf::DebugFlag(kDebugJournal)) pf::JournalThicken3Inputs(sheet, 0.0, kCapSlab, kThickenTolerance, options,
                                                                "JMCreateCapSheets");
    int local = 0;
    std::vector<pf::ThickenRecord> records;
    const int err = pf::BodyThicken3(sheet, 0.0, kCapSlab, kThickenTolerance, options, &local, records);
    if (pf::DebugFlag(kDebugJournal)) pf::JournalThickenResult(local, "JMCreateCapSheets");
    if (err || (local != GM_replace_done && local != GM_replace_done_changed)) {
        JMSetThinFeatureFirstError(static_cast<int>(kThinErrCapThicken));
        return err ? err : kThinStatusCapThicken;
    }
    std::vector<int> heal;
    if (int e = FacesToHeal(records, sheetFaces, heal)) return e;
    if (!heal.empty()) {
        std::vector<int> bodies;
        int check = 0;
        if (int e = pf::FaceDelete(heal, GM_delete_heal_grow_or_cap, 1, 0, bodies, &check)) {
            JMSetThinFeatureFirstError(static_cast<int>(kThinErrCapThicken));
            return e;
        }
        if (bodies.size() > 1) return kThinStatusManyBodies;
        if (check == GM_make_solid_unclosed || check == GM_delete_check_failed) {
            JMSetThinFeatureFirstError(static_cast<int>(kThinErrCapThicken));
            return kThinStatusCapCheck;
        }
        if (!bodies.empty() && bodies.front() != thickened.body) thickened.Replace(bodies.front());
        pf::DebugCheckBodyUnused(thickened.body, "HealedCap");
    }
    std::vector<int> grown, others, all;
    for (int f : sheetFaces)
        if (pf::IsEntity(f)) grown.push_back(f);
    if (grown.empty()) return kThinStatusMalformed;
    if (int e = pf::BodyAskFaces(thickened.body, all)) return e;
    for (int f : all)
        if (std::find(grown.begin(), grown.end(), f) == grown.end()) others.push_back(f);
    // the kernel moves the faces of one solid at a time: a slab of several
    // lumps (cap faces that do not touch) keeps its other faces where they
    // are rather than wait for a change that cannot be made
    if (!others.empty() && SolidLumps(thickened.body) <= 1)
        pf::FaceOffset(others, std::vector<double>(others.size(), kCapGrowthMargin), kOffsetTolerance);
    grown.erase(std::remove_if(grown.begin(), grown.end(), [](int f) { return !pf::IsEntity(f); }), grown.end());
    return pf::FaceMakeSheetBodyLumps(grown, capSheet);
}

}  // namespace

int JMCreateCapSheets(const TAG_LIST& capList, const TAG_LIST& thickFaces, TAG_LIST* capSheets) {
    TAG_LIST work = capList;
    BodyHolder thickened;
    for (int first = work.Next(); first; work.Reset(), first = work.Next()) {
        TAG_LIST group;
        group.Add(first);
        if (int err = JMCollectBodyFaces(first, ThinFaceTest::CapFlag, nullptr, &group)) return err;
        for (int f : pf::TagsOf(group)) work.Remove(f);
        int sheet = 0;
        if (int err = CapSheetOfGroup(group, thickFaces, thickened, &sheet)) return err;
        if (int err = OffsetCapFaces(sheet)) {
            pf::DeleteIfAlive(sheet);
            JMSetThinFeatureFirstError(static_cast<int>(kThinErrOffsetCaps));
            return err;
        }
        capSheets->AddNoCheck(sheet);
        pf::DebugCheckBodyUnused(sheet, "CapSheet");
    }
    return GM_ERR_OK;
}
