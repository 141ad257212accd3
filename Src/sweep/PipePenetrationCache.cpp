// The pipe penetration cache: pipes with the points where other pipes meet
// them, cut pair by pair inside the cache's own kernel partition.
#include <gmkernel/gm.h>
#include <tarnbrook/host_interfaces.h>
#include <tarnbrook/host_pipe_interfaces.h>
#include <tarnbrook/pipe_penetration.h>

#include <utility>

#include "frame/Frame.h"
#include "frame/PlatformPenetration.h"
#include "frame/PlatformPipe.h"
#include "sweep/PipePenetration.h"

using namespace tb::frame;

namespace {

constexpr int kPipeFlagCuttable = 1;

tagGPosition UnsetPoint() {
    tagGPosition p;
    return *MakeUnsetPosition(&p);
}

void Hold(IUnknown* p) {
    if (p) p->AddRef();
}
// Takes the pointer by reference and nulls it, so a second Drop of the same member does nothing.
void Drop(IUnknown*& p) {
    if (p) p->Release();
    p = nullptr;
}

// The persistent id of an object: its document manager's object-to-id
// operation, then the operation that follows it; both must succeed.
HRESULT PersistentIdOf(IUnknown* object, unsigned long* id, const char* function) {
    *id = 0;
    // The id arrives as a signed int and is widened through unsigned int below, so a negative
    // value is not sign-extended where unsigned long has 64 bits: -1 becomes 4294967295. On
    // failure the caller's id stays 0.
    int value = 0;
    if (HRESULT hr = pf::OwningDocumentPersistentId(object, &value); FAILED(hr)) {
        TB_REPORT(hr, hr == E_POINTER ? "the object has no document" : "the object's persistent id", function);
        return hr;
    }
    *id = static_cast<unsigned long>(static_cast<unsigned int>(value));
    return S_OK;
}

}  // namespace

// ---- infos and pairs ------------------------------------------------------------------

PipeCacheObjectPenetrationInfo::PipeCacheObjectPenetrationInfo() : id(0), point(UnsetPoint()) {}
PipeCacheObjectPenetrationInfo::PipeCacheObjectPenetrationInfo(unsigned long i, const tagGPosition& p)
    : id(i), point(p) {}

namespace tarnbrook {

PipePenetrationInfoPair::pair() = default;
PipePenetrationInfoPair::pair(const PipeCacheObjectPenetrationInfo& a, const PipeCacheObjectPenetrationInfo& b)
    : first(a), second(b) {}
PipePenetrationInfoPair::pair(const pair& other) = default;
PipePenetrationInfoPair::~pair() {
    first = PipeCacheObjectPenetrationInfo();
    second = PipeCacheObjectPenetrationInfo();
}
PipePenetrationInfoPair& PipePenetrationInfoPair::operator=(const pair& other) {
    first = other.first;
    second = other.second;
    return *this;
}
void PipePenetrationInfoPair::swap(pair& other) {
    std::swap(first, other.first);
    std::swap(second, other.second);
}

}  // namespace tarnbrook

// Puts the info with the smaller id first, so both directions of one meeting give the same pair:
// ids 9 and 4 are stored as 4, 9, just as 4 and 9 are. Each point moves with its id.
PenetrationPair::PenetrationPair(const PipeCacheObjectPenetrationInfo& a, const PipeCacheObjectPenetrationInfo& b)
    : PipePenetrationInfoPair(a.id < b.id ? a : b, a.id < b.id ? b : a), result(0) {}
PenetrationPair::PenetrationPair(const PenetrationPair& other) = default;
PenetrationPair::~PenetrationPair() = default;
PenetrationPair& PenetrationPair::operator=(const PenetrationPair& other) {
    PipePenetrationInfoPair::operator=(other);
    result = other.result;
    return *this;
}
// Orders by the two ids alone; points and result take no part. In a set, a second pair with the
// same ids is therefore a duplicate even if its point differs, and the one inserted first stays.
bool PenetrationPair::operator<(const PenetrationPair& other) const {
    if (first.id != other.first.id) return first.id < other.first.id;
    return second.id < other.second.id;
}

// ---- one pipe -------------------------------------------------------------------------

CPenetrationData::CPenetrationData() : CPenetrationData(0) {}
CPenetrationData::CPenetrationData(unsigned long key)
    : key_(key), pipeBody_(0), memberPart_(nullptr), domain_(nullptr), featureId_(0), axis_{0, 0, 0}, error_(0) {}
