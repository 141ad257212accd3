// COM interfaces of the part-modelling host that recompute functions call.
//
// An interface's "operation n" is its virtual slot n: slots 0-2 are
// IUnknown's, and every slot a caller does not use is filled by a reserved
// operation so that the used ones land on their numbers. The identifiers are
// this project's own (the host stand-ins in platform/host implement them).
//
// Geometry records handed across these interfaces are plain structs declared
// here; value types (tagGPosition, tagGUnitVector) are those of the math
// library.
#pragma once

#include <com/com.h>

#include <cstddef>
#include <cstdint>

#include <tarnbrook/feature_errors.h>

struct FeatureResultBody;     // tarnbrook/records.h

struct tagGPosition;
struct tagGUnitVector;
class TAG_LIST;
struct ReObjectKey;
struct AssocArg;
struct JIDREF;

// A reserved operation: keeps the slot numbering of an interface.
#define TB_HOST_RESERVED_SLOT(n) \
    virtual HRESULT Reserved##n() { return E_NOTIMPL; }

// Plane record of the host's plane interfaces (IJPlane operation 5 and 6,
// IJRefPlane operation 4): a point of the plane, its unit normal, its unit
// reference direction, two ints and two flag bytes, then room for further
// data of the plane interface. Callers that keep a plane copy it whole.
struct HostPlaneRecord {
    double origin[3];
    double normal[3];
    double xDirection[3];
    std::int32_t value0;
    std::int32_t value1;
    std::uint8_t flag0;
    std::uint8_t flag1;
    std::uint8_t reserved[38];
};
static_assert(sizeof(HostPlaneRecord) == 120);

// Arc record handed to a dimension (IJArc operation 6): centre, unit normal,
// unit direction of the zero angle, radius and the angular interval.
struct HostArcRecord {
    double center[3];
    double normal[3];
    double xDirection[3];
    double radius;
    double startAngle;
    double endAngle;
};
static_assert(sizeof(HostArcRecord) == 96);

// One element of a profile sketch: a line segment or a circular arc, with
// its key (unique within the profile). An arc runs from start to end
// counter-clockwise about the profile normal around center.
enum : std::int32_t { HostCurveLine = 1, HostCurveArc = 2 };
struct HostCurveRecord {
    std::int32_t type;   // HostCurveLine or HostCurveArc
    std::int32_t key;
    double start[3];
    double end[3];
    double center[3];    // arcs only
};
static_assert(sizeof(HostCurveRecord) == 80);

// Geometry record of a profile object (profile object operation 5): the
// elements in profile order and the profile plane. Allocated by the host
// with malloc; the receiver frees it with std::free (one block).
struct HostProfileGeometry {
    std::int32_t count;
    std::int32_t closed;       // 1 when the elements form a closed loop
    HostPlaneRecord plane;
    HostCurveRecord elements[1];  // count elements (at least room for one)
};

// ---- numeric inputs ----------------------------------------------------------

struct IJValue : IUnknown {
    static constexpr IID iid = MakeGuid("6b1f7c10-2d0a-4e55-9a01-54b7a0c1e001");
    virtual HRESULT SetValue(double value) = 0;   // 3
    virtual HRESULT GetValue(double* value) = 0;  // 4
};

struct IJDirectedDistance : IUnknown {
    static constexpr IID iid = MakeGuid("6b1f7c10-2d0a-4e55-9a01-54b7a0c1e002");
    TB_HOST_RESERVED_SLOT(3)
    // The distance and the unit direction in which it was measured.
    virtual HRESULT GetDistance(double* distance, tagGUnitVector* direction) = 0;  // 4
};

// ---- features -------------------------------------------------------------------

struct IJFeatureVersion : IUnknown {
    static constexpr IID iid = MakeGuid("6b1f7c10-2d0a-4e55-9a01-54b7a0c1e003");
    virtual HRESULT SetVersion(int version) = 0;   // 3
    virtual HRESULT GetVersion(int* version) = 0;  // 4
};

// A pattern's occurrences by cell (row r, column c at r * columns + c).
// Kind kOccurrenceTableParentFirst: occurrence 0 is the parent itself.
struct OccurrenceCellTable {
    int rows;
    int columns;
    ReObjectKey* cells;
    int kind;
};
inline constexpr int kOccurrenceTableParentFirst = 5;

// The naming ids of a pattern's parent members.
struct ParentIdRecord {
    int reserved;
    int count;
    int* ids;
};

// A feature object of the host: its domain, type, naming id, name and
// moniker table.
struct IJFeature : IUnknown {
    static constexpr IID iid = MakeGuid("6b1f7c10-2d0a-4e55-9a01-54b7a0c1e014");
    virtual HRESULT GetDomain(IUnknown** domain) = 0;       // 3
    virtual HRESULT GetFeatureType(int* type) = 0;          // 4
    virtual HRESULT GetNamingId(int* id) = 0;               // 5
    virtual HRESULT GetMonikerTable(IUnknown** table) = 0;  // 6 (S_FALSE, null when none)
    virtual HRESULT GetName(const char** name) = 0;         // 7
    // Pattern operations: features that hold occurrences (patterns and their
    // occurrence groups). Other features answer E_NOTIMPL.
    // Opens (1) or closes (0) an update of the occurrences.
    virtual HRESULT PrepareUpdate(int /*open*/) { return E_NOTIMPL; }  // 8
    // The feature's last occurrence object (a reference is added).
    virtual HRESULT GetEndObject(IUnknown** /*last*/) { return E_NOTIMPL; }  // 9
    // The object the pattern was built after (null when none; a reference is added).
    virtual HRESULT GetAnchorObject(IUnknown** /*anchor*/) { return E_NOTIMPL; }  // 10
    // Holds an occurrence in its cell; original (may be null) is the member
    // it copies. A negative status on failure.
    virtual HRESULT AddOccurrence(IUnknown* /*occurrence*/, int /*row*/, int /*column*/, IUnknown* /*original*/) {
        return E_NOTIMPL;
    }  // 11
    virtual HRESULT RemoveOccurrence(IUnknown* /*occurrence*/, int /*flags*/) { return E_NOTIMPL; }  // 12
    // The pattern record: kind, occurrence count, and three words the host keeps.
    virtual HRESULT SetPatternRecord(const int* /*record5*/) { return E_NOTIMPL; }  // 13
    // The occurrences by cell: rows x columns keys in row-major order (an
    // empty cell holds an unset key), resolved through the feature's
    // IJFeatureContext. The cells are the host's until FreeOccurrenceTable.
    virtual HRESULT GetOccurrenceTable(OccurrenceCellTable* /*table*/) { return E_NOTIMPL; }   // 14
    virtual HRESULT FreeOccurrenceTable(OccurrenceCellTable* /*table*/) { return E_NOTIMPL; }  // 15
    // The naming ids of the parent members the occurrences were last built
    // from (count 0: none stored). Get hands out the host's copy until Free.
    virtual HRESULT SetParentIds(const ParentIdRecord* /*ids*/) { return E_NOTIMPL; }  // 16
    virtual HRESULT GetParentIds(ParentIdRecord* /*ids*/) { return E_NOTIMPL; }        // 17
    virtual HRESULT FreeParentIds(ParentIdRecord* /*ids*/) { return E_NOTIMPL; }       // 18
};

struct IJFeatureErrorStatus : IUnknown {
    static constexpr IID iid = MakeGuid("6b1f7c10-2d0a-4e55-9a01-54b7a0c1e004");
    TB_HOST_RESERVED_SLOT(3)
    TB_HOST_RESERVED_SLOT(4)
    // The feature's current error code as the result (0: none; a negative
    // HRESULT when it cannot be asked). Both arguments are reserved (null).
    virtual HRESULT GetErrorStatus(void* /*reserved1*/, void* /*reserved2*/) { return E_NOTIMPL; }  // 5
    virtual HRESULT SetErrorStatus(int featureError, int flags) = 0;  // 6
    TB_HOST_RESERVED_SLOT(7)
    TB_HOST_RESERVED_SLOT(8)
    TB_HOST_RESERVED_SLOT(9)
    TB_HOST_RESERVED_SLOT(10)
    TB_HOST_RESERVED_SLOT(11)
    // The entities behind the failure (null clears them).
    virtual HRESULT SetErrorEntities(const FeatureErrorEntities* /*entities*/) { return E_NOTIMPL; }  // 12
};

