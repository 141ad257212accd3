// Initialisers of the skin and loft option records.
#include "loft/LoftOptions.h"

// Fills a caller's skin or loft option record with its defaults and returns the same pointer, so
// the call can stand inside an expression. A null pointer comes straight back.
SkinOptions* JMInitSkinOptions(SkinOptions* o) {
    if (!o) return o;
    o->i16 = 1;
    o->i20 = 0;
    o->i24 = 1;
    o->i28 = 1;
    o->i32 = 0;
    o->i36 = 4;
    o->i40 = 0;
    o->i44 = 0;
    o->d48 = 0.0;
    o->d56 = 0.0;
    o->d64 = 1.0;
    o->i72 = 1;
    o->i76 = 0;
    o->i80 = 0;
    o->i84 = 1;
    o->d88 = 1.0;
    o->d96 = 1.0;
    o->d104 = 1.0;
    o->d112 = 1e-5;
    o->d120 = 0.0;
    o->d128 = 1e-5;
    o->d136 = 1e-8;
    o->i144 = 1;
    o->i148 = 1;
    o->i152 = 0;
    return o;
}

extern "C" LoftOptions* JMInitLoftOptions(LoftOptions* o) {
    if (!o) return o;
    // the product itself, as readers compare against it
    volatile double milli = 0.001;
    // The volatile read keeps the multiplication at run time; its rounded result need not have the
    // same bits as the literal 1e-6.
    const double tolerance = milli * milli;
    *o = LoftOptions{0, 0, 0, 0, 1, 0, 0.0, 0.0, 0.0, 0.0, 0.0, 0.0, 0, 0, 2, 1, 3, 0,
                     tolerance, 0.0, tolerance, 1e-8, 1, 1, 0, 0};
    return o;
}
