// The face pattern: the material a set of faces added to or removed from
// their body, copied once per transform onto that body in one boolean.
#pragma once

extern "C" {

// The option record (six ints): its version, then tokens A to E.
enum {
    FuPatternOptionVersion = 4,
    FuPatternOptionCount = 6,
    FuPatternTokenA0 = 21310, FuPatternTokenA1 = 21311,
    FuPatternTokenB0 = 21300, FuPatternTokenB1 = 21301,
    FuPatternTokenCapLast = 21340, FuPatternTokenCapFirst = 21341,   // token C
    FuPatternTokenDCapFirst = 21350, FuPatternTokenDCapLast = 21351, // token D
    FuPatternTokenE0 = 23270, FuPatternTokenE1 = 23271,
};

// Statuses of one transform's copy and of the whole call.
enum {
    FuPatternEntryMade = 21320,
    FuPatternEntryFailed = 21321,
    FuPatternEntryMissed = 21322,        // the copy does not meet the body
    FuPatternEntrySplitOrMerged = 21323, // a copied face split, vanished or merged with another copy
    FuPatternEntryNoVolume = 21324,      // the seed faces bound no volume
    FuPatternEntryInvalid = 21325,       // the result would be invalid
    FuPatternAllMade = 21360,
    FuPatternSomeMade = 21361,
    FuPatternNoneMade = 21362,
    FuPatternBadSeeds = 21363,           // the seeds are not faces of one solid body
    FuPatternBadTransform = 21364,       // a transform is no rigid transform entity
    FuPatternBadOptions = 21365,
    FuPatternKernelFailure = 21366,
};

typedef struct FuPatternEntry_s {
    int status;      // FuPatternEntry*
    int n_copies;    // the seed count when made, else 0
    int* copies;     // the body's face made from each seed, in seed order (GM_MEMORY_free)
} FuPatternEntry;

typedef struct FuPatternResult_s {
    int overall;     // FuPatternAllMade ... FuPatternKernelFailure
    int n_entries;   // one per transform when the inputs were accepted, else 0
    FuPatternEntry* entries;
} FuPatternResult;

// Copies the feature volume of the seed faces (GM_FACE_make_feature_volume)
// once per transform and unites the added, or subtracts the removed,
// copies with the seeds' body in one boolean. An entry whose copied faces
// do not come out exactly one face each (none: missed; a removed volume that
// reaches nothing, an added one whose cap stays outside the body) fails and
// the boolean is made again without its copy, so it leaves no trace; when
// none is made the body is as it was. The untouched faces keep their tags.
// Answers a kernel error only for unusable arguments (null record); every
// other outcome is in the result (FuFreePatternResult).
int FuBodyPattern(int nSeeds, const int* seeds, int nTransforms, const int* transforms, const int* options,
                  FuPatternResult* result);
void FuFreePatternResult(FuPatternResult* result);

// The definitions of the two pattern attributes, created on first use (0
// when the kernel refuses them). The occurrence attribute sits on a group
// (field 0: three ints; field 1: ints); the data attribute on a body
// (fields 0 and 1: ints; 2: reals; 3: ints; 4: reals). Copies of the owner
// carry them; split pieces do not.
int FuAskPatternOccurrenceAttdef(void);
int FuAskPatternDataAttdef(void);

}  // extern "C"
