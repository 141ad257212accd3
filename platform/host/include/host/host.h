// Host stand-ins: the part document and the objects a part-modelling host
// hands to recompute functions, and a builder of recompute inputs.
//
// A document owns a kernel partition and the part (the feature domain, which
// holds the part body). Features, numeric inputs, profiles, reference
// geometry, selections and body owners are made by the document, registered
// with the relationship engine (persistent ids, class ids, object keys) and
// answer the host interfaces of <tarnbrook/host_interfaces.h>.
//
// A test or the example host builds a feature's inputs with ArgTable, one
// Set per row of the feature's input table, and calls the recompute function
// by name through the relationship engine.
#pragma once

#include <com/com.h>
#include <entlist/taglist.h>
#include <mathcore/mathcore.h>
#include <relengine/relengine.h>
#include <tarnbrook/copy_engine.h>
#include <tarnbrook/copy_validation_interfaces.h>
#include <tarnbrook/host_interfaces.h>
#include <tarnbrook/host_simplify_interfaces.h>
#include <tarnbrook/moniker_table.h>
#include <tarnbrook/pattern_interfaces.h>
#include <tarnbrook/pattern_records.h>
#include <tarnbrook/proxy_paths.h>
#include <tarnbrook/records.h>
#include <tarnbrook/body_owner_chain.h>
#include <host/host_styles.h>
#include <tarnbrook/property_proxies.h>

#include <cstdint>
#include <map>
#include <set>
#include <memory>
#include <string>
#include <vector>
#include <utility>

namespace tbhost {

class HostDocument;
class HostPart;
class HostFeature;
class HostDocumentCollections;

// ---- registration ----------------------------------------------------------------------

// Ties a host object to its document without holding it (documents own
// their parts, parts their property items, and items refer to proxies: a
// reference back would keep them all alive). The object's registration
// (persistent id, engine entry) ends when the object dies; when the document
// dies first, the object is left without a document.
class HostLink {
public:
    HostLink() = default;
    HostLink(const HostLink&) = delete;
    HostLink& operator=(const HostLink&) = delete;
    ~HostLink();
    void Link(HostDocument* document, IUnknown* identity);
    HostDocument* LinkedDocument() const { return document_; }

private:
    friend class HostDocument;
    HostDocument* document_ = nullptr;
    IUnknown* identity_ = nullptr;
};

// ---- output interface -----------------------------------------------------------------

// Records what each recompute declared as its output.
// As a collector it keeps the objects a recompute no longer wants; the host
// deletes them when the recompute is over (DeleteCollected).
class HostOutput final : public ComObject<HostOutput, IJAssocOutput, IJObjectCollector> {
public:
    struct Record {
        IUnknown* object;  // identity, no reference held
        IID iid;
    };
    HRESULT RecordOutput(IUnknown* object, const IID* iid) override;
    HRESULT Collect(IUnknown* object) override;
    const std::vector<Record>& Records() const { return records_; }
    const std::vector<ComPtr<IUnknown>>& Collected() const { return collected_; }
    // Deletes every collected object (the engine's deletion) and forgets them.
    void DeleteCollected();
    void Clear() {
        records_.clear();
        collected_.clear();
    }

private:
    std::vector<Record> records_;
    std::vector<ComPtr<IUnknown>> collected_;
};

// ---- inputs ------------------------------------------------------------------------------

// The inputs of one call of a recompute function, built row by row.
class ArgTable {
public:
    explicit ArgTable(int count = 0);
    ArgTable(const ArgTable&) = delete;
    ArgTable& operator=(const ArgTable&) = delete;
    ~ArgTable();

    struct Ref {
        IUnknown* object;
        IID iid;
        std::uint32_t flags = 0;
    };

    // A single input: the object referenced under iid (a reference is kept).
    ArgTable& Set(int index, IUnknown* object, const IID& iid, std::uint32_t flags = 0);
    template <class I>
    ArgTable& Set(int index, const ComPtr<I>& object, std::uint32_t flags = 0) {
        return Set(index, static_cast<IUnknown*>(object.Get()), I::iid, flags);
    }
    // An absent optional input: a null object (IID and flags may still be set).
    ArgTable& Absent(int index, const IID& iid = GUID_NULL, std::uint32_t flags = 0);
    // A numeric input: a new value object referenced as IJValue.
    ArgTable& Value(int index, double value, std::uint32_t flags = 0);
    // A list input (an empty list has count 0 and no elements).
    ArgTable& List(int index, const std::vector<Ref>& elements);
    // An integer carried in the object word instead of an interface.
    ArgTable& IntWord(int index, std::intptr_t value);
    // ORs flags into a single input's flags word.
    ArgTable& AddFlags(int index, std::uint32_t flags);
    // Drops the references kept to an object (its entries stay): a feature
    // whose inputs name the feature itself keeps them this way.
    void Unhold(IUnknown* identity);
    // Sets the flags word of every single input and list element.
    ArgTable& SetAllFlags(std::uint32_t flags);
    // The same inputs with every object passed through the map (lists stay
    // lists with their flags, integer words and absent inputs stay); null
    // when the map fails for an object.
    using ObjectMap = HRESULT (*)(void* context, IUnknown* original, IUnknown** mapped);
    std::unique_ptr<ArgTable> Mapped(ObjectMap map, void* context) const;
    // Whether input `index` is a list (its elements in *elements when given).
    bool IsList(int index, std::vector<JIDREF>* elements = nullptr) const;

    int Count() const { return static_cast<int>(args_.size()); }
    AssocArg* Data();
    // The value object made by Value() for an input (null when none).
    IJValue* ValueAt(int index) const;
    // The objects of the inputs in input order: a single input's object, a
    // list's elements; absent inputs and integer words left out.
    std::vector<IUnknown*> Objects() const;

