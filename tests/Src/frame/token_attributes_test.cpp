// Token attributes written through a feature's moniker table, the table's
// lazy resolution through the naming services after a save and load, and
// the name-set helpers.
#include "frame/MonikerTable.h"
#include "frame/TokenAttributes.h"
#include "frame_test_kit.h"
#include "body_checks.h"

#include <coreutil/errors.h>
#include <gmkernel/gm.h>
#include <gmkernel/testkit.h>
#include <host/host.h>
#include <namingsvc/namingsvc.h>
#include <gtest/gtest.h>

#include <tuple>
#include <vector>

using tbhost::HostDocument;
using tbhost::HostFeature;

namespace {

using frametest::Faces;

// Creates a table the way a COM client does: class factory first, then an instance without an
// outer object. The checks are EXPECT because gtest's ASSERT macros cannot be used in a function
// that returns a value.
ComPtr<IJMLoftSweepMonikerTableImp> TokenAttributesNewTable() {
    ComPtr<IClassFactory> factory;
    EXPECT_EQ(DllGetClassObject(CLSID_JMonikerTable, IID_IClassFactory, factory.AsOut()), S_OK);
    ComPtr<IJMLoftSweepMonikerTableImp> t;
    EXPECT_EQ(factory->CreateInstance(nullptr, IJMLoftSweepMonikerTableImp::iid, t.AsOut()), S_OK);
    return t;
}

// Reaches the object behind the interface, so that tests can look at the entry count, the entries
// and the domain context directly.
JMonikerTable* TokenAttributesObj(IJMLoftSweepMonikerTableImp* t) {
    JMonikerTable* o = nullptr;
    t->GetTableObject(&o);
    return o;
}

// Gives each test a document with one feature and a 1 x 2 x 3 block whose faces already carry
// names. The member order matters: feature is made from doc, and featureUnk from feature.
struct NamedBlock : ::testing::Test {
    ComPtr<HostDocument> doc = HostDocument::Create();
    ComPtr<HostFeature> feature = doc->AddFeature("Loft", 1, 1);
    // A plain pointer that holds no reference; the feature member keeps the object alive for the
    // whole test.
    IUnknown* featureUnk = static_cast<IJFeature*>(feature.Get());
    GM_tag_t block = 0;
    std::vector<int> faces;
    void SetUp() override {
        // The partition is made current before the block is created, so that the body belongs to
        // this document.
        GM_PARTITION_set_current(doc->Partition());
        ASSERT_EQ(GM_TEST_make_block(1, 2, 3, &block), GM_ERR_OK);
        doc->Part()->SetBody(block);
        int id = 0;
        ASSERT_EQ(NmGetFeatureId(featureUnk, &id), S_OK);
        // Naming has to come before any table update, because the table finds entities again by
        // their stored names. Success here is any value that is not negative.
        ASSERT_GE(NmNameResultBody(doc->Domain(), block, id, 1, 1), 0);
        faces = Faces(block);
    }
};

}  // namespace