// The domain of a feature: owns the part's kernel body and partition.
struct IJPartBody : IUnknown {
    static constexpr IID iid = MakeGuid("6b1f7c10-2d0a-4e55-9a01-54b7a0c1e005");
    TB_HOST_RESERVED_SLOT(3)
    TB_HOST_RESERVED_SLOT(4)
    TB_HOST_RESERVED_SLOT(5)
    TB_HOST_RESERVED_SLOT(6)
    TB_HOST_RESERVED_SLOT(7)
    TB_HOST_RESERVED_SLOT(8)
    TB_HOST_RESERVED_SLOT(9)
    // The part's kernel entity: its body, or, for a part without a body yet,
    // an entity of the part's partition (the partition itself).
    virtual HRESULT GetBody(int* entity) = 0;  // 10
    // S_OK when the part's kernel data is ready for a recompute.
    virtual HRESULT CheckReady() = 0;  // 11
};

// An enumerator of objects.
struct IEnumUnknown : IUnknown {
    static constexpr IID iid = MakeGuid("00000100-0000-0000-c000-000000000046");
    // Up to count objects (references added); *fetched (optional) gets the
    // number given. S_FALSE when fewer than count were left.
    virtual HRESULT Next(ULONG count, IUnknown** objects, ULONG* fetched) = 0;  // 3
    virtual HRESULT Skip(ULONG count) = 0;                                      // 4
    virtual HRESULT Reset() = 0;                                                // 5
    virtual HRESULT Clone(IEnumUnknown** copy) = 0;                             // 6
};

// The feature context of a domain (the container of its features): object
// keys of its features and its property items.
struct IJFeatureContext : IUnknown {
    static constexpr IID iid = MakeGuid("6b1f7c10-2d0a-4e55-9a01-54b7a0c1e006");
    TB_HOST_RESERVED_SLOT(3)
    virtual HRESULT GetObjectKey(IUnknown* feature, ReObjectKey* key) = 0;  // 4
    // The property items (custom properties and styles) of the container.
    virtual HRESULT EnumProperties(IEnumUnknown** items) = 0;  // 5
    // The members of the context, in order; a member that is a context of
    // its own enumerates its elements the same way (a profile: its element
    // groups, then their elements). A context without members answers
    // E_NOTIMPL.
    virtual HRESULT Enumerate(IEnumUnknown** /*members*/) { return E_NOTIMPL; }  // 6
    // Membership of contexts that hold objects: S_OK (0) when the object is
    // held, S_FALSE when not.
    virtual HRESULT Contains(IUnknown* /*object*/) { return E_NOTIMPL; }               // 7
    virtual HRESULT AddObject(IUnknown* /*object*/, int /*flags*/) { return E_NOTIMPL; }  // 8
    virtual HRESULT RemoveObject(IUnknown* /*object*/) { return E_NOTIMPL; }           // 9
    virtual HRESULT GetCount(int* /*count*/) { return E_NOTIMPL; }                     // 10
    // The member filed under a key (S_FALSE with null when none is), queried
    // for iid; the key a member is filed under.
    virtual HRESULT ResolveKey(const ReObjectKey* /*key*/, REFIID /*iid*/, void** /*object*/) {
        return E_NOTIMPL;
    }  // 11
    virtual HRESULT GetKey(IUnknown* /*member*/, ReObjectKey* /*key*/) { return E_NOTIMPL; }  // 12
};

// An object the user sees by name (features, occurrences). SetName takes a
// UTF-8 text of at most 255 bytes (E_INVALIDARG beyond).
struct IJNamedObject : IUnknown {
    static constexpr IID iid = MakeGuid("6b1f7c10-2d0a-4e55-9a01-54b7a0c1e0b4");
    virtual HRESULT SetName(const char* name) = 0;  // 3
};

// An occurrence of a feature-copy pattern: its on/off state and its place in
// the chain of occurrences.
struct IJPatternOccurrence : IUnknown {
    static constexpr IID iid = MakeGuid("6b1f7c10-2d0a-4e55-9a01-54b7a0c1e0b0");
    virtual HRESULT ConnectAfter(IUnknown* previous, int reserved1, int reserved2) = 0;  // 3
    // *on is nonzero when the occurrence is switched on.
    virtual HRESULT IsOn(int* on) = 0;  // 4
    virtual HRESULT SwitchOn() = 0;     // 5
    virtual HRESULT SwitchOff() = 0;    // 6
    virtual HRESULT Disconnect() = 0;   // 7
};

// A property item: its attributes (1: the item is a style; 2: the item's
// attribute 2).
struct IJPropertyStore : IUnknown {
    static constexpr IID iid = MakeGuid("6b1f7c10-2d0a-4e55-9a01-54b7a0c1e015");
    virtual HRESULT GetAttribute(int which, int* value) = 0;  // 3
};

// The topology references of a property item: a VARIANT holding a
// SAFEARRAY of IUnknown (element type 13).
struct IJPropertyReferences : IUnknown {
    static constexpr IID iid = MakeGuid("6b1f7c10-2d0a-4e55-9a01-54b7a0c1e016");
    // *references receives a new array (the caller clears the VARIANT).
    virtual HRESULT GetReferences(int* count, VARIANT* references) = 0;  // 3
    virtual HRESULT SetReferences(int count, const VARIANT* references) = 0;  // 4
};

// Items whose references a recompute changed, handed back to the host.
struct IJPropertyCopyRecord : IUnknown {
    static constexpr IID iid = MakeGuid("6b1f7c10-2d0a-4e55-9a01-54b7a0c1e017");
    virtual HRESULT AddItem(IUnknown* item) = 0;   // 3
    virtual HRESULT HasItems(int* any) = 0;        // 4
    virtual HRESULT GetCount(int* count) = 0;      // 5
};

// ---- relation output ---------------------------------------------------------------

struct IJAssocOutput : IUnknown {
    static constexpr IID iid = MakeGuid("6b1f7c10-2d0a-4e55-9a01-54b7a0c1e007");
    TB_HOST_RESERVED_SLOT(3)
    TB_HOST_RESERVED_SLOT(4)
    // Records the object (referenced under iid) as the relation's output.
    virtual HRESULT RecordOutput(IUnknown* object, const IID* iid) = 0;  // 5
};

// ---- bodies and selections ---------------------------------------------------------

// Kinds of IJBodyOwner::GetBodies.
enum : int { HostBodiesOwn = 1, HostBodiesCopy = 2, HostBodiesTarget = 4 };

struct IJBodyOwner : IUnknown {
    static constexpr IID iid = MakeGuid("6b1f7c10-2d0a-4e55-9a01-54b7a0c1e008");
    // The owner's flag: 0 when a body feature's bodies need no preparing
    // before they are named. Objects without one answer E_NOTIMPL.
    virtual HRESULT GetOwnerFlag(int* out) { return out ? E_NOTIMPL : E_POINTER; }  // 3
    TB_HOST_RESERVED_SLOT(4)
    TB_HOST_RESERVED_SLOT(5)
    TB_HOST_RESERVED_SLOT(6)
    TB_HOST_RESERVED_SLOT(7)
    // An enumerator of the body owners the object owns in the feature
    // history, first the one its bodies start from. Objects that own none
    // answer E_NOTIMPL.
    virtual HRESULT EnumerateOwned(IEnumUnknown** owned) { return owned ? E_NOTIMPL : E_POINTER; }  // 8
    // Keeps the bodies the object listed as its current result (a recompute
    // that reuses what the object already owns). Objects that own no result
    // answer E_NOTIMPL.
    virtual HRESULT KeepBodies() { return E_NOTIMPL; }  // 9
    // Appends the object's kernel bodies of the given kind to the list.
    virtual HRESULT GetBodies(int kind, TAG_LIST* bodies) = 0;  // 10
};

