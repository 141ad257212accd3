// Scenario of the example host: stitch and label welds on fillet beads.
// A base plate 200 x 160 x 10 mm with a web 200 long, 10 thick and 80 tall
// standing on it at y 75 .. 85; a fillet weld in the corner on the base side
// with legs 6 along the base and 4 up the web (12 mm², 2,400 mm³, 5 faces).
// Stitched along its toe on the base from x = 0: type 1 with beads 50 and
// gaps 25 (gaps 50–75 and 125–150: 1,800 mm³, 15 faces, 3 pieces, label
// "50.00 mm-75.00 mm"); type 2 with offsets 10 / 15 (beads 10–60, 85–135,
// 160–185: 1,500 mm³); type 3 (175 kept: 2,100 mm³, 5 faces). A pipe r 20
// on the plate gets a ring bead of legs 6 (2,488.141 mm³); stitched along its
// toe circle r 26 with beads 30 and gaps 20: 1,574.295 mm³ = 792π ×
// 103.363 / 163.363, 3 pieces. A label weld on the corner bead's root edge
// puts the weld's two member records on it. Last the corner fillet's leg
// along the base grows to 8 upstream: the type-3 stitch regenerates (16 ×
// 175 = 2,800 mm³) and stored paths to its two end faces find them again.
#include "example_output.h"

#include <featutil/featutil.h>
#include <featutil/fu_weld.h>
#include <gmkernel/gm.h>
#include <gmkernel/gm_group.h>
#include <gmkernel/testkit.h>
#include <host/host.h>
#include <namingsvc/namingsvc.h>
#include <tarnbrook/weld_interfaces.h>

#include <cmath>
#include <cstdio>
#include <cstdint>
#include <cstring>
#include <functional>
#include <memory>
#include <string>
#include <vector>

using namespace tbhost;