TEST_F(NamedBlock, TableEntriesAndTokenAttributes) {
    auto table = TokenAttributesNewTable();
    TAG_LIST ents;
    ents.Add(faces[0]);
    ents.Add(faces[1]);
    int token = -1, tagged = -1;
    // The result reads the other way round from a boolean: 1 means no token and 0 means found. On
    // a miss both outputs keep their earlier values, which the -1 markers reveal.
    EXPECT_EQ(JMAttributeHasTokenAttribute(faces[0], &token, &tagged), 1);
    EXPECT_EQ(token, -1);
    EXPECT_EQ(tagged, -1);

    EXPECT_EQ(JMMonikerTableUpdateAndAttributeEntities(nullptr, featureUnk, doc->Domain(), &ents), E_INVALIDARG);
    ASSERT_EQ(JMMonikerTableUpdateAndAttributeEntities(table, featureUnk, doc->Domain(), &ents), S_OK);
    EXPECT_EQ(TokenAttributesObj(table)->EntryCount(), 2);
    EXPECT_EQ(TokenAttributesObj(table)->DomainContext(), nullptr);  // resolution reset
    // Tokens are handed out from 1 in list order, so faces[0] gets 1 and faces[1] gets 2. The
    // attribute also records the tag it was written for.
    ASSERT_EQ(JMAttributeHasTokenAttribute(faces[0], &token, &tagged), 0);
    EXPECT_EQ(token, 1);
    EXPECT_EQ(tagged, faces[0]);
    ASSERT_EQ(JMAttributeHasTokenAttribute(faces[1], &token, nullptr), 0);
    EXPECT_EQ(token, 2);

    // Known entities get no new entry: the stored names resolve to them again.
    ents.Add(faces[2]);
    ASSERT_EQ(JMMonikerTableUpdateAndAttributeEntities(table, featureUnk, doc->Domain(), &ents), S_OK);
    // The list now holds three faces but only faces[2] is new, so the count goes from 2 to 3 and
    // not to 5.
    EXPECT_EQ(TokenAttributesObj(table)->EntryCount(), 3);
    ASSERT_EQ(JMAttributeHasTokenAttribute(faces[2], &token, nullptr), 0);
    EXPECT_EQ(token, 3);

    // Saved and loaded, the table finds the faces by their stored names.
    ReStream out;
    out.flags = ReStreamSave;
    // Serialize works in both directions; the stream's flags decide whether it saves or loads.
    ASSERT_EQ(ComQuery<IJPersist>(table)->Serialize(&out), S_OK);
    auto loaded = TokenAttributesNewTable();
    ReStream in;
    in.flags = ReStreamLoad;
    in.bytes = out.bytes;
    ASSERT_EQ(ComQuery<IJPersist>(loaded)->Serialize(&in), S_OK);
    TAG_LIST bodies;
    bodies.Add(block);
    // The loaded table has only stored names, so it needs the domain, and the bodies passed to
    // FindPath, before it can match them to live faces.
    loaded->SetDomainContext(doc->Domain());
    MonikerTableEntry* entry = nullptr;
    ASSERT_EQ(loaded->FindPath(&entry, nullptr, nullptr, featureUnk, faces[1], &bodies), S_OK);
    ASSERT_NE(entry, nullptr);
    EXPECT_EQ(entry->token, 2);
    // S_FALSE is a success code in COM, so a caller testing only for failure would take this miss
    // for a hit. faces[4] was never put in the table.
    EXPECT_EQ(loaded->FindPath(&entry, nullptr, nullptr, featureUnk, faces[4], &bodies), S_FALSE);
    loaded->ResetResolution();

    // Copy, delete.
    EXPECT_EQ(JMMonikerTableCopyAttributes(faces[0], faces[5]), 0);
    ASSERT_EQ(JMAttributeHasTokenAttribute(faces[5], &token, &tagged), 0);
    EXPECT_EQ(token, 1);
    EXPECT_EQ(tagged, faces[0]);
    // faces[4] has no token to copy, which is reported as 1.
    EXPECT_EQ(JMMonikerTableCopyAttributes(faces[4], faces[3]), 1);
    // Takes the body and clears the tokens on its faces, so faces[0] no longer has one.
    EXPECT_EQ(JMDeleteTemporaryAttributeTokens(block), S_OK);
    EXPECT_EQ(JMAttributeHasTokenAttribute(faces[0], &token, nullptr), 1);
}

