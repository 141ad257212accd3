// The end conditions of a lofted body, as option-record groups of the
// kernel loft.

#include "loft/LoftEndConditions.h"

#include <mathcore/mathcore.h>

#include <cmath>
#include <vector>

#include "frame/FrameReport.h"
#include "frame/Platform.h"
#include "loft/LoftCrossSection.h"
#include "loft/LoftGuides.h"
#include "loft/LoftedFeature.h"

namespace loft {

namespace {

// Turns a condition code and a magnitude for one end of a loft into the kernel's option group for
// that end. ApplyLoftEndCondition picks the end section and its neighbour and hands over to the
// helper for the code; the helper fills the arrays and then points the group into them. The group
// owns nothing, so the arrays must outlive the kernel call and must not grow after the group is
// filled. They are expected to be empty at the start, since the counts cover their whole contents.
// Failures set a feature error for the end concerned.
constexpr char kFunction[] = "ApplyLoftEndCondition";

GM_vector_t Scaled(const tagGUnitVector& u, double s) { return GM_vector_t{{u.x * s, u.y * s, u.z * s}}; }

// 20: the section's plane normal at every vertex but the end vertex list's
// (out of the loft at the end), scaled by the gap to the neighbouring
// section times the vertex's magnitude (its clamp map entry, else the end's
// magnitude). The kernel gets the vertex of every vector; the vertices left
// out stay free.
HRESULT Derivatives(double magnitude, const LoftClampMap* clampMap, bool atStart, JMLoftCrossSection* section,
                    JMLoftCrossSection* neighbour, unsigned version, TAG_LIST* endVertices, GM_BODY_loft_end_t* group,
                    LoftEndArrays* arrays, int error, int* featureError, int* kernelStatus) {
    // A section that is a single point has no plane to take directions from, so this condition is
    // refused for it.
    if (section->pointSection) {
        *featureError = error;
        return TB_REPORT(E_FAIL, "a point section has no vertex directions", kFunction);
    }
    int count = 0;
    tagGUnitVector* directions = nullptr;
    int* vertices = nullptr;
    if (FAILED(section->GetVertexDirections(false, &count, &directions, endVertices, &vertices))) {
        *featureError = error;
        return TB_REPORT(E_FAIL, "the section's vertex directions", kFunction);
    }
    // Success without touching the group: the kernel then gets no derivative condition for this
    // end.
    if (count < 1) {
        pf::MemoryFree(vertices);
        return S_OK;  // every vertex is left free
    }
    // Scaling by the gap makes the magnitude relative to the size of the loft: a magnitude of 0.5
    // gives a strength of 5 across a gap of 10 and of 1 across a gap of 2.
    double distance = 1.0;
    if (int err = JMGetDistanceBetweenEntities(section->GetWorkingBody(), neighbour->GetWorkingBody(), &distance)) {
        pf::MemoryFree(vertices);
        *kernelStatus = err;
        *featureError = pf::FeatureErrorFromKernelError(err);
        return TB_KERNEL_REPORT(err, "the gap between the end section and its neighbour", kFunction);
    }
    // From this version on the kernel gets unit vectors with the strength in a separate magnitude;
    // before it the strength is the vector's length. With a strength of 5 that is a vector of
    // length 1 and magnitude 5, or a vector of length 5 and no magnitude.
    const bool unit = version >= kUnitEndDerivativesFrom;
    for (int k = 0; k < count; ++k) {
        // Starts from the end's magnitude for each vertex, so an entry applied to one vertex does
        // not carry over to the next.
        double m = magnitude;
        LoftClampMapValueAtVertex(vertices[k], &m, clampMap);
        const double scale = distance * m;
        // The end's vectors are reversed: they point out of the loft there.
        const tagGUnitVector& u = directions[k];
        const tagGUnitVector d = atStart ? u : tagGUnitVector{-u.x, -u.y, -u.z};
        arrays->vectors.push_back(Scaled(d, unit ? 1.0 : scale));
        if (unit) arrays->magnitudes.push_back(scale);
        arrays->vertices.push_back(vertices[k]);
    }
    pf::MemoryFree(vertices);
    // The pointers are taken only now because adding to a vector can move its storage. Vectors and
    // vertices were added in step, so equal indices belong together.
    group->derivative = GM_LOFT_derivative_vectors;
    group->n_vectors = int(arrays->vectors.size());
    group->vectors = arrays->vectors.data();
    group->vertices = arrays->vertices.data();
    group->n_magnitudes = int(arrays->magnitudes.size());
    group->magnitudes = arrays->magnitudes.empty() ? nullptr : arrays->magnitudes.data();
    return S_OK;
}

// 50, 133, 143, 171: tangency to the faces along the section's edges, one
// magnitude per section vertex.
HRESULT TangentFaces(int code, double magnitude, const LoftClampMap* clampMap, JMLoftCrossSection* section,
                     TAG_LIST* endVertices,
                     GM_BODY_loft_end_t* group, LoftEndArrays* arrays, int error, int* featureError) {
    const bool reversedCode = code == kConditionTangentFacesReversed;
    int count = 0, inward = 0;
    int *faces = nullptr, *edges = nullptr;
    // An empty result is treated like a failed query, since tangency without a face means nothing.
    if (section->GetTangentFaces(&count, &faces, &edges, !reversedCode, &inward, endVertices) != 0 || count < 1 ||
        !faces) {
        *featureError = error;
        return TB_REPORT(E_FAIL, "the faces the section must be tangent to", kFunction);
    }
    // The kernel pairs every face with the section edge along it.
    for (int k = 0; k < count; ++k) {
        // An incomplete pair is dropped as a whole, which keeps the face and edge arrays the same
        // length and in step.
        if (!faces[k] || !edges || !edges[k]) continue;
        arrays->faces.push_back(faces[k]);
        arrays->edges.push_back(edges[k]);
    }
    int ordered = 0;
    int* vertices = nullptr;
    if (FAILED(section->GetOrderedVertices(&ordered, &vertices))) {
        pf::MemoryFree(vertices);
        *featureError = error;
        return TB_REPORT(E_FAIL, "the section's vertices in loop order", kFunction);
    }
    // The two sign changes are independent and cancel: a magnitude of 2 becomes -2 for an inward
    // section or for the reversed code, and stays 2 when both hold.
    double m = magnitude;
    if (inward) m = -m;
    if (reversedCode) m = -m;
    for (int k = 0; k < ordered; ++k) {
        // A vertex is free when any entity in the end vertex list touches it, so the list need not
        // name the vertex itself. A failed touch query counts as not touching.
        bool free = false;
        for (int i = 0; endVertices && i < endVertices->Count() && !free; ++i) {
            bool touches = false;
            if ((*endVertices)[i] && pf::EntityTouchesVertex((*endVertices)[i], vertices[k], &touches) == 0)
                free = touches;
        }
        // A free vertex still gets an entry, a neutral 1.0 that ignores the map, because the
        // magnitudes are matched to the vertices by their place in loop order.
        double at = free ? 1.0 : m;
        if (!free) LoftClampMapValueAtVertex(vertices[k], &at, clampMap);
        arrays->magnitudes.push_back(at);
    }
    pf::MemoryFree(vertices);
    // The earlier count included incomplete pairs, so the list can still be empty after they are
    // dropped.
    if (arrays->faces.empty()) {
        *featureError = error;
        return TB_REPORT(E_FAIL, "no face along the section to be tangent to", kFunction);
    }
    group->clamp = code == kConditionTangentFacesAlternate ? GM_LOFT_clamp_alternative : GM_LOFT_clamp_default;
    group->derivative = GM_LOFT_derivative_faces;
    group->n_faces = int(arrays->faces.size());
    group->faces = arrays->faces.data();
    group->edges = arrays->edges.data();
    group->n_magnitudes = int(arrays->magnitudes.size());
    group->magnitudes = arrays->magnitudes.empty() ? nullptr : arrays->magnitudes.data();
    return S_OK;
}

// 144: the section plane's normal (reversed at the end) with the magnitude.
// A point section has no plane of its own: the kernel then leaves it along
// the loft.
void PlaneNormal(double magnitude, const LoftClampMap* clampMap, bool atStart, JMLoftCrossSection* section,
                 GM_BODY_loft_end_t* group, LoftEndArrays* arrays) {
    // A map gives the magnitude: its last entry, or a point section's entry
    // at its vertex.
    if (section->pointSection) LoftClampMapValueAtVertex(section->GetWorkingOrigin(), &magnitude, clampMap);
    else LoftClampMapLastValue(&magnitude, clampMap);
    // Starts as zero, so a section that supplies no normal can be recognised below; reversing a
    // zero vector leaves it zero.
    tagGUnitVector n{};
    section->GetPlaneNormal(&n);
    if (!atStart) n = tagGUnitVector{-n.x, -n.y, -n.z};
    // Tells a unit normal, with squared length 1, from a zero one without an exact comparison.
    // Without a normal the group carries the magnitude and no vector.
    if (n.x * n.x + n.y * n.y + n.z * n.z > 0.5) arrays->vectors.push_back(Scaled(n, 1.0));
    arrays->magnitudes.push_back(magnitude);
    group->derivative = GM_LOFT_derivative_plane_normal;
    group->n_vectors = int(arrays->vectors.size());
    group->vectors = arrays->vectors.empty() ? nullptr : arrays->vectors.data();
    group->n_magnitudes = 1;
    group->magnitudes = arrays->magnitudes.data();
}

}  // namespace

// The sign does not matter: a negative magnitude of real size applies too, and only one within the
// distance tolerance of zero counts as no condition.
bool EndConditionApplies(double magnitude) { return std::fabs(magnitude) > McGetDistanceTolerance(); }

// Adds the vertices of the first or last section that lie on some other section. The output list
// is extended, not cleared, and vertices already in it are skipped. Too few sections or a missing
// end body adds nothing and is no error; a kernel error stops the search and leaves what was found
// so far in the list.
int JMCollectTouchingSectionVertices(int n, const int* bodies, bool fromStart, TAG_LIST* out) {
    constexpr double kTouching = 1e-6;
    if (n < 2 || !bodies || !out) return 0;
    const int end = bodies[fromStart ? 0 : n - 1];
    std::vector<int> vertices;
    if (!end) return 0;
    if (int err = pf::BodyAskVertices(end, vertices)) return err;
    for (int v : vertices) {
        if (out->Contains(v)) continue;
        for (int k = 0; k < n; ++k) {
            const int other = bodies[k];
            // The end section itself must be left out, as its own vertices lie on it at distance
            // zero and would all be collected.
            if (!other || other == end) continue;
            double distance = 0.0;
            if (int err = pf::TopolRange(v, other, &distance)) return err;
            if (distance <= kTouching) {
                out->Add(v);
                // One touching section is enough, so the remaining distance queries for this
                // vertex are spared.
                break;
            }
        }
    }
    return 0;
}

// The group is left as the caller set it when the code imposes nothing or there are fewer than two
// sections. The kernel status is written only when measuring the gap to the neighbour fails; other
// failures show in the feature error and the returned HRESULT.
HRESULT ApplyLoftEndCondition(int code, double magnitude, const LoftClampMap* clampMap, bool atStart,
                              JMLoftCrossSections& set, unsigned version, TAG_LIST* endVertices,
                              GM_BODY_loft_end_t* group, LoftEndArrays* arrays, int* featureError,
                              int* kernelStatus) {
    const int error = atStart ? kLoftErrorStartCondition : kLoftErrorEndCondition;
    const long n = set.GetCount();
    if (n < 2) return S_OK;
    // The neighbour is the next section inward. With three sections the start uses 0 and 1 and the
    // end uses 2 and 1; with two, each end is the other's neighbour.
    JMLoftCrossSection* section = set[atStart ? 0 : n - 1];
    JMLoftCrossSection* neighbour = set[atStart ? 1 : n - 2];
    if (!section || !neighbour) {
        *featureError = error;
        return E_FAIL;
    }
    if (code == kConditionDerivatives)
        return Derivatives(magnitude, clampMap, atStart, section, neighbour, version, endVertices, group, arrays, error,
                           featureError, kernelStatus);
    if (IsTangentFacesCondition(code))
        return TangentFaces(code, magnitude, clampMap, section, endVertices, group, arrays, error, featureError);
    if (code == kConditionPlaneNormal) {
        PlaneNormal(magnitude, clampMap, atStart, section, group, arrays);
        return S_OK;
    }
    return S_OK;  // 0, 44, 113: nothing imposed
}

}  // namespace loft