namespace {

// Bodies are modelled in metres, so a volume from the kernel is in cubic metres and takes 1000^3
// to become cubic millimetres.
constexpr double kSwsMm3 = 1e9;
// Slots in the stitch's argument table. Stitch() fills 0 to 12 and leaves 13 to 16 unset.
constexpr int kSwsStitchInputs = 17;
// Slots in the label weld's argument table. Label() fills 0 to 3 and leaves the rest unset.
constexpr int kSwsLabelInputs = 8;

// A member part of the weld, as a weldment hands it on.
class SwsMember final : public ComObject<SwsMember, IJWeldMemberObject, IJWeldMemberPart> {
public:
    // The id goes into the data record as well as id_, so that GetData and GetIdentifier name the
    // same member.
    explicit SwsMember(int id) : id_(id) { data_.ints[0] = id; }
    HRESULT GetIdentifier(WeldMemberPartIdentifier* identifier) override {
        identifier->values[0] = 1;
        identifier->values[1] = id_;
        identifier->values[2] = identifier->values[3] = 0;
        return S_OK;
    }
    HRESULT GetData(WeldMemberPartData* data) override {
        *data = data_;
        return S_OK;
    }
    // The style name is a fresh BSTR on each call, which by COM convention the caller frees. There
    // is no second string, hence the null.
    HRESULT GetLabelStyle(BSTR* style, BSTR* second, int* flag) override {
        static const OLECHAR name[] = {'N', 'o', 'r', 'm', 'a', 'l', 0};
        *style = SysAllocString(name);
        *second = nullptr;
        *flag = 0;
        return S_OK;
    }

private:
    int id_;
    WeldMemberPartData data_;
};

// The volume stays 0 if the kernel gives no mass, which cannot match the positive volumes the
// cases expect.
double SwsVolume(int body) {
    double v = 0;
    GM_TEST_ask_mass(body, &v);
    return v * kSwsMm3;
}

// Counts the solid regions of one body. The beads left by a stitch are separate solids within the
// same body, so this tells 3 beads from 1; void regions are passed over.
int SwsPieces(int body) {
    int n = 0;
    for (int r : AskTags(GM_BODY_ask_regions, body)) {
        GM_logical_t solid = 0;
        if (GM_REGION_is_solid(r, &solid) == GM_ERR_OK && solid) ++n;
    }
    return n;
}

// Reads string field 1 of the first weld attribute found on the body and copies it before the
// kernel's memory is freed. A body without the attribute gives an empty text, which fails the
// comparison in SwsReport.
std::string SwsLabel(int body) {
    int attdef = 0;
    FuAskWeldAttdef(&attdef);
    int n = 0;
    GM_tag_t* a = nullptr;
    std::string text;
    if (GM_PART_ask_all_attribs(body, attdef, &n, &a) == GM_ERR_OK && n > 0) {
        char* t = nullptr;
        GM_ATTRIB_ask_string(a[0], 1, &t);
        text = t ? t : "";
        GM_MEMORY_free(t);
    }
    GM_MEMORY_free(a);
    return text;
}

// Evaluates the curve halfway through the edge's parameter interval. On a straight edge that is
// the midpoint; on a full circle it is merely some point of the circle, which is enough for the
// ring's toe because that one is recognised by its radius.
tagGPosition SwsMid(int edge) {
    GM_tag_t curve = 0;
    GM_interval_t iv{};
    GM_EDGE_ask_curve(edge, &curve);
    GM_EDGE_find_interval(edge, &iv);
    GM_vector_t p{};
    GM_CURVE_eval(curve, 0.5 * (iv.value[0] + iv.value[1]), 0, &p);
    return {p.coord[0], p.coord[1], p.coord[2]};
}

// Returns the first edge whose middle point passes the test, or 0 if none does. A test that fits
// several edges depends on the kernel's edge order, so it should be written to fit one.
int SwsEdge(int body, const std::function<bool(const tagGPosition&)>& at) {
    for (int e : AskTags(GM_BODY_ask_edges, body))
        if (at(SwsMid(e))) return e;
    return 0;
}

// The tolerance is absolute and meant for millimetres; callers convert with ToMm first. On raw
// metres it would be a thousand times looser.
bool Near(double a, double b) { return std::fabs(a - b) < 1e-6; }

// Turns an entity into the bytes of a stored path, which can outlive the entity's tag. The bytes
// are copied before both the kernel-side buffer and the path are freed; a failure gives an empty
// vector.
std::vector<std::uint8_t> SwsPath(int entity, int body, IUnknown* domain) {
    NmPath* path = nullptr;
    std::vector<std::uint8_t> bytes;
    if (FAILED(NmCreateEntityPath(entity, body, domain, &path, nullptr, 1)) || !path) return bytes;
    int length = 0;
    unsigned char* data = nullptr;
    if (SUCCEEDED(NmGetPathBytes(path, &length, &data)) && data) bytes.assign(data, data + length);
    NmFreePathBytes(data);
    NmFreePath(path);
    return bytes;
}

// The reverse of SwsPath: loads the bytes and looks for the entity in the given body alone. The
// result may hold no tag or several, so the caller checks the count.
std::vector<int> SwsResolve(const std::vector<std::uint8_t>& bytes, int body) {
    NmPath* path = nullptr;
    if (FAILED(NmLoadPath(static_cast<int>(bytes.size()), bytes.data(), nullptr, &path, 0, 0)) || !path) return {};
    TAG_LIST bodies, found;
    bodies.Add(body);
    NmResolvePath(path, &bodies, nullptr, &found, 0, 0, 0, 0, 0, 1);
    NmFreePath(path);
    return std::vector<int>(found.Data(), found.Data() + found.Count());
}

// The bound-name calls take this function name to pick which names of a face are meant, here the
// ones the stitch gave.
constexpr const char* kSwsBind = "JMSkipWeldBindFunction";

// The centre of a face.
GM_vector_t SwsCentre(int face) {
    // Asks for the centre of gravity, which need not lie on the face: for the whole cylindrical
    // wall of the pipe it is on the axis. Build() relies on this to recognise the wall.
    GM_mass_props_o_t o{};
    o.o_t_version = 2;
    o.mass = GM_MASS_amount;
    o.c_of_g = GM_MASS_c_of_g_yes;
    o.m_of_i = GM_MASS_m_of_i_no;
    double a = 0, m = 0;
    GM_vector_t c{};
    GM_TOPOL_eval_mass_props(1, &face, 0.999, &o, &a, &m, &c, nullptr, nullptr);
    return c;
}

// One test part and the features on it. Calls go in order: Build() finds the faces, CornerBead()
// or RingBead() makes the fillet, then Stitch() or Label() works on that fillet. The vectors below
// keep the inputs alive and also record their order, which HoldByPath() and RegenerateWithLeg()
// use to find them again.
class SwsPart {
public:
    explicit SwsPart(HostDocument* doc) : doc_(doc) {}

