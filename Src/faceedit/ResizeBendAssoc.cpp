// Resize bend radius: the inner face of each sheet-metal bend takes the new
// radius and the face across the sheet the new radius plus the thickness,
// through the face-change engine; the bend data follow (the radius, and
// where the part's bends read the material's bend table, the angle and the
// neutral factor).
#include <tarnbrook/simplify.h>

#include <entlist/taglist.h>
#include <tarnbrook/codes.h>

#include <algorithm>
#include <cmath>
#include <string>
#include <utility>
#include <vector>

#include "faceedit/FaceChange.h"
#include "faceedit/ResizeFaces.h"
#include "frame/FrameReport.h"
#include "frame/Platform.h"
#include "frame/PlatformHoles.h"
#include "frame/PlatformSimplify.h"
#include "frame/RecomputeFrame.h"

namespace {

constexpr double kBendPi = 3.14159265358979323846;
constexpr int kResizeBendInputs = 9;
constexpr int kBendErrorInputs = 51;
constexpr int kBendPostFlags = 0x100;
// A bend face whose radius cannot be had.
constexpr int kBendStatusNoRadius = 948;
// The bend's inner side of the sheet.
constexpr int kBendInnerSide = 1;
// Built-in document variable 6 holds 58 when bends read the material's bend
// table.
constexpr int kBendTableVariable = 6;
constexpr int kBendTableInUse = 58;
// The neutral factor when the table cannot give one.
constexpr double kDefaultNeutralFactor = 0.33;
// A stored bend angle at most this large is not known yet.
constexpr double kUnknownBendAngle = 1e-8;
// Straight edges this close to parallel, and lines this close, are one line.
constexpr double kEdgeParallelTolerance = 1e-11;
constexpr double kEdgeLineTolerance = 1e-8;

struct BendVec {
    double x, y, z;
};
BendVec BendSub(const tagGPosition& a, const tagGPosition& b) { return {a.x - b.x, a.y - b.y, a.z - b.z}; }
double BendDot(const BendVec& a, const BendVec& b) { return a.x * b.x + a.y * b.y + a.z * b.z; }
BendVec BendCross(const BendVec& a, const BendVec& b) {
    return {a.y * b.z - a.z * b.y, a.z * b.x - a.x * b.z, a.x * b.y - a.y * b.x};
}
double BendLength(const BendVec& a) { return std::sqrt(BendDot(a, a)); }

// The cylinder of a bend face, or false.
bool BendCylinder(int face, GM_CYL_sf_t* cylinder) {
    int surface = 0, cls = 0;
    return pf::FaceAskSurface(face, &surface) == 0 && surface && pf::AskClass(surface, &cls) == 0 &&
           cls == GM_CLASS_cyl && pf::CylAskRecord(surface, cylinder) == 0;
}

// The vector from the cylinder's axis to the point, square to the axis.
BendVec FromAxis(const GM_CYL_sf_t& c, const tagGPosition& p) {
    const tagGPosition o{c.basis_set.location.coord[0], c.basis_set.location.coord[1], c.basis_set.location.coord[2]};
    const BendVec d{c.basis_set.axis.coord[0], c.basis_set.axis.coord[1], c.basis_set.axis.coord[2]};
    const BendVec v = BendSub(p, o);
    const double along = BendDot(v, d) / BendDot(d, d);
    return {v.x - along * d.x, v.y - along * d.y, v.z - along * d.z};
}

double AngleBetween(const BendVec& a, const BendVec& b) {
    return std::atan2(BendLength(BendCross(a, b)), BendDot(a, b));
}

// The radius of a bend face: its bend data's radius, else its cylinder's.
int BendRadiusOf(int face, double* radius) {
    const int attrib = pf::AskBendAttrib(face);
    if (attrib && pf::AskBendRadius(attrib, radius) == 0) return 0;
    return JMGetBendFaceRadius(face, radius);
}

}  // namespace