TEST_F(NamedBlock, NameSetsOrderAndBoundNames) {
    auto table = TokenAttributesNewTable();
    TAG_LIST ents;
    // Every face gets a token, since the set comparisons below work on tokens.
    for (int f : faces) ents.Add(f);
    ASSERT_EQ(JMMonikerTableUpdateAndAttributeEntities(table, featureUnk, doc->Domain(), &ents), S_OK);

    TAG_LIST a, b;
    a.Add(faces[0]);
    a.Add(faces[1]);
    b.Add(faces[1]);
    b.Add(faces[0]);
    EXPECT_EQ(JMDoEntityNameSetsDiffer(&a, &b), 0);  // same tokens, other order
    b.Add(faces[2]);
    EXPECT_EQ(JMDoEntityNameSetsDiffer(&a, &b), 1);
    TAG_LIST empty;
    // An empty set differs from a filled one; it is not treated as a match.
    EXPECT_EQ(JMDoEntityNameSetsDiffer(&a, &empty), 1);

    const int x[] = {4, 7}, y[] = {7, 4}, z[] = {4, 9, 7}, w[] = {4, 7};
    EXPECT_EQ(JMAreEntitiesOutOfOrder(2, 2, x, y), 1);
    // Only the relative order of shared values counts. In z the 9 has no partner in w and is
    // passed over, and 4 still comes before 7, so the answer is 0. In the case above, 4 and 7 are
    // swapped, which gives 1.
    EXPECT_EQ(JMAreEntitiesOutOfOrder(3, 2, z, w), 0);

    int id = 0;
    NmGetFeatureId(featureUnk, &id);
    {
        JLogCapture log;
        TokenList none;
        // A null token list fails without a log entry, while the empty list below fails with one.
        // The log count is cumulative, so 1 after both calls belongs to the second.
        EXPECT_EQ(JMCreateTokenBasedUnknownAttribute(doc->Domain(), faces[0], id, nullptr, nullptr, "OffSurfTokenBndFunc",
                                                     false),
                  E_FAIL);
        EXPECT_EQ(log.Count(), 0u);
        EXPECT_EQ(JMCreateTokenBasedUnknownAttribute(doc->Domain(), faces[0], id, &none, nullptr, "OffSurfTokenBndFunc",
                                                     false),
                  E_FAIL);
        EXPECT_EQ(log.Count(), 1u);
    }
    TokenList tokens;
    tokens.AddTail(5);
    EXPECT_GE(JMCreateTokenBasedUnknownAttribute(doc->Domain(), faces[0], id, &tokens, nullptr, "OffSurfTokenBndFunc",
                                                 true),
              0);
    const int sources[] = {faces[1], faces[2]};
    EXPECT_GE(JMCreateUnknownEntityPathFromSources(doc->Domain(), faces[3], 2, sources, id, block), 0);
    // Here too 0 means yes. The name just built from two source faces is enough, and the null tag
    // 0 counts as having neither token nor name.
    EXPECT_EQ(JMHasTokenOrNameId(faces[3]), 0);
    EXPECT_EQ(JMHasTokenOrNameId(0), 1);

    // An unknown kind still cleans the body's edge tokens.
    TAG_LIST edges;
    int edge = 0;
    {
        int n = 0;
        GM_tag_t* e = nullptr;
        GM_BODY_ask_edges(block, &n, &e);
        // The edge array comes from the kernel and is released with GM_MEMORY_free, so the one tag
        // needed is copied out first.
        edge = e[0];
        GM_MEMORY_free(e);
    }
    edges.Add(edge);
    // The edge needs a token beforehand, or its absence after the failing call would prove
    // nothing.
    ASSERT_EQ(JMMonikerTableUpdateAndAttributeEntities(table, featureUnk, doc->Domain(), &edges), S_OK);
    int token = 0;
    ASSERT_EQ(JMAttributeHasTokenAttribute(edge, &token, nullptr), 0);
    tagJMFaceToEdgeMap map;
    EXPECT_EQ(JMMonikerTableAttributeSecondarySolid(featureUnk, block, &map, 2, 0, nullptr, 0, nullptr, block), E_FAIL);
    EXPECT_EQ(JMAttributeHasTokenAttribute(edge, &token, nullptr), 1);
}