// A feature whose result is a solid body of its own (tubes, wires): the
// interface its recompute output and its postings are recorded under.
struct IJBodyFeature : IUnknown {
    static constexpr IID iid = MakeGuid("6b1f7c10-2d0a-4e55-9a01-54b7a0c1e050");
    TB_HOST_RESERVED_SLOT(3)
    TB_HOST_RESERVED_SLOT(4)
    TB_HOST_RESERVED_SLOT(5)
    // Posts a rebuild made outside a recompute: the result records, the end
    // mark of the change bracket that made them, the objects the records
    // refer to (null when none), the feature error, then flags (100) and a
    // reserved 0. A negative HRESULT when the feature refuses the posting.
    virtual HRESULT PostBodyResults(int /*count*/, FeatureResultBody* /*records*/, int /*endMark*/,
                                    IUnknown** /*objects*/, int /*featureError*/, int /*flags*/,
                                    int /*reserved*/) {
        return E_NOTIMPL;
    }  // 6
};

// One entry of a feature's persistent pair list: two ints whose meaning is
// the feature's (a name id or token, then flags).
struct PersistentIntPair {
    std::int32_t first;
    std::int32_t second;
};
static_assert(sizeof(PersistentIntPair) == 8, "PersistentIntPair is two ints");
using PersistentPairList = GrowList<PersistentIntPair>;

// The result side of a body feature, asked for when the feature rebuilds.
struct IJResultBody : IUnknown {
    static constexpr IID iid = MakeGuid("6b1f7c10-2d0a-4e55-9a01-54b7a0c1e051");
    TB_HOST_RESERVED_SLOT(3)
    // Tells the result which body feature takes it as input next.
    virtual HRESULT LinkFollower(IJBodyFeature* /*follower*/) { return E_NOTIMPL; }  // 4
    // *out 1 when the result carries the flag (256: its bodies are the
    // result-body feature's), else 0. Objects without flags answer E_NOTIMPL.
    virtual HRESULT TestFlag(int /*flag*/, int* out) { return out ? E_NOTIMPL : E_POINTER; }  // 5
    TB_HOST_RESERVED_SLOT(6)
    TB_HOST_RESERVED_SLOT(7)
    TB_HOST_RESERVED_SLOT(8)
    TB_HOST_RESERVED_SLOT(9)
    TB_HOST_RESERVED_SLOT(10)
    TB_HOST_RESERVED_SLOT(11)
    TB_HOST_RESERVED_SLOT(12)
    TB_HOST_RESERVED_SLOT(13)
    TB_HOST_RESERVED_SLOT(14)
    TB_HOST_RESERVED_SLOT(15)
    // Called before the feature's body is rebuilt outside a recompute; what
    // it prepares is the host's.
    virtual HRESULT PrepareRebuild() { return E_NOTIMPL; }  // 16
    TB_HOST_RESERVED_SLOT(17)
    TB_HOST_RESERVED_SLOT(18)
    TB_HOST_RESERVED_SLOT(19)
    TB_HOST_RESERVED_SLOT(20)
    TB_HOST_RESERVED_SLOT(21)
    TB_HOST_RESERVED_SLOT(22)
    TB_HOST_RESERVED_SLOT(23)
    TB_HOST_RESERVED_SLOT(24)
    TB_HOST_RESERVED_SLOT(25)
    TB_HOST_RESERVED_SLOT(26)
    // Nonzero when the result's body feature is already prepared; 0 asks
    // the recompute to prepare it.
    virtual int BodyFeaturePrepared() { return 0; }  // 27
    TB_HOST_RESERVED_SLOT(28)
    TB_HOST_RESERVED_SLOT(29)
    TB_HOST_RESERVED_SLOT(30)
    TB_HOST_RESERVED_SLOT(31)
    TB_HOST_RESERVED_SLOT(32)
    TB_HOST_RESERVED_SLOT(33)
    TB_HOST_RESERVED_SLOT(34)
    TB_HOST_RESERVED_SLOT(35)
    TB_HOST_RESERVED_SLOT(36)
    TB_HOST_RESERVED_SLOT(37)
    TB_HOST_RESERVED_SLOT(38)
    TB_HOST_RESERVED_SLOT(39)
    TB_HOST_RESERVED_SLOT(40)
    TB_HOST_RESERVED_SLOT(41)
    TB_HOST_RESERVED_SLOT(42)
    TB_HOST_RESERVED_SLOT(43)
    TB_HOST_RESERVED_SLOT(44)
    TB_HOST_RESERVED_SLOT(45)
    TB_HOST_RESERVED_SLOT(46)
    TB_HOST_RESERVED_SLOT(47)
    // The feature's persistent list of int pairs, kept by the host between
    // regenerations (orientation samples and stores, direction records).
    // The library reads it and rewrites it in place through the pointer;
    // the storage stays the host's.
    virtual HRESULT GetPersistentPairs(PersistentPairList** /*list*/) { return E_NOTIMPL; }  // 48
};

// An input that stands for a construction body; it also answers IJBodyOwner.
struct IJConstructionBody : IUnknown {
    static constexpr IID iid = MakeGuid("6b1f7c10-2d0a-4e55-9a01-54b7a0c1e009");
    // A property of the construction body by id (id 8: a split curve treats
    // a splitter meeting no primary as an error while it is 1).
    virtual HRESULT GetProperty(int /*id*/, int* /*value*/) { return E_NOTIMPL; }  // 3
    virtual HRESULT SetProperty(int /*id*/, int /*value*/) { return E_NOTIMPL; }   // 4
};

// A selection of kernel topology.
struct IJTopoProxy : IUnknown {
    static constexpr IID iid = MakeGuid("6b1f7c10-2d0a-4e55-9a01-54b7a0c1e00a");
    TB_HOST_RESERVED_SLOT(3)
    TB_HOST_RESERVED_SLOT(4)
    // The feature that owns the selected entities (a reference is added).
    virtual HRESULT GetOwningFeature(IUnknown** feature) = 0;  // 5
    TB_HOST_RESERVED_SLOT(6)
    TB_HOST_RESERVED_SLOT(7)
    TB_HOST_RESERVED_SLOT(8)
    TB_HOST_RESERVED_SLOT(9)
    TB_HOST_RESERVED_SLOT(10)
    TB_HOST_RESERVED_SLOT(11)
    TB_HOST_RESERVED_SLOT(12)
    TB_HOST_RESERVED_SLOT(13)
    TB_HOST_RESERVED_SLOT(14)
    TB_HOST_RESERVED_SLOT(15)
    TB_HOST_RESERVED_SLOT(16)
    TB_HOST_RESERVED_SLOT(17)
    TB_HOST_RESERVED_SLOT(18)
    TB_HOST_RESERVED_SLOT(19)
    // What the proxy refers to: 0 for kernel topology (the default).
    virtual HRESULT GetReferenceKind() { return 0; }  // 20
    TB_HOST_RESERVED_SLOT(21)
    // The naming context the selected profile edges were named in (a
    // reference is added).
    virtual HRESULT GetNamingContext(IUnknown** context) {  // 22
        if (context) *context = nullptr;
        return E_NOTIMPL;
    }
    TB_HOST_RESERVED_SLOT(23)
    TB_HOST_RESERVED_SLOT(24)
    TB_HOST_RESERVED_SLOT(25)
    TB_HOST_RESERVED_SLOT(26)
    TB_HOST_RESERVED_SLOT(27)
    TB_HOST_RESERVED_SLOT(28)
    TB_HOST_RESERVED_SLOT(29)
    TB_HOST_RESERVED_SLOT(30)
    TB_HOST_RESERVED_SLOT(31)
    TB_HOST_RESERVED_SLOT(32)
    TB_HOST_RESERVED_SLOT(33)
    // Appends the selected kernel entities to the list, within the given
    // bodies (null: the part's). The flags are reserved (0). S_OK when every
    // selected entity was found; S_PARTLY_FOUND when a stored set found some
    // of its members and lost others (the found ones are appended);
    // E_NOT_FOUND when nothing was found.
    virtual HRESULT GetEntities(TAG_LIST* entities, TAG_LIST* bodies, int flags) = 0;  // 34
};