// The copy takes its own reference on both interfaces, since each destructor releases them. The
// infos are copied as pointers, so both objects refer to the same infos.
CPenetrationData::CPenetrationData(const CPenetrationData& o)
    : key_(o.key_),
      pipeBody_(o.pipeBody_),
      memberPart_(o.memberPart_),
      domain_(o.domain_),
      featureId_(o.featureId_),
      axis_(o.axis_),
      infos_(o.infos_),
      error_(o.error_) {
    Hold(memberPart_);
    Hold(domain_);
}
// The new references are taken before the old ones are released, and the raw pointers are copied
// over only after that, so each side ends with one reference of its own.
CPenetrationData& CPenetrationData::operator=(const CPenetrationData& o) {
    if (this == &o) return *this;
    Hold(o.memberPart_);
    Hold(o.domain_);
    Drop(memberPart_);
    Drop(domain_);
    key_ = o.key_;
    pipeBody_ = o.pipeBody_;
    memberPart_ = o.memberPart_;
    domain_ = o.domain_;
    featureId_ = o.featureId_;
    axis_ = o.axis_;
    infos_ = o.infos_;
    error_ = o.error_;
    return *this;
}
// Releases the two interfaces only; the infos are not deleted here and stay the business of
// whoever made them.
CPenetrationData::~CPenetrationData() {
    Drop(memberPart_);
    Drop(domain_);
}

// Leaves the held interfaces alone; Populate swaps them one at a time as it obtains the new ones.
void CPenetrationData::Init() {
    key_ = 0;
    pipeBody_ = 0;
    featureId_ = 0;
    infos_.clear();
}

// This and the domain getter return the held pointer without adding a reference, so it is good
// only while this object keeps it.
IUnknown* CPenetrationData::PipeMPartUnknown() const { return memberPart_; }
IUnknown* CPenetrationData::PipeDomainUnknown() const { return domain_; }
int CPenetrationData::PipeBody() const { return pipeBody_; }
unsigned long CPenetrationData::PipeMPartFeatureId() const { return featureId_; }
const tagGVector& CPenetrationData::PipeBodyAxis() const { return axis_; }
int CPenetrationData::GetPenetrationError() const { return error_; }
void CPenetrationData::SetPenetrationError(int error) { error_ = error; }
bool CPenetrationData::operator<(const CPenetrationData& other) const { return key_ < other.key_; }

// Fills the entry from the pipe, its member part and its body. A failure after Init leaves it
// partly filled, so the object should then be dropped, as Add does with its local one. The vector
// is taken over but not the infos it points to, which must live until the pairs have been
// collected.
HRESULT CPenetrationData::Populate(IUnknown* pipe, IUnknown* memberPart,
                                   std::vector<PipeCacheObjectPenetrationInfo*> infos, int pipeBody) {
    static const char* kFunction = "CPenetrationData::Populate";
    if (!pipe || !memberPart || infos.empty()) {
        TB_REPORT(E_INVALIDARG, "a pipe, its member part and its penetrations are needed", kFunction);
        return E_INVALIDARG;
    }
    Init();
    ComPtr<IJPipeFeature> feature = ComQuery<IJPipeFeature>(pipe);
    if (!feature) {
        TB_REPORT(E_POINTER, "the object is no pipe", kFunction);
        return E_POINTER;
    }
    int flags = 0;
    // Only the lowest bit counts: flags of 5 pass, flags of 4 are refused. A failed GetFlags is
    // refused with the same E_INVALIDARG, not with its own code.
    if (HRESULT hr = feature->GetFlags(&flags); FAILED(hr) || !(flags & kPipeFlagCuttable)) {
        TB_REPORT(E_INVALIDARG, "the pipe's penetrations are not to be cut", kFunction);
        return E_INVALIDARG;
    }
    if (HRESULT hr = PersistentIdOf(pipe, &key_, kFunction); FAILED(hr)) return hr;
    // Held before the old one is dropped, because the argument may be the very pointer already
    // stored, and releasing that first could destroy it.
    Hold(memberPart);
    Drop(memberPart_);
    memberPart_ = memberPart;
    IUnknown* domain = nullptr;
    if (HRESULT hr = pf::GetFeatureDomain(memberPart, &domain); FAILED(hr) || !domain) {
        TB_REPORT(E_POINTER, "FsGetFeatureDomain", kFunction);
        return E_POINTER;
    }
    Drop(domain_);
    domain_ = domain;  // the reference FsGetFeatureDomain gave
    int id = 0;
    if (HRESULT hr = pf::GetFeatureId(memberPart, &id); FAILED(hr)) {
        TB_REPORT(hr, "NmGetFeatureId", kFunction);
        return hr;
    }
    featureId_ = static_cast<unsigned long>(id);
    infos_ = std::move(infos);
    tagGVector axis{};
    if (HRESULT hr = sweep::GetPipeBodyAxis(pipeBody, &axis); FAILED(hr)) return hr;
    axis_ = axis;
    // Stored last, after every step that can fail; Init set it to 0, so a failed Populate never
    // leaves a body here.
    pipeBody_ = pipeBody;
    return S_OK;
}