extern "C" int JMGetBendFaceRadius(int face, double* radius) {
    static constexpr const char* kFunction = "JMGetBendFaceRadius";
    if (!radius) return kBendStatusNoRadius;
    int surface = 0, cls = 0;
    if (int err = pf::FaceAskSurface(face, &surface)) {
        TB_KERNEL_REPORT(err, "The surface of the bend face could not be had.", kFunction);
        return err;
    }
    if (!surface || pf::AskClass(surface, &cls) != 0 || cls != GM_CLASS_cyl) return kBendStatusNoRadius;
    GM_CYL_sf_t cylinder{};
    if (int err = pf::CylAskRecord(surface, &cylinder)) {
        TB_KERNEL_REPORT(err, "The cylinder of the bend face could not be had.", kFunction);
        return err;
    }
    *radius = cylinder.radius;
    return 0;
}

extern "C" int JMAreEdgesOnOneLine(int a, int b) {
    if (!pf::IsLinearEdge(a) || !pf::IsLinearEdge(b)) return 0;
    tagGPosition a0{}, a1{}, b0{}, b1{};
    if (pf::EdgeEndPositions(a, &a0, &a1) != 0 || pf::EdgeEndPositions(b, &b0, &b1) != 0) return 0;
    const BendVec da = BendSub(a1, a0), db = BendSub(b1, b0);
    const double la = BendLength(da), lb = BendLength(db);
    if (!(la > 0) || !(lb > 0)) return 0;
    if (1.0 - std::fabs(BendDot(da, db)) / (la * lb) >= kEdgeParallelTolerance) return 0;
    // the distance of b's start from a's line
    const double off = BendLength(BendCross(BendSub(b0, a0), da)) / la;
    return off <= kEdgeLineTolerance ? 1 : 0;
}

extern "C" HRESULT JMUpdateBendAngle(int face, double* angle) {
    if (!angle) return E_POINTER;
    const int attrib = pf::IsBendFace(face) ? pf::AskBendAttrib(face) : 0;
    if (!attrib) return E_FAIL;
    double stored = 0;
    if (pf::AskBendAngle(attrib, &stored) == 0 && std::fabs(stored) > kUnknownBendAngle) {
        *angle = stored;
        return S_OK;
    }
    GM_CYL_sf_t cylinder{};
    if (!BendCylinder(face, &cylinder)) return E_FAIL;
    std::vector<int> edges;
    if (pf::FaceAskEdges(face, edges) != 0) return E_FAIL;
    // The angle the bend turns through: between the ends of one of its
    // arcs, else between two of its straight edges that are not one line,
    // else the angular span of the face.
    double turned = -1;
    for (int e : edges) {
        if (!pf::IsCircularEdge(e)) continue;
        tagGPosition s{}, t{};
        if (pf::EdgeEndPositions(e, &s, &t) != 0) return E_FAIL;
        turned = AngleBetween(FromAxis(cylinder, s), FromAxis(cylinder, t));
        break;
    }
    for (std::size_t i = 0; turned < 0 && i < edges.size(); ++i) {
        if (!pf::IsLinearEdge(edges[i])) continue;
        for (std::size_t j = i + 1; turned < 0 && j < edges.size(); ++j) {
            if (!pf::IsLinearEdge(edges[j]) || JMAreEdgesOnOneLine(edges[i], edges[j])) continue;
            tagGPosition p{}, q{}, unused{};
            if (pf::EdgeEndPositions(edges[i], &p, &unused) != 0 || pf::EdgeEndPositions(edges[j], &q, &unused) != 0)
                return E_FAIL;
            turned = AngleBetween(FromAxis(cylinder, p), FromAxis(cylinder, q));
        }
    }
    if (turned < 0) {
        GM_uvbox_t box{};
        if (pf::FaceFindUvbox(face, &box) != 0) return E_FAIL;
        turned = box.param[2] - box.param[0];
    }
    *angle = kBendPi - turned;
    return pf::SetBendAngle(attrib, *angle) == 0 ? S_OK : E_FAIL;
}

