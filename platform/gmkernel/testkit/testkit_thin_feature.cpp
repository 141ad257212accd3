// The thin feature's direct route done in OCCT alone, for the benchmarks: the
// thick faces sewn and closed by planar faces into a solid, its faces offset
// (BRepOffset_MakeOffset, one offset each) and the solid cut from the body.

#include <BRepAlgoAPI_Cut.hxx>
#include <BRepBuilderAPI_Copy.hxx>
#include <BRepBuilderAPI_MakeFace.hxx>
#include <BRepBuilderAPI_MakeSolid.hxx>
#include <BRepBuilderAPI_Sewing.hxx>
#include <BRepLib.hxx>
#include <BRepOffset_MakeOffset.hxx>
#include <BRep_Builder.hxx>
#include <ShapeAnalysis_FreeBounds.hxx>
#include <TopExp.hxx>
#include <TopExp_Explorer.hxx>
#include <TopoDS.hxx>
#include <TopoDS_Compound.hxx>
#include <TopoDS_Solid.hxx>

#include <cmath>
#include <vector>

#include "gmkernel/ops_testkit.h"
#include "kcore.h"
#include "numbers.h"
#include "ops_common.h"
#include "testkit_thin_raw.h"

using namespace gmk;

namespace gmk::raw {

// Builds a closed tool from copies of the listed faces, offsets its faces and cuts it from the
// body, then counts the faces left. SewnFaceCopies keeps the originals in list order, so an index
// can be followed from a listed face through the copy and the sewing to the face now in use. The
// direct route closes the sewn sheet with planar caps, makes a solid of it and needs that index to
// put the right offset on the right face. make must run before sewnFace, and the copies must
// outlive the lookups.
int SewnFaceCopies::make(int n, const GM_tag_t* faces, const double* offsets) {
    TopoDS_Compound comp;
    BRep_Builder bb;
    bb.MakeCompound(comp);
    for (int i = 0; i < n; ++i) {
        if (!num::length(offsets[i])) return GM_ERR_bad_argument;
        TopoDS_Shape f;
        if (int err = shapeOf(faces[i], f)) return err;
        originals.push_back(f);
        bb.Add(comp, f);
    }
    // The faces are copied together as one compound, so an edge shared by two of them is still
    // shared by their copies. Geometry is copied too and the mesh is not, which keeps later
    // tolerance changes off the body's own shapes.
    copier.Perform(comp, Standard_True, Standard_False);
    sew.Add(copier.Shape());
    sew.Perform();
    return GM_ERR_OK;
}

TopoDS_Shape SewnFaceCopies::sewnFace(int i) const {
    TopoDS_Shape img = copier.ModifiedShape(originals[static_cast<size_t>(i)]);
    // Sewing replaces a face only when it has to change it, so an untouched copy is its own image.
    if (sew.IsModified(img)) img = sew.Modified(img);
    return img;
}

}  // namespace gmk::raw

extern "C" int GM_TEST_raw_thin_direct(GM_tag_t body, int n, const GM_tag_t* faces, const double* offsets,
                                       int* n_faces) {
    GM_GUARD_BEGIN
    if (n <= 0 || !faces || !offsets || !n_faces) return GM_ERR_bad_argument;
    TopoDS_Shape part;
    if (int err = ops::bodyShape(body, part)) return err;
    raw::SewnFaceCopies copies;
    if (int err = copies.make(n, faces, offsets)) return err;
    const BRepBuilderAPI_Sewing& sew = copies.sew;
    ShapeAnalysis_FreeBounds bounds(sew.SewedShape(), Standard_False, Standard_False);
    BRepBuilderAPI_Sewing close(1e-6);
    close.Add(sew.SewedShape());
    for (TopoDS_Iterator w(bounds.GetClosedWires()); w.More(); w.Next()) {
        // The second argument accepts planar wires only, so a boundary loop that does not lie in a
        // plane ends the run with GM_ERR_general.
        BRepBuilderAPI_MakeFace cap(TopoDS::Wire(w.Value()), Standard_True);
        if (!cap.IsDone()) return GM_ERR_general;
        close.Add(cap.Face());
    }
    close.Perform();
    TopoDS_Shape shell;
    for (TopExp_Explorer s(close.SewedShape(), TopAbs_SHELL); s.More() && shell.IsNull(); s.Next()) shell = s.Current();
    if (shell.IsNull()) return GM_ERR_general;
    BRepBuilderAPI_MakeSolid makeSolid(TopoDS::Shell(shell));
    if (!makeSolid.IsDone()) return GM_ERR_general;
    TopoDS_Solid solid = makeSolid.Solid();
    // The sign of an offset is read along the face normals, so the solid has to be turned with its
    // material inside before the offsets are applied.
    BRepLib::OrientClosedSolid(solid);
    // the faces' offsets on the solid: each copy as the sewing left it
    double first = 0.0;
    // The first offset that is not zero becomes the builder's default. With offsets 0, 2, 3 it is
    // 2, and the loop below sets 0 and 3 on their own faces; the caps have no entry in the list
    // and take the default. If all are zero it stays 0.
    for (int i = 0; i < n && first == 0.0; ++i) first = offsets[i];
    BRepOffset_MakeOffset mk;
    mk.Initialize(solid, first, 1e-5, BRepOffset_Skin, Standard_False, Standard_False, GeomAbs_Intersection,
                  Standard_False);
    for (int i = 0; i < n; ++i) {
        TopoDS_Shape img = copies.sewnFace(i);
        // The closing sewing can replace a face again, and SetOffsetOnFace has to name the face
        // that is really in the solid, so the lookup goes through both sewings.
        if (close.IsModified(img)) img = close.Modified(img);
        if (offsets[i] != first) mk.SetOffsetOnFace(TopoDS::Face(img), offsets[i]);
    }
    mk.MakeOffsetShape();
    if (!mk.IsDone()) return GM_ERR_general;
    BRepAlgoAPI_Cut cut(part, mk.Shape());
    if (!cut.IsDone()) return GM_ERR_general;
    TopTools_IndexedMapOfShape made;
    TopExp::MapShapes(cut.Shape(), TopAbs_FACE, made);
    *n_faces = made.Extent();
    return GM_ERR_OK;
    GM_GUARD_END
}
