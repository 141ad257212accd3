// The rib and web body builder: its two entries, the build of one wall
// (state, test case, tool, draft of a web, union, clean-up) and the tool's
// sweep vector.
#include "plastic/RibBuilder.h"

#include <entlist/taglist.h>
#include <gmkernel/gm.h>

#include <cmath>
#include <cstdio>
#include <string>

#include "extrude/EndTreatments.h"
#include "frame/Platform.h"
#include "frame/Vectors.h"
#include "plastic/RibUnion.h"

namespace {

using tb::frame::ScalarTimesVector;

// Builds one wall from a profile wire and unites it with a part body in place. Both entries lead
// to PlaceRibOrWeb, which resets the shared state, checks the input, has BuildRibTool make a tool
// body, drafts it if asked, unites it and cleans up. BuildRibTool works on a copy of the profile,
// which it marks, sweeps, centres and extends before one of three makers turns it into a solid.
// Helpers read mode, side and direction from RibState, so the reset must come before them and
// builds cannot overlap. The build steps return 1 for success.
constexpr int kRibTestCaseDebugFlag = 5;
constexpr double kRibToNextFactor = 100.0;
constexpr int kRibFeatureType14 = 14;
// The draft side codes of a web: direction flag 0 drafts from the start
// record, 1 from the end record.
constexpr int kWebDraftSideStart = 1;
constexpr int kWebDraftSideEnd = 2;

bool FiniteVector(const tagGVector& v) { return std::isfinite(v.x) && std::isfinite(v.y) && std::isfinite(v.z); }

// (3, 0, 4) has length 5 and gives (0.6, 0, 0.8). A zero, NaN or overflowing length gives the zero
// vector, which IsUnit then refuses, so callers use the two together as one validity test.
tagGVector UnitOf(const tagGVector& v) {
    const double l = std::sqrt(v.x * v.x + v.y * v.y + v.z * v.z);
    if (!(l > 0.0) || !std::isfinite(l)) return tagGVector{0.0, 0.0, 0.0};
    return tagGVector{v.x / l, v.y / l, v.z / l};
}

// Compares the squared length, which avoids a root; a NaN component makes the comparison false.
bool IsUnit(const tagGVector& v) { return std::fabs(v.x * v.x + v.y * v.y + v.z * v.z - 1.0) < 1e-9; }

// The thickness and depth a build can make: finite, positive and within the
// model.
bool BuildLength(double v) { return std::isfinite(v) && v > 0.0 && v <= GM_SIZE_DIAGONAL; }

}  // namespace

// Reads mode, side and direction from the state, so ResetRibState must have run. A null length
// means up to the part, and the vector is then solved from the profile copy's position. On an
// unusable normal the vector stays zero.
int ComputeRibSweepVector(const double* length, int partBody, int profileCopy, const tagGVector& normal,
                          tagGVector* vector) {
    const RibBuilderState& s = RibState();
    *vector = tagGVector{0.0, 0.0, 0.0};
    tagGVector d = UnitOf(normal);
    if (!IsUnit(d)) return 0;
    // A rib's sense depends on its side and a web's on its direction. A web with direction 0,
    // normal (0, 0, 1) and depth 5 is swept by (0, 0, -5).
    const bool negate = s.mode == kRibModeRib ? s.side == kRibSideLeft : s.direction == 0;
    if (negate) d = tagGVector{-d.x, -d.y, -d.z};
    if (length) {
        *vector = ScalarTimesVector(*length, d);
        return FiniteVector(*vector) ? 1 : 0;
    }
    int edge = 0;
    // Up to the part, one point stands for the whole profile: the first end of its first edge.
    if (pf::BodyAskFirstEdge(profileCopy, &edge) || !edge) return 0;
    tagGPosition first{}, second{};
    if (!GetEdgeEndPoints(edge, &first, &second)) return 0;
    const tagGUnitVector u{d.x, d.y, d.z};
    return pf::SolveCurvePoint(partBody, first, u, kRibToNextFactor, vector) ? 1 : 0;
}