// Makes topology proxies of a feature.
struct IJProxyFactory : IUnknown {
    static constexpr IID iid = MakeGuid("6b1f7c10-2d0a-4e55-9a01-54b7a0c1e018");
    TB_HOST_RESERVED_SLOT(3)
    TB_HOST_RESERVED_SLOT(4)
    TB_HOST_RESERVED_SLOT(5)
    TB_HOST_RESERVED_SLOT(6)
    TB_HOST_RESERVED_SLOT(7)
    TB_HOST_RESERVED_SLOT(8)
    // A proxy of the entities of a list in a body (the three last arguments
    // are reserved, 0).
    virtual HRESULT CreateProxy(TAG_LIST* entities, int body, IUnknown** proxy, int r1, int r2, int r3) = 0;  // 9
    // A proxy of what a naming-service path's bytes name.
    virtual HRESULT CreateProxyFromPath(int length, const unsigned char* bytes, IUnknown** proxy) = 0;  // 10
    // The part object the factory's selections belong to (referenced);
    // factories that know none answer E_NOTIMPL and null.
    virtual HRESULT GetPart(IUnknown** part) {  // 11
        if (part) *part = nullptr;
        return E_NOTIMPL;
    }
};

// Reaches the topology proxy held by an input.
struct IJProxyHolder : IUnknown {
    static constexpr IID iid = MakeGuid("6b1f7c10-2d0a-4e55-9a01-54b7a0c1e00b");
    virtual HRESULT GetProxy(IJTopoProxy** proxy) = 0;  // 3
};

// The object behind a topology proxy or a feature domain: for a proxy, the
// feature that owns the selected entities; for a domain, the feature being
// computed in it. E_FAIL and null when there is none.
struct IJTopoProxyResolver : IUnknown {
    static constexpr IID iid = MakeGuid("6b1f7c10-2d0a-4e55-9a01-54b7a0c1e019");
    // The object (a reference is added); the first argument is reserved (0).
    virtual HRESULT GetCurrentObject(int reserved, IUnknown** object) = 0;  // 3
};

// The points of a topology proxy (a vertex selected, a point entity), as
// objects that answer IJProxyGeometry. Reset reads the proxy's points
// afresh; Next hands out up to count point objects (references added),
// *fetched (optional) getting the number given, and answers S_FALSE when
// fewer than count were left.
struct IJPointProxy : IUnknown {
    static constexpr IID iid = MakeGuid("6b1f7c10-2d0a-4e55-9a01-54b7a0c1e030");
    virtual HRESULT Next(ULONG count, IUnknown** objects, ULONG* fetched) = 0;  // 3
    virtual HRESULT Skip(ULONG count) = 0;                                      // 4
    virtual HRESULT Reset() = 0;                                                // 5
};

// Geometry object of a proxy's entity (IJProxyGeometry operation 4): a type
// byte and the data of that type. A point object carries its position.
enum : std::uint8_t { HostGeometryPoint = 40 };
struct HostGeometryObject {
    std::uint8_t type;  // HostGeometryPoint
    std::uint8_t reserved[7];
    double position[3];
};
static_assert(sizeof(HostGeometryObject) == 32);

// A curve object of a proxy (a closed edge selected, as a ring): the type
// byte where a point object has it, the kernel curve of the edge and the
// point where the edge's curve interval starts. Handed out as a
// HostGeometryObject of type HostGeometryCurve and read by copying it.
enum : std::uint8_t { HostGeometryCurve = 41 };
struct HostGeometryCurveObject {
    std::uint8_t type;  // HostGeometryCurve
    std::uint8_t reserved[3];
    std::int32_t curve;
    double start[3];
};
static_assert(sizeof(HostGeometryCurveObject) == sizeof(HostGeometryObject));

// The geometry behind a proxy object.
struct IJProxyGeometry : IUnknown {
    static constexpr IID iid = MakeGuid("6b1f7c10-2d0a-4e55-9a01-54b7a0c1e031");
    TB_HOST_RESERVED_SLOT(3)
    // A new array of *count geometry objects (malloc, one block; the caller
    // frees it with std::free). The last two arguments are reserved (1, 0).
    virtual HRESULT GetGeometry(int* count, HostGeometryObject** objects, int flags, int reserved) = 0;  // 4
};

// The compute context a few pattern and group functions query.
struct IJComputeContext : IUnknown {
    static constexpr IID iid = MakeGuid("6b1f7c10-2d0a-4e55-9a01-54b7a0c1e01a");
    TB_HOST_RESERVED_SLOT(3)
    // S_OK when the object is an occurrence of a pattern this context is
    // regenerating, S_FALSE when not.
    virtual HRESULT IsRegeneratingOccurrence(IUnknown* /*object*/) { return E_NOTIMPL; }  // 4
};

// ---- tubes --------------------------------------------------------------------------------

// The plane a sweep's profile lies in: a point of it and its unit normal
// (the normal points along the path where the sweep starts).
struct HostSweepPlane {
    double origin[3];
    double normal[3];
};
static_assert(sizeof(HostSweepPlane) == 48);

// Kinds of the segments of a tube's centreline.
enum : int { HostSegmentLine = 3, HostSegmentArc = 16 };

// One segment of a tube's centreline: a line from start to end, or an arc
// about centre running counter-clockwise about normal from start to end.
struct HostCentrelineSegment {
    std::int32_t kind;  // HostSegmentLine, HostSegmentArc
    std::int32_t reserved;
    double start[3];
    double end[3];
    double centre[3];
    double normal[3];
};
static_assert(sizeof(HostCentrelineSegment) == 104);

// A list of records the tube data hands out (centreline segments, segment
// data of a wire): count pointers in one block. The tube data owns the
// block and the records; handing the list back to GetEndTreatment releases
// them and empties the list.
struct HostRecordList {
    std::int32_t count;
    void** items;
};

// Treatment records of a tube end, filled by GetEndTreatment: the shape
// type first, the dimensions after it (U and neck 40 bytes, V 32, dome 4).
struct HostTubeEndUNeck {
    std::int32_t shape;  // 2 U, 5 neck
    double a, b, c, d;   // diameter, length, angle, radius
};
static_assert(sizeof(HostTubeEndUNeck) == 40);
struct HostTubeEndV {
    std::int32_t shape;  // 3
    double a, c, d;
};
static_assert(sizeof(HostTubeEndV) == 32);
struct HostTubeEndDome {
    std::int32_t shape;  // 4
};
static_assert(sizeof(HostTubeEndDome) == 4);

// The plane record of one wire segment: its profile plane first, then room
// for further data of the host.
struct HostWirePlaneRecord {
    HostSweepPlane plane;
    std::uint8_t reserved[72];
};
static_assert(sizeof(HostWirePlaneRecord) == 120);

// The data of one wire segment: the end kind first (1 or 3: a sphere on
// both ends), further data of the host after it.
struct HostWireSegmentData {
    std::int32_t endKind;
    std::int32_t reserved;
    double diameter;
};
inline constexpr int kHostWireSphereEnds = 1;
inline constexpr int kHostWireSphereEndsBoth = 3;