    bool Build() {
        ComPtr<HostProfile> p = doc_->AddProfile(MakePlaneRecord(MmPoint(0, 0, 0), {0, 0, 1}, {1, 0, 0}));
        p->Line(MmPoint(0, 0, 0), MmPoint(200, 0, 0)).Line(MmPoint(200, 0, 0), MmPoint(200, 160, 0));
        p->Line(MmPoint(200, 160, 0), MmPoint(0, 160, 0)).Line(MmPoint(0, 160, 0), MmPoint(0, 0, 0));
        if (!Protrude(p, 10, false)) return false;
        ComPtr<HostProfile> w = doc_->AddProfile(MakePlaneRecord(MmPoint(0, 0, 10), {0, 0, 1}, {1, 0, 0}));
        w->Line(MmPoint(0, 75, 10), MmPoint(200, 75, 10)).Line(MmPoint(200, 75, 10), MmPoint(200, 85, 10));
        w->Line(MmPoint(200, 85, 10), MmPoint(0, 85, 10)).Line(MmPoint(0, 85, 10), MmPoint(0, 75, 10));
        if (!Protrude(w, 80, true)) return false;
        // Must be read straight after its Protrude(), while the web is still the newest feature in
        // keep_.
        web_ = keep_.back();
        ComPtr<HostProfile> c = doc_->AddProfile(MakePlaneRecord(MmPoint(0, 0, 10), {0, 0, 1}, {1, 0, 0}));
        // Two half circles of radius 20 about (40, 130) close the profile.
        c->Arc(MmPoint(60, 130, 10), MmPoint(20, 130, 10), MmPoint(40, 130, 10))
            .Arc(MmPoint(20, 130, 10), MmPoint(60, 130, 10), MmPoint(40, 130, 10));
        if (!Protrude(c, 60, true)) return false;
        pipe_ = keep_.back();
        const int body = doc_->Part()->Body();
        // Faces are told apart by their centres. The web runs the full length and splits the
        // plate's top at z 10 in two: the near part has its centre at y 37.5, the far part beyond
        // y 85. The pipe wall reaches from z 10 to 70, so its centre is at z 40, while the pipe's
        // top is at z 70.
        for (int f : AskTags(GM_BODY_ask_faces, body)) {
            const GM_vector_t m = SwsCentre(f);
            const double x = ToMm(m.coord[0]), y = ToMm(m.coord[1]), z = ToMm(m.coord[2]);
            if (Near(z, 10) && y < 75) baseTop_ = f;
            if (Near(z, 10) && y > 85) plateFar_ = f;
            if (Near(y, 75) && z > 10) webSide_ = f;
            if (Near(x, 40) && Near(y, 130) && Near(z, 40)) pipeWall_ = f;  // the side, not the top
        }
        // A tag still 0 means that a face was not recognised, and the scenario cannot go on.
        return baseTop_ && plateFar_ && webSide_ && pipeWall_;
    }

