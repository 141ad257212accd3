// Projections of the projected curve: a curve along a reference plane's
// normal or normal to the targets, a point along the normal or to its
// nearest place on the target. Each makes a wire of the projected element,
// one sheet of the targets, projects and names every result edge (or the
// result vertex) persistently. They run inside the recompute's change
// bracket; the caller maps their results to feature errors.
#pragma once

#include <com/com.h>
#include <entlist/taglist.h>
#include <tarnbrook/host_interfaces.h>

#include <array>
#include <cstdint>
#include <vector>

#include "curve/IntersectOperands.h"

namespace curve {

// Results of the projections besides 0, 3 (own failure), 901 (memory), 999
// (a curve could not be put into the holding body) and kernel errors.
inline constexpr int kProjectionOwnFailure = 3;
inline constexpr int kProjectionNoMemory = 901;
inline constexpr int kProjectionHoldingFailed = 999;
inline constexpr int kProjectionWireFailed = static_cast<int>(0x80000001u);
inline constexpr int kProjectionTargetFailed = static_cast<int>(0x80000002u);
inline constexpr int kProjectionNothingProjected = static_cast<int>(0x80000003u);
inline constexpr int kProjectionPointFailed = static_cast<int>(0x80000004u);

// Sides of a projection along a plane's normal n.
inline constexpr int kProjectAgainstNormal = 1;
inline constexpr int kProjectAlongNormal = 2;
inline constexpr int kProjectBothWays = 6;

// Flags of a projection record and of its stored entry.
inline constexpr int kProjectionIdIsNameId = 1 << 30;
inline constexpr int kProjectionIdIsToken = 1 << 29;
inline constexpr int kProjectionReversed = 1 << 0;

// What the projection made of one edge of the projected wire.
struct ProjectionEdgeRecord {
    int sourceEdge = 0;            // the edge of the projected wire
    std::vector<int> projected;    // the edges the projection made of it, in order
    std::vector<int> result;       // the result wire's edges made from them, same order
    int id = 0;                    // the source edge's name id or token (recorded)
    int flags = 0;                 // kProjectionIdIs*, kProjectionReversed
};
using ProjectionEdgeRecords = std::vector<ProjectionEdgeRecord>;
// The feature's store kept between recomputes: one {id, flags} per record.
using ProjectionOrientationStore = PersistentPairList;

// Bound names and keys.
inline constexpr const char* kProjectedEdgeBindName = "JMProjectCurveBindFunc";
inline constexpr const char* kProjectedEdgeBindNameEx = "JMProjectCurveBindFuncEx";
inline constexpr const char* kProjectedPointBindName = "JMProjectPointBindFuncEx";
inline constexpr int kProjectionKeyLength = 11;
using ProjectedEdgeKey = std::array<unsigned char, kProjectionKeyLength>;
using ProjectedPointKey = std::array<unsigned char, kProjectionKeyLength>;
// The key of a result edge: source id (a name id, or a token when isToken)
// and the target face's id.
ProjectedEdgeKey MakeProjectedEdgeKey(bool isToken, int sourceId, int faceId);
// The key of a projected point on the target face of the id.
ProjectedPointKey MakeProjectedPointKey(int faceId);

// The projections. element.first is the projected element, element.further
// the targets; side is kProjectAgainstNormal, kProjectAlongNormal or
// kProjectBothWays; records (version 3 on; may be null) receive one record
// per source edge.
int QX_PROJECT_CURVE_create_projected(IntersectPointOperands& element, const HostPlaneRecord& plane, int side,
                                      int namingId, IUnknown* part, IUnknown* feature, int* body, int version,
                                      ProjectionEdgeRecords* records);
int JMProjectCurveToTarget(IntersectPointOperands& element, int namingId, IUnknown* part, IUnknown* feature,
                           int* body, int version);
int JMProjectPointAlongDirection(IntersectPointOperands& element, const HostPlaneRecord& plane, int side,
                                 int namingId, IUnknown* part, IUnknown* feature, int version,
                                 const tagGPosition& point, int* body);
int JMProjectPointToTarget(IntersectPointOperands& element, int namingId, IUnknown* part, IUnknown* feature,
                           int version, const tagGPosition& point, int* body);

// The tolerance of an edge's projection normal to the target: a tenth of its
// length, at most 1e-6 (1e-6 when the length gives nothing positive).
double NormalProjectionTolerance(double length);

// The pieces.
int JMMakeProjectionWire(IntersectOperand& element, IUnknown* table, int namingId, IUnknown* part, int* wire);
int JMMakeProjectionTarget(std::vector<IntersectOperand>& targets, IUnknown* table, int namingId, IUnknown* part,
                           int* sheet);
int JMNameProjectedEdge(int edge, int namingId, IUnknown* part, int sourceEdge, int onFace, int face, int version);
int JMNameProjectedPoint(int vertex, int namingId, IUnknown* part, int onFace, int face);
int JMIsOnForeignFace(int edge, int face);
int JMCopyEdgeIntoBody(int edge, int holdingBody, int* copy);

// Orientation of the result wire (version 3 on).
HRESULT QXOrientPC(ProjectionEdgeRecords& records, IUnknown* feature, int body);
HRESULT JMApplyProjectionOrientation(ProjectionEdgeRecords& records, const ProjectionOrientationStore& store);
HRESULT JMRecordProjectionOrientation(ProjectionEdgeRecords& records, ProjectionOrientationStore& store, int body);

// The id an entity is known by in keys: its first name id, else its token
// (*isToken set); false when it has neither.
bool ProjectionEntityId(int entity, int* id, bool* isToken);

}  // namespace curve
