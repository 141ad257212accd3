// The thin feature's attributes on faces (thick face, neighbour and cap
// flags, offset, codes), the temporary marks of its stages, the topology
// walks its stages share and the first-failure reason of a run.
#include <entlist/taglist.h>
#include <gmkernel/gm.h>

#include <cmath>
#include <cstring>
#include <vector>

#include "frame/MarkAttribute.h"
#include "frame/Platform.h"
#include "thin/ThinFeature.h"

namespace {

// An offset whose absolute value lies below this counts as zero: 5e-9 and -5e-9 do, 1e-8 itself
// does not. JMAskOpenThinFaces uses it to tell open faces from thickened ones.
constexpr double kZeroOffset = 1e-8;

// The first failure reason of the running thin feature.
struct ThinFirstError {
    // Kept apart from the code so that a recorded code of 0 still counts as the first failure and
    // blocks later ones.
    bool set = false;
    int code = 0;
};
// One record for the whole process, not one per feature object. JMResetThinFeatureFirstError has
// to run before a new run, or the reason of the previous run is kept and the new one is dropped.
ThinFirstError g_firstError;

// Looks up a definition and turns a 0 answer into kThinStatusMalformed. JMGetThinOffset and
// JMGetThinCode return the same status for a missing attribute or a wrong number of values, so a
// caller cannot tell these cases apart by the code. *def is written in either case.
int Definition(pf::ThinAttdef which, int* def) {
    *def = pf::GetThinAttdef(which);
    return *def ? GM_ERR_OK : kThinStatusMalformed;
}

// Same lookup for the general definitions. The two overloads let the flag templates below take
// either enum and pick the right table from the type of the argument.
int Definition(pf::Attdef which, int* def) {
    *def = pf::GetAttdef(which);
    return *def ? GM_ERR_OK : kThinStatusMalformed;
}

// A flag is an attribute without any value: its presence on the entity is the whole information.
// The new attribute's tag is dropped, since HasFlag and DeleteOf find it again by definition.
template <class Which>
int SetFlag(int entity, Which which) {
    int def = 0;
    if (int err = Definition(which, &def)) return err;
    int attrib = 0;
    return pf::AttribCreateEmpty(entity, def, &attrib);
}

// Answers 1 or 0 and has no way to report an error: a missing definition or a failing kernel query
// reads as "not flagged". Callers that must tell a failure from an absent flag cannot use it.
template <class Which>
int HasFlag(int entity, Which which) {
    int def = 0;
    if (Definition(which, &def)) return 0;
    int attrib = 0;
    return pf::EntityAskFirstAttrib(entity, def, &attrib) == GM_ERR_OK && attrib != 0 ? 1 : 0;
}

// Removes the entity's attributes of this one definition. The number deleted is dropped, so a
// caller does not learn from the result whether there was anything to delete.
template <class Which>
int DeleteOf(int entity, Which which) {
    int def = 0;
    if (int err = Definition(which, &def)) return err;
    int deleted = 0;
    return pf::EntityDeleteAttribs(entity, def, &deleted);
}

// A kernel block holding the values (none: null).
template <class T>
int HandOut(const std::vector<T>& values, T** out) {
    // A caller that passes null does not want the array, so nothing is allocated and the call
    // still succeeds.
    if (!out) return GM_ERR_OK;
    *out = nullptr;
    // Null with success is the answer for an empty list, so callers go by the count and not by the
    // pointer.
    if (values.empty()) return GM_ERR_OK;
    void* block = nullptr;
    // The block comes from the kernel's allocator and passes to the caller, who gives it back with
    // GM_MEMORY_free, as HandOutPairs does on its own failure path. Three ints, for example, take
    // 3 * sizeof(int) bytes.
    if (int err = pf::MemoryAlloc(values.size() * sizeof(T), &block)) return err;
    std::memcpy(block, values.data(), values.size() * sizeof(T));
    *out = static_cast<T*>(block);
    return GM_ERR_OK;
}

// One entry per attribute, not per entity: an entity with two attributes of the definition appears
// twice. On a failure the list may hold the owners read so far.
int OwnersOf(int part, int def, std::vector<int>& owners) {
    owners.clear();
    std::vector<int> attribs;
    if (int err = pf::PartAskAllAttribs(part, def, attribs)) return err;
    for (int a : attribs) {
        int owner = 0;
        if (int err = pf::AttribAskOwner(a, &owner)) return err;
        owners.push_back(owner);
    }
    return GM_ERR_OK;
}

// Owners of the definition that carry an offset, with it.
int OwnersWithOffsets(int part, int def, std::vector<int>& owners, std::vector<double>& offsets) {
    std::vector<int> all;
    if (int err = OwnersOf(part, def, all)) return err;
    owners.clear();
    offsets.clear();
    for (int owner : all) {
        double offset = 0.0;
        // Any failure to read the offset, not just a missing one, drops the owner without an
        // error. The result can therefore be shorter than the list from OwnersOf.
        if (JMGetThinOffset(owner, &offset) != GM_ERR_OK) continue;
        owners.push_back(owner);
        offsets.push_back(offset);
    }
    return GM_ERR_OK;
}

// Hands out two parallel arrays, where values[i] belongs to faces[i]. Each of the three outputs
// may be null when it is not wanted. The count is written first, so it is set even when an
// allocation fails afterwards.
int HandOutPairs(const std::vector<int>& owners, const std::vector<double>& offsets, int* count, int** faces,
                 double** values) {
    if (count) *count = static_cast<int>(owners.size());
    if (int err = HandOut(owners, faces)) return err;
    if (int err = HandOut(offsets, values)) {
        // The caller sees an error and will not free anything, so the first block is given back
        // here and its pointer cleared. Without this it would leak.
        if (faces && *faces) {
            GM_MEMORY_free(*faces);
            *faces = nullptr;
        }
        return err;
    }
    return GM_ERR_OK;
}

// The faces of the body that carry an offset and pass the test.
template <class Test>
int BodyOffsetFaces(int body, Test test, int* count, int** faces, double** offsets) {
    std::vector<int> all, owners;
    std::vector<double> values;
    if (int err = pf::BodyAskFaces(body, all)) return err;
    for (int face : all) {
        double offset = 0.0;
        // The offset is asked first, so the test runs just for faces that have one. A face whose
        // offset cannot be read is passed over without an error.
        if (JMGetThinOffset(face, &offset) != GM_ERR_OK || !test(face)) continue;
        owners.push_back(face);
        values.push_back(offset);
    }
    return HandOutPairs(owners, values, count, faces, offsets);
}

// Shared by both forms of the re-attachment.
template <class Copy>
int Reattach(int body, const TAG_LIST& thickFaces, const TAG_LIST& neighbourFaces, Copy copy) {
    // Working copies, because sources are crossed out below by setting them to 0 while the
    // caller's lists stay as they are. Take thick {10, 11} and neighbours {20}: a body face with
    // code 10 leaves {0, 11} and {20}, and a face without a code on the surface of 11 then gets
    // the attributes of 11.
    std::vector<int> thick(thickFaces.Data(), thickFaces.Data() + thickFaces.Count());
    std::vector<int> neighbours(neighbourFaces.Data(), neighbourFaces.Data() + neighbourFaces.Count());
    std::vector<int> faces, pending;
    if (int err = pf::BodyAskFaces(body, faces)) return err;
    for (int face : faces) {
        int code = 0;
        // A face without a readable code is taken as one that lost its attributes. It waits until
        // every face has been seen, since only then is it known which sources are still unclaimed.
        if (JMGetThinCode(face, &code) != GM_ERR_OK) {
            pending.push_back(face);
            continue;
        }
        bool cleared = false;
        // The codes are compared with the tags in the lists, so a code must hold the tag of the
        // source face. The loop runs on after a hit so that a tag listed twice is crossed out in
        // both places.
        for (int& t : thick)
            if (t == code) {
                t = 0;
                cleared = true;
            }
        // The neighbours are searched just when no thick face matched, so a tag in both lists is
        // crossed out among the thick faces and stays open among the neighbours.
        if (!cleared)
            for (int& n : neighbours)
                if (n == code) n = 0;
    }
    // Thick sources are tried before neighbours, and the first one on the same surface wins, so
    // the order of the lists decides between several matches. A source is not crossed out here:
    // when one face was split in two, both parts get its attributes.
    for (int face : pending) {
        int source = 0;
        for (int t : thick)
            if (t && JMAreFacesCoincident(face, t)) {
                source = t;
                break;
            }
        if (!source)
            for (int n : neighbours)
                if (n && JMAreFacesCoincident(face, n)) {
                    source = n;
                    break;
                }
        // A face that matches no source stays without attributes, and this is not an error.
        if (source)
            if (int err = copy(face, source)) return err;
    }
    return GM_ERR_OK;
}

}  // namespace

