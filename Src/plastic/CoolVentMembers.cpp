// The rib and spar bars of a cool vent. Each member chain becomes a wire,
// swept along the vent direction into a ribbon taller than the region, its
// ends on the boundary lengthened past the boundary, and thickened on both
// sides into a bar; a closed chain becomes the band between the prisms of
// the area it closes grown and shrunk by half the thickness. The bar is then
// fitted by two intersections: with the slab of the part between the
// region's surface offset by the member offset and by offset + depth (so its
// top and bottom follow the part's surface), and with the opening's prism
// grown by the extension (so its ends reach just into the opening's walls).
// With a draft angle, the fitted bar's sides are tapered about their edges
// on its caps before the bar goes to the caller.
#include <gmkernel/gm.h>
#include <gmkernel/gm_extend.h>
#include <gmkernel/gm_thicken.h>

#include <algorithm>
#include <cmath>
#include <vector>

#include "extrude/EndTreatments.h"
#include "frame/GeometryQueries.h"
#include "frame/KernelHelpers.h"
#include "frame/Platform.h"
#include "frame/PlatformHollow.h"
#include "frame/PlatformSplines.h"
#include "plastic/CoolVent.h"
#include "plastic/WireEnds.h"

namespace {

constexpr double kMemberThickenTolerance = 1e-5;
constexpr double kMemberSlabTolerance = 1e-5;
// An end on the boundary is lengthened by this share more than the corners
// need, plus half the extension.
constexpr double kMemberEndReserve = 1.25;
// A member meeting the boundary at a grazing angle is lengthened as if it met
// it at this cosine.
constexpr double kMemberGrazingCosine = 0.1;
// The opening's prism runs this share of the sweep past the bar on both sides.
constexpr double kMemberPrismReserve = 0.05;
// A bar face whose normal makes a cosine above this with the vent direction
// is a cap (top or bottom); below it, a side or an end.
constexpr double kMemberCapCosine = 1e-6;
constexpr double kMemberTaperTolerance = 1e-6;

tagGVector Scaled(const tagGUnitVector& d, double s) { return {d.x * s, d.y * s, d.z * s}; }

double Dot(const tagGVector& a, const tagGVector& b) { return a.x * b.x + a.y * b.y + a.z * b.z; }

tagGVector Cross(const tagGVector& a, const tagGVector& b) {
    return {a.y * b.z - a.z * b.y, a.z * b.x - a.x * b.z, a.x * b.y - a.y * b.x};
}

bool Normalise(tagGVector& v) {
    const double len = std::sqrt(Dot(v, v));
    if (!(len > 0.0) || !std::isfinite(len)) return false;
    v = {v.x / len, v.y / len, v.z / len};
    return true;
}

bool Contains(const std::vector<int>& list, int v) { return std::find(list.begin(), list.end(), v) != list.end(); }

// The point halfway along an edge's interval.
int EdgeMiddle(int edge, double at[3]) {
    int curve = 0;
    GM_interval_t interval{};
    tagGPosition mid{};
    if (int err = pf::EdgeAskCurve(edge, &curve); err != GM_ERR_OK) return err;
    if (!curve) return GM_ERR_general;
    if (int err = pf::EdgeFindInterval(edge, &interval); err != GM_ERR_OK) return err;
    if (int err = pf::CurveEval(curve, 0.5 * (interval.value[0] + interval.value[1]), &mid); err != GM_ERR_OK)
        return err;
    at[0] = mid.x;
    at[1] = mid.y;
    at[2] = mid.z;
    return GM_ERR_OK;
}

// The cosine between the face's normal at the middle of one of its edges
// and the direction.
int FaceNormalAlong(int face, int edge, const tagGUnitVector& d, double* cosine) {
    double at[3] = {0, 0, 0}, n[3] = {0, 0, 0};
    if (int err = EdgeMiddle(edge, at); err != GM_ERR_OK) return err;
    if (int err = JMFaceNormal(face, at, n); err != GM_ERR_OK) return err;
    *cosine = n[0] * d.x + n[1] * d.y + n[2] * d.z;
    return GM_ERR_OK;
}

// One free end of a member wire: its vertex, position and the tangent
// pointing away from the wire.
struct MemberEnd {
    int vertex = 0;
    tagGPosition at{};
    tagGVector outward{};
    int endKind = 0;  // 0 the wire's start, 1 its end
};

HRESULT ReadEnd(int vertex, int endKind, MemberEnd* end) {
    std::vector<int> edges;
    if (pf::VertexAskEdges(vertex, edges) != GM_ERR_OK || edges.size() != 1) return E_FAIL;
    int v[2] = {0, 0};
    GM_vector_t s{}, st{}, e{}, et{};
    if (pf::EdgeAskVertices(edges.front(), v) != GM_ERR_OK ||
        pf::EdgeFindEndTangents(edges.front(), &s, &st, &e, &et) != GM_ERR_OK)
        return E_FAIL;
    end->vertex = vertex;
    end->endKind = endKind;
    if (v[0] == vertex) {
        end->at = {s.coord[0], s.coord[1], s.coord[2]};
        end->outward = {-st.coord[0], -st.coord[1], -st.coord[2]};
    } else {
        end->at = {e.coord[0], e.coord[1], e.coord[2]};
        end->outward = {et.coord[0], et.coord[1], et.coord[2]};
    }
    return Normalise(end->outward) ? S_OK : E_FAIL;
}

// How far an end on the boundary is lengthened: until both corners of the
// bar's end are past the boundary grown by the extension, with a reserve.
// 0 for an end off the boundary.
HRESULT EndExtension(const MemberEnd& end, const std::vector<int>& boundaryEdges, const tagGUnitVector& direction,
                     double thickness, double extension, double* length) {
    *length = 0.0;
    for (const int be : boundaryEdges) {
        int on = 0;
        if (pf::EdgeContainsVector(be, end.at, &on) != GM_ERR_OK) return E_FAIL;
        if (!on) continue;
        int curve = 0;
        tagGVector along{};
        if (pf::EdgeAskCurve(be, &curve) != GM_ERR_OK || !curve ||
            pf::CurveTangentAt(curve, end.at, &along) != GM_ERR_OK)
            return E_FAIL;
        tagGVector across = Cross(along, {direction.x, direction.y, direction.z});
        if (!Normalise(across)) return E_FAIL;
        const double c = std::max(std::fabs(Dot(across, end.outward)), kMemberGrazingCosine);
        const double s = std::sqrt(std::max(0.0, 1.0 - c * c));
        const double reach = (0.5 * thickness * s + extension) / c;
        *length = std::max(kMemberEndReserve * reach + 0.5 * extension, thickness);
        return S_OK;
    }
    return S_OK;
}

GM_BODY_extend_o_t MemberExtendOptions(double distance) {
    GM_BODY_extend_o_t o{};
    o.o_t_version = 2;
    o.flag = 1;
    o.shape = GM_extend_natural;
    o.token_a = GM_extend_token_a;
    o.distance = distance;
    o.token_b = GM_extend_token_b;
    return o;
}

GM_BODY_thicken_o_t MemberThickenOptions() {
    GM_BODY_thicken_o_t o = GM_BODY_thicken_o_default();
    o.check_fa_fa = GM_thicken_check_fa_fa_no;
    o.offset_token = GM_thicken_offset_token_2;
    return o;
}

// The intersection of the bar with a copy of the tool, in place.
int IntersectWithCopy(int bar, int tool) {
    int copy = 0;
    if (pf::Copy(tool, &copy) != GM_ERR_OK || !copy) return GM_ERR_general;
    std::vector<int> results;
    const int err = pf::BodyBoolean(
        bar, 1, &copy, pf::BodyBooleanOptions(GM_boolean_intersect, GM_boolean_keep_both, false, true, false), results);
    if (copy) pf::Delete(copy);
    if (err != GM_ERR_OK && err != GM_ERR_bool_accepted) return err;
    return pf::IsEntity(bar) ? GM_ERR_OK : GM_ERR_general;
}

class MemberBuilder {
public:
    MemberBuilder(const VentMemberInputs& in, int* featureError) : in_(in), featureError_(featureError) {}

