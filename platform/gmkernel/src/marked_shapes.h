// The long lists of shapes (shells, faces of many loops) of body versions
// that only rollback marks hold, kept empty (marked_shapes.cpp). Private to
// platform/gmkernel/src.
#pragma once

#include "topology.h"

#include <TopoDS_ListOfShape.hxx>
#include <TopoDS_TShape.hxx>

namespace gmk {

// setBodyShape() notes the shells and the faces of many loops the version it
// replaces has and the new one has not; making a mark empties the noted
// shapes no live body holds, their lists kept as runs shared between
// versions; going to a mark fills the shapes of the partition's bodies
// again: the very objects, with the very members in their order. From
// TARNBROOK_MARKED_SHAPES, read once: 0 keeps every shape whole, 1 empties
// (the default), 2 empties and checks each refilled shape against a whole
// copy of its list (a difference is counted and reported on stderr).
void noteReplacedShapes(const std::shared_ptr<const BodyTopology>& old, const TopoDS_Shape& newShape,
                        const std::shared_ptr<const BodyTopology>& now);
void emptyMarkedShapes();
void refillShapes(const Partition& p);
int& markedShapesMode();
struct MarkedShapeCounts {
    int emptied = 0;     // shapes emptied
    int refilled = 0;    // shapes filled again
    int mismatches = 0;  // checked refills that did not give back the list
};
MarkedShapeCounts& markedShapeCounts();
// How many shapes of the body (as a record gives it) are emptied now.
int emptiedShapesOf(const Entity& body);
// How many emptied shapes are kept now.
int emptiedShapesHeld();
// A shape object's own list of members, read where OCCT keeps it: each
// member as stored (as an iterator of the shape forward and unplaced gives
// it), none copied.
const TopoDS_ListOfShape& membersOf(const TopoDS_TShape& t);

}  // namespace gmk