// ---- values ----------------------------------------------------------------------

int JMSetThinOffset(int face, double offset) {
    // The attribute is created empty and its field 0 filled afterwards. An offset the face already
    // has is not looked for or removed here.
    int def = 0;
    if (int err = Definition(pf::ThinAttdef::Offset, &def)) return err;
    int attrib = 0;
    if (int err = pf::AttribCreateEmpty(face, def, &attrib)) return err;
    return pf::AttribSetDoubles(attrib, 0, {offset});
}

// Reads the first offset attribute and accepts it just when field 0 holds exactly one value. On
// any failure *offset keeps what the caller put there, so the status has to be checked before the
// value is used.
int JMGetThinOffset(int entity, double* offset) {
    int def = 0;
    if (int err = Definition(pf::ThinAttdef::Offset, &def)) return err;
    int attrib = 0;
    if (int err = pf::EntityAskFirstAttrib(entity, def, &attrib)) return err;
    if (!attrib) return kThinStatusMalformed;
    std::vector<double> values;
    if (int err = pf::AttribAskDoubles(attrib, 0, values)) return err;
    if (values.size() != 1) return kThinStatusMalformed;
    *offset = values[0];
    return GM_ERR_OK;
}

int JMSetThinCode(int entity, int code) {
    int def = 0;
    if (int err = Definition(pf::ThinAttdef::Code, &def)) return err;
    return pf::AttribCreateInt(entity, def, code);
}

