// Direct face edits: the recompute and auto-dimension entries of move,
// rotate and offset of faces, and the geometry queries a host's commands
// share with them.
#pragma once

#include <com/com.h>
#include <mathcore/mathcore.h>
#include <tarnbrook/host_interfaces.h>
#include <tarnbrook/records.h>

class TAG_LIST;

extern "C" {
// Move faces (20 inputs), rotate faces and offset faces (15 inputs each):
// the recompute entries and the entries that place the feature's dimension
// (no body changes, nothing posted).
HRESULT QXMoveFaceAssocFunction(int count, AssocArg* inputs, IUnknown* context, IJAssocOutput* output,
                                IUnknown** propertyCopy, void* passThrough);
HRESULT QXMoveFaceAutoDimAssocFunction(int count, AssocArg* inputs, IUnknown* context, IJAssocOutput* output,
                                       IUnknown** propertyCopy, void* passThrough);
HRESULT QXFaceRotateAssocFunction(int count, AssocArg* inputs, IUnknown* context, IJAssocOutput* output,
                                  IUnknown** propertyCopy, void* passThrough);
HRESULT QXRotateFaceAutoDimAssocFunction(int count, AssocArg* inputs, IUnknown* context, IJAssocOutput* output,
                                         IUnknown** propertyCopy, void* passThrough);
HRESULT QXFaceOffsetAssocFunction(int count, AssocArg* inputs, IUnknown* context, IJAssocOutput* output,
                                  IUnknown** propertyCopy, void* passThrough);
HRESULT QXFaceOffsetAutoDimAssocFunction(int count, AssocArg* inputs, IUnknown* context, IJAssocOutput* output,
                                         IUnknown** propertyCopy, void* passThrough);

// The translation of a move: type 1 between two points, 2 along a plane's or
// the planar face's normal, 3 along a line, 4 along a plane's normal between
// two points; sense 8 reverses (not type 4). With an end point the distance
// is measured and changed by the offset (mode 9 adds, 10 subtracts).
HRESULT QXGetMoveFaceTransform(int unused, TAG_LIST* entities, int moveType, int sense, IUnknown* point1,
                               IUnknown* point2, IUnknown* startPoint, IUnknown* endPoint, IUnknown* direction,
                               double distance, int offsetMode, double offset, GTransform* transform,
                               bool* faceGaveDirection, tagGPosition* start, tagGPosition* end,
                               tagGUnitVector* unitDirection);
HRESULT QXGetDirectionVectorForFaceMove(IUnknown* proxy, TAG_LIST* entities, int moveType, IUnknown* point1,
                                        IUnknown* point2, IUnknown* direction, tagGUnitVector* unitDirection,
                                        bool* faceGaveDirection, tagGPosition* start, tagGPosition* end);
// The position of a point object (IJPoint); E_POINTER for no object.
HRESULT QXGetPointFromPointObject(IUnknown* point, tagGPosition* position);

// The rotation of a rotate: type 1 about the axis through two points, type 2
// about a line (sense 3 as drawn, 4 reversed).
HRESULT QXGetFaceRotateTransform(int rotationType, double angle, IUnknown* point1, IUnknown* point2, IUnknown* line,
                                 int sense, GTransform* rotation, tagGPosition* axisStart, tagGPosition* axisEnd,
                                 HostLineRecord* axisLine, tagGUnitVector* axisDirection);
// The arc and plane of a rotate's angle dimension: about the axis, from a
// point of the first entity to where the rotation takes it.
HRESULT QXCreateArcForRotateFace(TAG_LIST* entities, const HostLineRecord* axisLine, tagGUnitVector axisDirection,
                                 tagGPosition axisStart, tagGPosition axisEnd, double angle, HostArcRecord* arc,
                                 HostPlaneRecord* plane, double fallbackRadius);
// The same arc from the host's objects: the rotated entities of a proxy (or
// none), the axis from two points (the second object, or secondPoint when
// it is null) or a line and its sense. Coincident axis points: S_OK with
// nothing written. Optionally the arc's end points and the axis line drawn
// beside the first entity.
HRESULT QXCreateArcForRotateFaceFromObjects(IUnknown* proxy, int rotationType, IUnknown* point1, IUnknown* point2,
                                            IUnknown* line, int sense, double angle, HostArcRecord* arc,
                                            const tagGPosition* secondPoint, tagGPosition* arcStart,
                                            tagGPosition* arcEnd, HostLineRecord* axisLine, double fallbackRadius);
}

extern "C" {
// The point a distance along the tangent of the first path edge that has a
// vertex at the start (leaving the start along the edge). Always 0; the out
// point is written only when such an edge is found.
int QXGetDataForMoveAlongPathApproximately(TAG_LIST* edges, const tagGPosition* start, double distance,
                                           tagGPosition* out);
// The point a distance along the path itself from the start point's place
// on it, and the rigid transform carrying the path's frame at the start
// (the start point, the tangent and a vector square to it) onto its frame
// there; the frame travels without twisting about the path. The walk starts
// at the path's first end (the first free vertex of the edges in list
// order), or at its second when the start lies there only.
// With pointOnly only *point is written (when given). E_FAIL with the
// feature error set when the edges make no single walk or the distance
// leaves the path. pathOption is accepted and not used.
HRESULT QXGetDataForMoveAlongPath(TAG_LIST* edges, tagGPosition start, double distance, GTransform* transform,
                                  int* featureError, bool pointOnly, tagGPosition* point, int pathOption);
}