    HRESULT Prepare() {
        if (pf::BodyAskEdges(in_.boundaryBody, boundaryEdges_) != GM_ERR_OK || boundaryEdges_.empty()) return E_FAIL;
        // The slab the bars' tops and bottoms follow.
        if (!in_.regionFaces || in_.regionFaces->empty()) return Fail(kVentErrorRegionImprint);
        if (pf::KernelFaceMakeSheetBody(*in_.regionFaces, slab_.Out()) != GM_ERR_OK || !slab_.Tag()) return E_FAIL;
        // The sheet faces away from the part (against the vent direction),
        // so that the offset goes into the part and the slab behind it.
        std::vector<int> sheetFaces;
        tagGPosition low{}, high{};
        double normal[3] = {0, 0, 0};
        if (pf::BodyAskFaces(slab_.Tag(), sheetFaces) != GM_ERR_OK || sheetFaces.empty() ||
            pf::TopolFindBox(sheetFaces.front(), &low, &high) != GM_ERR_OK)
            return E_FAIL;
        const double centre[3] = {0.5 * (low.x + high.x), 0.5 * (low.y + high.y), 0.5 * (low.z + high.z)};
        if (JMFaceNormal(sheetFaces.front(), centre, normal) != GM_ERR_OK) return E_FAIL;
        if (normal[0] * in_.direction.x + normal[1] * in_.direction.y + normal[2] * in_.direction.z > 0.0 &&
            pf::BodyReverseOrientation(slab_.Tag()) != GM_ERR_OK)
            return E_FAIL;
        int local = 0;
        if (in_.offset != 0.0 &&
            (pf::BodyOffset(slab_.Tag(), -in_.offset, &local) != GM_ERR_OK || local != GM_replace_done))
            return Fail(kVentErrorMemberTrim);
        std::vector<pf::ThickenRecord> records;
        if (pf::BodyThicken3(slab_.Tag(), 0.0, in_.depth, kMemberSlabTolerance, MemberThickenOptions(), &local,
                             records) != GM_ERR_OK ||
            local != GM_replace_done)
            return Fail(kVentErrorMemberTrim);
        // The opening's prism, from behind the bars to past them, grown by
        // the extension.
        if (pf::Copy(in_.boundaryBody, prism_.Out()) != GM_ERR_OK || !prism_.Tag() ||
            pf::SheetFitGeometry(prism_.Tag()) != GM_ERR_OK)
            return E_FAIL;
        behind_ = std::fabs(in_.offset) + in_.depth + in_.extension + in_.thickness;
        const double reserve = kMemberPrismReserve * (in_.sweepLength + behind_);
        std::vector<int> sides, sources;
        if (pf::BodyTranslate(prism_.Tag(), Scaled(in_.direction, -(behind_ + reserve))) != GM_ERR_OK ||
            pf::BodySweep(prism_.Tag(), Scaled(in_.direction, in_.sweepLength + behind_ + 2.0 * reserve), sides,
                          sources) != GM_ERR_OK)
            return E_FAIL;
        if (in_.extension > 0.0 &&
            (pf::BodyOffset(prism_.Tag(), in_.extension, &local) != GM_ERR_OK || local != GM_replace_done))
            return Fail(kVentErrorMemberTrim);
        return S_OK;
    }