// Pairs this pipe with each partner it lists, giving both sides the partner's recorded point; null
// entries are skipped. When pipe 4 lists 9 and pipe 9 lists 4, the shared set ends up with the
// single pair 4, 9.
void CPenetrationData::GetPenetrationPairs(std::set<PenetrationPair>& pairs) const {
    for (const PipeCacheObjectPenetrationInfo* info : infos_)
        if (info) pairs.insert(PenetrationPair(PipeCacheObjectPenetrationInfo(key_, info->point), *info));
}

// ---- the cache ------------------------------------------------------------------------

CPipePenetration::CPipePenetration() : partition_(0) { CreateProcessPartition(); }
// Copies share one partition through the shared owner, and the copied entries carry the same body
// numbers, so a cut made through one cache concerns the bodies of the other as well.
CPipePenetration::CPipePenetration(const CPipePenetration& o)
    : pipes_(o.pipes_), partition_(o.partition_), partitionOwner_(o.partitionOwner_) {}
CPipePenetration& CPipePenetration::operator=(const CPipePenetration& o) {
    if (this == &o) return *this;
    pipes_ = o.pipes_;
    // With a common owner the partition is already the right one. Otherwise this cache lets go of
    // its own, which is deleted only if no other copy still holds it.
    if (partitionOwner_ != o.partitionOwner_) DeleteProcessPartition();
    partition_ = o.partition_;
    partitionOwner_ = o.partitionOwner_;
    return *this;
}
CPipePenetration::~CPipePenetration() {
    // The entries go first, releasing their interfaces while the partition with the bodies still
    // exists.
    pipes_.clear();
    DeleteProcessPartition();
}

// Lets go of any earlier partition first, so every early return leaves the number at 0 and the
// owner empty.
void CPipePenetration::CreateProcessPartition() {
    DeleteProcessPartition();
    int partition = 0;
    if (pf::PartitionCreateEmpty(&partition) != GM_ERR_OK || !partition) return;
    int mark = 0;
    if (int err = pf::PartitionMakePmark(partition, &mark)) {
        TB_KERNEL_REPORT(err, "GM_PARTITION_make_pmark", "CPipePenetration::CreateProcessPartition");
        // No owner exists yet at this point, so the new partition has to be deleted by hand.
        pf::DeletePartition(partition);
        return;
    }
    partition_ = partition;
    // The last copy to let go deletes the partition.
    partitionOwner_ = std::shared_ptr<int>(new int(partition), [](int* p) {
        pf::DeletePartition(*p);
        delete p;
    });
}

void CPipePenetration::DeleteProcessPartition() {
    partitionOwner_.reset();
    partition_ = 0;
}

// Gives 0 when the partition could not be created. The cache keeps ownership, so the caller must
// not delete it.
int CPipePenetration::GetProcessPartition() { return partition_; }

HRESULT CPipePenetration::Add(IUnknown* pipe, IUnknown* memberPart, std::vector<PipeCacheObjectPenetrationInfo*> infos,
                              int pipeBody) {
    // Filled as a local first, so a pipe that Populate refuses leaves the cache unchanged.
    CPenetrationData data;
    if (HRESULT hr = data.Populate(pipe, memberPart, std::move(infos), pipeBody); FAILED(hr)) return hr;
    unsigned long key = 0;
    PersistentIdOf(pipe, &key, "CPipePenetration::Add");
    // An entry already stored under this id is not overwritten.
    pipes_.emplace(key, data);
    return S_OK;
}

