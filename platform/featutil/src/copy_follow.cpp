// Labels on many entities, the attributes a group of copies takes over, and
// the data of sheet-metal wall and bend faces (the ints of the face's
// sheet-metal attribute after its kind and side: data ids, then link ids).

#include "featutil/fu_copy_follow.h"

#include <algorithm>
#include <vector>

#include "featutil/featutil.h"
#include "featutil/fu_geometry.h"
#include "featutil/fu_pattern.h"

#include <gmkernel/gm.h>
#include <gmkernel/gm_attrib.h>

namespace {

// Positions in the sheet-metal attribute's ints.
constexpr int kSheetDataAt = 2;
// The ints run kind, side, data id1, data id2, link id1, link id2. Each pair therefore starts at
// its constant and takes two places.
constexpr int kSheetLinkAt = 4;
constexpr int kSheetInts = 6;

// The list is replaced when the read succeeds and left alone otherwise. The kernel's array is
// freed on both paths.
int attribInts(int attrib, std::vector<int>& out) {
    int n = 0;
    int* v = nullptr;
    const int err = GM_ATTRIB_ask_ints(attrib, 0, &n, &v);
    if (err == GM_ERR_OK) out.assign(v, v + n);
    if (v) GM_MEMORY_free(v);
    return err;
}

// An attribute too short for the pair is no error and reads as {0, 0}. A face marked by
// FuSetSheetMetalFace alone has two ints, so both its data (needs 4) and its link (needs 6) read
// as zero.
int askPair(int attrib, int at, FuSheetMetalData* data) {
    if (!data) return GM_ERR_bad_argument;
    *data = FuSheetMetalData{0, 0};
    std::vector<int> v;
    const int err = attribInts(attrib, v);
    if (err != GM_ERR_OK) return err;
    if (v.size() >= size_t(at + 2)) *data = FuSheetMetalData{v[size_t(at)], v[size_t(at) + 1]};
    return GM_ERR_OK;
}

// Reads the whole list, changes two places and writes it all back, so kind, side and the other
// pair survive. A list of two ints grows to six with zeros first; without that the writes at 4 and
// 5 would run past its end.
int setPair(int attrib, int at, const FuSheetMetalData& data) {
    std::vector<int> v;
    const int err = attribInts(attrib, v);
    if (err != GM_ERR_OK) return err;
    if (v.size() < size_t(kSheetInts)) v.resize(size_t(kSheetInts), 0);
    v[size_t(at)] = data.id1;
    v[size_t(at) + 1] = data.id2;
    return GM_ATTRIB_set_ints(attrib, 0, int(v.size()), v.data());
}

// The highest data serial among the sheet-metal faces of the attribute's body.
int highestSerial(int attrib, int* serial) {
    *serial = 0;
    // The attribute leads to its face and the face to the body, so the serial is searched over the
    // body that holds the marked face.
    GM_tag_t face = 0, body = 0;
    int err = GM_ATTRIB_ask_owner(attrib, &face);
    if (err == GM_ERR_OK) err = GM_FACE_ask_body(face, &body);
    if (err != GM_ERR_OK) return err;
    int n = 0;
    GM_tag_t* faces = nullptr;
    if ((err = GM_BODY_ask_faces(body, &n, &faces)) != GM_ERR_OK) return err;
    for (int i = 0; i < n; ++i) {
        int a = FuAskWallFaceAttrib(faces[i]);
        if (!a) a = FuAskBendFaceAttrib(faces[i]);
        FuSheetMetalData d{}, l{};
        // Faces without a wall or bend mark, or whose ints can't be read, are passed over. Link
        // serials count as well as data serials, so a new serial can't repeat one that a link on
        // this body still names.
        if (!a || askPair(a, kSheetDataAt, &d) != GM_ERR_OK || askPair(a, kSheetLinkAt, &l) != GM_ERR_OK) continue;
        *serial = std::max({*serial, d.id2, l.id2});
    }
    GM_MEMORY_free(faces);
    return GM_ERR_OK;
}

}  // namespace

extern "C" {

// Stops at the first entity that refuses its label. Those before it keep theirs, so an error can
// leave the set half labelled.
int FuSetLabels(int labelAttdef, int label, int count, const int* entities) {
    if (count < 0 || (count > 0 && !entities)) return GM_ERR_bad_argument;
    for (int i = 0; i < count; ++i)
        if (int err = FuSetLabel(labelAttdef, label, entities[i])) return err;
    return GM_ERR_OK;
}

int FuSetGroupMembership(int oldGroup, int newGroup, int reserved) {
    if (reserved != 0) return GM_ERR_bad_argument;
    // Both tags must be groups before any attribute is read, so a wrong second tag fails with
    // nothing copied.
    for (int g : {oldGroup, newGroup}) {
        int cls = 0;
        if (int err = GM_ENTITY_ask_class(g, &cls)) return err;
        if (cls != GM_CLASS_group) return GM_ERR_wrong_class;
    }
    int n = 0;
    GM_tag_t* attribs = nullptr;
    int err = GM_ENTITY_ask_attribs(oldGroup, 0, &n, &attribs);
    if (err != GM_ERR_OK) return err;
    const int occurrence = FuAskPatternOccurrenceAttdef();
    const int data = FuAskPatternDataAttdef();
    for (int i = 0; i < n && err == GM_ERR_OK; ++i) {
        GM_tag_t def = 0;
        if ((err = GM_ATTRIB_ask_attdef(attribs[i], &def)) != GM_ERR_OK) break;
        // Pattern occurrence and pattern data stay with the old group; every other attribute is
        // copied to the new one. An error ends the loop, and copies made up to then remain on the
        // new group.
        if (def == occurrence || def == data) continue;
        GM_tag_t copy = 0;
        err = GM_ATTRIB_copy(attribs[i], newGroup, &copy);
    }
    GM_MEMORY_free(attribs);
    return err;
}

int FuAskSheetMetalData(int attrib, FuSheetMetalData* data) { return askPair(attrib, kSheetDataAt, data); }

int FuAskSheetMetalLink(int attrib, FuSheetMetalData* link) { return askPair(attrib, kSheetLinkAt, link); }

int FuIsSheetMetalDataValid(const FuSheetMetalData* data) { return data && data->id1 > 0 && data->id2 > 0 ? 1 : 0; }

int FuSetSheetMetalData(int attrib, FuSheetMetalData* data, int keep) {
    if (!data || data->id1 <= 0) return GM_ERR_bad_argument;
    FuSheetMetalData next = *data;
    // Without keep, id2 becomes one above the highest serial on the body: with serials 3 and 7 in
    // use the face gets 8. With keep, the caller's id2 is used and must already be positive. The
    // caller's data is updated once the attribute has been written, so a failure leaves it as it
    // was.
    if (!keep) {
        int serial = 0;
        if (int err = highestSerial(attrib, &serial)) return err;
        next.id2 = serial + 1;
    }
    if (!FuIsSheetMetalDataValid(&next)) return GM_ERR_bad_argument;
    if (int err = setPair(attrib, kSheetDataAt, next)) return err;
    *data = next;
    return GM_ERR_OK;
}

// Unlike FuSetSheetMetalData this neither numbers nor validates the pair, so {0, 0} can be written
// to clear it.
int FuCopySheetMetalData(int attrib, const FuSheetMetalData* data, int link) {
    if (!data) return GM_ERR_bad_argument;
    return setPair(attrib, link ? kSheetLinkAt : kSheetDataAt, *data);
}

}  // extern "C"