// Reads the first code alone. A face that carries several needs JMCollectThinCodes, which goes
// through all of them.
int JMGetThinCode(int entity, int* code) {
    int def = 0;
    if (int err = Definition(pf::ThinAttdef::Code, &def)) return err;
    int attrib = 0;
    if (int err = pf::EntityAskFirstAttrib(entity, def, &attrib)) return err;
    if (!attrib) return kThinStatusMalformed;
    std::vector<int> values;
    if (int err = pf::AttribAskInts(attrib, 0, values)) return err;
    if (values.size() != 1) return kThinStatusMalformed;
    *code = values[0];
    return GM_ERR_OK;
}

// Adds to the list without clearing it, so codes of several entities can be gathered in one. An
// entity without codes adds nothing and succeeds; a malformed attribute stops the walk with the
// earlier codes already added.
int JMCollectThinCodes(int entity, TAG_LIST* codes) {
    int def = 0;
    if (int err = Definition(pf::ThinAttdef::Code, &def)) return err;
    std::vector<int> attribs;
    if (int err = pf::EntityAskAttribs(entity, def, attribs)) return err;
    for (int a : attribs) {
        std::vector<int> values;
        if (int err = pf::AttribAskInts(a, 0, values)) return err;
        if (values.size() != 1) return kThinStatusMalformed;
        codes->Add(values[0]);
    }
    return GM_ERR_OK;
}

// ---- flags ---------------------------------------------------------------------------