// With the unit normal (0, 0, 1) and thickness 4 the profile moves to -2, and the sweep of +4,
// which is not negated for a symmetric rib, then ends at +2. Other sides need no move and count as
// done.
int CentreRibProfile(int profileCopy, const tagGVector& normal, double thickness) {
    if (RibState().side != kRibSideSymmetric) return 1;
    const tagGVector move = ScalarTimesVector(-thickness / 2.0, normal);
    return pf::BodyTranslate(profileCopy, move) ? 0 : 1;
}

// Stops at the first edge that cannot be marked and leaves the earlier marks in place;
// BuildRibTool passes its own copy, so the caller's wire is not marked.
int MarkRibProfileEdges(int profileCopy) {
    const int mark = pf::GetAttdef(pf::Attdef::Mark);
    std::vector<int> edges;
    if (!mark || pf::BodyAskEdges(profileCopy, edges)) return 0;
    for (int e : edges) {
        int attrib = 0;
        if (pf::AttribCreateEmpty(e, mark, &attrib)) {
            pf::DebugOutput("Could not create attributes on face");
            return 0;
        }
    }
    return 1;
}

// A missing domain and a failed lookup both read as no, so the caller goes on with type14 0
// instead of failing the build.
int JMFeatureIsType14WithVersion(IUnknown* domain, int namingId) {
    if (!domain) return 0;
    ComPtr<IUnknown> feature;
    if (FAILED(pf::FeatureOfId(domain, namingId, feature.ReleaseAndGetAddressOf())) || !feature) return 0;
    int type = 0, version = 0;
    if (FAILED(pf::GetFeatureType(feature.Get(), &type)) || type != kRibFeatureType14) return 0;
    if (FAILED(pf::GetFeatureVersion(feature.Get(), &version))) return 0;
    return version >= 1 ? 1 : 0;
}

// The order matters: the copy is marked, the sweep found, the copy centred and then extended, and
// only the finished wire is made into a solid. On failure the tool's tags may be 0.
int BuildRibTool(IUnknown* domain, int namingId, int mode, double* depth, double thickness, int partBody,
                 int profileWire, const tagGVector& normal, RibTool* tool, int type14, int ribFlag, int version,
                 IUnknown* profile, int webIdFlag, std::vector<int>* treatmentFaces) {
    *tool = RibTool{};
    RibBuilderState& s = RibState();
    bool open = false;
    int a = 0, b = 0;
    if (pf::WireIsOpen(profileWire, &open, &a, &b)) return 0;
    // PlaceRibOrWeb makes the same check; here it also covers a direct call, since an open rib
    // profile has no other way to reach the part.
    if (mode == kRibModeRib && open && !s.extend) return 0;
    int first = 0;
    if (pf::BodyAskFirstEdge(profileWire, &first) || !first) return 0;
    // The marks, the shift and the extension all go to this copy, so the caller's wire keeps its
    // shape.
    pf::TempEntity copy;
    if (pf::Copy(profileWire, copy.Out()) || !copy.Tag()) return 0;
    if (!MarkRibProfileEdges(copy.Tag())) return 0;

    // The two lengths swap roles between the modes. With thickness 2 and depth 10, a rib is swept
    // by 2 and grown by 10, while a web is swept by 10 and thickened by 2.
    const double* length = mode == kRibModeRib ? &thickness : depth;
    tagGVector sweep{};
    if (!ComputeRibSweepVector(length, partBody, copy.Tag(), normal, &sweep)) return 0;
    // Done before the extension, so that the ends are extended in the plane the sweep will start
    // from.
    if (mode == kRibModeRib && !CentreRibProfile(copy.Tag(), normal, thickness)) return 0;

    int closedByExtension = 0;
    if (s.extend) {
        // The extension may replace the wire, so the guard gives up its tag and takes back
        // whatever comes out. That happens before the result is tested, so a failure does not lose
        // the wire.
        int extended = copy.Release();
        const int ok = ExtendRibProfile(&extended, partBody, &closedByExtension,
                                        mode == kRibModeRib ? depth : &thickness, sweep, ribFlag, version);
        *copy.Out() = extended;
        if (!ok) return 0;
        // An extension can close the profile. closedByExtension stays set to keep that case apart
        // from a profile closed from the start, which takes a different tool below.
        open = !closedByExtension;
    }

    RibNaming naming;
    naming.domain = domain;
    naming.namingId = namingId;
    naming.context = partBody;
    naming.type14 = type14;
    naming.profile = profile;
    naming.webIdFlag = webIdFlag;
    naming.treatmentFaces = treatmentFaces;
    // A web, or a rib with a depth, has a known length to thicken by. Only a rib up to the part
    // goes on to the other two branches.
    if (mode == kRibModeWeb || depth) {
        const double l = mode == kRibModeWeb ? thickness : *depth;
        if (!SweepAndThickenRibProfile(naming, mode, copy.Tag(), sweep, l, &tool->body)) return 0;
    } else if (open || closedByExtension) {
        // Up to the part from an open profile: the rib fills the part's
        // cavity from the profile to its walls. The ribbon is thickened
        // through the whole part; the union keeps only what the part
        // encloses (a far cap reaching out of the part marks the side open).
        if (!BuildRibThroughTool(naming, copy.Tag(), partBody, sweep, &tool->body)) {
            pf::DebugOutput("Failed to get top and bottom sheets of web");
            return 0;
        }
    } else {
        if (!BuildClosedRibTool(&tool->body, copy.Tag(), naming, normal, sweep)) return 0;
    }
    pf::DebugCheckBodyUnused(tool->body, "tool");
    return 1;
}

