// The intersection point: the first operand's wire, the points where the
// further operands meet it imprinted as named vertices.
#pragma once

#include <com/com.h>
#include <tarnbrook/host_interfaces.h>

#include <array>
#include <vector>

#include "curve/IntersectOperands.h"

namespace curve {

// The key of a point's bound name: the wire edge's name id (or its token
// when isToken), the kind of the operand met (1 face, 2 reference plane,
// 4 edge, 9 reference axis) and the id of what it met.
inline constexpr int kIntersectPointKeyLength = 11;
using IntersectPointKey = std::array<unsigned char, kIntersectPointKeyLength>;
IntersectPointKey MakeIntersectPointKey(bool isToken, int wireEdgeId, int kind, int otherId);

int JMComputeIntersectPoints(IntersectPointOperands& operands, int namingId, IUnknown* part, IUnknown* feature,
                             int* body, int* warning, int version);
int JMMakeIntersectPointWire(IntersectOperand& first, IUnknown* table, int namingId, IUnknown* part, int* body,
                             int version);
// The points where one further operand meets the wire, imprinted and named;
// *found set when any is.
int JMIntersectPointWithOperand(IntersectOperand& op, IUnknown* table, int namingId, IUnknown* part, int* found,
                                int wire, int version);
// The work of every kind of operand on one wire edge: the entities met
// (faces, edges; none for a plane or an axis).
int JMIntersectPointsWithEntities(const IntersectOperand& op, const std::vector<int>& entities, int wireEdge,
                                  int namingId, IUnknown* part, int* found, int version);
int JMAttributeIntersectPoint(int vertex, int namingId, IUnknown* part, int wireEdge, int kind, int other);
// The first of the edge's vertices at the position (0: none).
int JMFindVertexAtPoint(int edge, const tagGPosition& at);

}  // namespace curve
