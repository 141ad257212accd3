// Internal operations shared by several groups of GM_* functions.
#pragma once

#include "kcore.h"
#include "topology.h"

#include <vector>

namespace gmk {

// Tags of the topology of a body in kernel order, all classes together
// (body first, then regions, shells, faces, loops, fins, edges, vertices).
std::vector<int> allTopology(const BodyTopology& t);

// A deep copy of a body in the given partition (0: the body's own) with its
// attributes and edge directions. copyOf, when given, receives for every
// topological tag of the source the tag of its copy.
int copyBody(int body, int partition, std::map<int, int>* copyOf = nullptr);
// The same copy placed by a rigid motion (the copy's shape moved by move):
// what a copy and then GM_BODY_transform by that motion give, built once.
// 0 with outside set when the moved copy would leave the model box.
int copyBodyMoved(int body, const TopLoc_Location& move, bool* outside);
// Whether a shape's box lies inside the model box (a body moved there is
// refused otherwise).
bool insideModelBox(const TopoDS_Shape& shape);
// Whether a transform moves without scaling or mirroring.
bool rigidMotion(const gp_Trsf& trsf);

// Attributes of an entity of one definition (0: all).
std::vector<int> attribsOf(int entity, int attdef);

// Whether an edge runs against its OCCT edge (GM_EDGE_reverse).
inline bool edgeReversed(int edge) {
    const Entity* e = find(edge);
    return e && e->reversed;
}

// The status of an enquiry on a tag that should be of class cls: OK when it
// is, GM_ERR_bad_tag when the tag answers nothing, GM_ERR_wrong_class else.
inline int checkClass(int tag, int cls) {
    const Entity* e = find(tag);
    if (!e) return GM_ERR_bad_tag;
    return e->cls == cls ? GM_ERR_OK : GM_ERR_wrong_class;
}

// A face as its body's shape holds it (placed and oriented there); the
// status of checkClass, or GM_ERR_bad_tag when the body lacks it.
int faceInBody(int face, TopoDS_Shape& out);
// The same for a plane face: faceInBody's status, or GM_ERR_wrong_class for
// a face on another surface.
int planeFaceInBody(int face, TopoDS_Shape& out);

}  // namespace gmk