int JMSetThinFaceFlag(int entity) { return SetFlag(entity, pf::ThinAttdef::ThickFace); }
int JMSetThinNeighbourFlag(int entity) { return SetFlag(entity, pf::ThinAttdef::Neighbour); }
int JMSetThinCapFlag(int entity) { return SetFlag(entity, pf::ThinAttdef::Cap); }
int JMHasThinFaceFlag(int entity) { return HasFlag(entity, pf::ThinAttdef::ThickFace); }
int JMHasThinNeighbourFlag(int entity) { return HasFlag(entity, pf::ThinAttdef::Neighbour); }
int JMHasThinCapFlag(int entity) { return HasFlag(entity, pf::ThinAttdef::Cap); }
// The mark and the hollow flag below use general definitions, not thin ones.
// JMDeleteThinFaceAttributes leaves both in place.
int JMSetThinMark(int entity) { return SetFlag(entity, pf::Attdef::Mark); }
int JMHasThinMark(int entity) { return HasFlag(entity, pf::Attdef::Mark); }
// The hollow flag is stored under the TempBody definition although it sits on faces. Setting,
// asking and deleting must all name this same definition.
int JMSetThinHollowFlag(int entity) { return SetFlag(entity, pf::Attdef::TempBody); }
int JMHasThinHollowFlag(int entity) { return HasFlag(entity, pf::Attdef::TempBody); }
int JMDeleteThinNeighbourFlags(int entity) { return DeleteOf(entity, pf::ThinAttdef::Neighbour); }

// Takes the flag off the faces of the body, one by one. The first failure ends the walk, so later
// faces may still carry it.
int JMDeleteThinHollowFlags(int body) {
    std::vector<int> faces;
    if (int err = pf::BodyAskFaces(body, faces)) return err;
    for (int face : faces)
        if (int err = DeleteOf(face, pf::Attdef::TempBody)) return err;
    return GM_ERR_OK;
}

// ---- owners --------------------------------------------------------------------------

int JMAskAttributeOwners(int attdef, int** owners, int* count, int part) {
    if (!attdef) return kThinStatusMalformed;
    std::vector<int> all;
    if (int err = OwnersOf(part, attdef, all)) return err;
    if (count) *count = static_cast<int>(all.size());
    return HandOut(all, owners);
}

int JMAskAttributeOwnersWithOffsets(int part, int attdef, int* count, int** owners, double** offsets) {
    // The wrappers below pass the result of GetThinAttdef straight on, so a definition that is not
    // there arrives as 0 and is turned into an error at this point.
    if (!attdef) return kThinStatusMalformed;
    std::vector<int> faces;
    std::vector<double> values;
    if (int err = OwnersWithOffsets(part, attdef, faces, values)) return err;
    return HandOutPairs(faces, values, count, owners, offsets);
}

// A face with the flag but no readable offset is missing from the answer, and the same holds for
// the caps below. The neighbours are listed with or without an offset.
int JMAskThinFaces(int part, int* count, int** faces, double** offsets) {
    return JMAskAttributeOwnersWithOffsets(part, pf::GetThinAttdef(pf::ThinAttdef::ThickFace), count, faces, offsets);
}

int JMAskThinCapFaces(int part, int* count, int** faces, double** offsets) {
    return JMAskAttributeOwnersWithOffsets(part, pf::GetThinAttdef(pf::ThinAttdef::Cap), count, faces, offsets);
}

int JMAskThinNeighbourFaces(int part, int* count, int** owners) {
    return JMAskAttributeOwners(pf::GetThinAttdef(pf::ThinAttdef::Neighbour), owners, count, part);
}

// Here the offset definition itself selects the owners, so faces appear whatever flags they have.
int JMAskThinOffsetOwners(int part, int* count, int** owners, double** offsets) {
    return JMAskAttributeOwnersWithOffsets(part, pf::GetThinAttdef(pf::ThinAttdef::Offset), count, owners, offsets);
}