// The host's definition of a tube (centreline, diameters, wall) handed out
// as ready kernel bodies.
struct IJTubeData : IUnknown {
    static constexpr IID iid = MakeGuid("6b1f7c10-2d0a-4e55-9a01-54b7a0c1e052");
    // New kernel bodies of one tube in the current partition (mode 0: the
    // tube itself): the outer profile sheet, the inner one (0 for a solid
    // tube), the plane the profiles lie in, the centreline wire. The caller
    // owns and deletes them. 0, 1 when problems were found (described by
    // *problems; bodies that could still be made are given), or a failure.
    // Mode 1 (the finish) gives the profiles at the centreline's end, their
    // plane's normal pointing back into the tube, and no path.
    virtual HRESULT GetTubeBodies(IUnknown* feature, int mode, int* outer, int* inner, HostSweepPlane* plane,
                                  int* path, void* reserved, int* problems) = 0;  // 3
    // The treatment at one end (0 start, 1 finish): the record of the shape
    // type record->shape (recordSize bytes, see HostTubeEnd*), the
    // centreline, the outer diameter, the wall and the solid flag. The list
    // is emptied first (records it held are released); a null record only
    // does that. 0, 1 when the end holds no treatment of that shape, or a
    // failure (E_INVALIDARG for a size that does not fit the shape).
    virtual HRESULT GetEndTreatment(int end, void* record, int recordSize, HostRecordList* centreline,
                                    double* diameter, double* wall, int* solid) = 0;  // 4
    // How end treatments cut the tube's end off: 0 with a tube piece swept
    // from the end profiles, nonzero with the wall spun about the axis.
    virtual HRESULT GetModeFlag(int* mode) = 0;  // 5
    // The segments of a wire as four parallel lists: new profile sheets and
    // path wires (owned by the caller), a block of plane records (freed by
    // the caller with std::free) and the segments' data (handed back to
    // GetEndTreatment). 0, 1 when problems were found (*problems), or a
    // failure.
    virtual HRESULT GetWireBodies(IUnknown* feature, TAG_LIST* profiles, int* planeCount,
                                  HostWirePlaneRecord** planes, TAG_LIST* paths, HostRecordList* segmentData,
                                  int* problems) = 0;  // 6
};

// Whether a tube's definition changed since its body was made.
struct IJTubeDataState : IUnknown {
    static constexpr IID iid = MakeGuid("6b1f7c10-2d0a-4e55-9a01-54b7a0c1e053");
    // *rebuild nonzero when the tube must be made again.
    virtual HRESULT GetRebuild(int* rebuild) = 0;  // 3
};

// The data object of a lofted or swept feature (vertex maps are recorded
// against it). A vertex map hands out its points: the objects of its vertex
// inputs as its relation last computed them, each answering IJTopoProxy and
// IJPointProxy.
struct IJLoftSweepData : IUnknown {
    static constexpr IID iid = MakeGuid("6b1f7c10-2d0a-4e55-9a01-54b7a0c1e01b");
    TB_HOST_RESERVED_SLOT(3)
    // Copies up to capacity point objects (references added) and gives
    // their number in *count (with a null array only the number).
    virtual HRESULT GetMapPoints(int capacity, IUnknown** points, int* count) = 0;  // 4
};

// The class of the host's vertex-map objects (made through the class
// registry; their relation's compute function is "JMVertexMapComputeFunc").
inline constexpr CLSID CLSID_JMVertexMap = MakeGuid("6b1f7c10-2d0a-4e55-9a01-54b7a0c1e0a1");

// The arguments of the relation that computes a feature, by argument id.
struct IJFeatureArguments : IUnknown {
    static constexpr IID iid = MakeGuid("6b1f7c10-2d0a-4e55-9a01-54b7a0c1e040");
    // The position of the argument among the relation's inputs and its input
    // object (a reference is added; null for an absent input) with the
    // interface it is referenced under. E_INVALIDARG for an id the feature's
    // relation does not have.
    virtual HRESULT GetArgument(int argumentId, int* position, IUnknown** object, IID* iid) = 0;  // 3
    // The objects among the relation's inputs (single inputs and list
    // elements, in input order) that answer iid, up to capacity, each as
    // that interface with a reference added; *count gets the number given.
    virtual HRESULT GetRelatedObjects(const IID& iid, int capacity, IUnknown** objects, int* count) = 0;  // 4
    // Replaces the input at a position of the relation with a single
    // reference record (the object's reference is added).
    virtual HRESULT SetArgument(int /*position*/, const AssocArg* /*record*/) { return E_NOTIMPL; }  // 5
    // Replaces the list input at a position with the elements (their
    // objects' references are added).
    virtual HRESULT SetListArgument(int /*position*/, int /*count*/, const JIDREF* /*elements*/) {
        return E_NOTIMPL;
    }  // 6
};

// Makes data objects in a document (registered with it).
struct IJObjectFactory : IUnknown {
    static constexpr IID iid = MakeGuid("6b1f7c10-2d0a-4e55-9a01-54b7a0c1e041");
    // A new value object holding the value, answering IJValue (a reference
    // is added for the caller).
    virtual HRESULT CreateValue(double value, IUnknown** object) = 0;  // 3
};

// ---- reference geometry ------------------------------------------------------------

struct IJPlane : IUnknown {
    static constexpr IID iid = MakeGuid("6b1f7c10-2d0a-4e55-9a01-54b7a0c1e00c");
    TB_HOST_RESERVED_SLOT(3)
    TB_HOST_RESERVED_SLOT(4)
    // A new plane record (malloc; the caller frees it with std::free).
    virtual HRESULT GetPlane(HostPlaneRecord** plane) = 0;  // 5
    virtual HRESULT SetPlane(const HostPlaneRecord* plane) = 0;  // 6
};

struct IJRefPlane : IUnknown {
    static constexpr IID iid = MakeGuid("6b1f7c10-2d0a-4e55-9a01-54b7a0c1e00d");
    TB_HOST_RESERVED_SLOT(3)
    // Fills the caller's plane record; the second argument is reserved.
    virtual HRESULT GetPlane(HostPlaneRecord* plane, void* reserved) = 0;  // 4
};

// Line record handed to a linear dimension (IJLine operation 6): origin,
// unit direction and the parameter interval along it.
struct HostLineRecord {
    double origin[3];
    double direction[3];
    double start;
    double end;
};
static_assert(sizeof(HostLineRecord) == 64);

struct IJLine : IUnknown {
    static constexpr IID iid = MakeGuid("6b1f7c10-2d0a-4e55-9a01-54b7a0c1e00e");
    TB_HOST_RESERVED_SLOT(3)
    TB_HOST_RESERVED_SLOT(4)
    // A point of the line and its unit direction.
    virtual HRESULT GetLine(tagGPosition* point, tagGUnitVector* direction) = 0;  // 5
    virtual HRESULT SetLine(const HostLineRecord* line) = 0;                       // 6
    // The line's geometry: the two end points of the segment (E_FAIL for an
    // unbounded line).
    virtual HRESULT GetEndPoints(tagGPosition* p1, tagGPosition* p2) = 0;          // 7
};

// A point object (a sketch point, a vertex picked as a point): its position.
struct IJPoint : IUnknown {
    static constexpr IID iid = MakeGuid("6b1f7c10-2d0a-4e55-9a01-54b7a0c1e01c");
    TB_HOST_RESERVED_SLOT(3)
    virtual HRESULT GetPosition(tagGPosition* position) = 0;  // 4
};

struct IJArc : IUnknown {
    static constexpr IID iid = MakeGuid("6b1f7c10-2d0a-4e55-9a01-54b7a0c1e00f");
    TB_HOST_RESERVED_SLOT(3)
    TB_HOST_RESERVED_SLOT(4)
    virtual HRESULT GetArc(HostArcRecord* arc) = 0;        // 5
    virtual HRESULT SetArc(const HostArcRecord* arc) = 0;  // 6
};

