// The frame variants of the pipe penetration cut: the cylindrical tubes of
// one frame feature joined at a point (mitre or cut), or the two cutting
// sheets of the joint handed back, oriented, for the caller to apply.
#include <entlist/taglist.h>
#include <gmkernel/gm.h>
#include <tarnbrook/pipe_penetration.h>

#include "frame/Frame.h"
#include "frame/PlatformPipe.h"
#include "sweep/PipePenetration.h"

using namespace tb::frame;
using namespace sweep;

namespace {

// Face labels the frame application puts on its tubes.
constexpr int kLabelLargerFace = 2;
constexpr int kLabelSmallerFace = 3;

tagGVector Vec(const tagGUnitVector& u) { return McMakeVector(u.x, u.y, u.z); }

// An end face counts only when it is a kernel entity.
int EndFaceOrNone(int face) { return face && pf::IsEntity(face) ? face : 0; }

// The mitre of two tubes ending at the point: each end face onto the plane
// bisecting them.
HRESULT MitreTubes(IUnknown* domain, unsigned long featureId, int body1, int end1, int body2, int end2,
                   const tagGPosition& point, const char* function) {
    // The new face lies on a sheet body of its own. The guard below holds that body, not the face,
    // and both tubes must have taken over the surface before it goes out of scope.
    int mitre = 0;
    if (int err = CreateBisectorFace(end1, end2, point, &mitre)) {
        TB_KERNEL_REPORT(err, "CreateBisectorFace", function);
        return E_FAIL;
    }
    int mitreBody = 0;
    pf::FaceAskBody(mitre, &mitreBody);
    pf::TempEntity sheet(mitreBody);
    const int bodies[2] = {body1, body2}, ends[2] = {end1, end2};
    // Both end faces are replaced by the same mitre face, one tube at a time, so the two tubes end
    // on one common plane. The first error stops the loop.
    for (int i = 0; i < 2; ++i) {
        TAG_LIST faces, replacing;
        faces.Add(ends[i]);
        replacing.Add(mitre);
        int flag = 0, done = 0;
        if (int err = JMFaceReplaceSurface2(domain, bodies[i], static_cast<int>(featureId), &faces, &replacing, &flag,
                                            2, &done)) {
            TB_KERNEL_REPORT(err, "JMFaceReplaceSurface2", function);
            return E_FAIL;
        }
    }
    return S_OK;
}

// The tube's face of a label kind: exactly one.
HRESULT LabelledFace(int body, int kind, int* face, const char* function) {
    std::vector<int> faces;
    if (int err = pf::AskLabelledEntities(body, kind, faces)) {
        TB_KERNEL_REPORT(err, "FuAskLabelledEntitiesOfKind", function);
        return E_FAIL;
    }
    // No labelled face and several labelled faces are both refused, since the loft needs one
    // definite cylinder per side. *face is written only on success.
    if (faces.size() != 1) {
        TB_REPORT(E_FAIL, "the tube has not exactly one face of the label", function);
        return E_FAIL;
    }
    *face = faces[0];
    return S_OK;
}

// The sheet lofted between the intersections of the smaller and of the
// larger faces, and its copy.
HRESULT MakeSheets(int smaller1, int smaller2, int larger1, int larger2, const tagGPosition* point, int* sheet,
                   int* copy, bool* noWire, const char* function) {
    *sheet = *copy = 0;
    *noWire = false;
    int wire1 = 0, wire2 = 0;
    // A failed call and a call that gives no wire count alike as tubes that do not meet. *noWire
    // lets the caller tell this from a loft or copy error, for which it stays false.
    if (FAILED(CreateIntersectionWire(smaller1, smaller2, &wire1, point)) || !wire1) {
        *noWire = true;
        return E_FAIL;
    }
    pf::TempEntity hold1(wire1);
    if (FAILED(CreateIntersectionWire(larger1, larger2, &wire2, point)) || !wire2) {
        *noWire = true;
        return E_FAIL;
    }
    pf::TempEntity hold2(wire2);
    int match[2] = {0, 0};
    int made = 0;
    // The match indices found by the alignment go straight into the loft. The || skips the loft
    // when the alignment fails, and err then holds the first error for the report.
    if (int err = AlignWiresForLoft(wire1, wire2, match); err || (err = LoftPipeWires(wire1, wire2, match, &made))) {
        TB_KERNEL_REPORT(err, "the penetration sheet", function);
        return E_FAIL;
    }
    // Each tube needs a sheet of its own, so a second one is made here. Until *sheet is set the
    // caller knows nothing of the first, which is why it is deleted by hand when the copy fails.
    if (int err = pf::Copy(made, copy)) {
        pf::Delete(made);
        TB_KERNEL_REPORT(err, "GM_ENTITY_copy", function);
        return E_FAIL;
    }
    *sheet = made;
    return S_OK;
}

// Names both sheets after the other tube: the first (for tube 1) keyed by
// tube 2's id, the second by tube 1's; the other tube's caps by names.
HRESULT NameSheets(int sheet1, int sheet2, IUnknown* domain, unsigned long featureId, int body1,
                   unsigned long tubeId1, int body2, unsigned long tubeId2) {
    // Both callers name the sheets before PerformBoolean sees them. A failure on the first sheet
    // leaves the second unnamed.
    HRESULT hr = MonikerizePenetrationSheet(sheet1, domain, featureId, body2, domain, true, tubeId2, featureId, true);
    if (FAILED(hr)) return hr;
    return MonikerizePenetrationSheet(sheet2, domain, featureId, body1, domain, true, tubeId1, featureId, true);
}

}  // namespace

