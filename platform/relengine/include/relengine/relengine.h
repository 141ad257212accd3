// Relationship engine: calls compute functions of the feature library by
// their exported names, persistent objects and their keys, the persistent
// stream, document managers and object ids, relations.
#pragma once

#include <com/com.h>

#include <cstdint>
#include <string>
#include <vector>

struct AssocArg;
struct IJAssocOutput;
struct IJDocumentManager;

// ---- compute functions --------------------------------------------------------

// The calling form of every recompute, update and auto-dimension function:
// input count, inputs, compute context, output interface, property-copy
// out-pointer, pass-through value.
typedef HRESULT (*ReComputeFunction)(int count, AssocArg* inputs, IUnknown* context,
                                     IJAssocOutput* output, IUnknown** propertyCopy,
                                     void* passThrough);

extern "C" {

// Loads the feature library from an absolute path (dlopen). Without a path
// (null or empty) it is "$TARNBROOK_LIBDIR/libtarnbrook.so". A relative path
// is refused (E_INVALIDARG): the library is never searched for. Loading again
// with the same path is a no-op; another path replaces the loaded library.
HRESULT ReLoadFeatureLibrary(const char* absolutePath);
// Unloads the feature library (functions found in it become invalid).
void ReUnloadFeatureLibrary();
// The exported symbol of that name in the feature library (loaded on demand
// from the default path), or null.
void* ReFindExport(const char* name);

// Registers a compute function under a name; it is found before the feature
// library's exports of the same name. A null function removes the entry.
void ReRegisterComputeFunction(const char* name, ReComputeFunction function);
// The compute function of that name: registered first, then exported.
ReComputeFunction ReFindComputeFunction(const char* name);
// Calls the compute function of that name; E_NOTIMPL when there is none.
// Releases the references of count argument records (single references, as
// IJRelationArguments::GetArguments fills them) and nulls their objects.
void ReReleaseArgumentArray(int count, AssocArg* arguments);
HRESULT ReCallComputeFunction(const char* name, int count, AssocArg* inputs, IUnknown* context,
                              IJAssocOutput* output, IUnknown** propertyCopy, void* passThrough);

}  // extern "C"

// ---- persistent stream -------------------------------------------------------------

// Flags of a persistent stream.
enum : std::uint32_t {
    ReStreamSave = 1,  // transfers write into the stream
    ReStreamLoad = 2,  // transfers read from the stream
    ReStreamSkip = 8,  // the object transfers nothing
};

// The engine's persistent stream: a byte buffer transferred in one direction
// chosen by its flags. The stream is also its own archive (the key
// operations write into and read from it).
struct ReStream {
    std::uint32_t flags = 0;
    std::vector<std::uint8_t> bytes;
    std::size_t position = 0;  // read position of a loading stream
    CLSID convertedClass{};    // class of the last conversion (ReStreamConvert)
};
using ReArchive = ReStream;

extern "C" {

// Transfers size bytes: a saving stream appends them, a loading stream reads
// them into data (E_FAIL, nothing read, when fewer remain). A stream with
// neither flag gives E_UNEXPECTED; a null stream or data (with size > 0)
// E_POINTER.
HRESULT ReStreamTransfer(ReStream* stream, std::uint32_t size, void* data);
// Prepares a stream written by an older format of the class for loading.
// The engine's own format has not changed, so this checks the stream and
// records the class; *fromVersion and *toVersion (optional) are left as given.
HRESULT ReStreamConvert(ReStream* stream, REFCLSID classId, int* fromVersion, int* toVersion);

}  // extern "C"

// ---- object keys -----------------------------------------------------------------------

// Persistent key of an object: the persistent id of its document and of the
// object in it. A zeroed key is unset.
struct ReObjectKey {
    std::int32_t documentId;
    std::int32_t objectId;
};
static_assert(sizeof(ReObjectKey) == 8);

// The document word of name keys (no document has a negative id).
enum : std::int32_t { ReNameKeyDocument = -1 };