int JMAskOpenThinFaces(int body, int* count, int** faces) {
    int def = 0;
    if (int err = Definition(pf::ThinAttdef::ThickFace, &def)) return err;
    std::vector<int> owners;
    std::vector<double> offsets;
    if (int err = OwnersWithOffsets(body, def, owners, offsets)) return err;
    // Thick faces with an offset of practically zero are the open ones. With offsets {2.0, 0.0} on
    // faces {10, 11}, just 11 is handed out. A thick face without any offset is not counted as
    // open.
    TAG_LIST open;
    for (size_t i = 0; i < owners.size(); ++i)
        if (std::fabs(offsets[i]) < kZeroOffset) open.Add(owners[i]);
    std::vector<int> out = pf::TagsOf(open);
    if (count) *count = static_cast<int>(out.size());
    return HandOut(out, faces);
}

// Together with JMAskFlaggedOffsetFaces this sorts the faces that have an offset: a hollow flag
// puts a face in the other list, neither flag nor mark puts it here, and a mark alone keeps it out
// of both.
int JMAskHollowOffsetFaces(int body, int* count, int** faces, double** offsets) {
    return BodyOffsetFaces(
        body, [](int f) { return !JMHasThinMark(f) && !JMHasThinHollowFlag(f); }, count, faces, offsets);
}

int JMAskFlaggedOffsetFaces(int body, int* count, int** faces, double** offsets) {
    return BodyOffsetFaces(body, [](int f) { return JMHasThinHollowFlag(f) != 0; }, count, faces, offsets);
}

// ---- deletion and copies -----------------------------------------------------------

int JMDeleteThinFaceAttributes(int entity) {
    // Stops at the first failure, so the definitions later in this list may still be on the
    // entity. JMDeleteThinAttributes goes on instead.
    for (pf::ThinAttdef which : {pf::ThinAttdef::Offset, pf::ThinAttdef::Code, pf::ThinAttdef::Neighbour,
                                 pf::ThinAttdef::Cap, pf::ThinAttdef::ThickFace})
        if (int err = DeleteOf(entity, which)) return err;
    return GM_ERR_OK;
}

// Every attribute of the thin definitions and of MARK, KEEP and the
// temporary face mark in the part. A temporary attribute left behind would
// be saved with the part, so the first failure is answered (after trying
// the rest).
int JMDeleteThinAttributes(int part) {
    // The TempBody definition is not in this list, so hollow flags survive the call;
    // JMDeleteThinHollowFlags removes them.
    std::vector<int> defs;
    for (pf::ThinAttdef which : {pf::ThinAttdef::Offset, pf::ThinAttdef::Code, pf::ThinAttdef::Neighbour,
                                 pf::ThinAttdef::Cap, pf::ThinAttdef::ThickFace})
        defs.push_back(pf::GetThinAttdef(which));
    for (pf::Attdef which : {pf::Attdef::Mark, pf::Attdef::Keep, pf::Attdef::TempFace})
        defs.push_back(pf::GetAttdef(which));
    int first = GM_ERR_OK;
    for (int def : defs) {
        if (!def) {
            // A missing definition is remembered as a failure but does not keep the remaining
            // definitions from being cleaned.
            if (!first) first = kThinStatusMalformed;
            continue;
        }
        std::vector<int> attribs;
        int err = pf::PartAskAllAttribs(part, def, attribs);
        // Each attribute is tried even after one could not be deleted, and err keeps the earliest
        // failure of this definition.
        for (int a : attribs)
            if (int e = pf::Delete(a); e && !err) err = e;
        if (err && !first) first = err;
    }
    return first;
}

// The destination comes first here, while JMCopyThinAttributesEx takes the source first; both are
// plain ints, so check the order at each call. What the source lacks is skipped, and what the
// destination already has is not removed.
int JMCopyThinAttributes(int destination, int source) {
    int code = 0;
    if (JMGetThinCode(source, &code) == GM_ERR_OK)
        if (int err = JMSetThinCode(destination, code)) return err;
    double offset = 0.0;
    if (JMGetThinOffset(source, &offset) == GM_ERR_OK)
        if (int err = JMSetThinOffset(destination, offset)) return err;
    if (JMHasThinFaceFlag(source))
        if (int err = JMSetThinFaceFlag(destination)) return err;
    if (JMHasThinNeighbourFlag(source))
        if (int err = JMSetThinNeighbourFlag(destination)) return err;
    if (JMHasThinCapFlag(source))
        if (int err = JMSetThinCapFlag(destination)) return err;
    return GM_ERR_OK;
}

