// The fillet weld's test-case journal.
#include "weld/FilletWeldTestCase.h"

#include <gmkernel/gm.h>

#include <cstdio>
#include <string>
#include <utility>
#include <vector>

#include "frame/Platform.h"
#include "frame/PlatformSurfaces.h"
#include "loft/LoftTestCase.h"

namespace weld {

namespace {

constexpr std::size_t kJournalNameRoom = 260;
constexpr char kJournalExtension[] = ".in";
constexpr char kTransmitExtension[] = ".kxt";

// The three spellings follow the keyword on the journal's SetBackType line. A kind outside the
// three gives an empty text, so that line is still written, with nothing after the keyword.
const char* KindName(int kind) {
    switch (kind) {
        case kFilletEqualLegs: return "vrEqualOffset ";
        case kFilletUnequalLegs: return "vrUnequalOffset ";
        case kFilletThroat: return "vrThickness ";
        default: return "";
    }
}

// The place found here is the number printed in brackets after a face, so it counts from 0. A body
// that is not in the list prints as -1.
int IndexOf(const std::vector<int>& list, int tag) {
    for (std::size_t i = 0; i < list.size(); ++i)
        if (list[i] == tag) return static_cast<int>(i);
    return -1;
}

void PrintFaces(std::FILE* f, int count, const WeldFaceSetInput* sets, const std::vector<int>& bodies) {
    for (int i = 0; i < count; ++i)
        for (int k = 0; k < sets[i].faces.Count(); ++k) {
            const int face = sets[i].faces[k];
            // Zero tags in a set are passed over here, as they are when the bodies are gathered.
            if (!face) continue;
            int id = 0;
            pf::AskIdentifier(face, &id);
            std::fprintf(f, "%d(%d) ", id, IndexOf(bodies, pf::GetOwningBody(face)));
        }
}

int FaceCount(int count, const WeldFaceSetInput* sets) {
    int n = 0;
    for (int i = 0; i < count; ++i) n += sets[i].faces.ValidCount();
    return n;
}

}  // namespace

int JMWriteFilletWeldTestCase(int firstCount, const WeldFaceSetInput* first, int secondCount,
                              const WeldFaceSetInput* second, const WeldLegRecord& legs) {
    char name[kJournalNameRoom] = {};
    if (!QX_ATP_GetUniqueFilename(nullptr, kFilletTestCasePrefix, name)) return 0;
    const std::string base = name;
    std::FILE* f = pf::RewriteDiagnosticFile((base + kJournalExtension).c_str());
    if (!f) return 0;
    std::vector<int> bodies;
    // Bodies are listed in the order they are first met, the first member's sets before the
    // second's, each body once. The bracketed numbers are places in this list: faces on bodies 40,
    // 40 and 52 give the list 40, 52 and print as (0), (0) and (1).
    for (const auto& [count, sets] : {std::pair{firstCount, first}, std::pair{secondCount, second}})
        for (int i = 0; i < count; ++i)
            for (int k = 0; k < sets[i].faces.Count(); ++k) {
                const int body = sets[i].faces[k] ? pf::GetOwningBody(sets[i].faces[k]) : 0;
                if (body && IndexOf(bodies, body) < 0) bodies.push_back(body);
            }
    std::fprintf(f, "NumBodies  %d\n", static_cast<int>(bodies.size()));
    std::fprintf(f, "BodiesFile BODIES\\%s%s\n", base.c_str(), kTransmitExtension);
    // The transmit file is made exclusively beside the journal, then filled.
    const std::string transmit = base + kTransmitExtension;
    std::FILE* t = pf::CreateDiagnosticFile(transmit.c_str());
    // The journal is open from here on, so each early return has to close it first.
    if (!t) {
        std::fclose(f);
        return 0;
    }
    // The handle is closed before the transmit, which is given the path and not this stream.
    std::fclose(t);
    if (pf::TransmitDiagnosticBodies(bodies, transmit) != 0) {
        std::fclose(f);
        return 0;
    }
    std::fprintf(f, "NumBaseFaces  %d\n", FaceCount(firstCount, first));
    PrintFaces(f, firstCount, first, bodies);
    std::fprintf(f, "\nNumTargetFaces  %d\n", FaceCount(secondCount, second));
    PrintFaces(f, secondCount, second, bodies);
    std::fprintf(f, "\nSetBackType %s\n", KindName(legs.kind));
    // The format writes six decimals, so a leg of 0.005 reads 0.005000.
    std::fprintf(f, "OffsetValues %lf %lf", legs.first, legs.second);
    std::fprintf(f, "\n\nNote : The number in brackets next to the face ids is the index of the body to which it "
                    "belongs.");
    std::fprintf(f, "\n\nPaste the following line into the Part.CSV file: \n");
    // The first name is the fixed FILLETWELD and the other four are the journal's base name. With
    // the base fweld001 the input column reads TESTS\INPUT\fweld001.in, and the output, known
    // result and case columns follow the same base.
    std::fprintf(f,
                 "0,GMK-Based,%s,%s.in,2,1,ORBETL,RunTestCase,0,TOLVAR.dll,TESTS\\INPUT\\%s.in,"
                 "TESTS\\OUTPUT\\%s.out,TESTS\\KNOWNRES\\%s.rst,TEMP\\FILLETWELD.log\n",
                 "FILLETWELD", base.c_str(), base.c_str(), base.c_str(), base.c_str());
    std::fclose(f);
    return 1;
}

}  // namespace weld