// The input checks come before the tool is built, and the part is handed to the union only once
// the tool is complete and drafted.
int PlaceRibOrWeb(IUnknown* domain, int namingId, int mode, int extend, int partBody, int profileWire,
                  const tagGVector& normal, int side, int direction, double thickness, double* depth, int type14,
                  JMBooleanFeatureStopWatch* watch, int ribFlag, int version, IUnknown* profile, int webIdFlag,
                  TreatmentValues* treatment, ExtentProfilePlane* plane) {
    if (pf::DebugFlag(kRibTestCaseDebugFlag)) (void)pf::FeatureDebugName(domain, namingId);
    bool open = false;
    int a = 0, b = 0;
    // The error is held back until the state has been reset, so that the failure code set by the
    // entry belongs to this build and not to the last one.
    const int openErr = pf::WireIsOpen(profileWire, &open, &a, &b);
    ResetRibState(mode, extend ? 1 : 0, side, direction, depth != nullptr, domain == nullptr);
    if (openErr) return 0;
    RibBuilderState& s = RibState();
    // The values a wall can be made of: anything else is refused before the
    // part is touched.
    if ((mode != kRibModeRib && mode != kRibModeWeb) || (direction != 0 && direction != 1) ||
        (side != kRibSideSymmetric && side != kRibSideLeft && side != kRibSideRight))
        return 0;
    if (!BuildLength(thickness) || (depth && !BuildLength(*depth))) return 0;
    // Finite components are not enough: values of 1e200 overflow when squared, UnitOf returns the
    // zero vector and the build is refused.
    if (!FiniteVector(normal) || !IsUnit(UnitOf(normal))) return 0;
    // Written before the tool is built, so the files hold the input as it came in. With the flag
    // on, a test case that cannot be written ends the build.
    if (pf::DebugFlag(kRibTestCaseDebugFlag) &&
        !WriteRibTestCase(open, profileWire, partBody, mode, s.extend, normal, side, direction, thickness, depth))
        return 0;
    // A closed profile is never extended.
    if (!open) s.extend = 0;
    // A rib from an open profile reaches the part only by its extension.
    if (mode == kRibModeRib && !s.extend && open) return 0;

    if (watch) watch->StartToolTiming();
    RibTool tool;
    std::vector<int> treatmentFaces;
    // The faces to draft are collected only when all three conditions hold; otherwise the tool
    // maker gets a null list.
    const bool draft = treatment && plane && treatment->type == tbx::kTreatmentDraft;
    int built = BuildRibTool(domain, namingId, mode, depth, thickness, partBody, profileWire, normal, &tool, type14,
                             ribFlag, version, profile, webIdFlag, draft ? &treatmentFaces : nullptr);
    if (built && draft) {
        TAG_LIST faces;
        for (int f : treatmentFaces) faces.Add(f);
        TreatmentValues end;
        const int code = direction == 0 ? kWebDraftSideStart : kWebDraftSideEnd;
        // Drafted while the tool is still a separate body, so the treatment works on the wall and
        // not on the part. A failure takes the same clean-up path as a tool that was not built.
        if (tbx::QXAddTreatment(tool.body, &faces, plane, code, treatment, &end, nullptr)) built = 0;
    }
    // Stopped before the failure return below, so a failed build does not leave the tool timing
    // running.
    if (watch) watch->StopToolTiming();
    // Called after a failed build and after the union. Some tags may still be 0, and the union
    // gets the address of the body's tag, hence the deletion only of what is alive.
    auto dropTool = [&tool] {
        for (int t : {tool.topCap, tool.bottomCap, tool.sideSheet, tool.body}) pf::DeleteIfAlive(t);
    };
    if (!built) {
        dropTool();
        return 0;
    }

    if (watch) watch->StartBooleanTiming();
    int united = 0;
    // Without a tool body the flag stays 0 and the build fails.
    if (tool.body) united = UniteRibToolWithBody(partBody, &tool.body, version);
    if (watch) watch->StopBooleanTiming();
    dropTool();
    if (!united) return 0;
    // The union has already changed the part here, so a 0 from this step or the next does not mean
    // the part is as it was.
    if (pf::TopolDeleteRedundant(partBody)) return 0;
    if (!DeleteRibTemporaryAttributes(partBody)) return 0;
    pf::DebugCheckBodyUnused(partBody, "rib");
    return 1;
}