// Geometry record of a circle or arc object (IJCircle operation 5): centre,
// unit axis, unit direction of the zero angle, radius, the angular interval
// of an arc and the geometry type. Allocated by the host with malloc; the
// receiver frees it with std::free.
enum : std::int32_t { HostCircleFull = 15, HostCircleArc = 16 };
struct HostCircleRecord {
    double centre[3];
    double axis[3];
    double xDirection[3];
    double radius;
    double startAngle;
    double endAngle;
    std::int32_t type;  // HostCircleFull or HostCircleArc
    std::int32_t reserved;
};
static_assert(sizeof(HostCircleRecord) == 104);

// A circle or arc object, or a circular selection.
struct IJCircle : IUnknown {
    static constexpr IID iid = MakeGuid("6b1f7c10-2d0a-4e55-9a01-54b7a0c1e070");
    TB_HOST_RESERVED_SLOT(3)
    // 1 for an object that stands for a circle or arc.
    virtual HRESULT GetCircleFlag(int* flag) = 0;  // 4
    // A new geometry record (malloc; freed with std::free).
    virtual HRESULT GetGeometry(HostCircleRecord** circle) = 0;  // 5
};

// The point a selection stands for: a vertex its position, a circular edge
// its centre, any other edge the middle of its curve's interval.
struct IJPointGeometry : IUnknown {
    static constexpr IID iid = MakeGuid("6b1f7c10-2d0a-4e55-9a01-54b7a0c1e073");
    TB_HOST_RESERVED_SLOT(3)
    virtual HRESULT GetPointGeometry(tagGPosition* position) = 0;  // 4
};

// A hole circle drawn in a profile: five doubles, the centre's two
// coordinates in the profile plane and three sizes of the hole (the third
// and fourth are its first and second diameter).
struct IJProfileCircle : IUnknown {
    static constexpr IID iid = MakeGuid("6b1f7c10-2d0a-4e55-9a01-54b7a0c1e074");
    TB_HOST_RESERVED_SLOT(3)
    virtual HRESULT GetCircleRecord(double record[5]) = 0;        // 4
    virtual HRESULT SetCircleRecord(const double record[5]) = 0;  // 5
};

// The relations that compute an object (its hole data, say), each answering
// IJRelationArguments.
struct IJRelationStore : IUnknown {
    static constexpr IID iid = MakeGuid("6b1f7c10-2d0a-4e55-9a01-54b7a0c1e075");
    virtual HRESULT EnumerateRelations(IEnumUnknown** relations) = 0;  // 3
};

struct AssocArg;

// A relation of the relationship engine: its arguments (single references)
// and the name of its compute function.
struct IJRelationArguments : IUnknown {
    static constexpr IID iid = MakeGuid("6b1f7c10-2d0a-4e55-9a01-54b7a0c1e076");
    virtual HRESULT GetCount(int* count) = 0;  // 3
    // Fills the caller's count records (references added, released with
    // ReReleaseArgumentArray); E_INVALIDARG when count is not the relation's.
    virtual HRESULT GetArguments(int count, AssocArg* arguments) = 0;  // 4
    virtual HRESULT SetArguments(int count, const AssocArg* arguments) = 0;  // 5
    // The compute function's name (CoTaskMemAlloc; the caller frees it).
    virtual HRESULT GetFunctionName(char** name) = 0;  // 6
};

// ---- patterns ----------------------------------------------------------------------

struct OccurrenceList;

// The layout of a rectangular or circular pattern: one planar occurrence
// per grid cell, in the plane of the pattern's profile (the object also
// answers IJPlane).
struct IJPatternParameters : IUnknown {
    static constexpr IID iid = MakeGuid("6b1f7c10-2d0a-4e55-9a01-54b7a0c1e071");
    TB_HOST_RESERVED_SLOT(3)
    // Fills the list with a new record array (malloc; the caller frees
    // list->records with std::free). The flag is reserved (0).
    virtual HRESULT GetPlanarOccurrences(OccurrenceList* list, int flag) = 0;  // 4
    // The counts along the first and second direction.
    virtual HRESULT GetCounts(int* count1, int* count2) = 0;  // 5
    // The centre of a circular layout in the profile plane's (X, Y).
    virtual HRESULT GetCentre(double* x, double* y) = 0;  // 6
};

// The occurrences of a mirror or user-defined pattern as 3-D transforms.
struct IJPatternTransforms : IUnknown {
    static constexpr IID iid = MakeGuid("6b1f7c10-2d0a-4e55-9a01-54b7a0c1e072");
    TB_HOST_RESERVED_SLOT(3)
    // As IJPatternParameters::GetPlanarOccurrences, with spatial records.
    virtual HRESULT GetSpatialOccurrences(OccurrenceList* list, int flag) = 0;  // 4
    virtual HRESULT GetCounts(int* count1, int* count2) = 0;  // 5
};

// ---- profiles ----------------------------------------------------------------------

// The sketch view of a profile.
struct IJProfile : IUnknown {
    static constexpr IID iid = MakeGuid("6b1f7c10-2d0a-4e55-9a01-54b7a0c1e010");
    TB_HOST_RESERVED_SLOT(3)
    TB_HOST_RESERVED_SLOT(4)
    // Copies up to capacity elements (profile order); *count gets the number copied.
    virtual HRESULT GetCurves(int capacity, HostCurveRecord* curves, int* count) = 0;  // 5
    // The point the host keeps with the profile to tell which side of the
    // profile's start line the feature lies on (a hole profile's: its
    // circle's centre). E_FAIL when the profile has nothing to place it by.
    virtual HRESULT GetSidePoint(tagGPosition* point) = 0;  // 6
    virtual HRESULT GetCurveCount(int* count) = 0;  // 7
    // *open is 1 for an open profile, 0 for a closed one.
    virtual HRESULT GetClosure(int* open) = 0;  // 8
    virtual HRESULT GetKeys(int capacity, int* keys, int* count) = 0;  // 9
    // Per element (profile order, as GetKeys) the id of the element it was
    // split from, as a sketcher keeps it when an element is cut in pieces: the
    // piece from the element's start keeps the element's own id, every other
    // piece is a new element whose parent is the original element's id; 0
    // for an element that was never split off another.
    virtual HRESULT GetParentKeys(int capacity, int* parents, int* count) = 0;  // 10
    // How the profile is placed among the occurrences of a user-defined
    // pattern: 1 by the reference point the host keeps with it
    // (GetReferencePoint), 0 by the start of its first element.
    virtual HRESULT GetReferenceKind(int* /*kind*/) { return E_NOTIMPL; }                 // 11
    virtual HRESULT GetReferencePoint(tagGPosition* /*point*/) { return E_NOTIMPL; }      // 12
    TB_HOST_RESERVED_SLOT(13)
    // The profile's plane object (answering IJRefPlane and IJPlane; a
    // reference is added).
    virtual HRESULT GetPlaneObject(IUnknown** /*plane*/) { return E_NOTIMPL; }  // 14
    TB_HOST_RESERVED_SLOT(15)
    TB_HOST_RESERVED_SLOT(16)
    TB_HOST_RESERVED_SLOT(17)
    // The elements as one connected chain (each element's end is the next
    // element's start), starting at the profile's start.
    virtual HRESULT GetCurveChain(int capacity, HostCurveRecord* curves, int* count) = 0;  // 18
    TB_HOST_RESERVED_SLOT(19)
    TB_HOST_RESERVED_SLOT(20)
    TB_HOST_RESERVED_SLOT(21)
    // Point profiles: a profile that is a single point has no curves.
    virtual HRESULT GetPointCount(int* count) = 0;  // 22
    virtual HRESULT GetPoints(int capacity, tagGPosition* points, int* count) = 0;  // 23
    virtual HRESULT GetPointKeys(int capacity, int* keys, int* count) = 0;  // 24
};

