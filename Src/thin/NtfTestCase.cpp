// Test-case input of the features made normal to faces: under the test-case
// debug flag, a text file naming the target body, the marked wire bodies of
// the curve sets, the side code, the thickness and the kind, with the bodies
// beside it, all in the private diagnostics directory and every file created
// new. Writing never fails a recompute.
#include "thin/NormalToFace.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <string>
#include <vector>

#include "frame/KernelHelpers.h"
#include "frame/Platform.h"
#include "frame/PlatformSurfaces.h"
#include "loft/LoftTestCase.h"

namespace {

constexpr int kNtfTestCaseDebugFlag = 5;
constexpr std::size_t kNtfCaseNameRoom = 260;
// The input file is the one the name was reserved with.
constexpr char kNtfCaseExtension[] = ".in";
constexpr char kNtfBodySuffix[] = "B.KXT";
constexpr char kNtfWireSuffix[] = "W.KXT";
// The marked wire's marks: the side edge's start and end vertices and the
// edge itself; a ring edge around a hole or not.
constexpr int kNtfMarkStart = 1;
constexpr int kNtfMarkEnd = 2;
constexpr int kNtfMarkEdge = 3;
constexpr int kNtfMarkHoleRing = 4;
constexpr int kNtfMarkRing = 5;
constexpr int kNtfWireEdgeFailed = 10;
constexpr int kNtfNoImprintAttdef = 3;

const char* NtfCasePrefix(int kind) {
    switch (kind) {
        case kNormalToFaceTrimSurface: return "TrimSurf";
        case kNormalToFaceProtrusion: return "NTFP";
        case kNormalToFaceCutout: return "NTFC";
        default: return nullptr;
    }
}

double NtfSquaredGap(const tagGPosition& a, const tagGPosition& b) {
    const double dx = a.x - b.x, dy = a.y - b.y, dz = a.z - b.z;
    return dx * dx + dy * dy + dz * dz;
}

// Marks the wire's copy of the side edge: a ring by whether it bounds a
// hole; otherwise its vertex at the recorded first vertex 1, the other 2,
// the edge 3 (with no first vertex recorded, the edge's own start is 1).
int NtfMarkSideEdge(int sourceEdge, int wireEdge, const SideInfo& side) {
    const int attdef = pf::GetAttdef(pf::Attdef::Imprint);
    if (!attdef) return kNtfNoImprintAttdef;
    if (JMIsRingEdge(sourceEdge)) return pf::AttribCreateInt(wireEdge, attdef, side.holeFlag ? kNtfMarkHoleRing : kNtfMarkRing);
    int v[2] = {0, 0};
    if (int err = pf::EdgeAskVertices(wireEdge, v)) return err;
    int first = 0;
    tagGPosition recorded{};
    if (side.firstVertex && pf::VertexPosition(side.firstVertex, &recorded) == 0) {
        tagGPosition p0{}, p1{};
        if (int err = pf::VertexPosition(v[0], &p0)) return err;
        if (int err = pf::VertexPosition(v[1], &p1)) return err;
        first = NtfSquaredGap(p1, recorded) < NtfSquaredGap(p0, recorded) ? 1 : 0;
    }
    if (int err = pf::AttribCreateInt(v[first], attdef, kNtfMarkStart)) return err;
    if (int err = pf::AttribCreateInt(v[1 - first], attdef, kNtfMarkEnd)) return err;
    return pf::AttribCreateInt(wireEdge, attdef, kNtfMarkEdge);
}

}  // namespace

extern "C" int JMMakeMarkedWireBody(TAG_LIST* curves, const SideInfo* side) {
    if (!curves || !side || curves->Count() < 1) return 0;
    pf::TempEntity body;
    if (pf::MinimumBodyCreate(body.Out()) || !body.Tag()) return 0;
    for (int i = 0; i < curves->Count(); ++i) {
        const int source = (*curves)[i];
        int added = 0;
        if (!pf::AddEdgeToWireBody(body.Tag(), source, true, false, &added) || !added) {
            pf::ReportKernelError(kNtfWireEdgeFailed, "FsAddEdgeToWireBody", "Ntfutil", __LINE__, "JMMakeMarkedWireBody");
            return 0;
        }
        if (source == side->sideEdge && NtfMarkSideEdge(source, added, *side)) return 0;
    }
    // The minimum body's lone vertex goes once the wire has edges.
    std::vector<int> vertices;
    if (pf::BodyAskVertices(body.Tag(), vertices)) return 0;
    for (int v : vertices) {
        std::vector<int> at;
        if (pf::VertexAskEdges(v, at)) return 0;
        if (at.empty() && pf::VertexDeleteAcorn(v)) return 0;
    }
    return body.Release();
}