    // A fillet weld of equal or unequal legs; its bead.
    int Fillet(int base, int wall, std::vector<double> size, IUnknown* owner) {
        fillet_ = doc_->AddFeature("JMFilletWeldMPartAssocFunction", 1, 4);
        auto a = std::make_unique<ArgTable>(10);
        a->Set(0, static_cast<IJFeature*>(fillet_.Get()), IJFeature::iid);
        std::vector<ArgTable::Ref> sizes;
        // Value() appends to values_, and the first size comes before the legs, so the first leg
        // lands one place further on. On a new part values_ is empty: for {159, 6, 4} the 159 goes
        // to index 0, the 6 to index 1 and the 4 to index 2, and firstLeg_ is 1.
        firstLeg_ = values_.size() + 1;
        // The first size is passed as it stands; the ones after it are lengths and are scaled from
        // millimetres.
        for (std::size_t i = 0; i < size.size(); ++i) sizes.push_back(Value(i == 0 ? size[i] : size[i] * kMm));
        a->List(2, {Sel({base}, owner)}).List(3, {Sel({wall}, owner)}).List(4, sizes).List(5, {Member(1), Member(2)});
        fillet_->SetRecompute("JMFilletWeldMPartAssocFunction", std::move(a));
        const RecomputeResult r = doc_->Recompute(fillet_.Get());
        // Gives the bead's body, or 0 on failure, which callers can test like any tag.
        return SUCCEEDED(r.status) ? r.resultEntity : 0;
    }
    // The legs are in the order base, wall: 6 along the plate and 4 up the web.
    int CornerBead() { return Fillet(baseTop_, webSide_, {159, 6, 4}, web_->GetUnknown()); }
    // The corner fillet's leg along the base changed upstream and the part
    // regenerated: the fillet again, then the stitch.
    int RegenerateWithLeg(double leg, RecomputeResult* stitch) {
        // Needs a Fillet() and then a Stitch() as the latest feature, because keep_.back() is
        // taken to be the stitch; a Label() in between would be recomputed instead. The fillet
        // itself is not in keep_. If the fillet fails, the result is 0 and *stitch is left as it
        // was.
        values_[firstLeg_]->SetValue(leg * kMm);
        const RecomputeResult f = doc_->Regenerate(fillet_.Get());
        if (FAILED(f.status)) return 0;
        *stitch = doc_->Recompute(keep_.back().Get());
        // The body is asked from the fillet again, so the caller should go on with this tag and
        // not the one from before the change.
        return fillet_->ResultBody();
    }
    // The stitch's path and orienting selections held by a stored path.
    void HoldByPath(const std::vector<std::uint8_t>& path) {
        // Takes the last two selections, which are the path and the orienting edge only if
        // Stitch() was called without a start vertex. Both get the same path, so both must have
        // been given the same edge. With fewer than two selections the unsigned subtraction would
        // wrap.
        for (std::size_t i = selections_.size() - 2; i < selections_.size(); ++i) selections_[i]->SetPath(path);
    }
    IUnknown* Domain() const { return doc_->Domain(); }
    int RingBead() { return Fillet(plateFar_, pipeWall_, {158, 6}, pipe_->GetUnknown()); }

    // Offsets, bead and gap are in millimetres. A 0 for start or orienting means that it is not
    // given; heldBy, if set, replaces the edge references by a stored path.
    RecomputeResult Stitch(int path, int start, int orienting, double type, double startOffset, double endOffset,
                           double bead, double gap, const std::vector<std::uint8_t>* heldBy = nullptr) {
        auto f = doc_->AddFeature("JMSkipWeldMPartFeatureAssocFunction", 1, 1);
        auto a = std::make_unique<ArgTable>(kSwsStitchInputs);
        a->Set(0, static_cast<IJFeature*>(f.Get()), IJFeature::iid);
        a->Set(1, static_cast<IJFeature*>(fillet_.Get()), IJFeature::iid);
        IUnknown* owner = fillet_->GetUnknown();
        // Stands in for a selection that is not given, so that the list still has one entry of the
        // right interface.
        const ArgTable::Ref none{nullptr, IJTopoProxy::iid, 0};
        a->List(2, {Sel({path}, owner)});
        a->List(3, {start ? Sel({start}, owner) : none});
        a->List(4, {orienting ? Sel({orienting}, owner) : none});
        // This value goes with the orienting edge; without that edge the list gets a null value
        // instead.
        a->List(5, {orienting ? Value(2) : ArgTable::Ref{nullptr, IJValue::iid, 0}});
        // The type and the 1 after it are plain numbers; the four lengths are scaled to metres.
        // They fill slots 6 to 11 in this order.
        const double values[] = {type, 1, startOffset * kMm, endOffset * kMm, bead * kMm, gap * kMm};
        for (int i = 0; i < 6; ++i) a->Set(6 + i, static_cast<IJValue*>(Value(values[i]).object), IJValue::iid);
        a->Set(12, static_cast<IJWeldMemberObject*>(Member(3).object), IJWeldMemberObject::iid);
        f->SetRecompute("JMSkipWeldMPartFeatureAssocFunction", std::move(a));
        // Makes the stitch the newest feature, which RegenerateWithLeg() counts on.
        keep_.push_back(f);
        // Must come before the recompute, so that the first run already finds its edges through
        // the path.
        if (heldBy) HoldByPath(*heldBy);
        return doc_->Recompute(f.Get());
    }