// The profile object as inputs reference it.
struct IJProfileObject : IUnknown {
    static constexpr IID iid = MakeGuid("6b1f7c10-2d0a-4e55-9a01-54b7a0c1e011");
    TB_HOST_RESERVED_SLOT(3)
    TB_HOST_RESERVED_SLOT(4)
    // A new geometry record of the profile (malloc; freed with std::free).
    virtual HRESULT GetGeometry(HostProfileGeometry** geometry) = 0;  // 5
    TB_HOST_RESERVED_SLOT(6)
    TB_HOST_RESERVED_SLOT(7)
    // 1 keeps the profile out of the nesting tests of profile preparation.
    virtual HRESULT GetNestingExclusion(std::uint8_t* exclude) = 0;  // 8
};

// ---- documents -----------------------------------------------------------------------

struct IJDocument : IUnknown {
    static constexpr IID iid = MakeGuid("6b1f7c10-2d0a-4e55-9a01-54b7a0c1e012");
    // The document's file name (owned by the document; empty when unsaved).
    virtual HRESULT GetFileName(const char** name) = 0;  // 3
    // A numeric document variable; S_FALSE and 0.0 when it is not defined.
    virtual HRESULT GetVariable(const char* name, double* value) = 0;  // 4
    // The document's boolean-feature target value (0 when not set).
    virtual HRESULT GetBooleanTargetValue(int* value) = 0;  // 5
    // The parts of the document, in order (a new enumerator).
    virtual HRESULT EnumParts(IEnumUnknown** parts) {  // 6
        if (parts) *parts = nullptr;
        return E_NOTIMPL;
    }
    TB_HOST_RESERVED_SLOT(7)
    TB_HOST_RESERVED_SLOT(8)
    TB_HOST_RESERVED_SLOT(9)
    TB_HOST_RESERVED_SLOT(10)
    TB_HOST_RESERVED_SLOT(11)
    TB_HOST_RESERVED_SLOT(12)
    TB_HOST_RESERVED_SLOT(13)
    TB_HOST_RESERVED_SLOT(14)
    TB_HOST_RESERVED_SLOT(15)
    TB_HOST_RESERVED_SLOT(16)
    TB_HOST_RESERVED_SLOT(17)
    TB_HOST_RESERVED_SLOT(18)
    TB_HOST_RESERVED_SLOT(19)
    TB_HOST_RESERVED_SLOT(20)
    TB_HOST_RESERVED_SLOT(21)
    TB_HOST_RESERVED_SLOT(22)
    TB_HOST_RESERVED_SLOT(23)
    TB_HOST_RESERVED_SLOT(24)
    TB_HOST_RESERVED_SLOT(25)
    TB_HOST_RESERVED_SLOT(26)
    TB_HOST_RESERVED_SLOT(27)
    TB_HOST_RESERVED_SLOT(28)
    TB_HOST_RESERVED_SLOT(29)
    TB_HOST_RESERVED_SLOT(30)
    TB_HOST_RESERVED_SLOT(31)
    // The document's state code (its meaning is the host's; 0 by default).
    virtual HRESULT GetDocumentState(int* /*state*/) { return E_NOTIMPL; }  // 32
};

// The named variables of a document.
struct IJVariableTable : IUnknown {
    static constexpr IID iid = MakeGuid("6b1f7c10-2d0a-4e55-9a01-54b7a0c1e5a0");
    TB_HOST_RESERVED_SLOT(3)
    TB_HOST_RESERVED_SLOT(4)
    TB_HOST_RESERVED_SLOT(5)
    // The variable of exactly this name (a reference added): S_OK with it,
    // S_FALSE and null when there is none. The flags are reserved (1).
    virtual HRESULT FindVariable(const OLECHAR* name, IUnknown** variable, int flags) = 0;  // 6
};

// The document manager: persistent ids of the objects of one document.
struct IJDocumentManager : IUnknown {
    static constexpr IID iid = MakeGuid("6b1f7c10-2d0a-4e55-9a01-54b7a0c1e013");
    TB_HOST_RESERVED_SLOT(3)
    TB_HOST_RESERVED_SLOT(4)
    TB_HOST_RESERVED_SLOT(5)
    TB_HOST_RESERVED_SLOT(6)
    TB_HOST_RESERVED_SLOT(7)
    TB_HOST_RESERVED_SLOT(8)
    TB_HOST_RESERVED_SLOT(9)
    TB_HOST_RESERVED_SLOT(10)
    TB_HOST_RESERVED_SLOT(11)
    TB_HOST_RESERVED_SLOT(12)
    TB_HOST_RESERVED_SLOT(13)
    TB_HOST_RESERVED_SLOT(14)
    TB_HOST_RESERVED_SLOT(15)
    TB_HOST_RESERVED_SLOT(16)
    TB_HOST_RESERVED_SLOT(17)
    TB_HOST_RESERVED_SLOT(18)
    // The persistent id of an object of the document; opens a use of the id
    // that ClosePersistentId ends.
    virtual HRESULT GetPersistentId(IUnknown* object, int* id, int flags) = 0;  // 19
    virtual HRESULT ClosePersistentId(int id, int flags) = 0;                   // 20
    // The object of a persistent id (also a feature's naming id), queried for iid.
    virtual HRESULT ObjectFromId(int id, const IID* iid, void** object) = 0;    // 21
};

// The host's hole-data object: the sizes and thread of a hole or thread
// feature. The library stores these values in the hole attribute of the
// part's faces and restores them from it; their meanings are the hole
// feature's. Setters take one value, getters write one value.
struct HoleThreadData;
struct IJHoleData : IUnknown {
    static constexpr IID iid = MakeGuid("6b1f7c10-2d0a-4e55-9a01-54b7a0c1e060");
    virtual HRESULT SetHoleType(int value) = 0;                          // 3
    virtual HRESULT SetDepthDimensionKind(int value) = 0;                // 4
    virtual HRESULT SetHoleTreatment(int value) = 0;                     // 5: 1 threaded
    virtual HRESULT SetHoleOption(int value) = 0;                        // 6
    virtual HRESULT SetHoleDiameter(double value) = 0;                   // 7
    virtual HRESULT SetCounterboreDiameter(double value) = 0;            // 8
    virtual HRESULT SetCounterboreDepth(double value) = 0;               // 9
    virtual HRESULT SetCountersinkAngle(double value) = 0;               // 10
    virtual HRESULT SetCountersinkDiameter(double value) = 0;            // 11
    virtual HRESULT SetSecondDepth(double value) = 0;                    // 12
    virtual HRESULT SetHoleDepth(double value) = 0;                      // 13
    virtual HRESULT SetThreadData(const HoleThreadData* value) = 0;      // 14
    virtual HRESULT SetTaperMethod(int value) = 0;                       // 15
    virtual HRESULT SetTaperValue(double value) = 0;                     // 16
    virtual HRESULT SetBottomAngle(double value) = 0;                    // 17
    virtual HRESULT SetUnitSystem(int value) = 0;                        // 18: 0 inch, 1 metric
    virtual HRESULT SetBottomDepthReference(int value) = 0;              // 19
    virtual HRESULT SetTaperReferenceEnd(int value) = 0;                 // 20
    virtual HRESULT SetCounterboreDepthReference(int value) = 0;         // 21
    virtual HRESULT SetTaperDimensionA(double value) = 0;                // 22
    virtual HRESULT SetTaperDimensionB(double value) = 0;                // 23
    virtual HRESULT GetHoleType(int* value) = 0;                         // 24
    virtual HRESULT GetDepthDimensionKind(int* value) = 0;               // 25
    virtual HRESULT GetHoleTreatment(int* value) = 0;                    // 26
    virtual HRESULT GetHoleOption(int* value) = 0;                       // 27
    virtual HRESULT GetHoleDiameter(double* value) = 0;                  // 28
    virtual HRESULT GetCounterboreDiameter(double* value) = 0;           // 29
    virtual HRESULT GetCounterboreDepth(double* value) = 0;              // 30
    virtual HRESULT GetCountersinkAngle(double* value) = 0;              // 31
    virtual HRESULT GetCountersinkDiameter(double* value) = 0;           // 32
    virtual HRESULT GetSecondDepth(double* value) = 0;                   // 33
    virtual HRESULT GetHoleDepth(double* value) = 0;                     // 34
    virtual HRESULT GetThreadData(HoleThreadData* value) = 0;            // 35
    virtual HRESULT GetTaperMethod(int* value) = 0;                      // 36
    virtual HRESULT GetTaperValue(double* value) = 0;                    // 37
    virtual HRESULT GetBottomAngle(double* value) = 0;                   // 38
    virtual HRESULT GetUnitSystem(int* value) = 0;                       // 39
    TB_HOST_RESERVED_SLOT(40)
    virtual HRESULT GetBottomDepthReference(int* value) = 0;             // 41
    virtual HRESULT GetTaperReferenceEnd(int* value) = 0;                // 42
    virtual HRESULT GetCounterboreDepthReference(int* value) = 0;        // 43
    virtual HRESULT GetTaperDimensionB(double* value) = 0;               // 44
    virtual HRESULT GetTaperDimensionA(double* value) = 0;               // 45
    TB_HOST_RESERVED_SLOT(46)
    TB_HOST_RESERVED_SLOT(47)
    // Resolves the thread again: the thread's side becomes `side` and, with
    // a designation, its values come from the thread tables.
    virtual HRESULT ResolveThreadData(int side, double pitchDiameter) = 0;  // 48
};
// The hole-data class the library creates when it reads a hole attribute.
inline constexpr CLSID CLSID_JMHoleData = MakeGuid("6b1f7c10-2d0a-4e55-9a01-54b7a0c1e0a2");