TEST_F(NamedBlock, SecondarySolidNamesLateralFacesFromSourceTokensAndCaps) {
    auto table = TokenAttributesNewTable();
    int n = 0;
    GM_tag_t* e = nullptr;
    ASSERT_EQ(GM_BODY_ask_edges(block, &n, &e), GM_ERR_OK);
    // Copied into a vector so that the kernel's array can be freed at once.
    std::vector<int> edges(e, e + n);
    GM_MEMORY_free(e);
    TAG_LIST sources;
    sources.Add(edges[0]);
    sources.Add(edges[1]);
    ASSERT_EQ(JMMonikerTableUpdateAndAttributeEntities(table, featureUnk, doc->Domain(), &sources), S_OK);

    // The swept result: a fresh, unnamed body.
    GM_tag_t swept = 0;
    ASSERT_EQ(GM_TEST_make_block(1, 1, 1, &swept), GM_ERR_OK);
    std::vector<int> sf = Faces(swept);
    int src[2] = {edges[0], edges[1]};
    int* srcs[1] = {src};
    int face[1] = {sf[0]};
    int counts[1] = {2};
    tagJMFaceToEdgeMap map;
    // The map is a set of parallel arrays: entry 0 says that face sf[0] came from the two edges in
    // src. With counts[0] at 2, both edges[0] and edges[1] are its sources.
    map.count = 1;
    map.faces = face;
    map.edgeCounts = counts;
    map.edges = srcs;
    TAG_LIST top, bottom;
    top.Add(sf[1]);
    bottom.Add(sf[2]);
    // The source edges must already carry tokens, because the lateral face is named from them. The
    // two cap lists name their faces by role instead, so the three faces end up with three
    // different kinds.
    ASSERT_EQ(JMMonikerTableAttributeSecondarySolid(featureUnk, block, &map, 0, 3, &top, 3, &bottom, swept), S_OK);
    int kind = 0;
    ASSERT_EQ(NmAskNameKind(sf[0], &kind), 0);
    EXPECT_EQ(kind, NmRoleBound);
    ASSERT_EQ(NmAskNameKind(sf[1], &kind), 0);
    EXPECT_EQ(kind, NmRoleTopCap);
    ASSERT_EQ(NmAskNameKind(sf[2], &kind), 0);
    EXPECT_EQ(kind, NmRoleBottomCap);
    int token = 0;
    EXPECT_EQ(JMAttributeHasTokenAttribute(edges[0], &token, nullptr), 1);  // edge tokens cleaned
    map.faces = nullptr;  // the arrays are the test's
    map.edgeCounts = nullptr;
    map.edges = nullptr;
}

namespace {
// Appends the value low byte first, whatever the machine's byte order. The cast to unsigned keeps
// the shifts well defined for negative values. For example, 424242 is 0x00067932 and is written as
// 32 79 06 00.
void TokenAttributesInt(std::vector<std::uint8_t>& b, std::int32_t v) {
    for (int i = 0; i < 4; ++i) b.push_back(static_cast<std::uint8_t>(static_cast<std::uint32_t>(v) >> (8 * i)));
}
// Returns an entity's stored name as bytes, in the form a saved table holds. The bytes are copied
// before release, and the path and its byte block each have their own free call.
std::vector<std::uint8_t> PathBytes(int entity, int body, IUnknown* domain) {
    NmPath* path = nullptr;
    EXPECT_EQ(NmCreateEntityPath(entity, body, domain, &path, nullptr, 1), S_OK);
    int n = 0;
    unsigned char* bytes = nullptr;
    EXPECT_EQ(NmGetPathBytes(path, &n, &bytes), S_OK);
    std::vector<std::uint8_t> v(bytes, bytes + n);
    NmFreePathBytes(bytes);
    NmFreePath(path);
    return v;
}
}  // namespace