    // Labels one edge of the current fillet, with two member parts. It also becomes the newest
    // entry of keep_.
    RecomputeResult Label(int edge) {
        auto f = doc_->AddFeature("JMLabelWeldMPartFeatureAssocFunction", 1, 1);
        auto a = std::make_unique<ArgTable>(kSwsLabelInputs);
        a->Set(0, static_cast<IJFeature*>(f.Get()), IJFeature::iid);
        a->Set(1, static_cast<IJFeature*>(fillet_.Get()), IJFeature::iid);
        a->List(2, {Sel({edge}, fillet_->GetUnknown())}).List(3, {Member(1), Member(2)});
        f->SetRecompute("JMLabelWeldMPartFeatureAssocFunction", std::move(a));
        keep_.push_back(f);
        return doc_->Recompute(f.Get());
    }

private:
    // Extrudes a profile by a height in millimetres. With onPart the existing part is given as
    // target in slot 1; the first protrusion has no part yet and leaves the slot unset.
    bool Protrude(const ComPtr<HostProfile>& profile, double tall, bool onPart) {
        ComPtr<HostFeature> f = doc_->AddFeature("JMProtrusionFunction", 1, 13);
        auto a = std::make_unique<ArgTable>(21);
        a->Set(0, f->GetUnknown(), IJFeature::iid);
        if (onPart) {
            ComPtr<HostBodyOwner> owner = doc_->AddPartTarget();
            a->Set(1, static_cast<IJBodyOwner*>(owner.Get()), IJBodyOwner::iid);
            owners_.push_back(owner);
        }
        a->List(2, {{static_cast<IJProfileObject*>(profile.Get()), IJProfileObject::iid}});
        a->Value(3, 13).Value(4, 2).Value(6, tall * kMm);
        f->SetRecompute("JMProtrusionFunction", std::move(a));
        keep_.push_back(f);
        return SUCCEEDED(doc_->Recompute(f.Get()).status);
    }
    // Every selection is appended in the order of creation, and HoldByPath() depends on that
    // order.
    ArgTable::Ref Sel(const std::vector<int>& entities, IUnknown* owner) {
        auto s = doc_->AddSelection(entities);
        s->SetOwningFeature(owner);
        selections_.push_back(s);
        return {static_cast<IJTopoProxy*>(s.Get()), IJTopoProxy::iid, 0};
    }
    // The value is also kept in values_, so the pointer in the returned reference stays good and
    // firstLeg_ can find the leg later.
    ArgTable::Ref Value(double v) {
        auto value = doc_->AddValue(v);
        values_.push_back(value);
        return {static_cast<IJValue*>(value.Get()), IJValue::iid, 0};
    }
    // Unlike selections and values, a member is created here and not by the document, so it has to
    // be registered by hand.
    ArgTable::Ref Member(int id) {
        auto m = ComMake<SwsMember>(id);
        doc_->Register(m->GetUnknown(), CLSID_HostValue);
        members_.push_back(m);
        return {static_cast<IJWeldMemberObject*>(m.Get()), IJWeldMemberObject::iid, 0};
    }

    // Not owned: the document must outlive this object, so callers declare it first.
    HostDocument* doc_;
    ComPtr<HostFeature> web_, pipe_, fillet_;
    // Features in order of creation, without the fillet; the last entry has a meaning for Build()
    // and RegenerateWithLeg().
    std::vector<ComPtr<HostFeature>> keep_;
    std::vector<ComPtr<HostBodyOwner>> owners_;
    std::vector<ComPtr<HostSelection>> selections_;
    std::vector<ComPtr<HostValue>> values_;
    std::vector<ComPtr<SwsMember>> members_;
    int baseTop_ = 0, plateFar_ = 0, webSide_ = 0, pipeWall_ = 0;
    std::size_t firstLeg_ = 0;
};

// Measures the body and compares it with the expected figures, the volume to within 0.001 mm³. A
// negative face count skips the face check. The feature error is printed but does not decide the
// result.
bool SwsReport(const char* what, const RecomputeResult& r, int body, double volume, int faces, int pieces,
               const char* label) {
    const double v = SwsVolume(body);
    const int n = static_cast<int>(AskTags(GM_BODY_ask_faces, body).size());
    const int p = SwsPieces(body);
    const std::string text = SwsLabel(body);
    std::printf("  %-34s status 0x%08x, feature error %d, faces %d, pieces %d, volume %.3f mm3, label \"%s\" "
                "(expected %.3f mm3, %d faces, %d pieces, \"%s\")\n",
                what, static_cast<unsigned>(r.status), r.featureError, n, p, v, text.c_str(), volume, faces, pieces,
                label);
    return SUCCEEDED(r.status) && std::fabs(v - volume) < 1e-3 && (faces < 0 || n == faces) && p == pieces &&
           text == label;
}

}  // namespace