// ---- smart bosses -------------------------------------------------------------------

// The parameters of a smart boss (a mounting boss with its hole, ribs, draft
// and rounds) as the host keeps them: a setter and a getter per value (an
// object that does not hold them answers E_NOTIMPL).
// Lengths in the document's units, angles in radians; a status is nonzero
// when the element is made.
struct IJSmartBossData : IUnknown {
    static constexpr IID iid = MakeGuid("6b1f7c10-2d0a-4e55-9a01-54b7a0c1e508");
    virtual HRESULT SetBossDiameter(double /*value*/) { return E_NOTIMPL; }       // 3
    virtual HRESULT SetHoleStatus(int /*value*/) { return E_NOTIMPL; }            // 4
    virtual HRESULT SetHoleDiameter(double /*value*/) { return E_NOTIMPL; }       // 5
    virtual HRESULT SetHoleDepth(double /*value*/) { return E_NOTIMPL; }          // 6
    virtual HRESULT SetRibStatus(int /*value*/) { return E_NOTIMPL; }             // 7
    virtual HRESULT SetRibThickness(double /*value*/) { return E_NOTIMPL; }       // 8
    virtual HRESULT SetRibCount(int /*value*/) { return E_NOTIMPL; }              // 9
    virtual HRESULT SetRibOffset(double /*value*/) { return E_NOTIMPL; }          // 10
    virtual HRESULT SetRibGrade(double /*value*/) { return E_NOTIMPL; }           // 11
    virtual HRESULT SetRibShoulder(double /*value*/) { return E_NOTIMPL; }        // 12
    virtual HRESULT SetRibTaperAngle(double /*value*/) { return E_NOTIMPL; }      // 13
    virtual HRESULT SetDraftStatus(int /*value*/) { return E_NOTIMPL; }           // 14
    virtual HRESULT SetDraftAngle(double /*value*/) { return E_NOTIMPL; }         // 15
    virtual HRESULT SetRoundStatus(int /*value*/) { return E_NOTIMPL; }           // 16
    virtual HRESULT SetRoundRadius(double /*value*/) { return E_NOTIMPL; }        // 17
    virtual HRESULT GetBossDiameter(double* /*value*/) { return E_NOTIMPL; }      // 18
    virtual HRESULT GetHoleStatus(int* /*value*/) { return E_NOTIMPL; }           // 19
    virtual HRESULT GetHoleDiameter(double* /*value*/) { return E_NOTIMPL; }      // 20
    virtual HRESULT GetHoleDepth(double* /*value*/) { return E_NOTIMPL; }         // 21
    virtual HRESULT GetRibStatus(int* /*value*/) { return E_NOTIMPL; }            // 22
    virtual HRESULT GetRibThickness(double* /*value*/) { return E_NOTIMPL; }      // 23
    virtual HRESULT GetRibCount(int* /*value*/) { return E_NOTIMPL; }             // 24
    virtual HRESULT GetRibOffset(double* /*value*/) { return E_NOTIMPL; }         // 25
    virtual HRESULT GetRibGrade(double* /*value*/) { return E_NOTIMPL; }          // 26
    virtual HRESULT GetRibShoulder(double* /*value*/) { return E_NOTIMPL; }       // 27
    virtual HRESULT GetRibTaperAngle(double* /*value*/) { return E_NOTIMPL; }     // 28
    virtual HRESULT GetDraftStatus(int* /*value*/) { return E_NOTIMPL; }          // 29
    virtual HRESULT GetDraftAngle(double* /*value*/) { return E_NOTIMPL; }        // 30
    virtual HRESULT GetRoundStatus(int* /*value*/) { return E_NOTIMPL; }          // 31
    virtual HRESULT GetRoundRadius(double* /*value*/) { return E_NOTIMPL; }       // 32
};

// The record a smart boss's 2-D element shows in its sketch: the hole and
// boss diameters, the rib count and the first rib's rotation (radians). The
// bytes this library does not read are the host's.
struct SmartBoss2dData {
    std::uint8_t hostData0[16];
    double holeDiameter;
    double bossDiameter;
    std::int32_t ribCount;
    std::int32_t hostData1;
    double rotationAngle;
    std::uint8_t hostData2[64];
};
static_assert(offsetof(SmartBoss2dData, holeDiameter) == 16);
static_assert(offsetof(SmartBoss2dData, bossDiameter) == 24);
static_assert(offsetof(SmartBoss2dData, ribCount) == 32);
static_assert(offsetof(SmartBoss2dData, rotationAngle) == 40);
static_assert(sizeof(SmartBoss2dData) == 112);

// The 2-D element of a smart boss: its record read and stored whole.
struct IJSmartBoss2d : IUnknown {
    static constexpr IID iid = MakeGuid("6b1f7c10-2d0a-4e55-9a01-54b7a0c1e5b2");
    TB_HOST_RESERVED_SLOT(3)
    TB_HOST_RESERVED_SLOT(4)
    TB_HOST_RESERVED_SLOT(5)
    TB_HOST_RESERVED_SLOT(6)
    TB_HOST_RESERVED_SLOT(7)
    virtual HRESULT GetData(SmartBoss2dData* data) = 0;        // 8
    virtual HRESULT SetData(const SmartBoss2dData* data) = 0;  // 9
};

// A profile that hands out its smart boss's 2-D element directly.
struct IJSmartBoss2dSource : IUnknown {
    static constexpr IID iid = MakeGuid("6b1f7c10-2d0a-4e55-9a01-54b7a0c1e5b3");
    TB_HOST_RESERVED_SLOT(3)
    TB_HOST_RESERVED_SLOT(4)
    TB_HOST_RESERVED_SLOT(5)
    TB_HOST_RESERVED_SLOT(6)
    TB_HOST_RESERVED_SLOT(7)
    TB_HOST_RESERVED_SLOT(8)
    TB_HOST_RESERVED_SLOT(9)
    TB_HOST_RESERVED_SLOT(10)
    TB_HOST_RESERVED_SLOT(11)
    TB_HOST_RESERVED_SLOT(12)
    TB_HOST_RESERVED_SLOT(13)
    // The 2-D element (a reference is added).
    virtual HRESULT GetSmartBoss2d(IUnknown** element) = 0;  // 14
};

#undef TB_HOST_RESERVED_SLOT