    // Whether any member edge runs over the region the boundary closes.
    HRESULT Crosses(const VentChains& chains, bool* crosses) {
        *crosses = false;
        pf::PartitionMark outer;
        int partition = 0;
        if (pf::AskPartition(in_.partBody, &partition) != GM_ERR_OK || outer.Make(partition) != GM_ERR_OK)
            return E_FAIL;
        HRESULT hr = S_OK;
        {
            pf::TempEntity sheet;
            std::vector<int> faces;
            if (pf::Copy(in_.boundaryBody, sheet.Out()) != GM_ERR_OK ||
                pf::SheetFitGeometry(sheet.Tag()) != GM_ERR_OK ||
                pf::BodyAskFaces(sheet.Tag(), faces) != GM_ERR_OK || faces.empty())
                hr = E_FAIL;
            for (const auto& chain : chains) {
                if (FAILED(hr) || *crosses) break;
                for (int i = 0; i < chain->Count() && !*crosses; ++i) {
                    const int edge = (*chain)[i];
                    int curve = 0, copy = 0;
                    GM_interval_t interval{};
                    if (!edge || pf::EdgeAskCurve(edge, &curve) != GM_ERR_OK || !curve ||
                        pf::EdgeFindInterval(edge, &interval) != GM_ERR_OK || pf::Copy(curve, &copy) != GM_ERR_OK) {
                        hr = E_FAIL;
                        break;
                    }
                    pf::PartitionMark inner;
                    if (inner.Make(partition) != GM_ERR_OK) {
                        hr = E_FAIL;
                        break;
                    }
                    std::vector<int> made;
                    if (pf::FaceImprintCurve(faces.front(), copy, interval, made) == GM_ERR_OK && !made.empty())
                        *crosses = true;
                    if (inner.Goto() != GM_ERR_OK) hr = E_FAIL;
                }
            }
        }
        if (outer.Goto() != GM_ERR_OK) return E_FAIL;
        return hr;
    }

