// A STEP file read back through OCCT's reader the way a CAD system shows it:
// in millimetres, whatever unit the file declares.
#include "gmkernel/testkit.h"

#include "kcore.h"

#include <BRepBndLib.hxx>
#include <BRepGProp.hxx>
#include <Bnd_Box.hxx>
#include <GProp_GProps.hxx>
#include <IFSelect_ReturnStatus.hxx>
#include <Interface_Static.hxx>
#include <STEPControl_Controller.hxx>
#include <STEPControl_Reader.hxx>
#include <TopExp_Explorer.hxx>
#include <TopoDS_Shape.hxx>
#include <XSAlgo.hxx>
#include <XSAlgo_AlgoContainer.hxx>

int GM_TEST_read_step_in_mm(const char* path, GM_box_t* box, double* mass, int* dimension) {
    if (!path || !box || !mass || !dimension) return GM_ERR_bad_argument;
    GM_GUARD_BEGIN
    // The unit the shapes are read into, put into effect before the reader
    // is made (a reader takes it from the translator's state then).
    STEPControl_Controller::Init();
    Interface_Static::SetCVal("xstep.cascade.unit", "MM");
    XSAlgo::AlgoContainer()->PrepareForTransfer();
    STEPControl_Reader reader;
    if (reader.ReadFile(path) != IFSelect_RetDone || reader.TransferRoots() == 0) return GM_ERR_general;
    const TopoDS_Shape shape = reader.OneShape();
    if (shape.IsNull()) return GM_ERR_general;
    Bnd_Box b;
    BRepBndLib::AddOptimal(shape, b, false, false);
    if (b.IsVoid()) return GM_ERR_general;
    b.Get(box->coord[0], box->coord[1], box->coord[2], box->coord[3], box->coord[4], box->coord[5]);
    GProp_GProps props;
    if (TopExp_Explorer(shape, TopAbs_SOLID).More()) {
        BRepGProp::VolumeProperties(shape, props);
        *dimension = 3;
    } else if (TopExp_Explorer(shape, TopAbs_FACE).More()) {
        BRepGProp::SurfaceProperties(shape, props);
        *dimension = 2;
    } else {
        BRepGProp::LinearProperties(shape, props);
        *dimension = 1;
    }
    *mass = props.Mass();
    return GM_ERR_OK;
    GM_GUARD_END
}