// Cuts both tubes in place. Two valid end faces give a mitre; otherwise one lofted sheet and its
// copy are named and each trims one tube. In the mitre case direction and the tube ids are not
// used.
extern "C" HRESULT JMCreateFrameCylinderTubePenetrationCut(IUnknown* domain, unsigned long featureId, int body1,
                                                           unsigned long tubeId1, int endFace1,
                                                           const tagGUnitVector& axis1, int body2,
                                                           unsigned long tubeId2, int endFace2,
                                                           const tagGUnitVector& axis2, const tagGPosition& point,
                                                           const tagGUnitVector& direction) {
    static const char* kFunction = "JMCreateFrameCylinderTubePenetrationCut";
    const int end1 = EndFaceOrNone(endFace1), end2 = EndFaceOrNone(endFace2);
    int first1 = 0, second1 = 0, first2 = 0, second2 = 0, unused = 0;
    // Runs before the mitre decision, so tubes whose faces cannot be found at the point are
    // refused even when both end faces are given.
    if (GetCylindricalAndEndPipeFaces(body1, Vec(axis1), &first1, &second1, &unused, true, point) ||
        GetCylindricalAndEndPipeFaces(body2, Vec(axis2), &first2, &second2, &unused, true, point)) {
        TB_REPORT(E_FAIL, "the faces of the tubes at the point", kFunction);
        return E_FAIL;
    }
    if (end1 && end2) return MitreTubes(domain, featureId, body1, end1, body2, end2, point, kFunction);

    // A search that succeeds may still leave a face at 0; the geometry search then sets both faces
    // of that tube. The first face is the smaller one and the second the larger, the order
    // MakeSheets relies on.
    if ((!first1 || !second1) && GetCylindricalFaceByGeometry(body1, &first1, &second1)) return E_FAIL;
    if ((!first2 || !second2) && GetCylindricalFaceByGeometry(body2, &first2, &second2)) return E_FAIL;
    int sheet = 0, copy = 0;
    bool noWire = false;
    // The intersections get no point here, whereas JMGetFrameCylinderTubeCutToolSheet passes its
    // own. When the tubes do not meet, the result is S_OK and neither body has been changed.
    if (FAILED(MakeSheets(first1, first2, second1, second2, nullptr, &sheet, &copy, &noWire, kFunction)))
        return noWire ? S_OK : E_FAIL;  // tubes that do not meet: nothing to cut
    pf::TempEntity holdSheet(sheet), holdCopy(copy);
    const HRESULT named = NameSheets(sheet, copy, domain, featureId, body1, tubeId1, body2, tubeId2);
    if (FAILED(named)) return named;
    // At most one end face is left at this stage, as two would have been mitred. With end1 = 57
    // and end2 = 0, tube 1 is cut unflipped and tube 2 flipped; without end face 1 it is the other
    // way round. The two senses must stay opposite.
    const bool flip = end1 == 0;
    if (int err = PerformBoolean(body1, sheet, flip, true, 0, &direction)) {
        TB_KERNEL_REPORT(err, "PerformBoolean", kFunction);
        return E_FAIL;
    }
    // The guard lets go only after the boolean has succeeded, so an error return leaves the sheet
    // in its care. The same holds for the copy below.
    holdSheet.Release();
    if (int err = PerformBoolean(body2, copy, !flip, true, 0, &direction)) {
        TB_KERNEL_REPORT(err, "PerformBoolean", kFunction);
        return E_FAIL;
    }
    holdCopy.Release();
    return named;
}