int JMCopyThinAttributesEx(int source, int destination) {
    // The code becomes the tag of the source itself, not the code the source carries. With source
    // 11 whose own code is 7, the copy gets 11 here and 7 from JMCopyThinAttributes.
    if (int err = JMSetThinCode(destination, source)) return err;
    double offset = 0.0;
    if (JMGetThinOffset(source, &offset) == GM_ERR_OK)
        if (int err = JMSetThinOffset(destination, offset)) return err;
    // Mark, neighbour and hollow flag are carried over in this form. The thick face and cap flags
    // are not, unlike in JMCopyThinAttributes.
    if (JMHasThinMark(source))
        if (int err = JMSetThinMark(destination)) return err;
    if (JMHasThinNeighbourFlag(source))
        if (int err = JMSetThinNeighbourFlag(destination)) return err;
    if (JMHasThinHollowFlag(source))
        if (int err = JMSetThinHollowFlag(destination)) return err;
    return GM_ERR_OK;
}

int JMReattachThinAttributes(int body, const TAG_LIST& thickFaces, const TAG_LIST& neighbourFaces) {
    return Reattach(body, thickFaces, neighbourFaces, [](int face, int source) {
        return JMCopyThinAttributes(face, source);
    });
}

// Same matching as above, but a new face gets the tag of its source as code and so counts as
// claimed in a later re-attachment.
int JMReattachThinAttributesEx(int body, const TAG_LIST& thickFaces, const TAG_LIST& neighbourFaces) {
    return Reattach(body, thickFaces, neighbourFaces, [](int face, int source) {
        return JMCopyThinAttributesEx(source, face);
    });
}

// ---- geometry and topology tests -------------------------------------------------

// The faces' surfaces are one (a face the kernel made new on the surface of
// a source face stands for it, whichever way it faces).
int JMAreFacesCoincident(int face, int other) {
    // Just the surfaces are compared, not the extent of the faces: two separate faces on one plane
    // are coincident. The senses are asked because the call returns them and are then ignored. A
    // failing query answers 0, the same as "not coincident".
    int a = 0, b = 0;
    bool senseA = true, senseB = true, coincident = false;
    if (pf::FaceAskOrientedSurface(face, &a, &senseA) || pf::FaceAskOrientedSurface(other, &b, &senseB)) return 0;
    if (pf::GeomIsCoincident(a, b, &coincident)) return 0;
    return coincident ? 1 : 0;
}

// An edge is interior when it has exactly two faces and both are thick. An edge with one face,
// with three or more, or one that cannot be queried answers 0.
int JMIsThinInteriorEdge(int edge) {
    std::vector<int> faces;
    if (pf::EdgeAskFaces(edge, faces) || faces.size() != 2) return 0;
    return JMHasThinFaceFlag(faces[0]) && JMHasThinFaceFlag(faces[1]) ? 1 : 0;
}

int JMIsThinBoundaryEdge(int edge) {
    std::vector<int> faces;
    if (pf::EdgeAskFaces(edge, faces)) return 0;
    // The free edge of a sheet has a single face, so it bounds the thick region exactly when that
    // face is thick.
    if (faces.size() == 1) return JMHasThinFaceFlag(faces[0]);
    if (faces.size() != 2) return 0;
    // Between two faces, one must be thick and the other flagged as neighbour, in either order. A
    // thick face next to a face without flags gives 0, so the neighbour flags have to be set
    // before this is asked.
    const bool a = JMHasThinFaceFlag(faces[0]) && JMHasThinNeighbourFlag(faces[1]);
    const bool b = JMHasThinFaceFlag(faces[1]) && JMHasThinNeighbourFlag(faces[0]);
    return a || b ? 1 : 0;
}