    // Calls the named recompute function with these inputs.
    HRESULT Call(const char* function, IJAssocOutput* output, IUnknown* context = nullptr,
                 IUnknown** propertyCopy = nullptr, void* passThrough = nullptr);

private:
    void Grow(int index);
    std::vector<AssocArg> args_;
    std::vector<std::unique_ptr<std::vector<JIDREF>>> lists_;
    std::vector<IUnknown*> keep_;  // references held
    std::map<int, ComPtr<IJValue>> values_;
};

// ---- numeric inputs -------------------------------------------------------------------------

class HostValue final : public ComObject<HostValue, IJValue, IJCopyableObject>, public HostLink {
public:
    explicit HostValue(double v = 0.0) : value_(v) {}
    HRESULT SetValue(double value) override { value_ = value; return S_OK; }
    HRESULT GetValue(double* value) override;
    HRESULT MakeCopy(IUnknown** copy) override;
    HRESULT TakeStateOf(IUnknown* original, IJObjectCopier* copier) override;
    double Get() const { return value_; }

private:
    double value_;
};

// A distance with the direction it was measured in; also answers IJValue.
class HostDirectedDistance final : public ComObject<HostDirectedDistance, IJDirectedDistance, IJValue>, public HostLink {
public:
    HostDirectedDistance(double distance, tagGUnitVector direction) : distance_(distance), direction_(direction) {}
    HRESULT GetDistance(double* distance, tagGUnitVector* direction) override;
    HRESULT SetValue(double value) override { distance_ = value; return S_OK; }
    HRESULT GetValue(double* value) override;

private:
    double distance_;
    tagGUnitVector direction_;
};

// ---- reference geometry ----------------------------------------------------------------------

// A reference plane; answers IJRefPlane and IJPlane.
// A reference plane. As the host's planes do, it answers IJFeature for its
// naming id (its object id in the document); it has no type, table or name.
class HostRefPlane final
    : public ComObject<HostRefPlane, IJRefPlane, IJPlane, IJCopyableObject, IJTransformable, IJFeature>,
      public HostLink {
public:
    explicit HostRefPlane(const HostPlaneRecord& plane) : plane_(plane) {}
    HRESULT GetPlane(HostPlaneRecord* plane, void* reserved) override;
    HRESULT GetPlane(HostPlaneRecord** plane) override;
    HRESULT SetPlane(const HostPlaneRecord* plane) override;
    HRESULT MakeCopy(IUnknown** copy) override;
    HRESULT TakeStateOf(IUnknown* original, IJObjectCopier* copier) override;
    HRESULT Transform(const GTransform* transform) override;
    HRESULT GetDomain(IUnknown** domain) override;
    HRESULT GetFeatureType(int* type) override;
    HRESULT GetNamingId(int* id) override;
    HRESULT GetMonikerTable(IUnknown** table) override;
    HRESULT GetName(const char** name) override;
    int NamingId() const { return namingId_; }
    void SetNamingId(int id) { namingId_ = id; }

private:
    HostPlaneRecord plane_;
    int namingId_ = 0;
};

// An axis: an unbounded line (a point and a direction) or a segment between
// two points. Like a reference plane it answers IJFeature for its naming id
// (its object id in the document); it has no type, table or name.
class HostLine final : public ComObject<HostLine, IJLine, IJFeature>, public HostLink {
public:
    HostLine(tagGPosition point, tagGUnitVector direction) : point_(point), direction_(direction) {}
    // The segment from p1 to p2 (its direction from p1 to p2).
    HostLine(tagGPosition p1, tagGPosition p2);
    HRESULT GetLine(tagGPosition* point, tagGUnitVector* direction) override;
    // An axis is not a dimension: E_NOTIMPL.
    HRESULT SetLine(const HostLineRecord* line) override;
    HRESULT GetEndPoints(tagGPosition* p1, tagGPosition* p2) override;
    HRESULT GetDomain(IUnknown** domain) override;
    HRESULT GetFeatureType(int* type) override;
    HRESULT GetNamingId(int* id) override;
    HRESULT GetMonikerTable(IUnknown** table) override;
    HRESULT GetName(const char** name) override;
    int NamingId() const { return namingId_; }
    void SetNamingId(int id) { namingId_ = id; }

private:
    int namingId_ = 0;
    tagGPosition point_;
    tagGUnitVector direction_;
    bool segment_ = false;
    tagGPosition end_{};
};

// A reference axis: answers IJRefAxis, and IJLine for its geometry (a point
// and a direction, or a segment between two points: its end points), and
// IJFeature for its naming id as a reference plane does.
class HostRefAxis final : public ComObject<HostRefAxis, IJRefAxis, IJLine, IJFeature>, public HostLink {
public:
    HostRefAxis(tagGPosition point, tagGUnitVector direction) : point_(point), direction_(direction) {}
    HostRefAxis(tagGPosition p1, tagGPosition p2);
    HRESULT GetLine(tagGPosition* point, tagGUnitVector* direction) override;
    HRESULT SetLine(const HostLineRecord* line) override;
    HRESULT GetEndPoints(tagGPosition* p1, tagGPosition* p2) override;
    HRESULT GetDomain(IUnknown** domain) override;
    HRESULT GetFeatureType(int* type) override;
    HRESULT GetNamingId(int* id) override;
    HRESULT GetMonikerTable(IUnknown** table) override;
    HRESULT GetName(const char** name) override;
    int NamingId() const { return namingId_; }
    void SetNamingId(int id) { namingId_ = id; }
    // Moves the axis (its direction kept).
    void MoveTo(tagGPosition point);

private:
    int namingId_ = 0;
    tagGPosition point_;
    tagGUnitVector direction_;
    bool segment_ = false;
    tagGPosition end_{};
};

// A linear dimension: receives a line segment (IJLine) and a plane (IJPlane).
class HostLineDimension final : public ComObject<HostLineDimension, IJLine, IJPlane>, public HostLink {
public:
    HRESULT GetLine(tagGPosition* point, tagGUnitVector* direction) override;
    HRESULT SetLine(const HostLineRecord* line) override;
    HRESULT GetEndPoints(tagGPosition* p1, tagGPosition* p2) override;
    HRESULT GetPlane(HostPlaneRecord** plane) override;
    HRESULT SetPlane(const HostPlaneRecord* plane) override;
    bool HasLine() const { return hasLine_; }
    bool HasPlane() const { return hasPlane_; }
    const HostLineRecord& Line() const { return line_; }
    const HostPlaneRecord& Plane() const { return plane_; }

private:
    HostLineRecord line_{};
    HostPlaneRecord plane_{};
    bool hasLine_ = false;
    bool hasPlane_ = false;
};

// A point at a fixed position.
class HostPoint final : public ComObject<HostPoint, IJPoint, IJPersist, IJFeature>, public HostLink {
public:
    explicit HostPoint(tagGPosition position) : position_(position) {}
    HRESULT GetPosition(tagGPosition* position) override;
    // IJPersist: the class of the host's point objects (CLSID_HostPoint);
    // nothing is stored.
    HRESULT GetClassID(CLSID* clsid) override;
    void* GetPersistObject() override { return this; }
    HRESULT Serialize(ReStream*) override { return S_OK; }
    HRESULT Convert(ReStream*) override { return S_OK; }
    HRESULT Reserved7(void*, void*, void*) override { return E_NOTIMPL; }
    HRESULT Reserved8(void*) override { return S_OK; }
    HRESULT Reserved9(void*, void*) override { return S_OK; }
    // IJFeature: a reference object of the document with a naming id of its
    // own (splitters name the points they split at by it).
    HRESULT GetDomain(IUnknown** domain) override;
    HRESULT GetFeatureType(int* type) override;
    HRESULT GetNamingId(int* id) override;
    HRESULT GetMonikerTable(IUnknown** table) override;
    HRESULT GetName(const char** name) override;
    void SetNamingId(int id) { namingId_ = id; }
    void Move(tagGPosition position) { position_ = position; }

private:
    tagGPosition position_;
    int namingId_ = 0;
};

// A dimension: receives an arc (IJArc) and a plane (IJPlane).
class HostArc final : public ComObject<HostArc, IJArc, IJPlane>, public HostLink {
public:
    HRESULT GetArc(HostArcRecord* arc) override;
    HRESULT SetArc(const HostArcRecord* arc) override;
    HRESULT GetPlane(HostPlaneRecord** plane) override;
    HRESULT SetPlane(const HostPlaneRecord* plane) override;
    bool HasArc() const { return hasArc_; }
    bool HasPlane() const { return hasPlane_; }
    const HostArcRecord& Arc() const { return arc_; }
    const HostPlaneRecord& Plane() const { return plane_; }

private:
    HostArcRecord arc_{};
    HostPlaneRecord plane_{};
    bool hasArc_ = false;
    bool hasPlane_ = false;
};

// A circle or arc object (IJCircle). An arc runs from start to end angle.
class HostCircle final : public ComObject<HostCircle, IJCircle>, public HostLink {
public:
    explicit HostCircle(const HostCircleRecord& circle) : circle_(circle) {}
    HRESULT GetCircleFlag(int* flag) override;
    HRESULT GetGeometry(HostCircleRecord** circle) override;
    void SetFlag(int flag) { flag_ = flag; }

private:
    HostCircleRecord circle_;
    int flag_ = 1;
};
// A full circle (arc angles 0): centre, axis, radius.
HostCircleRecord MakeCircleRecord(tagGPosition centre, tagGVector axis, double radius);

// ---- patterns ------------------------------------------------------------------------------

// A rectangular or circular pattern in the plane of a profile (IJPlane),
// answering IJPatternParameters. Rectangular: cell (row r, column c) is the
// translation r * spacing1 along the plane's X and c * spacing2 along its Y.
// Circular: row r is the rotation by r * angleStep about the centre, with
// one column. Every cell's occurrence number is OccurrenceIndexOf(r, c);
// (0, 0) is the parent and carries the identity.
class HostPattern final
    : public ComObject<HostPattern, IJPatternParameters, IJPlane, IJPatternLayout, IJRectangularLayout,
                       IJCircularLayout>,
      public HostLink {
public:
    explicit HostPattern(const HostPlaneRecord& plane) : plane_(plane) {}
    void SetRectangular(int count1, int count2, double spacing1, double spacing2);
    void SetCircular(int count, double angleStep, double centreX, double centreY);
    // Suppresses (or brings back) one cell.
    void Suppress(int row, int column, bool suppressed = true);
    // Makes GetPlanarOccurrences fail with the status (S_OK: works again).
    void FailWith(HRESULT hr) { fail_ = hr; }

    HRESULT GetPlanarOccurrences(OccurrenceList* list, int flag) override;
    HRESULT GetCounts(int* count1, int* count2) override;
    HRESULT GetCentre(double* x, double* y) override;
    HRESULT GetPlane(HostPlaneRecord** plane) override;
    HRESULT SetPlane(const HostPlaneRecord* plane) override;
    // IJPatternLayout: 1 rectangular, 2 circular (or the kind set for a test).
    HRESULT GetLayoutKind(int* kind) override;
    HRESULT GetSpacings(double* spacing1, double* spacing2) override;  // rectangular
    HRESULT GetSpacing(double* spacing) override;                      // circular: the angle step
    void SetLayoutKind(int kind) { layoutKind_ = kind; }

private:
    HostPlaneRecord plane_;
    bool circular_ = false;
    int count1_ = 1, count2_ = 1;
    double spacing1_ = 0.0, spacing2_ = 0.0;
    double centre_[2] = {0.0, 0.0};
    std::set<std::pair<int, int>> suppressed_;
    HRESULT fail_ = S_OK;
    int layoutKind_ = 0;  // 0: from the layout
};

// A pattern of 3-D transforms (a user-defined pattern or a mirror),
// answering IJPatternTransforms. The first record is the parent's identity
// unless the test lists its own.
class HostPatternTransforms final : public ComObject<HostPatternTransforms, IJPatternTransforms>, public HostLink {
public:
    void SetOccurrences(const std::vector<SpatialOccurrence>& occurrences) { occurrences_ = occurrences; }
    HRESULT GetSpatialOccurrences(OccurrenceList* list, int flag) override;
    HRESULT GetCounts(int* count1, int* count2) override;

private:
    std::vector<SpatialOccurrence> occurrences_;
};

// A pattern feature (IJFeature, IJPatternFeature): its kind, parents, the
// features that stand for its occurrences (each owned by the pattern
// through the relationship engine's owning-feature relation), one matrix
// per occurrence and the layout's parameter object.
class HostPatternFeature final : public ComObject<HostPatternFeature, IJFeature, IJPatternFeature>, public HostLink {
public:
    HostPatternFeature(int kind, int type) : kind_(kind), type_(type) {}
    // IJFeature
    HRESULT GetDomain(IUnknown** domain) override;
    HRESULT GetFeatureType(int* type) override;
    HRESULT GetNamingId(int* id) override;
    HRESULT GetMonikerTable(IUnknown** table) override;  // S_FALSE: none
    HRESULT GetName(const char** name) override;
    // IJPatternFeature
    HRESULT GetPatternKind(int* kind) override;
    HRESULT GetParentCount(int* count) override;
    HRESULT GetParents(SAFEARRAY** parents) override;
    HRESULT GetOccurrenceCount(int* count, int* second) override;
    HRESULT GetOccurrenceMatrices(VARIANT* matrices) override;
    HRESULT GetOccurrenceIndex(IUnknown* feature, int* index) override;
    HRESULT GetPatternOption(int* option) override;
    HRESULT GetParameterObject(IUnknown** parameters, int* kind) override;