    HRESULT Build(const TAG_LIST& chain, int* bar) {
        *bar = 0;
        pf::TempEntity wire;
        if (HRESULT hr = JMCoolVentMakeProfileWire(chain, in_.domain, in_.featureId, 0, wire.Out()); FAILED(hr))
            return hr;
        if (!wire.Tag()) return E_FAIL;
        std::vector<int> wireEdges;
        bool open = false;
        if (pf::BodyAskEdges(wire.Tag(), wireEdges) != GM_ERR_OK || wireEdges.empty() ||
            pf::WireIsOpen(wire.Tag(), &open, nullptr, nullptr) != GM_ERR_OK)
            return E_FAIL;
        if (!open) {
            if (HRESULT hr = BuildRing(wire.Tag()); FAILED(hr)) return hr;
            return Fit(wire, bar);
        }
        std::vector<MemberEnd> ends;
        {
            WireEnds we{};
            if (!JMGetWireStartEndVertices(wire.Tag(), &we, 0, 0)) return E_FAIL;
            for (int k = 0; k < 2; ++k) {
                MemberEnd end;
                if (HRESULT hr = ReadEnd(k == 0 ? we.start : we.end, k, &end); FAILED(hr)) return hr;
                ends.push_back(end);
            }
        }
        // How far each end grows: ends on the boundary past it, the others
        // stay flat (0).
        std::vector<double> lengths;
        for (const MemberEnd& end : ends) {
            double length = 0.0;
            if (HRESULT hr = EndExtension(end, boundaryEdges_, in_.direction, in_.thickness, in_.extension, &length);
                FAILED(hr))
                return hr;
            lengths.push_back(length);
        }
        // The ribbon starts behind the wire so that a raised bar is covered.
        std::vector<int> sides, sources;
        if (pf::BodyTranslate(wire.Tag(), Scaled(in_.direction, -behind_)) != GM_ERR_OK ||
            pf::BodySweep(wire.Tag(), Scaled(in_.direction, in_.sweepLength + behind_), sides, sources) != GM_ERR_OK ||
            sides.empty())
            return E_FAIL;
        for (size_t i = 0; i < sides.size() && i < sources.size(); ++i)
            if (pf::HasUsableName(sources[i]) &&
                FAILED(pf::NameSideFace(in_.domain, sources[i], sides[i], in_.featureId, in_.partBody)))
                return E_FAIL;
        std::vector<std::pair<int, int>> flatEnds;  // the end's side edge, its end kind
        for (size_t k = 0; k < ends.size(); ++k) {
            std::vector<int> at;
            if (pf::VertexAskEdges(ends[k].vertex, at) != GM_ERR_OK) return E_FAIL;
            int lateral = 0;
            for (const int e : at)
                if (!Contains(wireEdges, e)) lateral = e;
            if (!lateral) return E_FAIL;
            if (!(lengths[k] > 0.0)) {
                flatEnds.emplace_back(lateral, ends[k].endKind);
                continue;
            }
            int local = 0;
            std::vector<pf::ExtendRecord> records;
            if (pf::BodyExtend(wire.Tag(), {lateral}, MemberExtendOptions(lengths[k]), &local, records) != GM_ERR_OK ||
                local != GM_replace_done)
                return Fail(kVentErrorMemberTrim);
        }
        int local = 0;
        std::vector<pf::ThickenRecord> records;
        const double half = 0.5 * in_.thickness;
        if (pf::BodyThicken3(wire.Tag(), half, half, kMemberThickenTolerance, MemberThickenOptions(), &local,
                             records) != GM_ERR_OK ||
            local != GM_replace_done)
            return E_FAIL;
        for (const pf::ThickenRecord& r : records) {
            if (r.sources.size() != 1) continue;
            const int source = r.sources.front();
            if (pf::IsEntity(source) && tb::frame::IsEntityOfClass(source, GM_CLASS_face))
                if (HRESULT hr = MarkSide(source); FAILED(hr)) return hr;
            for (const int product : r.products) {
                // Both sides of the bar come from the ribbon's faces (one of
                // them may keep the ribbon face's tag).
                if (pf::IsEntity(product) && tb::frame::IsEntityOfClass(product, GM_CLASS_face) &&
                    pf::IsEntity(source) && tb::frame::IsEntityOfClass(source, GM_CLASS_face))
                    if (HRESULT hr = MarkSide(product); FAILED(hr)) return hr;
                if (!pf::IsEntity(product) || product == source || !pf::IsEntity(source)) continue;
                if (tb::frame::IsEntityOfClass(source, GM_CLASS_face)) {
                    pf::RemoveNames(product, 1);
                    if (FAILED(pf::NameFromEntity(in_.domain, source, product, in_.featureId, in_.partBody)))
                        return E_FAIL;
                    continue;
                }
                for (const auto& [edge, kind] : flatEnds) {
                    if (edge != source) continue;
                    const unsigned char key[2] = {1, static_cast<unsigned char>(kind)};
                    if (FAILED(pf::CreateBoundName(in_.domain, product, kVentEndFaceBindFunction, GUID{},
                                                   in_.featureId, 2, key, 1, wire.Tag())))
                        return E_FAIL;
                }
            }
        }
        return Fit(wire, bar);
    }

