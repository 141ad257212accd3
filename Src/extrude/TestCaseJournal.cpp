// Test-case journal: under debug flag 5 every extrusion or revolution pass
// writes a line-oriented description of its operation, and the bodies it
// involves as kernel text files beside it, so a harness can replay it.
#include "extrude/TestCaseJournal.h"

#include <cerrno>
#include <cstring>

#include <coreutil/diagnostics.h>

#include "extrude/ExtrudeInternal.h"

namespace tbx {

const std::string& DiagnosticsDirectory() { return JDiagnosticsDirectory(); }

// The numbering loop in QX_Generate_ATP_input reads errno after a null return, so nothing placed
// here may overwrite it.
std::FILE* OpenDiagnosticFile(const std::string& name) { return JCreateDiagnosticFile(name.c_str()); }

namespace {

// Kinds outside these four give null, which must not reach the %s of the name builders.
// ATPCategory rejects the same kinds, so the journal writer returns before it builds a name for
// one.
const char* Prefix(ATPSweepKind k) {
    switch (k) {
        case ATPLinear: return "M";
        case ATPAngular: return "R";
        case ATPBaseLinear: return "MB";
        case ATPBaseAngular: return "RB";
        default: return nullptr;
    }
}
bool TwoDigits(ATPSweepKind k) { return k == ATPBaseLinear || k == ATPBaseAngular; }

}  // namespace

std::string ATPJournalName(ATPSweepKind kind, int category, int number) {
    char buf[64];
    // The base kinds have a two-letter prefix and give up one category digit, so the stem is seven
    // characters either way. Category 9, number 12 gives M009012.in for ATPLinear and MB09012.in
    // for ATPBaseLinear.
    std::snprintf(buf, sizeof buf, TwoDigits(kind) ? "%s%02d%03d.in" : "%s%03d%03d.in", Prefix(kind), category,
                  number);
    return buf;
}

std::string ATPBodyName(ATPSweepKind kind, int category, int number, char letter) {
    char buf[64];
    std::snprintf(buf, sizeof buf, TwoDigits(kind) ? "%s%02d%03d%c" : "%s%03d%03d%c", Prefix(kind), category,
                  number, letter);
    return buf;
}

// Numbers the combination of profile, material and extent from 1 upward. On false *category is
// left untouched, so the caller must supply its own marker.
bool ATPCategory(bool open, int profileSide, int addMaterial, int extentCode, ATPSweepKind kind, int side,
                 const FromToLimits* limits, int* category) {
    const int O = open ? 1 : 0;
    // Null limits count as kind 0 at both ends.
    int from = limits ? limits->fromKind : 0, to = limits ? limits->toKind : 0;
    bool fc = IsConstructionLimit(from), tc = IsConstructionLimit(to);
    if (kind == ATPLinear) {
        // S is the position within a block of seven: 0 to 2 for closed profiles, 3 to 6 for open
        // ones. A closed profile that adds material ignores profileSide.
        int S;
        if (!open) S = addMaterial ? 0 : (profileSide == 1 ? 1 : 2);
        else if (addMaterial) S = profileSide == 1 ? 3 : 4;
        else S = profileSide == 1 ? 5 : 6;
        // E selects the block, and the category is 7 * E + S + 1. An open cutout with profileSide
        // 1, extent 14 and side 6 has S = 5 and E = 3, which gives 27. The highest block, E = 11,
        // ends at 84.
        int E;
        switch (extentCode) {
            case 13: E = side == 3 ? 1 : 0; break;
            case 14: E = side == 6 ? 3 : 2; break;
            case 16: E = side == 6 ? 5 : 4; break;
            case 15:
                // Mixed pairs are matched in both orders, so swapping the from and to limits keeps
                // the same category.
                if (from == 1 && to == 1) E = 6;
                else if ((from == 1 && to == 2) || (from == 2 && to == 1)) E = 7;
                else if (from == 2 && to == 2) E = 8;
                else if (fc && tc) E = 9;
                else if ((fc && to == 1) || (from == 1 && tc)) E = 10;
                else if ((fc && to == 2) || (from == 2 && tc)) E = 11;
                else E = O;
                break;
            default: E = O; break;
        }
        *category = 7 * E + S + 1;
        return true;
    }
    if (kind == ATPAngular) {
        int S;
        if (!open) S = addMaterial ? 0 : 1;
        else if (addMaterial) S = profileSide == 1 ? 2 : 3;
        else S = profileSide == 1 ? 4 : 5;
        // Revolutions use blocks of six and do not look at the limits. A closed cutout with extent
        // 13 and side 3 has S = 1 and E = 1, so its category is 8.
        int E = extentCode == 13 ? (side == 3 ? 1 : 0) : extentCode == 17 ? 2 : O;
        *category = 6 * E + S + 1;
        return true;
    }
    // Base kinds ignore the profile's openness, its side and the material flag. Extents or limit
    // pairs not listed here have no category, and then no journal is written.
    if (kind == ATPBaseLinear || kind == ATPBaseAngular) {
        switch (extentCode) {
            case 13: *category = side == 3 ? 2 : 1; return true;
            case 15:
                if (from == 1 && to == 1) *category = 3;
                else if (fc && tc) *category = 4;
                else if ((fc && to == 1) || (from == 1 && tc)) *category = 5;
                else return false;
                return true;
            case 17: *category = 6; return true;
            default: return false;
        }
    }
    return false;
}

}  // namespace tbx