    void SetNamingId(int id) { namingId_ = id; }
    int NamingId() const { return namingId_; }
    void AddParent(IUnknown* parent);
    // Makes the feature stand for occurrence `index` and the pattern its
    // owner (the caller keeps the feature alive while the pattern is asked).
    void AddOccurrenceFeature(IUnknown* feature, int index);
    // One entry per occurrence: 16 values, or none for an occurrence
    // without a matrix. The occurrence count follows unless set.
    void SetMatrices(const std::vector<std::vector<double>>& matrices) { matrices_ = matrices; }
    void SetOccurrenceCount(int count, int second) {
        count_ = count;
        second_ = second;
        countSet_ = true;
    }
    void SetOption(int option) { option_ = option; }
    void SetParameterObject(IUnknown* parameters, int kind) {
        parameters_ = ComPtr<IUnknown>(parameters);
        parameterKind_ = kind;
    }
    // Makes GetOccurrenceMatrices answer a VARIANT that is no array of VARIANTs.
    void SetMatricesNotAnArray(bool on) { notAnArray_ = on; }

private:
    int kind_;
    int type_;
    int namingId_ = 0;
    std::vector<ComPtr<IUnknown>> parents_;
    // identities without references: the occurrence features hold the pattern
    // (as their owner), so a reference back would keep both alive
    std::vector<std::pair<IUnknown*, int>> occurrences_;
    std::vector<std::vector<double>> matrices_;
    int count_ = 0, second_ = 0;
    bool countSet_ = false;
    int option_ = 0;
    ComPtr<IUnknown> parameters_;
    int parameterKind_ = 0;
    bool notAnArray_ = false;
};

// A plane record from origin, normal and x direction (normalised).
HostPlaneRecord MakePlaneRecord(tagGPosition origin, tagGVector normal, tagGVector xDirection);

// ---- profiles ----------------------------------------------------------------------------------

// A planar sketch of lines and arcs. Answers IJProfile (its elements),
// IJProfileObject (geometry record, nesting byte), IJPlane (its plane) and
// IJBodyOwner (kind 1: its wire body, made on first request in the
// document's partition) and IJProxyFactory (selections of its wire's
// vertices and edges, registered with the document).
class HostProfile final
    : public ComObject<HostProfile, IJProfile, IJProfileObject, IJPlane, IJBodyOwner, IJProxyFactory,
                       IJCopyableObject, IJTransformable>,
      public HostLink {
public:
    explicit HostProfile(const HostPlaneRecord& plane) : plane_(plane) {}
    // IJProfile operation 14: a reference plane object of the profile's plane.
    HRESULT GetPlaneObject(IUnknown** plane) override;
    // A copy: the same plane and elements with their ids; a move: the plane,
    // every element and the side point mapped by the transform.
    HRESULT MakeCopy(IUnknown** copy) override;
    HRESULT TakeStateOf(IUnknown* original, IJObjectCopier* copier) override;
    HRESULT Transform(const GTransform* transform) override;

    // Every element carries a stable id (its key), as a modeller keeps one
    // per sketch element: given when the element is created, kept through
    // every edit of it or of other elements, and never given again in this
    // profile. Line and Arc append an element with the host's id, or with 0
    // the next id the profile has not given (1, 2, 3, ... on a new profile).
    HostProfile& Line(tagGPosition start, tagGPosition end, int key = 0);
    HostProfile& Arc(tagGPosition start, tagGPosition end, tagGPosition center, int key = 0);
    // A point element (a profile of one point: a loft's apex), with the
    // host's id or the next new one.
    HostProfile& Point(tagGPosition at, int key = 0);
    // The id of the element added or inserted last (0 before any).
    int LastKey() const { return lastKey_; }
    // A closed rectangle in the plane with one corner at the plane's origin,
    // sides along the plane's x direction and normal × x: four lines with new
    // ids (bottom, right, top, left; 1 to 4 on a new profile).
    HostProfile& Rectangle(double width, double height);
    void SetNestingExclusion(std::uint8_t b) { exclude_ = b; }
    // Edits that keep every id: new ends (an arc also a new centre) for the
    // element with the key; a new line inserted after it (returns the new
    // line's id); the element removed; every element and the plane moved by a
    // vector. False or 0 when no element has the key.
    bool Reshape(int key, tagGPosition start, tagGPosition end, tagGPosition center = {});
    int InsertLineAfter(int key, tagGPosition start, tagGPosition end);
    bool Remove(int key);
    // Splits the line with the key at a point on it, as a sketcher trims or
    // breaks a line: the line keeps its id on the piece from its start to the
    // point; the piece from the point to its end is a new line inserted after
    // it (returned: its id) whose parent is the split line's id (the first
    // line's when that was split off another). 0 when no line has the key or
    // the point is not strictly inside it.
    int SplitLine(int key, tagGPosition at);
    // The id of the element the element was split from (0 when none).
    int ParentOf(int key) const;
    void Translate(tagGVector by);
    // The side point the host keeps with the profile: set, it moves with the
    // sketch (Translate) and goes with Clear; unset, it is the centre of the
    // first arc, else the start of the first element, else the first point.
    void SetSidePoint(tagGPosition at);
    void ClearSidePoint() { hasSidePoint_ = false; }
    // The reference point that places the profile in a user-defined pattern
    // (kind 1; without one, kind 0: the start of the first element). It
    // moves with the profile and goes with its copies.
    void SetReferencePoint(tagGPosition at) {
        referencePoint_ = at;
        hasReferencePoint_ = true;
    }
    // Removes every element; their ids are not given again, so a sketch drawn
    // anew does not take over the names of the old one.
    void Clear();
    const std::vector<HostCurveRecord>& Elements() const { return curves_; }
    // The wire body (made on first request); 0 when it cannot be made.
    int Wire();

    // IJProfile
    HRESULT GetCurves(int capacity, HostCurveRecord* curves, int* count) override;
    HRESULT GetSidePoint(tagGPosition* point) override;
    HRESULT GetCurveCount(int* count) override;
    HRESULT GetClosure(int* open) override;
    HRESULT GetKeys(int capacity, int* keys, int* count) override;
    HRESULT GetParentKeys(int capacity, int* parents, int* count) override;
    HRESULT GetReferenceKind(int* kind) override;
    HRESULT GetReferencePoint(tagGPosition* point) override;
    HRESULT GetCurveChain(int capacity, HostCurveRecord* curves, int* count) override;
    HRESULT GetPointCount(int* count) override;
    HRESULT GetPoints(int capacity, tagGPosition* points, int* count) override;
    HRESULT GetPointKeys(int capacity, int* keys, int* count) override;
    // IJProfileObject
    HRESULT GetGeometry(HostProfileGeometry** geometry) override;
    HRESULT GetNestingExclusion(std::uint8_t* exclude) override;
    // IJPlane
    HRESULT GetPlane(HostPlaneRecord** plane) override;
    HRESULT SetPlane(const HostPlaneRecord* plane) override;
    // IJBodyOwner
    HRESULT GetBodies(int kind, TAG_LIST* bodies) override;
    // IJProxyFactory: a selection of the listed entities whose object (the
    // resolver's current object) is the profile; paths are not kept.
    HRESULT CreateProxy(TAG_LIST* entities, int body, IUnknown** proxy, int r1, int r2, int r3) override;
    HRESULT CreateProxyFromPath(int length, const unsigned char* bytes, IUnknown** proxy) override;

    bool IsClosed() const;

private:
    HostPlaneRecord plane_;
    std::vector<HostCurveRecord> curves_;
    std::vector<tagGPosition> points_;
    std::vector<int> pointKeys_;
    std::map<int, int> parents_;  // element id -> the id of the element it was split from
    std::uint8_t exclude_ = 0;
    tagGPosition sidePoint_{0, 0, 0};
    bool hasSidePoint_ = false;
    tagGPosition referencePoint_{0, 0, 0};
    bool hasReferencePoint_ = false;
    int wire_ = 0;
    int nextKey_ = 1;
    int lastKey_ = 0;

    // The element with the key (null when none).
    HostCurveRecord* Find(int key);
    // Takes the host's key or the next new one, and remembers it.
    int TakeKey(int key);
    // The wire no longer matches the elements: it is made again when asked.
    void DropWire();
};

// ---- vertex maps ----------------------------------------------------------------------------

// Registers the vertex-map class (CLSID_JMVertexMap) with the class
// registry and the compute function "JMVertexMapComputeFunc", which keeps
// the objects of the map's vertex inputs in the map (its output). Done once
// per process; every document's creation calls it.
void RegisterVertexMapClass();

// ---- selections and bodies -------------------------------------------------------------------------

// A selection of kernel entities: fixed tags, or a stored path resolved in
// the bodies of a body owner each time it is asked (as a host proxy does
// after a regeneration). Answers IJTopoProxy and IJProxyHolder, and
// IJTopoProxyResolver (its owning feature) and IJPointProxy (the points of
// its vertices and point entities, in selection order; a closed edge gives
// a curve object starting where its curve's interval starts). A selection that
// finds no entity answers E_NOT_FOUND; a stored set that finds only some of
// its members answers S_PARTLY_FOUND with those it found.
class HostSelection final
    : public ComObject<HostSelection, IJTopoProxy, IJProxyHolder, IJTopoProxyResolver, IJPointProxy, IJCircle,
                       IJPointGeometry, IJPoint, IJProxyPath, IJCopyableObject>,
      public HostLink {
public:
    HostSelection() = default;
    void SetEntities(const std::vector<int>& entities) { entities_ = entities; }
    // Resolves the path bytes in the part body of the document each time.
    void SetPath(const std::vector<std::uint8_t>& pathBytes) { path_ = pathBytes; }
    void SetOwningFeature(IUnknown* feature);

    HRESULT GetOwningFeature(IUnknown** feature) override;
    HRESULT GetEntities(TAG_LIST* entities, TAG_LIST* bodies, int flags) override;
    // IJTopoProxy operation 13: S_OK while the reference is usable, 1 once
    // SetBroken marked it broken (as a host marks a reference whose
    // parents were deleted).
    HRESULT Reserved13() override { return broken_ ? 1 : S_OK; }
    void SetBroken(bool broken) { broken_ = broken; }
    // IJTopoProxy operation 22: the document's naming domain.
    HRESULT GetNamingContext(IUnknown** context) override;
    // The bodies a stored path is resolved in besides the part body
    // (construction results kept beside it).
    void SetSearchBodies(const std::vector<int>& bodies) { searchBodies_ = bodies; }
    HRESULT GetProxy(IJTopoProxy** proxy) override;
    // IJTopoProxyResolver
    HRESULT GetCurrentObject(int reserved, IUnknown** object) override;
    // IJPointProxy
    HRESULT Next(ULONG count, IUnknown** objects, ULONG* fetched) override;
    HRESULT Skip(ULONG count) override;
    HRESULT Reset() override;
    // IJCircle of the first selected entity: a cylindrical face gives its
    // surface's circle (centre the cylinder's basis location, the axis, the
    // reference direction, the radius), a circular edge its circle; anything
    // else answers E_FAIL.
    HRESULT GetCircleFlag(int* flag) override;
    HRESULT GetGeometry(HostCircleRecord** circle) override;
    // IJPointGeometry of the first selected entity.
    HRESULT GetPointGeometry(tagGPosition* position) override;
    // IJPoint: the point of a selected vertex, read when asked (a selection
    // held by a path follows the vertex through upstream edits); E_FAIL for
    // anything else.
    HRESULT GetPosition(tagGPosition* position) override;
    // IJProxyPath
    HRESULT GetPath(int capacity, unsigned char* bytes, int* length) override;
    HRESULT SetPath(int length, const unsigned char* bytes) override;
    // IJCopyableObject: a copy names what the original names; its owning
    // feature is the owner's copy when the copier already holds one.
    HRESULT MakeCopy(IUnknown** copy) override;
    HRESULT TakeStateOf(IUnknown* original, IJObjectCopier* copier) override;

private:
    std::vector<int> entities_;
    std::vector<std::uint8_t> path_;
    std::vector<int> searchBodies_;
    bool broken_ = false;
    ComPtr<IUnknown> owner_;
    std::vector<HostGeometryObject> points_;  // read by Reset (or the first Next)
    std::size_t pointAt_ = 0;
    bool pointsRead_ = false;
};

// Bodies by kind; as a construction body it also answers IJConstructionBody.
class HostBodyOwner final : public ComObject<HostBodyOwner, IJBodyOwner, IJConstructionBody>, public HostLink {
public:
    // Kind 4 (target) of a part's body owner answers the part body.
    explicit HostBodyOwner(HostPart* part = nullptr);
    void SetBodies(int kind, const std::vector<int>& bodies) { bodies_[kind] = bodies; }
    HRESULT GetBodies(int kind, TAG_LIST* bodies) override;

private:
    ComPtr<HostPart> part_;
    std::map<int, std::vector<int>> bodies_;
};

// A part's simplified-body object: its IJBodyOwner bodies of kind 4 and the
// simplified bodies it lists (GetBodyList code 20 with six zeros).
class HostSimplifiedBody final : public ComObject<HostSimplifiedBody, IJBodyOwner, IJSimplifiedBodyList> {
public:
    void SetBodies(const std::vector<int>& bodies) { owned_ = bodies; }
    void SetBodyList(const std::vector<int>& bodies) { listed_ = bodies; }
    HRESULT GetBodies(int kind, TAG_LIST* bodies) override;
    HRESULT GetBodyList(int code, int a, int b, int c, int d, int e, int f, TAG_LIST* bodies) override;

private:
    std::vector<int> owned_;
    std::vector<int> listed_;
};

// ---- properties -------------------------------------------------------------------------------

// A custom property or style of a container, referring to topology proxies.
class HostPropertyItem final
    : public ComObject<HostPropertyItem, IJPropertyStore, IJPropertyReferences, IJCopyableObject>,
      public HostLink {
public:
    HostPropertyItem(bool style, int attribute2) : style_(style), attribute2_(attribute2) {}
    // IJCopyableObject: a copy is a property item of the same part with the
    // original's attributes and references.
    HRESULT MakeCopy(IUnknown** copy) override;
    HRESULT TakeStateOf(IUnknown* original, IJObjectCopier* copier) override;
    void SetAttribute2(int value) { attribute2_ = value; }
    HRESULT GetAttribute(int which, int* value) override;
    HRESULT GetReferences(int* count, VARIANT* references) override;
    HRESULT SetReferences(int count, const VARIANT* references) override;
    void AddReference(IUnknown* proxy);
    int ReferenceCount() const { return static_cast<int>(refs_.size()); }
    IUnknown* Reference(int i) const { return refs_[static_cast<std::size_t>(i)]; }
    ~HostPropertyItem() override;
    // Whether the last SetReferences ran with property notification and undo
    // recording both held back (the relationship engine's suspensions).
    bool LastSetHeldBack() const { return lastSetHeldBack_; }

private:
    bool style_;
    int attribute2_;
    std::vector<IUnknown*> refs_;  // references held
    bool lastSetHeldBack_ = false;
};

// An enumerator over a fixed list of objects.
class HostEnum final : public ComObject<HostEnum, IEnumUnknown> {
public:
    explicit HostEnum(const std::vector<IUnknown*>& objects);
    ~HostEnum() override;
    HRESULT Next(ULONG count, IUnknown** objects, ULONG* fetched) override;
    HRESULT Skip(ULONG count) override;
    HRESULT Reset() override { at_ = 0; return S_OK; }
    HRESULT Clone(IEnumUnknown** copy) override;

private:
    std::vector<IUnknown*> objects_;  // references held
    std::size_t at_ = 0;
};

// The record of items whose references a recompute changed (object kind 10
// of the relationship engine).
class HostPropertyCopyRecord final : public ComObject<HostPropertyCopyRecord, IJPropertyCopyRecord> {
public:
    ~HostPropertyCopyRecord() override;
    HRESULT AddItem(IUnknown* item) override;
    HRESULT HasItems(int* any) override;
    HRESULT GetCount(int* count) override;

private:
    std::vector<IUnknown*> items_;  // references held
};

// ---- tubes -------------------------------------------------------------------------------------

// The definition of a tube: a centreline of lines and arcs joined end to end,
// the outer diameter, the wall thickness (solid: no bore; a hollow tube's
// wall must lie between 0 and the radius, else the body query reports
// kProblemNoBore and gives no profiles). Answers
// IJTubeData (new profile sheets, their plane at the centreline's start and
// the centreline wire, made in the current partition) and IJTubeDataState
// (rebuild flag: set by every edit, cleared by SetRebuild(false)).
class HostTubeData final : public ComObject<HostTubeData, IJTubeData, IJTubeDataState>, public HostLink {
public:
    // The problem bit of a hollow tube whose wall leaves no bore (feature
    // error 2601).
    static constexpr int kProblemNoBore = 1;
    HostTubeData(double diameter, double wall, bool solid) : diameter_(diameter), wall_(wall), solid_(solid) {}