extern "C" HRESULT JMGetBendNeutralFactor(IUnknown* document, double thickness, double radius, double angle,
                                          double* factor) {
    if (!factor) return E_POINTER;
    *factor = kDefaultNeutralFactor;
    std::string material;
    HRESULT hr = pf::PartMaterialType(&material);
    if (FAILED(hr)) return hr;
    int table = 0;
    hr = pf::GetMaterialTable(document, &table);
    if (hr != S_OK) return hr;  // no table: the default stays
    if (FAILED(hr = pf::LoadMaterialTable(table))) return hr;
    const double turned = kBendPi - angle;
    double allowance = 0;
    hr = pf::LookupMaterialValue(table, &allowance, thickness, radius, turned, material, kDefaultNeutralFactor);
    if (FAILED(hr)) return hr;
    // a bend that turns through nothing, or a sheet of no thickness, has no
    // factor of its own
    if (!(std::fabs(turned) > kUnknownBendAngle) || !(thickness > 0)) return hr;
    const double k = (allowance / turned - radius) / thickness;
    if (std::isfinite(k)) *factor = k;
    return hr;
}

extern "C" HRESULT JMUpdateBendNeutralFactors(int body, TAG_LIST* faces, double thickness, IUnknown* document) {
    if (!document) return S_OK;
    if (!faces) return E_POINTER;
    const char* name = nullptr;
    if (FAILED(pf::BuiltinVariableName(kBendTableVariable, &name)) || !name) return E_FAIL;
    double use = 0;
    HRESULT hr = pf::AskDocumentVariable(document, name, &use);
    if (FAILED(hr)) return hr;
    if (!std::isfinite(use) || static_cast<long long>(use) != kBendTableInUse) return S_OK;
    HRESULT last = S_OK;
    for (int i = 0; i < faces->Count(); ++i) {
        const int g = (*faces)[i];
        if (!g) continue;
        std::vector<int> partners;
        if (pf::AskRelatedFaces(g, body, partners) != 0 || partners.empty()) return E_FAIL;
        const int h = partners.front();
        double rg = 0, rh = 0, angle = 0, k = 0;
        if (JMGetBendFaceRadius(g, &rg) != 0 || JMGetBendFaceRadius(h, &rh) != 0) return E_FAIL;
        if (FAILED(JMUpdateBendAngle(g, &angle))) return E_FAIL;
        last = JMGetBendNeutralFactor(document, thickness, std::min(rg, rh), angle, &k);
        if (FAILED(last)) return E_FAIL;
        const int ag = pf::AskBendAttrib(g), ah = pf::AskBendAttrib(h);
        if (!ag || !ah || pf::SetBendNeutralFactor(ag, k) != 0 || pf::SetBendNeutralFactor(ah, k) != 0) return E_FAIL;
    }
    return last;
}