int JMCollectCommonEdges(const TAG_LIST& facesA, const TAG_LIST& facesB, TAG_LIST* edges) {
    for (int i = 0; i < facesA.Count(); ++i) {
        if (!facesA[i]) continue;
        for (int k = 0; k < facesB.Count(); ++k) {
            if (!facesB[k]) continue;
            std::vector<int> common;
            // A pair that cannot be queried is skipped like a pair without common edges, so the
            // function reports success in either case. Zero tags in the lists are passed over as
            // well.
            if (pf::FaceFindEdgesCommon(facesA[i], facesB[k], common)) continue;
            for (int e : common) edges->Add(e);
        }
    }
    return GM_ERR_OK;
}

int JMCollectBodyFaces(int face, ThinFaceTest test, const TAG_LIST* context, TAG_LIST* faces) {
    // The context list matters just for the thick face test, where it names faces to leave out;
    // with the cap test it is ignored. The starting face gets no special treatment and is added
    // only if it passes.
    auto passes = [&](int f) {
        if (test == ThinFaceTest::CapFlag) return JMHasThinCapFlag(f) != 0;
        return JMHasThinFaceFlag(f) && !(context && context->Contains(f));
    };
    std::vector<int> bodyFaces;
    int body = 0;
    // The kernel's own error code is not passed on: each failure here, and a body without faces,
    // gives the same status.
    if (pf::FaceAskBody(face, &body) || pf::BodyAskFaces(body, bodyFaces)) return kThinStatusMalformed;
    if (bodyFaces.empty()) return kThinStatusMalformed;
    // All faces of one body: one pass adds every face that passes.
    for (int f : bodyFaces)
        if (!faces->Contains(f) && passes(f)) faces->Add(f);
    return GM_ERR_OK;
}

// Answers 0 both for an edge that does not touch the face and for a failed query. If the edge has
// two fins on the face, the first one in the kernel's order is returned.
int JMFinOfEdgeOnFace(int edge, int face) {
    std::vector<int> fins;
    if (pf::EdgeAskFins(edge, fins)) return 0;
    for (int fin : fins) {
        int f = 0;
        if (pf::FinAskFace(fin, &f) == GM_ERR_OK && f == face) return fin;
    }
    return 0;
}

int JMCollectNeighbourFaces(const TAG_LIST& thickFaces, TAG_LIST* neighbours) {
    for (int i = 0; i < thickFaces.Count(); ++i) {
        if (!thickFaces[i]) continue;
        TAG_LIST adjacent;
        if (int err = CollectAdjacentFaces(thickFaces[i], &adjacent)) return err;
        // Thick faces that touch each other are not neighbours, so members of the input list are
        // left out. Results are added to what the list already holds.
        for (int k = 0; k < adjacent.Count(); ++k)
            if (adjacent[k] && !thickFaces.Contains(adjacent[k])) neighbours->Add(adjacent[k]);
    }
    return GM_ERR_OK;
}