// Gathers the pairs of all pipes before cutting, so that each meeting is cut once although both
// pipes may list it. Each pair then goes through the same sequence: make the partition current,
// open the change bracket, cut, close the bracket, restore the previous partition. A pair that
// fails marks both its pipes, and the loop goes on with the next.
HRESULT CPipePenetration::Calculate() {
    static const char* kFunction = "CPipePenetration::Calculate";
    std::set<PenetrationPair> pairs;
    for (const auto& [key, data] : pipes_) data.GetPenetrationPairs(pairs);
    int mark = 0;
    if (int err = pf::PartitionMakePmark(partition_, &mark))
        TB_KERNEL_REPORT(err, "GM_PARTITION_make_pmark", "SetPipePmark");
    HRESULT result = S_OK;
    // Taken by value because set elements are const and the cut's result is written into the pair.
    for (PenetrationPair pair : pairs) {
        auto a = pipes_.find(pair.first.id);
        auto b = pipes_.find(pair.second.id);
        // A pipe may list a partner that was never added. Such a pair is skipped and marks no
        // error on the pipe that is present.
        if (a == pipes_.end() || b == pipes_.end()) continue;
        int partition = 0, previous = 0;
        if (pf::SwitchToEntityPartition(partition_, &partition, &previous) != GM_ERR_OK) {
            TB_REPORT(E_FAIL, "the process partition cannot be made current", kFunction);
            a->second.SetPenetrationError(kPipePenetrationFailed);
            b->second.SetPenetrationError(kPipePenetrationFailed);
            continue;
        }
        int start = 0;
        if (HRESULT hr = pf::BeginPenetrationEdit(partition_, &start); FAILED(hr)) {
            // A cut that cannot be bracketed is not made: both pipes are marked.
            TB_REPORT(hr, "the penetration cut's change bracket", kFunction);
            a->second.SetPenetrationError(kPipePenetrationFailed);
            b->second.SetPenetrationError(kPipePenetrationFailed);
            // The switch has already succeeded here, so the earlier partition must be restored
            // before moving on, or it would stay replaced after the loop.
            pf::RestorePartition(previous);
            continue;
        }
        const CPenetrationData& p1 = a->second;
        const CPenetrationData& p2 = b->second;
        // The pipe with the smaller id is the first argument. Bodies are passed by number and the
        // entries keep theirs, so a pipe with several partners enters each cut with the same body
        // number.
        pair.result = JMCreatePipePenetrationCut(p1.PipeBody(), p1.PipeDomainUnknown(), p1.PipeMPartFeatureId(),
                                                 p2.PipeBody(), p2.PipeDomainUnknown(), p2.PipeMPartFeatureId(),
                                                 pair.first.point, p1.PipeBodyAxis(), p2.PipeBodyAxis());
        int end = 0;
        if (FAILED(pair.result)) {
            // Nothing in this loop clears the mark, so one failed cut marks a pipe even when its
            // other cuts succeed.
            a->second.SetPenetrationError(kPipePenetrationFailed);
            b->second.SetPenetrationError(kPipePenetrationFailed);
            result = pf::EndPenetrationEdit(partition_, &end, true, start);
        } else {
            result = pf::EndPenetrationEdit(partition_, &end, false, start);
        }
        // Comes after the bracket is closed, so the cache's partition is still current while the
        // edit ends.
        pf::RestorePartition(previous);
    }
    return result;
}

// An error of 0 with S_OK means either that no failure was marked or that the pipe is not in the
// cache.
HRESULT CPipePenetration::GetPenetrationError(IUnknown* pipe, int& error) {
    static const char* kFunction = "CPipePenetration::GetPenetrationError";
    error = 0;
    if (!pipe) {
        TB_REPORT(E_INVALIDARG, "no pipe", kFunction);
        return E_INVALIDARG;
    }
    unsigned long key = 0;
    if (HRESULT hr = PersistentIdOf(pipe, &key, kFunction); FAILED(hr)) return hr;
    auto it = pipes_.find(key);
    if (it != pipes_.end()) error = it->second.GetPenetrationError();
    return S_OK;
}

// Every miss, a null pipe included, returns S_FALSE and leaves body untouched. SUCCEEDED accepts
// S_FALSE, so callers must compare with S_OK before using the body.
HRESULT CPipePenetration::GetPenetratedPipeBody(IUnknown* pipe, int& body) {
    static const char* kFunction = "CPipePenetration::GetPenetratedPipeBody";
    if (!pipe) {
        TB_REPORT(E_INVALIDARG, "no pipe", kFunction);
        return S_FALSE;
    }
    unsigned long key = 0;
    if (FAILED(PersistentIdOf(pipe, &key, kFunction))) return S_FALSE;
    auto it = pipes_.find(key);
    if (it == pipes_.end()) return S_FALSE;
    body = it->second.PipeBody();
    return S_OK;
}

// ---- a local body and its object -------------------------------------------------------

CLocalBodyInfo::CLocalBodyInfo() : body(0), object(nullptr) {}
// Owns a reference on the object but none on the body, which is copied as a plain number and is
// not freed by the destructor.
CLocalBodyInfo::CLocalBodyInfo(const CLocalBodyInfo& o) : body(o.body), object(o.object) { Hold(object); }
CLocalBodyInfo& CLocalBodyInfo::operator=(const CLocalBodyInfo& o) {
    if (this == &o) return *this;
    Hold(o.object);
    Drop(object);
    body = o.body;
    object = o.object;
    return *this;
}
CLocalBodyInfo::~CLocalBodyInfo() { Drop(object); }

// Runs the cache's constructor and destructor once: a partition is created and marked, then
// deleted when the local goes out of scope, as no copy shares it.
extern "C" void CreateAndDestroyPipePenetration() {
    CPipePenetration cache;
}