extern "C" int JMResizeBendRadius(int body, IUnknown* domain, IUnknown* feature, int featureId, TAG_LIST* faces,
                                  double radius, int* featureError, int) {
    static constexpr const char* kFunction = "JMResizeBendRadius";
    if (!faces || !featureError) return GM_ERR_bad_argument;
    TAG_LIST inner;
    for (int i = 0; i < faces->Count(); ++i)
        if ((*faces)[i] && pf::AskSheetSide((*faces)[i]) == kBendInnerSide) inner.Add((*faces)[i]);

    // Each bend's inner face and the faces across the sheet from it: the
    // smaller radius takes the new one, the larger it plus the thickness.
    faceedit::FaceValueMap radii;
    double thickness = 0;
    for (int i = 0; i < inner.Count(); ++i) {
        const int f = inner[i];
        std::vector<int> partners;
        if (int err = pf::AskRelatedFaces(f, body, partners)) {
            TB_KERNEL_REPORT(err, "The faces across the bend could not be had.", kFunction);
            return err;
        }
        if (partners.empty()) {
            TB_REPORT(E_FAIL, "A bend face has no face across the sheet.", kFunction);
            return kBendStatusNoRadius;
        }
        double rf = 0, rp = 0;
        if (BendRadiusOf(f, &rf) != 0 || BendRadiusOf(partners.front(), &rp) != 0) {
            TB_REPORT(E_FAIL, "The radius of a bend face could not be had.", kFunction);
            return kBendStatusNoRadius;
        }
        if (i == 0) thickness = std::fabs(rf - rp);
        const bool innerIsSmaller = rf < rp;
        radii[f] = innerIsSmaller ? radius : radius + thickness;
        for (int p : partners) {
            radii[p] = innerIsSmaller ? radius + thickness : radius;
        }
    }

    // One face at a time (the kernel cannot take both walls of a thin bend
    // out at once): where the bend grows its inner face first, where it
    // shrinks its outer face first, so each step leaves a sheet whose faces
    // the next change can meet again.
    std::vector<std::pair<int, double>> order(radii.begin(), radii.end());
    std::vector<double> before(order.size(), 0.0);
    for (std::size_t i = 0; i < order.size(); ++i) BendRadiusOf(order[i].first, &before[i]);
    std::vector<std::size_t> sequence(order.size());
    for (std::size_t i = 0; i < sequence.size(); ++i) sequence[i] = i;
    std::stable_sort(sequence.begin(), sequence.end(), [&](std::size_t a, std::size_t b) {
        const bool growsA = order[a].second > before[a], growsB = order[b].second > before[b];
        if (growsA != growsB) return growsA;
        return growsA ? order[a].second < order[b].second : order[a].second > order[b].second;
    });
    auto changeFaces = [&](TAG_LIST* list, faceedit::FaceValueMap* values) {
        faceedit::FaceChangeArgs args;
        args.operation = faceedit::kResizeBlends;
        args.dependentBlends = false;
        args.facesAreBlends = true;
        args.value = radius;
        args.rename = true;
        args.values = values;
        args.sheetMetal = false;
        return faceedit::ChangeResizedFaces(body, domain, feature, featureId, list, args, featureError);
    };
    if (sequence.empty()) {
        // nothing on the inner side: the engine is asked with no face
        TAG_LIST none;
        faceedit::FaceValueMap noValues;
        if (int status = changeFaces(&none, &noValues)) return status;
    }
    for (std::size_t i : sequence) {
        TAG_LIST one;
        one.Add(order[i].first);
        faceedit::FaceValueMap value{{order[i].first, order[i].second}};
        if (int status = changeFaces(&one, &value)) {
            TB_KERNEL_REPORT(status, "A bend face could not be resized.", kFunction);
            return status;
        }
    }
    for (const auto& [face, r] : radii) {
        const int attrib = pf::AskBendAttrib(face);
        if (attrib)
            if (int err = pf::SetBendValue(attrib, r)) return err;
    }
    // the neutral factors follow where the material's bend table is used
    if (domain) JMUpdateBendNeutralFactors(body, &inner, thickness, domain);
    return 0;
}

namespace {

class ResizeBends final : public faceedit::RadiusResizeFrame {
public:
    static const tb::frame::RecomputeOptions& Options() {
        static const tb::frame::RecomputeOptions o =
            faceedit::RadiusResizeFrame::Options("JMResizeBendRadiusAssocCFunction", kResizeBendInputs, kBendPostFlags);
        return o;
    }
    ResizeBends(int count, AssocArg* inputs, IUnknown* context, IJAssocOutput* output, IUnknown** propertyCopy,
                void* passThrough)
        : RadiusResizeFrame(Options(), kBendErrorInputs, count, inputs, context, output, propertyCopy, passThrough) {}

private:
    HRESULT Work() override {
        TAG_LIST faces;
        for (int f : faces_) faces.Add(f);
        JIDREF* holder = Input1Ref();
        const int status = JMResizeBendRadius(target_, domain_.Get(), holder ? holder->object : nullptr, featureId_,
                                              &faces, radius_, &featureError_, 0);
        if (status) return FailResize(status);
        resultBody_ = target_;
        return S_OK;
    }
};

}  // namespace

extern "C" HRESULT JMResizeBendRadiusAssocCFunction(int count, AssocArg* inputs, IUnknown* context,
                                                    IJAssocOutput* output, IUnknown** propertyCopy,
                                                    void* passThrough) {
    ResizeBends f(count, inputs, context, output, propertyCopy, passThrough);
    return f.Run();
}