    // Appends a line to the centreline; an arc runs counter-clockwise about
    // normal from start to end around centre.
    HostTubeData& Line(tagGPosition start, tagGPosition end);
    HostTubeData& Arc(tagGPosition start, tagGPosition end, tagGPosition centre, tagGUnitVector normal);
    // Removes every segment (the centreline is drawn anew).
    void Clear() {
        segments_.clear();
        rebuild_ = true;
    }
    // What the body query reports: problem bits (answered with 1), and
    // whether the profiles and the path are still given with them.
    void SetProblems(int bits, bool deliverBodies) {
        problems_ = bits;
        deliver_ = deliverBodies;
    }
    void SetRebuild(bool rebuild) { rebuild_ = rebuild; }
    double Diameter() const { return diameter_; }
    double Wall() const { return wall_; }
    // The treatment at one end (0 start, 1 finish): shape 2 U, 3 V, 4 dome,
    // 5 neck (0: none) with its diameter a, length b, angle c, radius d.
    void SetEndTreatment(int end, int shape, double a = 0, double b = 0, double c = 0, double d = 0);
    // How treatments cut the end off (IJTubeData op 5).
    void SetModeFlag(int mode) { mode_ = mode; }
    // The end kind of every segment of a wire (1 or 3: spheres on its ends).
    void SetWireEnds(int endKind) {
        endKind_ = endKind;
        rebuild_ = true;
    }
    // Lists handed out and not handed back yet.
    std::size_t OutstandingLists() const { return lists_.size(); }