extern "C" HRESULT JMGenerateNormalToFaceTestInput(int target, NtfProxyArray* proxies, NtfIndexArray* indices,
                                                   SideInfo* sides, int sideCode, double thickness, int kind) {
    if (!proxies || !indices || !sides) return E_INVALIDARG;
    if (!pf::DebugFlag(kNtfTestCaseDebugFlag)) return S_FALSE;
    const char* prefix = NtfCasePrefix(kind);
    if (!prefix) return E_INVALIDARG;
    char name[kNtfCaseNameRoom] = {};
    // reserves <name>.in in the diagnostics directory
    if (!QX_ATP_GetUniqueFilename(nullptr, prefix, name)) return E_FAIL;
    const std::string directory = pf::DiagnosticsDirectory();
    if (directory.empty()) return E_FAIL;
    const std::string bodyFile = std::string(name) + kNtfBodySuffix;
    const std::string wireFile = std::string(name) + kNtfWireSuffix;

    // One marked wire per curve set, from the entities of its curves.
    std::vector<int> wires;
    auto dropWires = [&wires] {
        for (int w : wires) pf::DeleteIfAlive(w);
    };
    const int count = std::min(indices->count, proxies->count);
    for (int start = 0, set = 0; start < count; ++set) {
        int end = start + 1;
        while (end < count && indices->data[end] == indices->data[start]) ++end;
        TAG_LIST entities;
        for (int p = start; p < end; ++p) {
            std::vector<int> found;
            if (FAILED(pf::AskSelectionEntities(proxies->data[p], found))) continue;
            for (int e : found) entities.Add(e);
        }
        const int wire = JMMakeMarkedWireBody(&entities, &sides[set]);
        if (!wire) {
            dropWires();
            return E_FAIL;
        }
        wires.push_back(wire);
        start = end;
    }

    std::FILE* f = pf::AppendDiagnosticFile((std::string(name) + kNtfCaseExtension).c_str());
    if (!f) {
        dropWires();
        return E_FAIL;
    }
    std::fprintf(f, "[DATA]\n");
    std::fprintf(f, "base_body: %s/%s\n", directory.c_str(), bodyFile.c_str());
    std::fprintf(f, "wire_bodies: %s/%s\n", directory.c_str(), wireFile.c_str());
    std::fprintf(f, "containment: %d\n", sideCode);
    std::fprintf(f, "thickness: %f\n", thickness);
    std::fprintf(f, "FeatureType: %d\n", kind);
    std::fprintf(f, "\n\n[COMMENTS]\n");
    std::fprintf(f, "You can put in comments about the file here.\n");
    const std::string line = std::string("0,GMK-Based,ZELMIR,") + name + ".in,NormalToFaceDriver," + name + ".in," +
                             name + ".out," + name + ".rst," + name + ".log";
    std::fprintf(f, "\n\nPaste the following line into the Part.CSV file: \n%s\n", line.c_str());
    std::fclose(f);

    // The body files are created new, never through a link, before the
    // bodies go into them.
    HRESULT hr = S_OK;
    for (const std::string* file : {&bodyFile, &wireFile}) {
        std::FILE* reserved = pf::CreateDiagnosticFile(file->c_str());
        if (!reserved) {
            hr = E_FAIL;
            break;
        }
        std::fclose(reserved);
    }
    if (SUCCEEDED(hr) && pf::TransmitBody(target, directory + "/" + bodyFile)) hr = E_FAIL;
    if (SUCCEEDED(hr) && !wires.empty() && pf::TransmitDiagnosticBodies(wires, wireFile)) hr = E_FAIL;
    dropWires();
    return hr;
}
