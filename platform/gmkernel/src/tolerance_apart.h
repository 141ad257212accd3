// Tolerance fixes that leave the body an operation started from untouched.
//
// OCCT's offsets hand back a result that shares faces, edges and vertices
// with their input, and the usual fixes afterwards (limiting and updating
// tolerances) set tolerances in place. Done on shared topology that would
// change the version before the operation: a rollback mark taken before it
// would bring back changed tolerances, and every memo keyed on those shapes
// would be stale. The guard notes the input's tolerances before the
// operation runs; after the fixes, any shared face, edge or vertex whose
// tolerance changed gets its old value back and the result becomes a copy
// carrying the new values, with the history from the result to the copy.

#pragma once

#include <BRepTools_History.hxx>
#include <TopoDS_Shape.hxx>

#include <vector>

namespace gmk::ops {

class ToleranceGuard {
public:
    // Notes the tolerance of every face, edge and vertex of `before`.
    explicit ToleranceGuard(const TopoDS_Shape& before);
    // Puts back any noted tolerance that changed since (an operation that
    // failed or was refused may have changed them too).
    ~ToleranceGuard();
    ToleranceGuard(const ToleranceGuard&) = delete;
    ToleranceGuard& operator=(const ToleranceGuard&) = delete;

    // Limits `result`'s tolerances to [confusion, tol] and raises what the
    // geometry needs, leaving `before`'s topology exactly as noted. Returns
    // the shape to use: `result` itself (copied null) or, when a shared
    // shape needed another tolerance, a copy of it with `copied` mapping
    // each face, edge and vertex of `result` to its copy.
    TopoDS_Shape fix(const TopoDS_Shape& result, double tol, Handle(BRepTools_History)& copied);

private:
    struct Noted {
        TopoDS_Shape shape;
        double tolerance;
    };
    std::vector<Noted> noted_;
};

}  // namespace gmk::ops