// Faces across the inner loops of the sheet's flagged faces that are not
// thick faces go; an inner loop that borders no thick face is closed.
int JMDeleteThinSheetInnerLoops(int sheet, int flag, TAG_LIST* codes) {
    std::vector<int> faces;
    if (int err = pf::BodyAskFaces(sheet, faces)) return err;
    // Faces and loops are collected first and deleted after the walk, because deleting during it
    // would change the very faces and loops being read.
    TAG_LIST doomedFaces, doomedLoops;
    for (int face : faces) {
        // A nonzero flag works on the thick faces, 0 on the caps. In both cases the faces across a
        // loop are judged by the thick face flag.
        const bool flagged = flag ? JMHasThinFaceFlag(face) != 0 : JMHasThinCapFlag(face) != 0;
        if (!flagged) continue;
        std::vector<int> loops;
        if (int err = pf::FaceAskLoops(face, loops)) return err;
        for (int loop : loops) {
            int type = 0;
            if (int err = pf::LoopAskType(loop, &type)) return err;
            if (type != GM_LOOP_type_inner && type != GM_LOOP_type_inner_singular) continue;
            std::vector<int> fins;
            if (int err = pf::LoopAskFins(loop, fins)) return err;
            bool bordersThick = false;
            for (int fin : fins) {
                int edge = 0;
                if (int err = pf::FinAskEdge(fin, &edge)) return err;
                std::vector<int> edgeFaces;
                if (int err = pf::EdgeAskFaces(edge, edgeFaces)) return err;
                for (int other : edgeFaces) {
                    if (other == face) continue;
                    // One thick face along the loop is enough to keep the loop, but faces across
                    // it without the flag are still removed. For a loop bordered by thick 10 and
                    // plain 12, face 12 goes and the loop is not put on the list.
                    if (JMHasThinFaceFlag(other))
                        bordersThick = true;
                    else
                        doomedFaces.Add(other);
                }
            }
            if (!bordersThick) doomedLoops.Add(loop);
        }
    }
    for (int f : pf::TagsOf(doomedFaces)) {
        if (codes) {
            int code = 0;
            // The code has to be read before the face is deleted, since the attribute goes with
            // it. Removing it keeps the caller's list to codes of faces that still exist; a face
            // without a code changes nothing there.
            if (JMGetThinCode(f, &code) == GM_ERR_OK) codes->Remove(code);
        }
        if (int err = pf::FaceDeleteFromSheet(f)) return err;
    }
    for (int loop : pf::TagsOf(doomedLoops)) {
        // Deleting the faces above can already have taken this loop away, so its tag is checked
        // before it is used again.
        if (!pf::IsEntity(loop)) continue;
        if (int err = pf::LoopDeleteFromSheet(loop)) return err;
    }
    return GM_ERR_OK;
}

// ---- first failure -------------------------------------------------------------------

void JMResetThinFeatureFirstError() { g_firstError = ThinFirstError{}; }

// The first code stays until the reset: after calls with 5 and then 7, the answer is 5. A call
// with 0 also takes the place, and later codes are then ignored.
void JMSetThinFeatureFirstError(int code) {
    if (g_firstError.set) return;
    g_firstError.set = true;
    g_firstError.code = code;
}

// 0 stands for "nothing recorded" and for a recorded 0 alike.
int JMGetThinFeatureFirstError() { return g_firstError.set ? g_firstError.code : 0; }

// ---- naming ---------------------------------------------------------------------------

// Each face of the thin body is named after every base-body face its codes
// name; a face without a code keeps no name. Edges keep none.
int JMNameThinFeatureTopology(IUnknown* domain, int featureId, int contextBody, int thinBody) {
    std::vector<int> faces;
    if (int err = pf::BodyAskFaces(thinBody, faces)) return err;
    for (int face : faces) {
        // Old names go first, so that a face ends up with just the names made from its codes. The
        // return value of this function mixes HRESULTs and kernel errors, so callers can rely on 0
        // for success but must not test it with FAILED alone.
        if (HRESULT hr = pf::RemoveNames(face); FAILED(hr)) return hr;
        TAG_LIST codes;
        if (int err = JMCollectThinCodes(face, &codes)) return err;
        // A face with codes 10 and 11 gets two names, one from each. The codes are used as entity
        // tags, so the faces they name must still exist when this runs.
        for (int code : pf::TagsOf(codes))
            if (HRESULT hr = pf::NameFromEntity(domain, code, face, featureId, contextBody); FAILED(hr)) return hr;
    }
    std::vector<int> edges;
    if (int err = pf::BodyAskEdges(thinBody, edges)) return err;
    for (int edge : edges)
        if (pf::IsNamed(edge))
            if (HRESULT hr = pf::RemoveNames(edge); FAILED(hr)) return hr;
    return GM_ERR_OK;
}