TEST_F(NamedBlock, LazyResolutionKeepsToTheQueryDomainAndTheEarliestEntry) {
    auto a = PathBytes(faces[0], block, doc->Domain());
    auto b = PathBytes(faces[1], block, doc->Domain());
    // Entries: token 1 face 0 (any domain), token 2 face 1 (another
    // document's domain), token 3 face 0 again (any domain).
    std::vector<std::uint8_t> s;
    // Six integers, 24 bytes in all, come before the entries. The stream is built by hand because
    // an ordinary update would not produce a duplicate face or an entry from another domain.
    TokenAttributesInt(s, 3); TokenAttributesInt(s, 4); TokenAttributesInt(s, 1); TokenAttributesInt(s, 0); TokenAttributesInt(s, 0); TokenAttributesInt(s, 3);
    // Each entry is written as token, byte length, name bytes and domain. The length must match
    // the bytes that follow, or the reader would lose its place in the next entry.
    for (auto [token, bytes, domain] : {std::tuple{1, &a, 0}, std::tuple{2, &b, 424242}, std::tuple{3, &a, 0}}) {
        TokenAttributesInt(s, token);
        TokenAttributesInt(s, static_cast<int>(bytes->size()));
        s.insert(s.end(), bytes->begin(), bytes->end());
        TokenAttributesInt(s, domain);
    }
    auto table = TokenAttributesNewTable();
    ReStream in;
    in.flags = ReStreamLoad;
    in.bytes = s;
    ASSERT_EQ(ComQuery<IJPersist>(table)->Serialize(&in), S_OK);
    TAG_LIST bodies;
    bodies.Add(block);
    table->SetDomainContext(doc->Domain());
    MonikerTableEntry* entry = nullptr;
    ASSERT_EQ(table->FindPath(&entry, nullptr, nullptr, featureUnk, faces[0], &bodies), S_OK);
    EXPECT_EQ(entry->token, 1);  // the earlier of two entries naming the face
    // The only entry naming faces[1] belongs to domain 424242, so the lookup misses although its
    // bytes describe a face of this very block.
    EXPECT_EQ(table->FindPath(&entry, nullptr, nullptr, featureUnk, faces[1], &bodies), S_FALSE);
    int state = -1;
    for (MonikerTableEntry* e : TokenAttributesObj(table)->Entries())
        if (e->token == 2) state = e->resolutionState;
    EXPECT_EQ(state, kEntryUnresolved);  // another domain's entry is left alone
    table->ResetResolution();
}

// Name ids read through the token helpers are the element ids the names were
// made from; an unnamed entity has none, and token keys list the element ids.
TEST_F(NamedBlock, NameIdsAreElementIdsInTokenKeys) {
    int n = 0;
    GM_tag_t* e = nullptr;
    ASSERT_EQ(GM_BODY_ask_edges(block, &n, &e), GM_ERR_OK);
    std::vector<int> edges(e, e + n);
    GM_MEMORY_free(e);
    int fid = 0;
    ASSERT_EQ(NmGetFeatureId(featureUnk, &fid), S_OK);
    // Two faces named as the side faces of elements 2 and 3.
    GM_tag_t swept = 0;
    ASSERT_EQ(GM_TEST_make_block(1, 1, 1, &swept), GM_ERR_OK);
    std::vector<int> sf = Faces(swept);
    for (int k : {0, 1}) {
        // The edge is named first because the side face takes its element id from it: k = 0 gives
        // sf[0] id 2, and k = 1 gives sf[1] id 3.
        ASSERT_EQ(NmNameProfileEdge(doc->Domain(), edges[static_cast<size_t>(k)], 2 + k, fid), S_OK);
        ASSERT_EQ(NmNameSideFace(doc->Domain(), edges[static_cast<size_t>(k)], sf[static_cast<size_t>(k)], fid, swept),
                  S_OK);
    }
    int id = -7;
    EXPECT_EQ(JMGetEntityNameId(sf[0], &id), 0);
    EXPECT_EQ(id, 2);
    char kind = 0;
    int value = 0;
    // sf[1] has a name but no token, so kind 1 marks the value as a name id.
    EXPECT_EQ(JMGetEntityTokenOrNameId(sf[1], &kind, &value), 0);
    EXPECT_EQ(kind, 1);
    EXPECT_EQ(value, 3);
    // sf[2] has no name: no id, the out value untouched.
    id = -7;
    EXPECT_EQ(JMGetEntityNameId(sf[2], &id), 1);
    EXPECT_EQ(id, -7);
    EXPECT_EQ(JMGetEntityTokenOrNameId(sf[2], &kind, &value), 1);
    EXPECT_EQ(JMHasTokenOrNameId(sf[2]), 1);
    EXPECT_EQ(JMHasTokenOrNameId(sf[0]), 0);

    // The key of a face made from the three: the two element ids, nothing
    // for the unnamed one.
    const int sources[] = {sf[0], sf[2], sf[1]};
    // The unnamed face sits between the two named ones, which shows that it is skipped without
    // ending the list or leaving a gap.
    ASSERT_GE(JMCreateUnknownEntityPathFromSources(doc->Domain(), sf[3], 3, sources, fid, swept), 0);
    GM_tag_t boundDef = 0, attrib = 0;
    ASSERT_EQ(GM_ATTDEF_find("TB_BOUND_NAME", &boundDef), GM_ERR_OK);
    ASSERT_EQ(GM_ENTITY_ask_first_attrib(sf[3], boundDef, &attrib), GM_ERR_OK);
    // Checked apart from the return code, since the query can succeed and still find no attribute.
    ASSERT_NE(attrib, 0);
    int length = 0;
    int* key = nullptr;
    ASSERT_EQ(GM_ATTRIB_ask_ints(attrib, 2, &length, &key), GM_ERR_OK);
    // After the leading 1 come two groups of five, one holding id 2 and the other id 3, in source
    // order. That makes 11 integers; a slot for sf[2] would have lengthened the key.
    EXPECT_EQ(std::vector<int>(key, key + length), (std::vector<int>{1, 1, 2, 0, 0, 0, 1, 3, 0, 0, 0}));
    GM_MEMORY_free(key);
}