extern "C" int api_place_rib(IUnknown* domain, int namingId, int mode, int extend, int partBody, int profileWire,
                             double nx, double ny, double nz, int side, int direction, double thickness,
                             JMBooleanFeatureStopWatch* watch, int version, double* depth) {
    // A body or wire of another document is refused before anything changes.
    if (!pf::EntryCheck("api_place_rib").Entities({partBody, profileWire})) {
        // PlaceRibOrWeb, which normally resets the state, is not reached on this path. Without the
        // reset the failure stage of an earlier build could decide this one's error; with it the
        // stage is 0 and the error 311.
        ResetRibState(mode, extend, side, direction, depth != nullptr, domain == nullptr);
        SetRibFailureCode();
        return 0;
    }
    // The mode is passed through, so this entry can also make a web, but without a profile object,
    // a type 14 flag or a draft.
    const int built = PlaceRibOrWeb(domain, namingId, mode, extend, partBody, profileWire, tagGVector{nx, ny, nz},
                                    side, direction, thickness, depth, 0, watch, 1, version, nullptr, 0, nullptr,
                                    nullptr);
    if (!built) SetRibFailureCode();
    return built;
}

// The side is fixed as symmetric, so direction alone sets the sense of the sweep, and it also
// picks the record a draft starts from. Any version other than 0 turns on webIdFlag.
int api_place_web(IUnknown* domain, int namingId, int extend, int partBody, int profileWire, double nx, double ny,
                  double nz, int direction, double thickness, double* depth, IUnknown* profile, int version,
                  TreatmentValues* treatment, ExtentProfilePlane* plane, JMBooleanFeatureStopWatch* watch) {
    const int type14 = JMFeatureIsType14WithVersion(domain, namingId);
    const int built = PlaceRibOrWeb(domain, namingId, kRibModeWeb, extend, partBody, profileWire,
                                    tagGVector{nx, ny, nz}, kRibSideSymmetric, direction, thickness, depth, type14,
                                    watch, 0, version, profile, version != 0 ? 1 : 0, treatment, plane);
    if (!built) SetRibFailureCode();
    return built;
}