// Follows the same path as the cut, but the booleans only orient the sheets and the caller applies
// them. The larger and smaller faces come from the caller or from the labels, not from a search at
// the point.
extern "C" HRESULT JMGetFrameCylinderTubeCutToolSheet(IUnknown* domain, unsigned long featureId, int body1,
                                                      unsigned long tubeId1, int endFace1,
                                                      const tagGUnitVector& axis1, int body2, unsigned long tubeId2,
                                                      int endFace2, const tagGUnitVector& axis2,
                                                      const tagGPosition& point, const tagGUnitVector& direction,
                                                      int& sheet1, int& sheet2, int largerFace1, int smallerFace1,
                                                      int largerFace2, int smallerFace2) {
    static const char* kFunction = "JMGetFrameCylinderTubeCutToolSheet";
    // The mitre branch changes the tubes directly and returns with both sheets still 0, so a
    // caller must take S_OK with zero sheets as a joint already finished.
    sheet1 = sheet2 = 0;
    (void)axis1;
    (void)axis2;
    int larger[2] = {largerFace1, largerFace2}, smaller[2] = {smallerFace1, smallerFace2};
    const int bodies[2] = {body1, body2};
    for (int i = 0; i < 2; ++i) {
        // A tube keeps the caller's faces only when both are given. If one is missing, both are
        // read from the labels and the given one is overwritten, so a pair never mixes two
        // sources.
        if (larger[i] && smaller[i]) continue;
        if (FAILED(LabelledFace(bodies[i], kLabelLargerFace, &larger[i], kFunction)) ||
            FAILED(LabelledFace(bodies[i], kLabelSmallerFace, &smaller[i], kFunction)))
            return E_FAIL;
    }
    const int end1 = EndFaceOrNone(endFace1), end2 = EndFaceOrNone(endFace2);
    if (end1 && end2) return MitreTubes(domain, featureId, body1, end1, body2, end2, point, kFunction);

    for (int i = 0; i < 2; ++i)
        if ((!larger[i] || !smaller[i]) && GetCylindricalFaceByGeometry(bodies[i], &smaller[i], &larger[i]))
            return E_FAIL;
    bool noWire = false;
    int made = 0, copy = 0;
    // Unlike the cut, this function treats tubes that do not meet as an error, because the caller
    // expects sheets to apply.
    if (FAILED(MakeSheets(smaller[0], smaller[1], larger[0], larger[1], &point, &made, &copy, &noWire, kFunction))) {
        TB_REPORT(E_FAIL, "the tubes do not meet", kFunction);
        return E_FAIL;
    }
    // From here the sheets are the caller's: no guard holds them, and their tags stay in sheet1
    // and sheet2 even when naming or orienting fails.
    sheet1 = made;
    sheet2 = copy;
    const HRESULT named = NameSheets(sheet1, sheet2, domain, featureId, body1, tubeId1, body2, tubeId2);
    if (FAILED(named)) return named;
    const bool flip = end1 == 0;
    // The fourth argument is false here and true in the cut: the sheets are oriented against the
    // tubes and stay available to the caller. The flip rule is the same.
    if (PerformBoolean(body1, sheet1, flip, false, 0, &direction) ||
        PerformBoolean(body2, sheet2, !flip, false, 0, &direction)) {
        TB_REPORT(E_FAIL, "the sheets cannot be oriented", kFunction);
        return E_FAIL;
    }
    return named;
}
