// The loft option record that the library fills for sibling libraries
// (JMInitLoftOptions). Pointer-free: its 144 bytes are part of the interface.
#pragma once

#include <cstddef>

struct LoftOptions {
    int field0;        // 0
    int field4;        // 0
    int field8;        // 0
    int field12;       // 0
    int field16;       // 1
    int field20;       // 0
    double field24;    // 0.0
    double field32;    // 0.0
    double field40;    // 0.0
    double field48;    // 0.0
    double field56;    // 0.0
    double field64;    // 0.0
    int field72;       // 0
    int field76;       // 0
    int field80;       // 2
    int field84;       // 1
    int field88;       // 3
    int field92;       // 0
    double tolerance96;   // 0.001 * 0.001
    double field104;      // 0.0
    double tolerance112;  // 0.001 * 0.001
    double tolerance120;  // 1e-8
    int field128;      // 1
    int field132;      // 1
    int field136;      // 0
    int field140;      // 0
};
static_assert(sizeof(LoftOptions) == 144 && offsetof(LoftOptions, tolerance96) == 96 &&
              offsetof(LoftOptions, field128) == 128 && offsetof(LoftOptions, field140) == 140);

extern "C" {
// Writes every field of the record with its default and returns it.
LoftOptions* JMInitLoftOptions(LoftOptions* options);
}
