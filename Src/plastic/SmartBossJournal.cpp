// The smart boss's test-case journal: every parameter of the boss and the
// part body before the build, written into the private diagnostics
// directory so that the case can be replayed by the test harness. The case's
// number is taken by creating its input file exclusively there.
#include "plastic/SmartBoss.h"

#include <cstdio>
#include <cstdlib>
#include <string>

#include "frame/Platform.h"
#include "loft/LoftTestCase.h"

namespace {

constexpr char kCasePrefix[] = "SBOSS";
constexpr std::size_t kCaseNameRoom = 260;
constexpr char kCaseExtension[] = ".in";       // one spelling for the probe and the write
constexpr char kBodySuffix[] = "B.KXT";
// A folder of earlier cases whose numbers are not taken again (unset: none).
constexpr char kTestInputFolderVariable[] = "TARNBROOK_SMARTBOSS_TEST_INPUT_DIR";

void PrintTriple(std::FILE* f, const char* label, const double v[3]) {
    std::fprintf(f, "%s: %f %f %f\n", label, v[0], v[1], v[2]);
}

}  // namespace

std::string JMFormatSmartBossCatalogueLine(const std::string& caseName) {
    std::string line = "[ATP#],Active,,Part,Inproc,Other,GMK-Based,SMARTBOSS," + caseName + ".in,";
    line += "QUENDA.DLL,AutoTestMain,Local,,";
    line += "\"Part\\files\\QUENDA\\input\\" + caseName + ".in,";
    line += "Part\\files\\QUENDA\\knownres\\" + caseName + ".rst,";
    line += "Part\\files\\QUENDA\\input\\bodies\",";
    line += "\"Part\\files\\QUENDA\\output\\" + caseName + ".out,";
    line += "Part\\Tmp\\QUENDA.log\"";
    return line;
}

HRESULT JMWriteSmartBossTestInput(const SmartBossPlane& plane, int side, double rotationAngle,
                                  const tagGPosition& bossLocation, const SmartBossParameters& p, int targetBody) {
    char name[kCaseNameRoom] = {};
    if (!QX_ATP_GetUniqueFilename(std::getenv(kTestInputFolderVariable), kCasePrefix, name)) return E_FAIL;
    const std::string caseName = name;
    std::FILE* f = pf::RewriteDiagnosticFile((caseName + kCaseExtension).c_str());
    if (!f) return E_FAIL;
    const std::string bodyFile = caseName + kBodySuffix;
    std::fprintf(f, "[DATA]\n");
    std::fprintf(f, "base_body: %s\n", ("bodies\\" + bodyFile).c_str());
    std::fprintf(f, "boss_plane:\n");
    PrintTriple(f, "root_point", plane.origin);
    PrintTriple(f, "normal", plane.normal);
    PrintTriple(f, "uDirection", plane.xDirection);
    std::fprintf(f, "reverseV: %d\n", static_cast<int>(plane.flag0));
    const double location[3] = {bossLocation.x, bossLocation.y, bossLocation.z};
    PrintTriple(f, "boss_location", location);
    std::fprintf(f, "rot_angle: %f\n", rotationAngle);
    std::fprintf(f, "Side: %d\n", side);
    std::fprintf(f, "boss_dia: %f\n", p.bossDiameter);
    std::fprintf(f, "hole_status: %d\n", p.holeStatus);
    std::fprintf(f, "hole_dia: %f\n", p.holeDiameter);
    std::fprintf(f, "hole_depth: %f\n", p.holeDepth);
    std::fprintf(f, "draft_status: %d\n", p.draftStatus);
    std::fprintf(f, "draft_angle: %f\n", p.draftAngle);
    std::fprintf(f, "round_status: %d\n", p.roundStatus);
    std::fprintf(f, "round_radius: %f\n", p.roundRadius);
    std::fprintf(f, "rib_status: %d\n", p.ribStatus);
    std::fprintf(f, "rib_count: %d\n", p.ribCount);
    std::fprintf(f, "rib_thickness: %f\n", p.ribThickness);
    std::fprintf(f, "rib_taperangle: %f\n", p.ribTaperAngle);
    std::fprintf(f, "rib_offset: %f\n", p.ribOffset);
    std::fprintf(f, "rib_shoulder: %f\n", p.ribShoulder);
    std::fprintf(f, "rib_grade: %f\n", p.ribGrade);
    std::fprintf(f, "\n[COMMENTS]\n");
    std::fprintf(f, "You can put in comments about the file here.\n");
    std::fprintf(f, "\n\nPaste the following line into the Part.CSV file: \n");
    std::fprintf(f, "%s\n", JMFormatSmartBossCatalogueLine(caseName).c_str());
    // The body file is made exclusively beside the journal, then filled.
    HRESULT status = S_OK;
    std::FILE* body = pf::CreateDiagnosticFile(bodyFile.c_str());
    if (!body || (std::fclose(body), pf::TransmitDiagnosticBody(targetBody, bodyFile) != 0)) status = E_FAIL;
    if (std::fclose(f) != 0) status = E_FAIL;
    return status;
}
