// Names of the faces a protrusion or cutout normal to faces makes: faces
// made from part faces take the part face's name, side faces grown from
// curve edges and vertices a bound name keyed by the curve's token.
#pragma once

#include <com/com.h>
#include <tarnbrook/feature_errors.h>

#include <cstdint>
#include <vector>

// The bind function of side faces and the byte key it reads: three 1s and
// the curve's token, 32-bit little-endian.
inline constexpr const char* kNtfSideFaceBindFunction = "JMNormalToFaceFeatureSideFaceBindFunction";
std::vector<std::uint8_t> NtfSideFaceKey(int token);

extern "C" {
// Removes the entity's token attributes: 0, or E_FAIL.
int JMDeleteTokenAttributes(int entity);
HRESULT JMNameNormalToFaceSideFace(int entity, IUnknown* domain, int namingId, int body, int token);
}

// Names the products of one thickening record after the entities their
// sources were made from, and appends the face pairs the boolean matches
// (target face, tool face).
HRESULT JMNameThickenedEntities(int count, const int* sources, const int* products, int body, IUnknown* part,
                                IUnknown* feature, bool cutout, GrowList<int>* matchPairs);

// The bind function of the trimmed surface's boundary edges.
inline constexpr const char* kNtfTrimEdgeBindFunction = "TrimSfBndF";
// The key of a boundary edge: before version 2 the ints 1, 1, token; from
// version 2 the ints 2, 3 (token of the reference plane) or 2 (of a curve),
// token, then 4 and each face token ascending; 32-bit little-endian.
std::vector<std::uint8_t> NtfTrimEdgeKey(int version, int token, const std::vector<int>& faceTokens, bool plane);

HRESULT JMNameTrimSurfaceEdge(int edge, int version, IUnknown* domain, int namingId, int body, int token,
                              const std::vector<int>& faceTokens, bool plane);
// Names the trimmed surface's boundary edges after the curves that cut them.
HRESULT JMMonikerizeTrimSurfaceEdges(const std::vector<int>& edges, int body, IUnknown* part, IUnknown* feature,
                                     int version, int planeId);
