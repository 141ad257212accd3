// The wall of a taper pipe thread: the thread's cylindrical faces drafted
// into cones about a plane square to the thread's axis, with the draft
// worker of the extrusions. The thread feature and the hole feature both
// make their taper pipe threads this way.
#pragma once

#include <com/com.h>
#include <mathcore/mathcore.h>

#include <vector>

namespace tb::hole {

struct TaperPipeDraft {
    IUnknown* domain = nullptr;
    int body = 0;
    int featureId = 0;
    std::vector<int> faces;
    // The draft set's angles (radians): the faces on the far side of the
    // plane from its normal are drafted by `angle` against the normal, the
    // others by `secondAngle` along it.
    double angle = 0.0;
    double secondAngle = 0.0;
    // The plane the faces turn about: through `origin`, square to `normal`.
    tagGPosition origin{0, 0, 0};
    tagGUnitVector normal{0, 0, 0};
    tagGUnitVector reference{0, 0, 0};
};

// Whether a thread's taper angle (radians) can be drafted: finite, above
// zero and below a right angle.
bool IsTaperPipeAngle(double angle);

// Drafts the faces (in the caller's partition and change bracket) and gives
// the faces the draft changed. 0, or the draft's failure: a kernel error or
// the worker's own 9999.
int DraftTaperPipeFaces(const TaperPipeDraft& draft, std::vector<int>* drafted);

// The length of a drafted face along its cone's axis (its surface's v range
// runs along the cone's slant). GM_ERR_wrong_class when the face does not lie
// on a cone.
int TaperedFaceAxialLength(int face, double* length);

}  // namespace tb::hole
