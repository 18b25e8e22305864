#pragma once

/* The taper laws as plain C: position to value and value to position for types 0 to 6, results kept
   inside the value range. */
#ifdef __cplusplus
extern "C" {
#endif

float c_pv(int type, int p, int p0, int p1, float lo, float hi, float pc);
int c_vp(int type, float x, int p0, int p1, float lo, float hi, float pc);

#ifdef __cplusplus
}
#endif