// A nonzero return is the kernel error from the open-wire query, with *category unset. A
// combination without a category is not an error: it returns 0 and sets *category to -1.
extern "C" int ComputeATPCategory(int profileWire, int profileSide, int addMaterial, int extentCode,
                                  ATPSweepKind kind, int side, FromToLimits* limits, int* category) {
    int open = 0, a = 0, b = 0;
    int err = xp::WireIsOpen(profileWire, &open, &a, &b);
    if (err) return err;
    if (!tbx::ATPCategory(open != 0, profileSide, addMaterial, extentCode, kind, side, limits, category))
        *category = -1;
    return 0;
}

namespace {

void Triple(std::FILE* f, const char* label, double x, double y, double z) {
    // Sixteen decimals in E format give 17 significant digits, enough to read back the identical
    // double. The explicit spaces keep values apart when one fills its whole 24-character field.
    std::fprintf(f, "%s%24.16E%s%24.16E%s%24.16E\n", label, x, " ", y, " ", z);
}
void NumberLine(std::FILE* f, double x, double y, double z) {
    std::fprintf(f, "%24.16E%s%24.16E%s%24.16E\n", x, " ", y, " ", z);
}

// Writes a from or to limit; false when a query or transmit failed.
bool WriteLimit(std::FILE* f, bool from, int kind, void* limit, ATPSweepKind k, int category, int number) {
    // Each kind handled here fills exactly four lines when it succeeds, padded with BlankLine
    // where it has less to say. The kind also decides what limit points to: an ExtentProfilePlane
    // here, an int entity below.
    if (kind == kLimitReferencePlane) {
        auto* p = static_cast<ExtentProfilePlane*>(limit);
        std::fprintf(f, "%s\n", from ? "FromRefPlane" : "ToRefPlane");
        NumberLine(f, p->origin.x, p->origin.y, p->origin.z);
        NumberLine(f, p->normal.x, p->normal.y, p->normal.z);
        NumberLine(f, p->xDirection.x, p->xDirection.y, p->xDirection.z);
        return true;
    }
    if (kind == kLimitTargetFace) {
        int id = 0;
        if (pf::AskIdentifier(*static_cast<int*>(limit), &id) != 0) return false;
        std::fprintf(f, "%s\n%d\nBlankLine\nBlankLine\n", from ? "FromFace" : "ToFace", id);
        return true;
    }
    if (tbx::IsConstructionLimit(kind)) {
        int entity = *static_cast<int*>(limit);
        std::string name = tbx::ATPBodyName(k, category, number, from ? 'F' : 'T');
        std::fprintf(f, "%s\n", from ? "FromCSG" : "ToCSG");
        std::fprintf(f, "bodies\\%s\n", name.c_str());
        int cls = 0;
        if (pf::AskClass(entity, &cls) != 0) return false;
        // The limit may be a body or a face, but only a body can be transmitted, so a face is
        // replaced by its owning body.
        int body = entity;
        if (cls != GM_CLASS_body && pf::FaceAskBody(entity, &body) != 0) return false;
        if (pf::TransmitBody(body, tbx::DiagnosticsDirectory() + "/" + name) != 0) return false;
        int id = 0;
        // The identifier is taken from the entity itself, not from the body written above, so a
        // face limit can still be found within that body.
        if (pf::AskIdentifier(entity, &id) != 0) return false;
        std::fprintf(f, "%d\nBlankLine\n", id);
        return true;
    }
    // Other kinds write nothing and count as success.
    return true;
}

void CopyPath(char* out, const std::string& path) {
    if (!out) return;
    // The callers' buffers hold 260 characters.
    std::snprintf(out, 260, "%s", path.c_str());
}

}  // namespace

