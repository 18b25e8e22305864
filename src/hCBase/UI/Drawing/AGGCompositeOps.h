#pragma once

#include <agg_basics.h>

#include <cstdint>

namespace UI {

// The compositing functions of operations 0 to 25 for BGRA pixels, each taking a premultiplied colour
// and treating the pixel as premultiplied. The numbering is the system's own: AGG's installed table is
// numbered differently and lacks minus and contrast, so it is never indexed with these numbers.
namespace AGGCompositeOps {

typedef void (*Function)(uint8_t* p, uint8_t r, uint8_t g, uint8_t b, uint8_t a, agg::cover_type cover);

constexpr int kTableSize = 26;

// The function of operation op (0 to 25); null for any other number.
Function Get(int op);

// Operation 25: contrast, which AGG's header keeps disabled; written after its integer code.
void Contrast(uint8_t* p, uint8_t r, uint8_t g, uint8_t b, uint8_t a, agg::cover_type cover);

} // namespace AGGCompositeOps

} // namespace UI
