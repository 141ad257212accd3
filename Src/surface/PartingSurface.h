// The parting surface: ruled strips running out from a parting line, one
// per edge, square to the draw direction of a plane's normal, mitred where
// the line turns a corner, sewn into one sheet and named after the tokens
// of the parting-line edges.
#pragma once

#include <com/com.h>
#include <entlist/taglist.h>
#include <mathcore/mathcore.h>
#include <tarnbrook/host_interfaces.h>

namespace surface {

// Role codes of the names of a strip's entities.
enum PartingSurfaceRole : int {
    kPsRoleParting = 2,   // the strip's edge on the parting-line edge
    kPsRoleOuter = 3,     // the outer edge
    kPsRoleFirstEnd = 4,  // the edge at the parting-line edge's first end
    kPsRoleSecondEnd = 5, // the edge at its second end
    kPsRoleFace = 6,      // the strip's face
};

// Lofts the strips from the parting line (edges in any order; the chain
// starts at startEdge, running away from startVertex when given) out by
// length on the side of T x d (sideFlag 0) or its opposite (1), and sews
// them into *body. 0, a kernel error, or 948 for its own failures.
int JMPartingSurfCreateLoft(TAG_LIST* edges, int startEdge, int startVertex, const tagGUnitVector* direction,
                            double length, double reserved, int sideFlag, int* body);
// Names the faces and edges of the strips from the tokens of the
// parting-line edges they stand on.
HRESULT JMCreateTokenBasedPartingSurfMonikerAttributes(IUnknown* feature, IUnknown* domain, IUnknown* table,
                                                       int namingId, int body, TAG_LIST* edges);
// The 16-byte key {1, 1, token, role} of a strip entity's name.
void PartingSurfaceKey(int token, int role, unsigned char key[16]);

}  // namespace surface

extern "C" HRESULT JMPartingSurfaceAssocFunc(int count, AssocArg* inputs, IUnknown* context, IJAssocOutput* output,
                                             IUnknown** propertyCopy, void* passThrough);