// Returns 1 when the journal is complete or debug flag 5 is off, and 0 otherwise. The path buffers
// are filled only after a number has been claimed, and targetPath only for kinds that have a
// target.
extern "C" int QX_Generate_ATP_input(int targetBody, int profileWire, tagGUnitVector* profileNormal,
                                     ExtentProfileFrame* profileFrame, int profileSide, int addMaterial,
                                     int extentCode, ATPSweepKind kind, int side, double distance,
                                     FromToLimits* limits, ATPAxisRecord* axis, char* journalPath, char* targetPath,
                                     char* wirePath, int version) {
    if (!pf::DebugFlag(5)) return 1;
    int category = 0;
    // The category has to be known before the file is opened, because it is part of the name.
    if (ComputeATPCategory(profileWire, profileSide, addMaterial, extentCode, kind, side, limits, &category) != 0)
        return 0;
    if (category < 0) return 0;
    const std::string& dir = tbx::DiagnosticsDirectory();
    if (dir.empty()) return 0;
    bool base = kind == ATPBaseLinear || kind == ATPBaseAngular;
    bool angular = kind == ATPAngular || kind == ATPBaseAngular;

    // The first free number: the journal is created exclusively.
    std::FILE* f = nullptr;
    int number = 1;
    for (; number < 1000 && !f; ++number) {
        // Cleared so that an EEXIST left by an earlier call is not taken for this one. Only EEXIST
        // moves on to the next number; any other failure would repeat for every name.
        errno = 0;
        f = tbx::OpenDiagnosticFile(tbx::ATPJournalName(kind, category, number));
        // Leaving before the increment keeps number equal to the one in the opened file's name,
        // which the body names reuse.
        if (f) break;
        if (errno != EEXIST) return 0;
    }
    if (!f) return 0;
    CopyPath(journalPath, dir + "/" + tbx::ATPJournalName(kind, category, number));
    std::string wireName = tbx::ATPBodyName(kind, category, number, 'W');
    CopyPath(wirePath, dir + "/" + wireName);
    bool ok = pf::TransmitBody(profileWire, dir + "/" + wireName) == 0;
    if (ok && !base) {
        std::string targetName = tbx::ATPBodyName(kind, category, number, 'B');
        CopyPath(targetPath, dir + "/" + targetName);
        ok = pf::TransmitBody(targetBody, dir + "/" + targetName) == 0;
        if (ok) std::fprintf(f, "bodies\\%s\n", targetName.c_str());
    } else if (ok) {
        // A base feature has no target body, so this word takes the place of the target's path on
        // the first line.
        std::fprintf(f, "BaseFeature\n");
    }
    if (ok) {
        std::fprintf(f, "bodies\\%s\n", wireName.c_str());
        Triple(f, "ProfileNormal: ", profileNormal->x, profileNormal->y, profileNormal->z);
        Triple(f, "ProfileStart: ", profileFrame->start.x, profileFrame->start.y, profileFrame->start.z);
        Triple(f, "ProfileTangent: ", profileFrame->tangent.x, profileFrame->tangent.y, profileFrame->tangent.z);
        std::fprintf(f, "%s\n", profileSide == 1 ? "LeftSide" : "RightSide");
        std::fprintf(f, "%s\n", angular ? "Angular" : "Linear");
        std::fprintf(f, "%s\n", addMaterial == 1 ? "Protrusion" : "Cutout");
        const char* sideText = side == 1   ? "LeftSweep"
                               : side == 2 ? "RightSweep"
                               : side == 3 ? "SymmetricSweep"
                               : side == 6 ? "BothSideSweep"
                                           : "UnclassifiedSweepDirection";
        std::fprintf(f, "%s\n", sideText);
        switch (extentCode) {
            case 13: std::fprintf(f, "Finite\n%24.16E\n", distance); break;
            // Extent 17 is a full turn: 2 pi radians is written and distance is ignored.
            case 17: std::fprintf(f, "Finite\n%24.16E\n", 6.283185307179586); break;
            case 14: std::fprintf(f, "ToNext\n"); break;
            case 16: std::fprintf(f, "ThroughAll\n"); break;
            case 15:
                std::fprintf(f, "FromTo\n");
                // The to limit is attempted only if the from limit succeeded. Extent 15 needs
                // non-null limits.
                ok = WriteLimit(f, true, limits->fromKind, limits->fromLimit, kind, category, number) &&
                     WriteLimit(f, false, limits->toKind, limits->toLimit, kind, category, number);
                break;
            default: break;
        }
    }
    if (ok) {
        if (angular && axis) {
            Triple(f, "AxisRoot: ", axis->root.x, axis->root.y, axis->root.z);
            Triple(f, "AxisDirection: ", axis->direction.x, axis->direction.y, axis->direction.z);
        }
        if (extentCode == 14) std::fprintf(f, "FeatureVersion   %d\n", version);
        // The category line comes last and only after every earlier step succeeded, so a journal
        // cut short by a failure lacks it. It uses three digits for base kinds too: category 3 of
        // ATPBaseLinear is stdb003 here but MB03 in the file name.
        switch (kind) {
            case ATPLinear: std::fprintf(f, "ATPCategory: std%03d\n", category); break;
            case ATPAngular: std::fprintf(f, "ATPCategory: stdr%03d\n", category); break;
            case ATPBaseLinear: std::fprintf(f, "ATPCategory: stdb%03d\n", category); break;
            case ATPBaseAngular: std::fprintf(f, "ATPCategory: stdbr%03d\n", category); break;
            default: break;
        }
    }
    // Reached on failure as well, so the file is closed and keeps whatever was written.
    std::fclose(f);
    return ok ? 1 : 0;
}
