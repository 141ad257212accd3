/*
 * Builds the byte key of a groove weld name, binds an entity's name with it, and puts labels on
 * the body edges that run along given edges. Naming passes through the key builder, so the same
 * kinds and ints produce the same bytes on each run. Labelling is independent of naming: it
 * compares end vertices first and the curve afterwards, and both comparisons use one tolerance.
 */
#include "weld/GrooveWeldNames.h"

#include <cstdint>

#include "frame/Platform.h"

namespace weld {

namespace {

// How close a bead edge's ends and curve keep to a given edge.
constexpr double kGrooveEdgeTolerance = 1e-5;
// The distance taken when it cannot be found.
constexpr double kGrooveNoDistance = 1e5;
constexpr int kGrooveDeviationSamples = 1;
constexpr int kGrooveNameFlags = 1;

void PutInt(std::vector<unsigned char>& key, int value) {
    // The unsigned copy keeps the shifts well defined for negative values. 258 is stored as 02 01
    // 00 00.
    const auto v = static_cast<std::uint32_t>(value);
    for (int b = 0; b < 4; ++b) key.push_back(static_cast<unsigned char>((v >> (8 * b)) & 0xFF));
}

// A failed measurement yields a distance far above the tolerance, so the callers' tests turn the
// pair down.
double DistanceOrFar(int a, int b) {
    double d = 0.0;
    return pf::TopolRange(a, b, &d) == 0 ? d : kGrooveNoDistance;
}

}  // namespace

std::vector<unsigned char> GrooveWeldKey(int firstKind, int secondKind, int first, int second, int third) {
    // A nonzero third int forces a count of 3 even when the second is 0: 5, 0, 9 gives 15 bytes
    // with the zero written out.
    const int n = third != 0 ? 3 : second != 0 ? 2 : 1;
    std::vector<unsigned char> key;
    key.push_back(static_cast<unsigned char>(n));
    key.push_back(static_cast<unsigned char>(firstKind));
    key.push_back(static_cast<unsigned char>(secondKind));
    PutInt(key, first);
    if (n >= 2) PutInt(key, second);
    if (n == 3) PutInt(key, third);
    return key;
}

HRESULT JMNameGrooveWeldEntity(int entity, int namingId, int body, int firstKind, int secondKind, int first,
                               IUnknown* domain, int second, int third) {
    const std::vector<unsigned char> key = GrooveWeldKey(firstKind, secondKind, first, second, third);
    const HRESULT hr = pf::CreateBoundName(domain, entity, kGrooveBindFunction, GUID_NULL, namingId,
                                           static_cast<int>(key.size()), key.data(), kGrooveNameFlags, body);
    return hr < 0 ? E_FAIL : hr;
}

int JMLabelGrooveWeldEdges(int body, int count, const int* edges) {
    const int label = pf::GetAttdef(pf::Attdef::Label);
    if (!label) return kGrooveNoLabelDefinition;
    std::vector<int> bodyEdges;
    if (int err = pf::BodyAskEdges(body, bodyEdges)) return err;
    for (int e : bodyEdges) {
        int v[2] = {0, 0};
        if (int err = pf::EdgeAskVertices(e, v)) return err;
        // a ring edge has no vertices: the deviation alone decides
        const bool ring = !v[0] && !v[1];
        for (int i = 0; i < count && edges; ++i) {
            const int given = edges[i];
            // Written as negated comparisons so that a NaN distance also counts as too far.
            if (!ring && (!(DistanceOrFar(given, v[0]) <= kGrooveEdgeTolerance) ||
                          !(DistanceOrFar(given, v[1]) <= kGrooveEdgeTolerance)))
                continue;
            if (ring && !(DistanceOrFar(given, e) <= kGrooveEdgeTolerance)) continue;
            std::vector<double> deviations;
            // One deviation at most is expected; an empty result is accepted on the strength of
            // the distance tests alone.
            if (pf::EdgeFindDeviation(e, given, kGrooveDeviationSamples, deviations) != 0 || deviations.size() > 1)
                continue;
            if (!deviations.empty() && !(deviations[0] <= kGrooveEdgeTolerance)) continue;
            int attrib = 0;
            if (int err = pf::AttribCreateEmpty(e, label, &attrib)) return err;
            // Stops at the first match, so an edge gets one label however many given edges it
            // follows.
            break;
        }
    }
    return 0;
}

}  // namespace weld