int RunStitchWeldScenario(const char* /*libraryPath*/, const std::string& outDir) {
    std::printf("stitch and label welds on fillet beads\n");
    bool ok = true;
    // The section is 12 mm², so the volumes are 12 times the kept length: 150, 125 and 175. Each
    // bead is a prism with 5 faces, so three pieces have 15. The label reads the bead and the bead
    // plus gap, 50 and 50 + 25, and is the same for all three types.
    struct Case {
        const char* what;
        double type, startOffset, endOffset;
        double volume;
        int faces, pieces;
    } cases[] = {
        {"stitch, beads 50, gaps 25", 1, 0, 0, 1800, 15, 3},
        {"stitch with offsets 10 / 15", 2, 10, 15, 1500, 15, 3},
        {"offsets 10 / 15 only", 3, 10, 15, 2100, 5, 1},
    };
    int last = 0;
    for (const Case& c : cases) {
        // Each case starts from a new document, since the stitch changes the bead it works on.
        ComPtr<HostDocument> doc = HostDocument::Create();
        SwsPart part(doc.Get());
        if (!part.Build()) return 1;
        const int bead = part.CornerBead();
        if (!bead) return 1;
        // The toe lies 6 out from the web at y 75, so at y 69 on the plate's top, with its middle
        // at x 100.
        const int toe = SwsEdge(bead, [](const tagGPosition& m) {
            return Near(ToMm(m.x), 100) && Near(ToMm(m.y), 69) && Near(ToMm(m.z), 10);
        });
        int start = 0;
        // The toe's end at x 0. Starting there puts the offset of 10 at that end and the 15 at the
        // other.
        for (int v : AskTags(GM_BODY_ask_vertices, bead)) {
            GM_tag_t point = 0;
            GM_POINT_sf_t sf{};
            if (GM_VERTEX_ask_point(v, &point) == GM_ERR_OK && GM_POINT_ask(point, &sf) == GM_ERR_OK &&
                Near(ToMm(sf.position.coord[0]), 0) && Near(ToMm(sf.position.coord[1]), 69) &&
                Near(ToMm(sf.position.coord[2]), 10))
                start = v;
        }
        const bool regenerate = c.type == 3;
        // the last case holds its path by a stored path and is regenerated
        // (a host holds its references by stored paths)
        const std::vector<std::uint8_t> toePath = SwsPath(toe, bead, part.Domain());
        const RecomputeResult r =
            regenerate ? part.Stitch(toe, 0, toe, c.type, c.startOffset, c.endOffset, 50, 25, &toePath)
                       : part.Stitch(toe, start, 0, c.type, c.startOffset, c.endOffset, 50, 25);
        // The report stands before the && so that it is printed even after an earlier case failed.
        ok = SwsReport(c.what, r, bead, c.volume, c.faces, c.pieces, "50.00 mm-75.00 mm") && ok;
        if (regenerate) {
            // paths to the two end faces the offsets made
            std::vector<std::pair<std::vector<std::uint8_t>, int>> ends;
            // Keeps a path for each face with a 20-byte key from the stitch, along with byte 16 of
            // that key, to be compared after the regeneration. The length test also ensures that
            // byte 16 exists.
            for (int f : AskTags(GM_BODY_ask_faces, bead)) {
                int length = 0;
                unsigned char* key = nullptr;
                if (NmAskBoundNameKey(f, kSwsBind, 0, &length, &key) == S_OK && key && length == 20)
                    ends.emplace_back(SwsPath(f, bead, part.Domain()), key[16]);
                NmFreeBoundNameKey(key);
            }
            RecomputeResult again{};
            const int grown = part.RegenerateWithLeg(8, &again);
            // The legs are now 8 and 4, so the section is 8 * 4 / 2 = 16 mm² over the same 175.
            ok = SwsReport("leg 8 upstream, regenerated", again, grown, 16 * 175, 5, 1, "50.00 mm-75.00 mm") && ok;
            int found = 0;
            // A path counts as found only if it leads to exactly one face and byte 16 of its key
            // is unchanged; two end faces that had changed places would not pass.
            for (const auto& [path, side] : ends) {
                const std::vector<int> hit = SwsResolve(path, grown);
                int length = 0;
                unsigned char* key = nullptr;
                if (hit.size() == 1 && NmAskBoundNameKey(hit[0], kSwsBind, 0, &length, &key) == S_OK && key &&
                    length == 20 && key[16] == side)
                    ++found;
                NmFreeBoundNameKey(key);
            }
            std::printf("  %-34s %d of %zu found (expected 2 of 2)\n", "stored end-face paths", found, ends.size());
            ok = ok && found == 2 && ends.size() == 2;
        }
        if (c.type == 1) {
            // The stitch has cut the root edge into three, with middles at x 25, 100 and 175; the
            // limit of 50 picks the first.
            const int root = SwsEdge(bead, [](const tagGPosition& m) {
                return Near(ToMm(m.y), 75) && Near(ToMm(m.z), 10) && ToMm(m.x) < 50;
            });
            const RecomputeResult l = part.Label(root);
            std::printf("  %-34s status 0x%08x, feature error %d (expected 0x00000000, 137)\n", "label weld on a root",
                        static_cast<unsigned>(l.status), l.featureError);
            // Here a feature error of 137 together with S_OK is the expected outcome, so both are
            // compared exactly.
            ok = ok && l.status == S_OK && l.featureError == 137;
            // the records of the two members on the labelled root
            int attdef = 0;
            FuAskWeldLabelAttdefC(&attdef);
            int records = 0;
            // The records hang on groups that contain the edge, not on the edge itself. The lambda
            // fits the attribute query, which needs a definition as well, to the shape AskTags
            // calls; it captures nothing and so asks for the definition itself.
            for (int g : AskTags(GM_ENTITY_ask_groups, root))
                for (int a : AskTags([](GM_tag_t e, int* n, GM_tag_t** out) {
                         int d = 0;
                         FuAskWeldLabelAttdefC(&d);
                         return GM_ENTITY_ask_attribs(e, d, n, out);
                     }, g)) {
                    int k = 0;
                    int* v = nullptr;
                    GM_ATTRIB_ask_ints(a, 0, &k, &v);
                    // Index 2 is read below, hence the need for more than two integers. Label()
                    // passed two members, so two records should match.
                    if (k > 2 && v[1] == 3) {
                        std::printf("    member record %d: weld code %d, member %d\n", v[0], v[1], v[2]);
                        ++records;
                    }
                    GM_MEMORY_free(v);
                }
            ok = ok && records == 2;
            if (!SaveBody(outDir, "stitch_weld", bead)) ok = false;
        }
        last = bead;
    }
    {
        ComPtr<HostDocument> doc = HostDocument::Create();
        SwsPart part(doc.Get());
        if (!part.Build()) return 1;
        const int bead = part.RingBead();
        // The pipe has radius 20 and the leg is 6, so the toe is the circle of radius 26 about
        // (40, 130). It is closed, so the toe itself is given as orienting edge in place of a
        // start vertex.
        const int toe = SwsEdge(bead, [](const tagGPosition& m) {
            return Near(ToMm(m.z), 10) && Near(std::hypot(ToMm(m.x) - 40, ToMm(m.y) - 130), 26);
        });
        const RecomputeResult r = part.Stitch(toe, 0, toe, 1, 0, 0, 30, 20);
        const double length = 2 * M_PI * 26;
        // The whole ring is a triangle of 18 mm² whose centroid runs at radius 22: 2π * 22 * 18 =
        // 792π. Along 163.363 there is room for three gaps of 20, so 60 is taken off. The rest
        // after the third gap, 150 to 163.363, joins the first bead across the closing point,
        // which leaves 3 pieces and not 4.
        ok = SwsReport("ring bead, beads 30, gaps 20", r, bead, 792 * M_PI * (length - 60) / length, -1, 3,
                       "30.00 mm-50.00 mm") &&
             ok;
    }
    (void)last;
    return ok ? 0 : 1;
}
