// Three guards every feature and exported helper inherits from the facade's
// input helpers:
//
// - The feature's own part. While a recompute runs (RecomputeFrame::Run opens
//   an OwnPartScope on its feature), the selection and body-owner queries of
//   PlatformHost.h hand out only entities that lie in the partition of the
//   feature's own part, the part of the feature's document. An answer with an
//   entity of any other partition (another open document, or a partition of
//   its own) is emptied and refused with kForeignInput before anything is
//   changed; the feature posts its own input error for it.
//
// - The entry check of an exported helper that takes entities (EntryCheck):
//   every entity it is given lies in the partition it works in, and a face
//   given as one of a body's faces lies on that body; otherwise it refuses
//   before anything is changed.
//
// - Codes read from value inputs. A code is a value's double truncated toward
//   zero; a value that is not finite or lies outside the range of int is no
//   code and is never converted. ReadCodeInput and CodeOfValue are the one
//   reader of such codes; a feature posts its own code error for "no code".
#pragma once

#include <com/com.h>
#include <tarnbrook/host_interfaces.h>
#include <tarnbrook/records.h>

#include <entlist/taglist.h>

#include <climits>
#include <initializer_list>
#include <vector>

namespace pf {

// ---- the feature's own part ----------------------------------------------------------------

// The answer of a selection or body-owner query that found an entity outside
// the feature's own part.
inline constexpr HRESULT kForeignInput = MakeHresult(0x80040230u);

// Opens the check for one recompute of `feature` (input 0). The partition of
// the feature's part is asked on the first check (FsGetFeatureDomain of the
// feature, then the part body's partition); a feature whose part cannot be
// asked is checked by nothing here (its recompute fails on its own context).
// Scopes nest: the innermost one holds.
class OwnPartScope {
public:
    explicit OwnPartScope(IUnknown* feature);
    ~OwnPartScope();
    OwnPartScope(const OwnPartScope&) = delete;
    OwnPartScope& operator=(const OwnPartScope&) = delete;

    // The partition of the feature's part, 0 when it cannot be asked.
    int Partition();

private:
    IUnknown* feature_;  // input 0 of the recompute, which outlives the scope
    int partition_ = 0;
    bool asked_ = false;
    OwnPartScope* outer_;
};

// Whether every entity lies in the partition of the open scope's part (true
// without an open scope, or when that partition is unknown). An entity whose
// partition cannot be asked is left to the feature's own checks.
bool InOwnPart(const std::vector<int>& entities);

// The answer of a query that gave `entities` with status hr: hr itself when
// they lie in the feature's own part; otherwise the entities are cleared, the
// refusal is reported naming `query`, and kForeignInput is answered.
HRESULT RefuseForeignEntities(std::vector<int>& entities, HRESULT hr, const char* query);

// ---- exported entries that take entities -----------------------------------------------------

// The partition an exported entry the host calls works in: the current
// partition (0 when it cannot be asked).
int EntryPartition();

// The one check at the entry of an exported helper that takes entities, made
// before anything is changed: every entity given (zero entries skipped) lies
// in the entry's partition, and every face given as a face of the body the
// entry works on lies on that body. The first entity that does not is
// reported once, naming the entry, and the check answers false; the entry
// then returns its own failure. While a recompute runs on the thread the
// check passes: the skeleton's input step has checked the host's entities,
// and the recompute's own steps call the entries with entities of its
// working partitions.
//
//     if (!pf::EntryCheck("QX_FACE_offset").List(faces)) return kFailure;
class EntryCheck {
public:
    explicit EntryCheck(const char* entry) : entry_(entry) {}
    EntryCheck& Entities(std::initializer_list<int> entities);
    EntryCheck& Entities(const int* entities, int count);
    EntryCheck& List(const TAG_LIST* entities);
    // Faces of the body the entry works on (and the body itself).
    EntryCheck& FacesOf(int body, const int* faces, int count);
    EntryCheck& FacesOf(int body, const TAG_LIST* faces);
    explicit operator bool() const { return passed_; }

private:
    void Refuse(int entity, const char* why);
    bool Own(int entity);
    const char* entry_;
    int partition_ = -1;  // asked on the first entity
    bool passed_ = true;
};

// ---- codes read from value inputs ----------------------------------------------------------

// The code given for a value that is no code: it lies in no code set, so a
// set check refuses it with the feature's own code error.
inline constexpr int kNoCode = INT_MIN;
// The answer of ReadCodeInput for a value that is no code.
inline constexpr HRESULT kNotACode = MakeHresult(0x80040231u);

// The value truncated toward zero; false, with *code = kNoCode, for a value
// that is not finite or lies outside the range of int.
bool CodeOfValue(double value, int* code);
// A value input read as a code: S_OK; the failure of the read (E_POINTER
// for an absent input); or kNotACode, with *code = kNoCode.
HRESULT ReadCodeInput(JIDREF* ref, int* code);
// The same for an object answering IJValue.
HRESULT ReadCode(IUnknown* object, int* code);

}  // namespace pf