    // A closed member: the band between the prisms of the area its wire
    // closes grown and shrunk by half the thickness (a ribbon closed on
    // itself does not thicken).
    HRESULT BuildRing(int wire) {
        std::vector<int> sides, sources;
        if (pf::BodyFillPlanarWire(wire) != GM_ERR_OK ||
            pf::BodyTranslate(wire, Scaled(in_.direction, -behind_)) != GM_ERR_OK ||
            pf::BodySweep(wire, Scaled(in_.direction, in_.sweepLength + behind_), sides, sources) != GM_ERR_OK)
            return E_FAIL;
        for (size_t i = 0; i < sides.size() && i < sources.size(); ++i)
            if (pf::HasUsableName(sources[i]) &&
                FAILED(pf::NameSideFace(in_.domain, sources[i], sides[i], in_.featureId, in_.partBody)))
                return E_FAIL;
        pf::TempEntity inner;
        std::vector<int> innerFaces;
        if (pf::Copy(wire, inner.Out()) != GM_ERR_OK || !inner.Tag() ||
            pf::BodyAskFaces(inner.Tag(), innerFaces) != GM_ERR_OK)
            return E_FAIL;
        // The inner walls are the bar's own faces, not copies of its outer
        // walls' names.
        for (const int f : innerFaces) pf::RemoveNames(f, 1);
        const double half = 0.5 * in_.thickness;
        int outerLocal = 0, innerLocal = 0;
        if (pf::BodyOffset(wire, half, &outerLocal) != GM_ERR_OK || outerLocal != GM_replace_done ||
            pf::BodyOffset(inner.Tag(), -half, &innerLocal) != GM_ERR_OK || innerLocal != GM_replace_done)
            return Fail(kVentErrorMemberTrim);
        int tool = inner.Release();
        std::vector<int> results;
        const int err = pf::BodyBoolean(
            wire, 1, &tool, pf::BodyBooleanOptions(GM_boolean_subtract, GM_boolean_keep_both, false, true, false),
            results);
        if (tool) pf::Delete(tool);
        if ((err != GM_ERR_OK && err != GM_ERR_bool_accepted) || !pf::IsEntity(wire)) return E_FAIL;
        if (!(in_.draftAngle > 0.0)) return S_OK;
        // The band's sides: its faces along the vent direction.
        std::vector<int> faces;
        if (pf::BodyAskFaces(wire, faces) != GM_ERR_OK) return E_FAIL;
        for (const int f : faces) {
            std::vector<int> edges;
            double c = 0.0;
            if (pf::FaceAskEdges(f, edges) != GM_ERR_OK || edges.empty() ||
                FaceNormalAlong(f, edges.front(), in_.direction, &c) != GM_ERR_OK)
                return E_FAIL;
            if (std::fabs(c) <= kMemberCapCosine)
                if (HRESULT hr = MarkSide(f); FAILED(hr)) return hr;
        }
        return S_OK;
    }

