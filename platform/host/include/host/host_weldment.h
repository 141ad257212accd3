// The host's weldment: assembly members whose part documents a weld part
// copies (each with its occurrence in the assembly, its own transform, a
// link in place of the occurrence and its further bodies), and the source a
// weld part reads the assembly context from.
#pragma once

#include <host/host.h>
#include <mathcore/mathcore.h>
#include <tarnbrook/curve_interfaces.h>
#include <tarnbrook/weld_interfaces.h>

#include <vector>

namespace tbhost {

// A member of the assembly: its part document (the member's body is that
// part's body), where it occurs (the occurrence matrix, row-vector form),
// its own transform and the switches a test turns.
class HostWeldMember final : public ComObject<HostWeldMember, IJWeldPartMember, IJMemberPartBodies>,
                             public HostLink {
public:
    explicit HostWeldMember(HostDocument* memberDocument);
    // IJWeldPartMember
    HRESULT GetMemberInterface(REFIID iid, void** out) override;
    HRESULT GetMemberTransform(GTransform* transform) override;
    // IJMemberPartBodies
    HRESULT GetPartBody(int* body) override;
    HRESULT GetFurtherBody(int* body) override;
    HRESULT GetFurtherBodies(int capacity, int* bodies, int* count) override;

    HostDocument* MemberDocument() const { return member_.Get(); }
    // The occurrence moved to a translation (metres), no rotation.
    void SetOccurrenceTranslation(double x, double y, double z);
    const tagG4x4& Occurrence() const { return occurrence_; }
    void SetMemberTransform(const GTransform& transform) { transform_ = transform; }
    // Without an occurrence interface; with a link placing the member by
    // the transform instead (null: no link).
    void SetWithoutOccurrence(bool without) { withoutOccurrence_ = without; }
    void SetLink(const GTransform* placement);
    bool HasLink() const { return hasLink_; }
    const GTransform& LinkPlacement() const { return link_; }
    // The assembly gives no part data for the member: the body comes from
    // the occurrence.
    void SetWithoutPartData(bool without) { withoutPartData_ = without; }
    bool WithoutPartData() const { return withoutPartData_; }
    // Further bodies of the member (in the member document's partition).
    void AddFurtherBody(int body) { further_.push_back(body); }
    // The occurrence's body queries counted.
    int OccurrenceBodyQueries() const { return occurrenceQueries_; }
    void NoteOccurrenceBodyQuery() { ++occurrenceQueries_; }

private:
    ComPtr<HostDocument> member_;
    tagG4x4 occurrence_{};
    GTransform transform_{};
    GTransform link_{};
    bool hasLink_ = false;
    bool withoutOccurrence_ = false;
    bool withoutPartData_ = false;
    std::vector<int> further_;
    int occurrenceQueries_ = 0;
};

// The source of a member: its availability, and the object that sets the
// assembly context (the source itself, answering IJAssemblyContext for the
// one member it comes with).
class HostWeldSource final : public ComObject<HostWeldSource, IJWeldPartSource, IJAssemblyContext>, public HostLink {
public:
    explicit HostWeldSource(HostWeldMember* member);
    // IJWeldPartSource
    HRESULT GetSourceState(int reserved, void** value) override;
    HRESULT GetContextObject(int reserved, REFIID iid, void** object) override;
    int IsUnavailable() override { return unavailable_ ? 1 : 0; }
    // IJAssemblyContext: the member named by the roadmap must be this
    // source's member.
    HRESULT GetOccurrenceMatrix(const ReObjectKey* roadmap, tagG4x4* matrix) override;
    HRESULT GetPartDataBody(const ReObjectKey* roadmap, int* body) override;

    // The source cannot be reached; notLoaded: it is known but not loaded.
    void SetUnavailable(bool unavailable, bool notLoaded = false) {
        unavailable_ = unavailable;
        notLoaded_ = notLoaded;
    }
    // Task-allocated values handed out by GetSourceState.
    int ValuesHandedOut() const { return valuesHandedOut_; }

private:
    HRESULT CheckRoadmap(const ReObjectKey* roadmap) const;
    ComPtr<HostWeldMember> member_;
    bool unavailable_ = false;
    bool notLoaded_ = false;
    int valuesHandedOut_ = 0;
};

inline constexpr CLSID CLSID_HostWeldMember = MakeGuid("6b1f7c10-2d0a-4e55-9a01-54b7a0c1e920");
inline constexpr CLSID CLSID_HostWeldSource = MakeGuid("6b1f7c10-2d0a-4e55-9a01-54b7a0c1e921");
// The feature type the weldment gives its weld parts.
inline constexpr int kHostWeldPartFeatureType = 41;

// A member of the weldment document whose part is memberDocument's part.
ComPtr<HostWeldMember> AddWeldMember(HostDocument* weldment, HostDocument* memberDocument);
ComPtr<HostWeldSource> AddWeldSource(HostDocument* weldment, HostWeldMember* member);
// A weld part feature of the weldment copying the member (bodyObject, when
// given, is input 3); its recompute inputs are set.
ComPtr<HostFeature> AddWeldPart(HostDocument* weldment, HostWeldMember* member, HostWeldSource* source,
                                IUnknown* bodyObject = nullptr, int version = 2);

}  // namespace tbhost
