// New identities for copied sheet-metal faces, with their links across
// the sheet carried over to the partner copy.
#include "pattern/SheetMetalRelink.h"

#include <gmkernel/gm.h>

#include "frame/PlatformCopyFollow.h"

namespace {

bool SameData(const FuSheetMetalData& a, const FuSheetMetalData& b) { return a.id1 == b.id1 && a.id2 == b.id2; }

}  // namespace

int RelinkCopiedSheetMetalFaces(const int* seedFaces, int count, const int* copies) {
    if (count <= 0) return 1;
    if (!seedFaces || !copies) return 0;
    for (int i = 0; i < count; ++i) {
        const int seedAttrib = pf::SheetMetalFaceAttrib(seedFaces[i]);
        const int copyAttrib = pf::SheetMetalFaceAttrib(copies[i]);
        if (!seedAttrib || !copyAttrib) continue;
        FuSheetMetalData seedData{}, data{};
        if (pf::AskSheetMetalData(seedAttrib, &seedData) || pf::AskSheetMetalData(copyAttrib, &data)) return 0;
        // A copy already renewed as the partner of an earlier one no longer matches its seed, so
        // it is skipped here and keeps its link.
        if (!SameData(seedData, data) || !pf::IsSheetMetalDataValid(data)) continue;
        if (pf::SetSheetMetalData(copyAttrib, &data, 0)) return 0;
        FuSheetMetalData link{};
        if (pf::AskSheetMetalLink(copyAttrib, &link)) return 0;
        // With copies A and B of linked seeds, A's link still names the data B took from its seed,
        // which is how B is found. An invalid link skips the search.
        for (int j = 0; j < count && pf::IsSheetMetalDataValid(link); ++j) {
            if (j == i) continue;
            const int partner = pf::SheetMetalFaceAttrib(copies[j]);
            FuSheetMetalData partnerData{};
            if (!partner) continue;
            if (pf::AskSheetMetalData(partner, &partnerData)) return 0;
            if (!SameData(partnerData, link)) continue;
            // The partner's new data comes back in link, from which the copy's own link is written
            // below; data already holds the copy's new data.
            if (pf::SetSheetMetalData(partner, &link, 0) || pf::CopySheetMetalData(partner, data, 1)) return 0;
            break;
        }
        // Without a partner, link is still the value read above, so the old link is written.
        if (pf::CopySheetMetalData(copyAttrib, link, 1)) return 0;
    }
    return 1;
}