    // A side of a bar to be drafted carries MARK (only when there is a draft).
    HRESULT MarkSide(int face) {
        if (!(in_.draftAngle > 0.0)) return S_OK;
        const int def = pf::GetAttdef(pf::Attdef::Mark);
        bool has = false;
        int attrib = 0;
        if (!def || pf::EntityHasAttribute(face, def, &has) != GM_ERR_OK) return E_FAIL;
        if (!has && (pf::AttribCreateEmpty(face, def, &attrib) != GM_ERR_OK || !attrib)) return E_FAIL;
        return S_OK;
    }

    // The fitted bar's sides tapered about their edges on its caps: the top
    // caps (facing out of the part) and, with the reference cleared, the
    // bottom caps after them; a side turns about the first edge it is
    // listed under. A taper that fails is rolled back, the bar stays as
    // fitted and the failure is noted. The sides' marks go either way.
    HRESULT Draft(int bar) {
        if (!(in_.draftAngle > 0.0)) return S_OK;
        const int def = pf::GetAttdef(pf::Attdef::Mark);
        std::vector<int> faces, sides;
        if (!def || pf::BodyAskFaces(bar, faces) != GM_ERR_OK) return E_FAIL;
        for (const int f : faces) {
            bool has = false;
            if (pf::EntityHasAttribute(f, def, &has) != GM_ERR_OK) return E_FAIL;
            if (has) sides.push_back(f);
        }
        std::vector<int> tops, bottoms;
        for (const int f : faces) {
            if (Contains(sides, f)) continue;
            std::vector<int> edges;
            if (pf::FaceAskEdges(f, edges) != GM_ERR_OK) return E_FAIL;
            for (const int e : edges) {
                std::vector<int> across;
                if (pf::EdgeAskFaces(e, across) != GM_ERR_OK) return E_FAIL;
                if (std::none_of(across.begin(), across.end(), [&](int g) { return Contains(sides, g); })) continue;
                double c = 0.0;
                if (FaceNormalAlong(f, e, in_.direction, &c) != GM_ERR_OK) return E_FAIL;
                if (c < -kMemberCapCosine) tops.push_back(f);
                else if (c > kMemberCapCosine) bottoms.push_back(f);
                break;
            }
        }
        std::vector<int> caps = tops;
        if (!in_.draftReferenceSet) caps.insert(caps.end(), bottoms.begin(), bottoms.end());
        HRESULT hr = S_OK;
        if (!caps.empty()) hr = Taper(sides, caps);
        std::vector<int> now;
        if (pf::BodyAskFaces(bar, now) != GM_ERR_OK) return E_FAIL;
        for (const int f : now) {
            int deleted = 0;
            if (pf::EntityDeleteAttribs(f, def, &deleted) != GM_ERR_OK) return E_FAIL;
        }
        return hr;
    }