// A run of pieces named by JMNameTokenPieces: one piece alone takes its own
// name only; in a run of three, a reference to the first piece's name (as it
// was taken while the source made one entity) finds all three, a reference
// taken to any piece now finds that piece alone, and each piece's own name
// stays its first name. A key missing for an entity is refused.
TEST_F(NamedBlock, RunsOfTokenPiecesAnswerTheWholeAndEachPiece) {
    int id = 0;
    ASSERT_EQ(NmGetFeatureId(featureUnk, &id), S_OK);
    // Builds keys that share token 7 and differ only in the id list: key(0) has no id, key(1) has
    // 1 and key(2) has 2. This keeps the pieces of a run apart.
    const auto key = [](int count) {
        TokenList tokens, ids;
        tokens.AddTail(7);
        if (count > 0) ids.AddTail(count);
        return tb::frame::BuildTokenKey(&tokens, &ids);
    };
    const char* const bind = "TestPieceFunc";
    std::vector<int> runIds;
    ASSERT_EQ(JMNameTokenPieces(doc->Domain(), id, {faces[0]}, {key(0)}, bind, true, &runIds), S_OK);
    ASSERT_EQ(runIds.size(), 1u);
    int own = 0;
    ASSERT_EQ(JMGetEntityNameId(faces[0], &own), S_OK);
    EXPECT_EQ(runIds[0], own);
    EXPECT_EQ(EntityNameInts(faces[0]).size(), 1u);
    // Taken now, while the face stands alone; the second naming call below must not happen first,
    // as this reference represents one stored before the split.
    const std::vector<std::uint8_t> whole = EntityPathBytes(faces[0], block, doc->Domain());
    EXPECT_EQ(ResolveStoredPath(whole, block), std::vector<int>{faces[0]});

    const std::vector<int> run{faces[0], faces[1], faces[2]};
    ASSERT_EQ(JMNameTokenPieces(doc->Domain(), id, run, {key(0), key(1), key(2)}, bind, true, &runIds), S_OK);
    // All three pieces report the id faces[0] had when it was alone, so the shared run id survives
    // naming the run again.
    EXPECT_EQ(runIds, std::vector<int>(3, own));
    std::vector<int> found = ResolveStoredPath(whole, block);
    // Both lists are sorted so that the check depends on which faces are found and not on the
    // order they are returned in.
    std::sort(found.begin(), found.end());
    std::vector<int> sorted = run;
    std::sort(sorted.begin(), sorted.end());
    EXPECT_EQ(found, sorted);
    for (int piece : run) {
        EXPECT_EQ(ResolveStoredPath(EntityPathBytes(piece, block, doc->Domain()), block), std::vector<int>{piece});
        // The key read back must be the piece's own, not the one shared through the run: 0, 1 or 2
        // by its position.
        EXPECT_EQ(BoundNameKey(piece, bind), key(piece == faces[0] ? 0 : piece == faces[1] ? 1 : 2));
    }
    // Three entities with a single key: the lists are matched by position, so their lengths must
    // agree.
    EXPECT_EQ(JMNameTokenPieces(doc->Domain(), id, run, {key(0)}, bind, true, nullptr), E_INVALIDARG);
}