extern "C" {

// A new, zeroed key (E_OUTOFMEMORY, E_POINTER).
HRESULT ReObjectKeyCreate(ReObjectKey** key);
void ReObjectKeyDestroy(ReObjectKey* key);
int ReObjectKeyIsSet(const ReObjectKey* key);
int ReObjectKeyEquals(const ReObjectKey* a, const ReObjectKey* b);
// The key of an object registered with a document (E_FAIL when it is not).
HRESULT ReObjectKeyFromObject(IUnknown* object, ReObjectKey* key);
// The object of a key, queried for iid (E_FAIL when the key names nothing).
HRESULT ReObjectFromKey(const ReObjectKey* key, REFIID iid, void** object);
// A name key: the key a container files a member under by a text (the same
// text always gives the same key; the document word is ReNameKeyDocument).
// E_POINTER for a null argument, E_INVALIDARG for an empty text.
HRESULT ReNameKeyFromString(const char* text, ReObjectKey* key);
// Key format: 4-byte format version (1), document id, object id, little-endian.
HRESULT ReObjectKeySave(const ReObjectKey* key, ReArchive* archive, int flags);
// Loading validates the format version (E_FAIL on anything else).
HRESULT ReObjectKeyLoad(ReObjectKey* key, ReArchive* archive, int flags);

}  // extern "C"

// ---- documents and objects ----------------------------------------------------------------

extern "C" {

// Registers an object (by its IUnknown identity) with the document manager
// that owns it and its class id; the manager gives it its persistent id.
// The engine holds no reference: objects unregister before they die.
HRESULT ReRegisterObject(IUnknown* object, IJDocumentManager* document, REFCLSID classId);
void ReUnregisterObject(IUnknown* object);
// Registers a document manager under a document id (for object keys).
HRESULT ReRegisterDocument(IJDocumentManager* document, int documentId);
void ReUnregisterDocument(IJDocumentManager* document);
// The document manager that owns the object (a reference is added).
HRESULT ReGetOwningDocument(IUnknown* object, IJDocumentManager** document);
// The class id the object was registered with (E_FAIL, GUID_NULL when none).
HRESULT ReGetObjectClassId(IUnknown* object, CLSID* classId);
// Makes an object persistent in the document of its owner (mode 2: the
// owner's document, the only mode): it is registered there with the class
// id (so it must unregister before it dies). E_FAIL when the owner has no
// document, E_INVALIDARG for another mode.
HRESULT HMakePersistent(IUnknown* object, IUnknown* owner, REFCLSID classId, int mode);

// Containment: the object related to another by a relation kind
// (ReContainerOwningFeature: the feature that owns a feature). Setting a
// container holds a reference to it until the relation is set again, cleared
// (null container) or the object unregisters.
enum { ReContainerOwningFeature = 2 };
HRESULT ReSetContainerObject(IUnknown* object, int relation, IUnknown* container);
// The container of the object under the relation, queried for iid: S_OK with
// the interface (a reference the caller releases), S_FALSE with null when the
// object has no container under that relation, E_NOINTERFACE when the
// container does not answer iid.
HRESULT ReGetContainerObject(IUnknown* object, int relation, REFIID iid, void** container);

}  // extern "C"

// ---- object kinds ----------------------------------------------------------------------------

// Kind 10: a property-copy record.
enum : int { ReKindPropertyCopyRecord = 10 };

typedef HRESULT (*ReObjectFactory)(IUnknown* outer, REFIID iid, void** object);

extern "C" {

// Registers the maker of an object kind (a null maker removes it).
void ReRegisterObjectKind(int kind, ReObjectFactory factory);
// Makes an object of a registered kind (E_NOTIMPL for an unknown kind).
HRESULT ReCreateObjectOfKind(int kind, IUnknown* outer, int flags, REFIID iid, void** object);

}  // extern "C"