    HRESULT Taper(const std::vector<int>& sides, const std::vector<int>& caps) {
        std::vector<int> faces, references;
        for (const int f : sides) {
            std::vector<int> edges;
            if (pf::FaceAskEdges(f, edges) != GM_ERR_OK) return E_FAIL;
            for (const int u : caps) {
                std::vector<int> capEdges;
                if (pf::FaceAskEdges(u, capEdges) != GM_ERR_OK) return E_FAIL;
                int common = 0, n = 0;
                for (const int e : edges)
                    if (Contains(capEdges, e)) {
                        common = e;
                        ++n;
                    }
                if (n != 1) continue;
                faces.push_back(f);
                references.push_back(common);
            }
        }
        tagGUnitVector d = in_.direction;
        if (in_.draftReferenceSet == in_.draftDirectionSet) d = {-d.x, -d.y, -d.z};
        int partition = 0;
        pf::PartitionMark mark;
        if (pf::AskPartition(sides.empty() ? caps.front() : sides.front(), &partition) != GM_ERR_OK ||
            mark.Make(partition) != GM_ERR_OK)
            return E_FAIL;
        GM_track_r_t tracking{};
        GM_TOPOL_local_r_t report{};
        const int err = faces.empty() ? GM_ERR_general
                                      : pf::FaceTaper(faces, references, d, in_.draftAngle, kMemberTaperTolerance,
                                                      tbx::TreatmentTaperOptions(), &tracking, &report);
        pf::FreeTrack(&tracking);
        if (err == GM_ERR_OK && report.status == GM_replace_done) return S_OK;
        if (mark.Goto() != GM_ERR_OK) return E_FAIL;
        draftFailed_ = true;
        return S_OK;
    }

    // The bar fitted between the region's offsets and into the opening's
    // prism grown by the extension.
    HRESULT Fit(pf::TempEntity& bar, int* out) {
        if (IntersectWithCopy(bar.Tag(), slab_.Tag()) != GM_ERR_OK ||
            IntersectWithCopy(bar.Tag(), prism_.Tag()) != GM_ERR_OK)
            return Fail(kVentErrorMemberTrim);
        if (HRESULT hr = Draft(bar.Tag()); FAILED(hr)) return hr;
        *out = bar.Release();
        return S_OK;
    }

    HRESULT Fail(int code) {
        if (featureError_ && !*featureError_) *featureError_ = code;
        return E_FAIL;
    }

    bool DraftFailed() const { return draftFailed_; }

private:
    const VentMemberInputs& in_;
    int* featureError_;
    std::vector<int> boundaryEdges_;
    pf::TempEntity slab_, prism_;
    double behind_ = 0.0;
    bool draftFailed_ = false;
};

}  // namespace

HRESULT JMCoolVentBuildMemberBodies(const VentChains& chains, const VentMemberInputs& in, int* featureError,
                                    TAG_LIST& bars, bool* draftFailed) {
    MemberBuilder builder(in, featureError);
    if (chains.empty()) return builder.Fail(in.ribs ? kVentErrorNoRibCrossing : kVentErrorNoSparCrossing);
    const double values[] = {in.offset, in.depth, in.thickness, in.extension, in.sweepLength, in.draftAngle};
    if (!in.boundaryBody || !in.partBody || !in.domain ||
        !std::all_of(std::begin(values), std::end(values), [](double v) { return std::isfinite(v); }))
        return E_INVALIDARG;
    bool crosses = false;
    if (HRESULT hr = builder.Crosses(chains, &crosses); FAILED(hr)) return hr;
    if (!crosses) return builder.Fail(in.ribs ? kVentErrorNoRibCrossing : kVentErrorNoSparCrossing);
    if (HRESULT hr = builder.Prepare(); FAILED(hr)) return hr;
    for (const auto& chain : chains) {
        int bar = 0;
        const HRESULT hr = builder.Build(*chain, &bar);
        if (FAILED(hr)) {
            if (bar) pf::Delete(bar);
            return hr;
        }
        bars.Add(bar);
    }
    if (draftFailed) *draftFailed = builder.DraftFailed();
    return S_OK;
}