// ---- test case ----------------------------------------------------------------------

int WriteRibTestCase(bool profileOpen, int profileWire, int partBody, int mode, int extend, const tagGVector& normal,
                     int side, int direction, double thickness, const double* depth) {
    const bool finite = depth != nullptr;
    // Rows 0 to 5 are webs and 6 to 9 ribs; an even row has a depth and the odd one after it runs
    // up to the part. An open rib without extension has no row and is not written.
    int row = 0;
    if (mode == kRibModeWeb) {
        if (!profileOpen) row = finite ? 0 : 1;
        else if (extend) row = finite ? 4 : 5;
        else row = finite ? 2 : 3;
    } else {
        if (!profileOpen) row = finite ? 8 : 9;
        else if (extend) row = finite ? 6 : 7;
        else return 0;
    }
    // Columns 0 to 2 are left, right and symmetric for direction 0, and 3 to 5 the same for
    // direction 1.
    int column = 0;
    switch (side) {
        case kRibSideLeft: column = direction ? 3 : 0; break;
        case kRibSideRight: column = direction ? 4 : 1; break;
        default: column = direction ? 5 : 2; break;
    }
    RibBuilderState& s = RibState();
    // Each case counts on its own. An open, extended web with a depth, symmetric, direction 1, is
    // row 4, column 5: counter 29 of 60, and its first stem is RE60.
    int& counter = s.testCaseCounters[row * kRibCaseDigits + column];
    const std::string stem = std::string("R") + static_cast<char>('A' + row) + static_cast<char>('1' + column) +
                             std::to_string(counter);
    // Raised before any file is opened, so a failed write uses up its number too.
    ++counter;
    const std::string directory = pf::DiagnosticsDirectory();
    if (directory.empty()) return 0;
    const std::string profileFile = stem + "P";
    const std::string bodyFile = stem + "B";
    std::FILE* f = pf::CreateDiagnosticFile((stem + ".in").c_str());
    if (!f) return 0;
    std::fprintf(f, "%s\n", mode == kRibModeRib ? "rib" : "web");
    std::fprintf(f, "%s\n", extend ? "extend" : "noextend");
    std::fprintf(f, "%s\n", side == kRibSideLeft ? "left" : side == kRibSideRight ? "right" : "symmetric");
    std::fprintf(f, "%s\n", direction == 0 ? "left" : "right");
    std::fprintf(f, "%s\n", finite ? "finite" : "tonext");
    std::fprintf(f, "%.16f  %.16f  %.16f\n", normal.x, normal.y, normal.z);
    std::fprintf(f, "%.16f\n", thickness);
    // This line is present only after "finite", so a reader must look at that word before it knows
    // how many lines follow.
    if (finite) std::fprintf(f, "%.16f\n", *depth);
    std::fprintf(f, "%s\n%s\n", profileFile.c_str(), bodyFile.c_str());
    std::fclose(f);
    // Each name is first created and closed as an empty file, then the body is written to the full
    // path. A failure on the second body leaves the files already made.
    for (const auto& [body, name] : {std::pair{profileWire, profileFile}, std::pair{partBody, bodyFile}}) {
        std::FILE* reserved = pf::CreateDiagnosticFile(name.c_str());
        if (!reserved) return 0;
        std::fclose(reserved);
        if (pf::TransmitBody(body, directory + "/" + name)) return 0;
    }
    return 1;
}