// ---- persistent objects ----------------------------------------------------------------------

// Base of persistent COM objects with aggregation: the own (non-delegating)
// IUnknown counts references and answers through InternalQueryInterface;
// the controlling unknown is the outer object when aggregated, else the own
// unknown. Interface parts of a derived class forward their IUnknown
// operations to the controlling unknown.
class CPersistObject {
public:
    explicit CPersistObject(IUnknown* outer = nullptr);
    virtual ~CPersistObject();
    CPersistObject(const CPersistObject&) = delete;
    CPersistObject& operator=(const CPersistObject&) = delete;

    IUnknown* GetOwnUnknown() { return &own_; }
    IUnknown* GetControllingUnknown() { return outer_ ? outer_ : &own_; }

    // Derived classes answer their interfaces here (adding a reference
    // through the controlling unknown); the base answers IUnknown with the
    // own unknown.
    virtual HRESULT InternalQueryInterface(REFIID iid, void** object);
    ULONG InternalAddRef();
    ULONG InternalRelease();

    HRESULT ExternalQueryInterface(REFIID iid, void** object);
    ULONG ExternalAddRef();
    ULONG ExternalRelease();

private:
    struct OwnUnknown final : IUnknown {
        CPersistObject* self = nullptr;
        HRESULT QueryInterface(REFIID iid, void** object) override { return self->InternalQueryInterface(iid, object); }
        ULONG AddRef() override { return self->InternalAddRef(); }
        ULONG Release() override { return self->InternalRelease(); }
    };
    OwnUnknown own_;
    IUnknown* outer_;
    ULONG refs_ = 0;
};

// ---- relations --------------------------------------------------------------------------------

// A relation: a compute function (by name) with its arguments. The signature
// lists the arguments: "%>r" an output reference (IUnknown*, const IID*),
// "%<r" an input reference (IUnknown*, const IID*), "%#<r" and "%#>r" a list
// of references (int count, const ReRelationRef* elements), "%n" an int
// passed on (the recompute function's pass-through value). The flags of a
// list element reach the compute function as its reference's flags.
struct ReRelationRef {
    IUnknown* object;
    const IID* iid;
    std::uint32_t flags = 0;
};

struct IJRelation;

extern "C" {

// Makes a relation on a store object. The arguments after `relation` follow
// the signature. The relation holds references to its objects.
HRESULT ReCreateRelation(IUnknown* store, REFCLSID relationClass, const char* computeFunction,
                         const char* signature, IJRelation** relation, ...);
// Calls the relation's compute function with its arguments as inputs (one
// input per reference or list, in signature order) and records the outputs
// it declares.
HRESULT ReComputeRelation(IJRelation* relation);
// Marks an object modified: the next compute of a relation that takes it as
// an input gives that input the modified flag.
HRESULT ReNotifyModify(IUnknown* object);
// The same for a change seen through one interface of the object (the
// interface id is recorded by nothing else here).
HRESULT ReNotifyChanged(IUnknown* object, REFIID iid);
// Whether the object was marked modified and not yet consumed by a compute.
int ReIsModified(IUnknown* object);

}  // extern "C"

// A relation as the engine keeps it.
struct IJRelation : IUnknown {
    static constexpr IID iid = MakeGuid("6b1f7c10-2d0a-4e55-9a01-54b7a0c1e100");
    // The objects the compute function recorded as its outputs.
    virtual HRESULT GetRecordedOutputs(std::vector<IUnknown*>* outputs) = 0;  // 3
    virtual HRESULT GetStatus(HRESULT* lastResult) = 0;                     // 4
};

// A store that keeps the relations made on it: ReCreateRelation hands each
// new relation to a store that answers this interface.
struct IJRelationHolder : IUnknown {
    static constexpr IID iid = MakeGuid("6b1f7c10-2d0a-4e55-9a01-54b7a0c1e584");
    virtual HRESULT HoldRelation(IJRelation* relation) = 0;  // 3
};