    // IJTubeData
    HRESULT GetTubeBodies(IUnknown* feature, int mode, int* outer, int* inner, HostSweepPlane* plane, int* path,
                          void* reserved, int* problems) override;
    HRESULT GetEndTreatment(int end, void* record, int recordSize, HostRecordList* centreline, double* diameter,
                            double* wall, int* solid) override;
    HRESULT GetModeFlag(int* mode) override;
    HRESULT GetWireBodies(IUnknown* feature, TAG_LIST* profiles, int* planeCount, HostWirePlaneRecord** planes,
                          TAG_LIST* paths, HostRecordList* segmentData, int* problems) override;
    // IJTubeDataState
    HRESULT GetRebuild(int* rebuild) override;
    ~HostTubeData();

    struct Segment {
        bool arc;
        tagGPosition start, end, centre;
        tagGUnitVector normal;
    };
    const std::vector<Segment>& Segments() const { return segments_; }

private:
    double diameter_, wall_;
    bool solid_;
    std::vector<Segment> segments_;
    int problems_ = 0;
    bool deliver_ = true;
    bool rebuild_ = true;
    struct Treatment {
        int shape = 0;
        double a = 0, b = 0, c = 0, d = 0;
    };
    Treatment ends_[2];
    int mode_ = 0;
    int endKind_ = 0;
    std::vector<std::pair<void**, int>> lists_;  // blocks handed out and their record counts (malloc'd)
    void** HandOut(std::vector<void*> records);
    void ReleaseList(HostRecordList* list);
};

// ---- part, features, document ----------------------------------------------------------------------

// The feature domain: the part with its kernel body. As a resolver it
// answers the feature being recomputed in the document.
class HostPart final
    : public ComObject<HostPart, IJPartBody, IJFeatureContext, IJTopoProxyResolver, IJSimplifiedBodies> {
public:
    explicit HostPart(HostDocument* document) : document_(document) {}
    HRESULT GetBody(int* entity) override;
    HRESULT CheckReady() override;
    HRESULT GetObjectKey(IUnknown* feature, ReObjectKey* key) override;
    HRESULT EnumProperties(IEnumUnknown** items) override;
    HRESULT GetCurrentObject(int reserved, IUnknown** object) override;
    // IJFeatureContext: the features of the document, in the order they
    // were made (E_FAIL once the document is gone).
    HRESULT Enumerate(IEnumUnknown** members) override;

    // The feature being recomputed (null: none); the document sets it
    // around each recompute.
    void SetCurrentObject(IUnknown* object);
    IUnknown* CurrentObject() const { return current_.Get(); }

    void AddPropertyItem(IUnknown* item);
    // IJSimplifiedBodies: the simplified-body objects added, and the naming
    // ids of the features whose recomputes posted a result of each kind.
    HRESULT GetSimplifiedBody(int index, IUnknown** object) override;
    HRESULT GetFeatureIdList(int kind, TAG_LIST* ids) override;
    void AddSimplifiedBody(IUnknown* object) { simplified_.emplace_back(object); }
    void NoteFeatureResult(int kind, int featureId);
    int Body() const { return body_; }
    void SetBody(int body) { body_ = body; }
    HostDocument* Document() const { return document_; }
    void SetReady(bool ready) { ready_ = ready; }
    // The document is gone: the part answers as not ready.
    void DetachDocument() { document_ = nullptr; }

private:
    HostDocument* document_;  // the document owns the part
    std::vector<ComPtr<IUnknown>> items_;
    std::vector<ComPtr<IUnknown>> simplified_;
    std::map<int, std::vector<int>> featureIds_;  // result kind -> naming ids
    int body_ = 0;
    bool ready_ = true;
    ComPtr<IUnknown> current_;
};

class HostFeature final
    : public ComObject<HostFeature, IJFeature, IJFeatureVersion, IJFeatureErrorStatus, IJBodyOwner, IJProxyFactory,
                       IJFeatureArguments, IJBodyFeature, IJResultBody, IJCopyableObject, IJDeletableObject,
                       IJPatternOccurrence, IJFeatureArgumentUse, IJProxyParent, IJNamedObject,
                       IJBodyOwnerChain, IJPropertyProxies>,
      public HostLink {
public:
    HostFeature(std::string name, int type, int version);
    ~HostFeature() override;

    // IJPropertyProxies: the topology proxies the feature's property items
    // refer to (each a HostPropertyProxy the feature holds). A copy of the
    // feature gets proxies of its own, relating what the original's relate
    // as the copier copies it.
    HRESULT EnumerateProxies(IEnumUnknown** proxies) override;
    void AddPropertyProxy(IUnknown* proxy);
    const std::vector<ComPtr<IUnknown>>& PropertyProxies() const { return propertyProxies_; }

    // IJBodyOwnerChain: the object the feature was connected after.
    HRESULT GetPreviousOwner(IUnknown** previous) override;

    // IJCopyableObject: a copy is a feature of the same document with the
    // same recompute function, type and version and a naming id of its own;
    // its inputs are the original's passed through the copier.
    HRESULT MakeCopy(IUnknown** copy) override;
    HRESULT TakeStateOf(IUnknown* original, IJObjectCopier* copier) override;
    // IJDeletableObject: a deleted feature drops its inputs and is never
    // recomputed again.
    HRESULT DeleteObject() override;
    HRESULT IsDeleted(int* deleted) override;
    bool Deleted() const { return deleted_; }
    // IJFeatureArguments: replaces the single input at a position.
    HRESULT SetArgument(int position, const AssocArg* record) override;
    // IJPatternOccurrence: a feature that stands for an occurrence (or a
    // parent) is on or off; a feature that is off is not recomputed.
    HRESULT ConnectAfter(IUnknown* previous, int, int) override;
    HRESULT IsOn(int* on) override;
    HRESULT SwitchOn() override { on_ = true; return S_OK; }
    HRESULT SwitchOff() override { on_ = false; return S_OK; }
    HRESULT Disconnect() override { previous_.Reset(); return S_OK; }
    bool On() const { return on_; }
    IUnknown* Previous() const { return previous_.Get(); }
    // The feature's name (occurrences are renamed by their pattern through
    // IJNamedObject).
    const std::string& Name() const { return name_; }
    HRESULT SetName(const char* name) override;
    // IJResultBody: the body feature that takes this feature's result next
    // (null: none).
    HRESULT LinkFollower(IJBodyFeature* follower) override;
    IUnknown* Follower() const { return follower_.Get(); }
    // IJResultBody: the result's flags (none by default); IJBodyOwner: the
    // owner flag (1 by default).
    HRESULT TestFlag(int flag, int* out) override {
        if (!out) return E_POINTER;
        *out = (resultFlags_ & flag) != 0 ? 1 : 0;
        return S_OK;
    }
    void SetResultFlags(int flags) { resultFlags_ = flags; }
    HRESULT GetOwnerFlag(int* out) override {
        if (!out) return E_POINTER;
        *out = ownerFlag_;
        return S_OK;
    }
    void SetOwnerFlag(int flag) { ownerFlag_ = flag; }

    // IJFeature
    HRESULT GetDomain(IUnknown** domain) override;
    HRESULT GetFeatureType(int* type) override;
    HRESULT GetNamingId(int* id) override;
    HRESULT GetMonikerTable(IUnknown** table) override;
    HRESULT GetName(const char** name) override;
    // IJFeatureVersion
    HRESULT SetVersion(int version) override {
        if (FAILED(versionRefusal_)) return versionRefusal_;
        version_ = version;
        return S_OK;
    }
    HRESULT GetVersion(int* version) override;
    // IJFeatureErrorStatus
    HRESULT GetErrorStatus(void*, void*) override { return errorStatus_; }
    HRESULT SetErrorStatus(int featureError, int flags) override;
    HRESULT SetErrorEntities(const FeatureErrorEntities* entities) override;
    // IJBodyFeature: a rebuild posted outside a recompute. The first record's
    // body becomes the feature's result (the part body unless the record is
    // a construction result, as in Recompute), the end mark and its start
    // mark the feature's marks, the error its error status.
    HRESULT PostBodyResults(int count, FeatureResultBody* records, int endMark, IUnknown** objects,
                            int featureError, int flags, int reserved) override;
    int BodyPostings() const { return bodyPostings_; }
    // IJResultBody: counted.
    HRESULT PrepareRebuild() override { ++rebuildsPrepared_; return S_OK; }
    int RebuildsPrepared() const { return rebuildsPrepared_; }
    // IJResultBody: the feature's persistent pair list, kept with the
    // feature (copies start with an empty one).
    HRESULT GetPersistentPairs(PersistentPairList** list) override {
        if (!list) return E_POINTER;
        *list = &persistentPairs_;
        return S_OK;
    }
    PersistentPairList& PersistentPairs() { return persistentPairs_; }
    // IJBodyOwner: kinds 1, 2 and 4 the feature's result body; KeepBodies
    // counts the recomputes that kept it.
    HRESULT GetBodies(int kind, TAG_LIST* bodies) override;
    HRESULT KeepBodies() override;
    int KeptCount() const { return kept_; }
    // IJProxyFactory: selections registered with the feature's document.
    HRESULT CreateProxy(TAG_LIST* entities, int body, IUnknown** proxy, int r1, int r2, int r3) override;
    HRESULT CreateProxyFromPath(int length, const unsigned char* bytes, IUnknown** proxy) override;
    // IJFeatureArguments: the single inputs of the stored recompute inputs,
    // by the argument ids given with SetArgumentId.
    HRESULT GetArgument(int argumentId, int* position, IUnknown** object, IID* iid) override;
    HRESULT GetRelatedObjects(const IID& iid, int capacity, IUnknown** objects, int* count) override;
    // IJFeatureArgumentUse: what the feature was told, in order.
    HRESULT UseArgument(int use, int argumentId) override {
        argumentUses_.emplace_back(use, argumentId);
        return S_OK;
    }
    const std::vector<std::pair<int, int>>& ArgumentUses() const { return argumentUses_; }
    // IJProxyParent: the parent object set with SetParentObject (S_FALSE
    // with null when none was).
    HRESULT GetParentObject(IUnknown** parent) override;
    void SetParentObject(IUnknown* parent) { parent_ = ComPtr<IUnknown>(parent); }

    // The feature's moniker table. A feature gets its own table, made through
    // the feature library's class factory, when it is first asked for one;
    // SetMonikerTable replaces it (null: the feature has none).
    void SetMonikerTable(IUnknown* table);
    // Names input `position` of the feature's recompute inputs by an argument id.
    void SetArgumentId(int argumentId, int position) { argumentIds_[argumentId] = position; }
    // IJFeatureArguments: replaces a list input of the stored inputs.
    HRESULT SetListArgument(int position, int count, const JIDREF* elements) override;
    // The feature answers IJConstructionBody with its properties once one is
    // set (a construction feature's properties by id).
    void SetConstructionProperty(int id, int value) { constructionProperties_[id] = value; }
    int ConstructionProperty(int id) const {
        auto it = constructionProperties_.find(id);
        return it == constructionProperties_.end() ? 0 : it->second;
    }
    void SetType(int type) { type_ = type; }
    int NamingId() const { return namingId_; }
    void SetNamingId(int id) { namingId_ = id; }
    int ResultBody() const { return result_; }
    void SetResultBody(int body) { result_ = body; }
    int ErrorStatus() const { return errorStatus_; }
    // The entities the last failure reported (operation 12), empty when cleared.
    const std::vector<int>& ErrorEntities() const { return errorEntities_; }

    // The recompute function of the feature and its inputs (kept for
    // regeneration).
    void SetRecompute(std::string function, std::unique_ptr<ArgTable> inputs);
    ArgTable* Inputs() const { return inputs_.get(); }
    const std::string& Function() const { return function_; }
    // The rollback mark the last successful recompute started from (0 when none).
    int StartMark() const { return startMark_; }
    void SetStartMark(int mark) { startMark_ = mark; }
    // The end mark of the last successful recompute (0 when none); the
    // document releases it, with its start mark, when a later recompute of
    // the feature replaces them.
    int EndMark() const { return endMark_; }
    void SetEndMark(int mark) { endMark_ = mark; }
    // Makes SetVersion answer the status and keep the version (S_OK: it
    // writes again).
    void RefuseVersionWrites(HRESULT hr) { versionRefusal_ = hr; }

private:
    std::string name_;
    int type_;
    int version_;
    int namingId_ = 0;
    int resultFlags_ = 0;
    int ownerFlag_ = 1;
    int result_ = 0;
    int errorStatus_ = 0;
    std::vector<int> errorEntities_;
    ComPtr<IUnknown> table_;
    bool tableGiven_ = false;  // SetMonikerTable decided the table
    std::string function_;
    std::unique_ptr<ArgTable> inputs_;
    std::map<int, int> argumentIds_;  // argument id -> input position
    std::map<int, int> constructionProperties_;
    ComPtr<IUnknown> constructionBody_;  // the IJConstructionBody tear-off
    HRESULT QueryOther(REFIID iid, void** ppv) override;
    friend class HostFeatureConstructionBody;
    std::vector<std::pair<int, int>> argumentUses_;
    ComPtr<IUnknown> parent_;
    int startMark_ = 0;
    int endMark_ = 0;
    int kept_ = 0;
    int bodyPostings_ = 0;
    int rebuildsPrepared_ = 0;
    PersistentPairList persistentPairs_;
    bool deleted_ = false;
    bool on_ = true;
    ComPtr<IUnknown> previous_;
    ComPtr<IUnknown> follower_;
    std::vector<ComPtr<IUnknown>> propertyProxies_;
    HRESULT versionRefusal_ = S_OK;
};

// The result of one recompute as the host saw it.
struct RecomputeResult {
    HRESULT status = S_OK;       // what the function returned
    int featureError = 0;        // posted
    int postings = 0;            // postings made by the call
    int resultEntity = 0;        // first posted record's entity
    bool rolledBack = false;
};

// The document's part as the document lists it (IJDocument::EnumParts): a
// feature-like object whose domain is the part; its body query of kind 4
// answers the part body.
class HostPartObject final : public ComObject<HostPartObject, IJFeature, IJBodyOwner> {
public:
    explicit HostPartObject(HostPart* part) : part_(part) {}
    HRESULT GetDomain(IUnknown** domain) override;
    HRESULT GetFeatureType(int* type) override;
    HRESULT GetNamingId(int* id) override;
    HRESULT GetMonikerTable(IUnknown** table) override;
    HRESULT GetName(const char** name) override;
    HRESULT GetBodies(int kind, TAG_LIST* bodies) override;

private:
    ComPtr<HostPart> part_;
};

// The part document: partition, part, object registry, variables.
class HostDocument final
    : public ComObject<HostDocument, IJDocumentManager, IJDocument, IJObjectFactory, IJVariableTable,
                       IJDocumentStyles> {
public:
    // IJDocumentStyles: the document's style manager.
    HRESULT GetStyleManager(IJStyleManager** manager) override;
    HostStyleManager* Styles();
    // A new document with an empty kernel partition, made current.
    static ComPtr<HostDocument> Create();
    ~HostDocument() override;

    int Partition() const { return partition_; }
    HostPart* Part() const { return part_.Get(); }
    IUnknown* Domain() const { return static_cast<IJPartBody*>(part_.Get()); }
    int DocumentId() const { return documentId_; }

    // The registered objects that answer IJFeature, by id (no references).
    std::vector<IUnknown*> FeatureObjects() const;
    // Object makers (each registered with the engine and given an id).
    ComPtr<HostFeature> AddFeature(const std::string& name, int type, int version);
    ComPtr<HostValue> AddValue(double value);
    ComPtr<HostDirectedDistance> AddDirectedDistance(double distance, tagGUnitVector direction);
    ComPtr<HostProfile> AddProfile(const HostPlaneRecord& plane);
    ComPtr<HostRefPlane> AddRefPlane(const HostPlaneRecord& plane);
    ComPtr<HostLine> AddLine(tagGPosition point, tagGUnitVector direction);
    // An axis segment from p1 to p2 (IJLine's end points).
    ComPtr<HostLine> AddSegment(tagGPosition p1, tagGPosition p2);
    // A reference axis: unbounded through a point, or the segment p1 to p2.
    ComPtr<HostRefAxis> AddRefAxis(tagGPosition point, tagGUnitVector direction);
    ComPtr<HostRefAxis> AddRefAxisSegment(tagGPosition p1, tagGPosition p2);
    ComPtr<HostArc> AddArc();
    ComPtr<HostCircle> AddCircle(const HostCircleRecord& circle);
    ComPtr<HostPattern> AddPattern(const HostPlaneRecord& plane);
    ComPtr<HostPatternTransforms> AddPatternTransforms();
    // A pattern feature with its own naming id.
    ComPtr<HostPatternFeature> AddPatternFeature(int kind, int type);
    ComPtr<HostPoint> AddPoint(tagGPosition position);
    ComPtr<HostLineDimension> AddLineDimension();
    ComPtr<HostSelection> AddSelection(const std::vector<int>& entities);
    // IJProxyFactory's CreateProxy for a host object: a selection of the
    // listed entities (null tags skipped), owned by `owner` when given.
    HRESULT CreateSelectionProxy(TAG_LIST* entities, IUnknown* owner, IUnknown** proxy);
    ComPtr<HostBodyOwner> AddBodyOwner();
    // A tube definition (IJTubeData, IJTubeDataState).
    ComPtr<HostTubeData> AddTubeData(double diameter, double wall, bool solid);
    // The part's body owner: kind 4 gives the part body.
    ComPtr<HostBodyOwner> AddPartTarget();
    // A property item of the part's container.
    ComPtr<HostPropertyItem> AddPropertyItem(bool style, int attribute2 = 0);

    // Registers any object with the document (persistent id returned).
    int Register(IUnknown* object, const CLSID& classId);
    // Ends the registration of an object given by its identity (its IUnknown
    // pointer); never calls the object.
    void Unregister(IUnknown* identity);

    void SetVariable(const std::string& name, double value) { variables_[name] = value; }
    void SetFileName(const std::string& name) { fileName_ = name; }
    void SetBooleanTargetValue(int v) { booleanTarget_ = v; }
    // The document's state code (IJDocument operation 32; 0 by default).
    void SetDocumentState(int state) { documentState_ = state; }
    // The document's coordinate-system collection (made on first use); the
    // document answers its interfaces.
    IUnknown* CsysCollection();
    // The document-level collections a copy may join (made on first use);
    // the document answers IJDocumentCollections through them.
    HostDocumentCollections* Collections();

    // Calls the feature's recompute function with its stored inputs and
    // takes in what it posted: on success the posted body becomes the
    // feature's result and, when the feature makes or changes the part
    // body, the part body.
    RecomputeResult Recompute(HostFeature* feature, HostOutput* output = nullptr);
    // Regenerates a feature: the partition goes back to the state the
    // feature's last successful recompute started from, then it recomputes.
    RecomputeResult Regenerate(HostFeature* feature, HostOutput* output = nullptr);
    // Takes in a feature's posted result: its bracket's marks, and its body
    // as the feature's result and, unless it is a construction result or a
    // coordinate system, as the part body.
    void TakeInResult(HostFeature* feature, int entity, int kind, int endMark);

    // IJDocumentManager
    HRESULT GetPersistentId(IUnknown* object, int* id, int flags) override;
    HRESULT ClosePersistentId(int id, int flags) override;
    HRESULT ObjectFromId(int id, const IID* iid, void** object) override;
    // IJDocument
    HRESULT GetFileName(const char** name) override;
    HRESULT GetVariable(const char* name, double* value) override;
    HRESULT GetBooleanTargetValue(int* value) override;
    // IJDocument: the one part of the document, as a part object.
    HRESULT EnumParts(IEnumUnknown** parts) override;
    HRESULT GetDocumentState(int* state) override;
    // IJVariableTable: the document's variables (SetVariable) by their exact
    // name; a found variable is handed out as a value object.
    HRESULT FindVariable(const OLECHAR* name, IUnknown** variable, int flags) override;
    // IJObjectFactory: a value object of this document.
    HRESULT CreateValue(double value, IUnknown** object) override;

    HostDocument() = default;

protected:
    HRESULT QueryOther(REFIID iid, void** ppv) override;

private:
    template <class T>
    ComPtr<T> Adopt(T* object, const CLSID& classId);

    int partition_ = 0;
    int documentId_ = 0;
    ComPtr<HostStyleManager> styles_;
    ComPtr<HostPart> part_;
    friend class HostLink;
    std::vector<HostLink*> links_;       // objects tied to the document
    std::map<int, IUnknown*> objects_;   // persistent id -> identity (no reference)
    std::map<IUnknown*, int> ids_;
    int nextId_ = 1;
    int openIds_ = 0;
    std::map<std::string, double> variables_;
    std::string fileName_;
    int booleanTarget_ = 0;
    int documentState_ = 0;
    ComPtr<IUnknown> csysCollection_;
    ComPtr<IUnknown> collections_;
};

// Class ids of the host objects.
inline constexpr CLSID CLSID_HostDocument = MakeGuid("6b1f7c10-2d0a-4e55-9a01-54b7a0c1e200");
inline constexpr CLSID CLSID_HostPart = MakeGuid("6b1f7c10-2d0a-4e55-9a01-54b7a0c1e201");
inline constexpr CLSID CLSID_HostFeature = CLSID_PartFeature;
inline constexpr CLSID CLSID_HostValue = MakeGuid("6b1f7c10-2d0a-4e55-9a01-54b7a0c1e203");
inline constexpr CLSID CLSID_HostProfile = MakeGuid("6b1f7c10-2d0a-4e55-9a01-54b7a0c1e204");
inline constexpr CLSID CLSID_HostRefPlane = MakeGuid("6b1f7c10-2d0a-4e55-9a01-54b7a0c1e205");
inline constexpr CLSID CLSID_HostLine = MakeGuid("6b1f7c10-2d0a-4e55-9a01-54b7a0c1e206");
inline constexpr CLSID CLSID_HostRefAxis = MakeGuid("6b1f7c10-2d0a-4e55-9a01-54b7a0c1e2f6");
inline constexpr CLSID CLSID_HostArc = MakeGuid("6b1f7c10-2d0a-4e55-9a01-54b7a0c1e207");
inline constexpr CLSID CLSID_HostSelection = MakeGuid("6b1f7c10-2d0a-4e55-9a01-54b7a0c1e208");
inline constexpr CLSID CLSID_HostBodyOwner = MakeGuid("6b1f7c10-2d0a-4e55-9a01-54b7a0c1e209");
inline constexpr CLSID CLSID_HostPropertyItem = MakeGuid("6b1f7c10-2d0a-4e55-9a01-54b7a0c1e20a");
inline constexpr CLSID CLSID_HostTubeData = MakeGuid("6b1f7c10-2d0a-4e55-9a01-54b7a0c1e20b");
inline constexpr CLSID CLSID_HostCircle = MakeGuid("6b1f7c10-2d0a-4e55-9a01-54b7a0c1e2f1");
inline constexpr CLSID CLSID_HostPattern = MakeGuid("6b1f7c10-2d0a-4e55-9a01-54b7a0c1e2f2");
inline constexpr CLSID CLSID_HostPatternTransforms = MakeGuid("6b1f7c10-2d0a-4e55-9a01-54b7a0c1e2f3");
inline constexpr CLSID CLSID_HostLineDimension = MakeGuid("6b1f7c10-2d0a-4e55-9a01-54b7a0c1e2f0");
inline constexpr CLSID CLSID_HostPoint = MakeGuid("6b1f7c10-2d0a-4e55-9a01-54b7a0c1e2f4");
inline constexpr CLSID CLSID_HostPatternFeature = MakeGuid("6b1f7c10-2d0a-4e55-9a01-54b7a0c1e2f5");

}  // namespace tbhost
