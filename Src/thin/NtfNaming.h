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
