/* The taper laws as plain C, straight from their formulas: the peer of the taper benchmark. */
#include "TaperFormulas.h"

#include <math.h>


/* Rounds halves away from zero, as the cast cuts towards zero: 2.5 gives 3 and -2.5 gives -3. */
static int c_round(float x)
{
  return (int)(x >= 0 ? x + 0.5f : x - 0.5f);
}

/* Expects p0 <= p1; the position laws rely on it to keep c_t within 0 to 1. */
static int c_clampp(int p, int p0, int p1)
{
  return p < p0 ? p0 : (p < p1 ? p : p1);
}

static float c_clampv(float x, float lo, float hi)
{
  return x < lo ? lo : (x > hi ? hi : x);
}

/* Near zero a large finite negative number replaces log10f's minus infinity, so later differences
   stay finite. */
static float c_lg(float x)
{
  return (x > -1e-36f && x < 1e-36f) ? -1e35f : log10f(x);
}

/* Divides by p1 - p0, so callers test for p0 == p1 first. */
static float c_t(int p, int p0, int p1)
{
  return ((float)p - (float)p0) / ((float)p1 - (float)p0);
}

/* A logarithm needs a range above zero. Other ranges are moved so that the lower end is a tenth of
   the span: -10 to 90 becomes 10 to 110. */
static void c_shift(float lo, float hi, float* a, float* b)
{
  if (lo > 0)
  {
    *a = lo;
    *b = hi;
    return;
  }
  float s = (hi - lo) / 10.0f - lo;
  *a = lo + s;
  *b = hi + s;
}

static float c_lin_pv(int p, int p0, int p1, float lo, float hi)
{
  p = c_clampp(p, p0, p1);
  return p0 == p1 ? lo : lo + (hi - lo) * c_t(p, p0, p1);
}

static int c_lin_vp(float x, int p0, int p1, float lo, float hi)
{
  x = c_clampv(x, lo, hi);
  return lo == hi ? p0 : c_round((float)p0 + ((float)p1 - (float)p0) * ((x - lo) / (hi - lo)));
}

/* Goes evenly through the logarithms of the shifted range, then scales the result back to lo..hi.
   For 1 to 100 over positions 0 to 100, p = 50 gives L = 1 and the value 10. */
static float c_log_pv(int p, int p0, int p1, float lo, float hi)
{
  float a, b, L;
  p = c_clampp(p, p0, p1);
  c_shift(lo, hi, &a, &b);
  L = c_lg(a);
  if (p0 != p1)
    L = L + (c_lg(b) - L) * c_t(p, p0, p1);
  return a == b ? lo : lo + (hi - lo) * ((powf(10.0f, L) - a) / (b - a));
}

/* The inverse of c_log_pv: x is moved into the shifted range as y before its logarithm is placed
   between la and lb. Equal logarithms would divide by zero and give p0. */
static int c_log_vp(float x, int p0, int p1, float lo, float hi)
{
  float a, b, la, lb, y;
  x = c_clampv(x, lo, hi);
  c_shift(lo, hi, &a, &b);
  la = c_lg(a);
  lb = c_lg(b);
  y = lo != hi ? a + (b - a) * ((x - lo) / (hi - lo)) : a;
  if (la == lb)
    return p0;
  return c_round((float)p0 + ((float)p1 - (float)p0) * ((c_lg(y) - la) / (lb - la)));
}

/* The position of the value 1, pc percent along the way: 25 over 0 to 200 gives 50. */
static int c_unity(int p0, int p1, float pc)
{
  return c_round(((float)p1 - (float)p0) * (pc / 100.0f) + (float)p0);
}

/* Above u the value rises evenly from 1 to hi; below it the reciprocal rises evenly from 1 to 1 /
   lo. With positions 0 to 100, pc 50 and 0.25 to 4, p = 75 gives 2.5 and p = 25 gives 1 / 2.5 =
   0.4. */
static float c_ratio_pv(int p, int p0, int p1, float lo, float hi, float pc)
{
  int u, m;
  p = c_clampp(p, p0, p1);
  u = c_unity(p0, p1, pc);
  if (p == u)
    return 1;
  if (p > u)
    return u == p1 ? 1 : 1.0f + (hi - 1.0f) * (((float)p - (float)u) / ((float)p1 - (float)u));
  m = c_clampp(p0 + u - p, p0, u);
  if (p0 == u)
    return 1;
  return 1.0f / (1.0f + (1.0f / lo - 1.0f) * (((float)m - (float)p0) / ((float)u - (float)p0)));
}

static int c_ratio_vp(float x, int p0, int p1, float lo, float hi, float pc)
{
  int u;
  x = c_clampv(x, lo, hi);
  u = c_unity(p0, p1, pc);
  /* Must come before the reciprocal below, which would divide by zero. */
  if (x <= 0)
    return p0;
  if (x == 1)
    return u;
  if (x > 1)
    return hi == 1 ? u : c_round((float)u + ((float)p1 - (float)u) * ((x - 1.0f) / (hi - 1.0f)));
  return p0 + u - c_lin_vp(1.0f / x, p0, u, 1.0f, 1.0f / lo);
}

/* Built like c_ratio_pv with a logarithmic law in each half. Both start at 1, so c_shift leaves
   them unmoved; p = 25 in the same example gives 1 / 2 = 0.5. */
static float c_logratio_pv(int p, int p0, int p1, float lo, float hi, float pc)
{
  int u;
  p = c_clampp(p, p0, p1);
  u = c_unity(p0, p1, pc);
  if (p == u)
    return 1;
  if (p > u)
    return c_log_pv(p, u, p1, 1.0f, hi);
  return 1.0f / c_log_pv(p0 + u - p, p0, u, 1.0f, 1.0f / lo);
}

static int c_logratio_vp(float x, int p0, int p1, float lo, float hi, float pc)
{
  int u;
  x = c_clampv(x, lo, hi);
  u = c_unity(p0, p1, pc);
  if (x <= 0)
    return p0;
  if (x == 1)
    return u;
  if (x > 1)
    return c_log_vp(x, u, p1, 1.0f, hi);
  return p0 + u - c_log_vp(1.0f / x, p0, u, 1.0f, 1.0f / lo);
}

static float c_sg(float x)
{
  return x >= 0 ? 1.0f : -1.0f;
}

/* Goes evenly through signed square roots and squares with the sign kept: for -4 to 4, a quarter
   of the way gives r = -1 and the value -1. */
static float c_square_pv(int p, int p0, int p1, float lo, float hi)
{
  float r;
  p = c_clampp(p, p0, p1);
  r = c_sg(lo) * sqrtf(fabsf(lo));
  if (p0 != p1)
    r = r + (c_sg(hi) * sqrtf(fabsf(hi)) - r) * c_t(p, p0, p1);
  return c_sg(r) * r * r;
}

static int c_square_vp(float x, int p0, int p1, float lo, float hi)
{
  float r0 = c_sg(lo) * sqrtf(fabsf(lo)), r1 = c_sg(hi) * sqrtf(fabsf(hi));
  x = c_clampv(x, lo, hi);
  if (r0 == r1)
    return p0;
  return c_round((float)p0 + ((c_sg(x) * sqrtf(fabsf(x)) - r0) / (r1 - r0)) * ((float)p1 - (float)p0));
}

/* The root is taken of the magnitude because powf gives no number for a negative base here; cubing
   brings the sign back by itself. */
static float c_cube_pv(int p, int p0, int p1, float lo, float hi)
{
  float c;
  p = c_clampp(p, p0, p1);
  c = c_sg(lo) * powf(fabsf(lo), 0.33333334f);
  if (p0 != p1)
    c = c + (c_sg(hi) * powf(fabsf(hi), 0.33333334f) - c) * c_t(p, p0, p1);
  return c * c * c;
}

static int c_cube_vp(float x, int p0, int p1, float lo, float hi)
{
  float c0 = c_sg(lo) * powf(fabsf(lo), 0.33333334f), c1 = c_sg(hi) * powf(fabsf(hi), 0.33333334f);
  x = c_clampv(x, lo, hi);
  if (c0 == c1)
    return p0;
  return c_round((float)p0 + ((float)p1 - (float)p0) * ((c_sg(x) * powf(fabsf(x), 0.33333334f) - c0) / (c1 - c0)));
}

/* Places the value 0 by the logarithms of both ends: -10 to 1000 gives 1 / (3 + 1), position 25 of
   0 to 100. A range ending or starting at 0 has it at that end. */
static int c_zero(int p0, int p1, float lo, float hi)
{
  float la, lb;
  if (hi == 0)
    return p1;
  if (lo == 0)
    return p0;
  la = c_lg(-lo);
  lb = c_lg(hi);
  return lb == -la ? p0 : c_round((float)p0 + ((float)p1 - (float)p0) * (la / (lb + la)));
}

/* The ends return lo and hi exactly, without going through logarithms. The lower half is the upper
   law mirrored and negated. */
static float c_bipolar_pv(int p, int p0, int p1, float lo, float hi)
{
  int z;
  if (p < p0)
    return lo;
  p = p < p1 ? p : p1;
  if (p == p0)
    return lo;
  if (p == p1)
    return hi;
  z = c_zero(p0, p1, lo, hi);
  if (p == z)
    return 0;
  if (p > z)
    return c_log_pv(p, z, p1, 0.0f, hi);
  return -c_log_pv(z + p0 - p, p0, z, 0.0f, -lo);
}

static int c_bipolar_vp(float x, int p0, int p1, float lo, float hi)
{
  int z;
  x = c_clampv(x, lo, hi);
  z = c_zero(p0, p1, lo, hi);
  if (x == 0)
    return z;
  if (x > 0)
    return c_log_vp(x, z, p1, 0.0f, hi);
  return p0 + z - c_log_vp(-x, p0, z, 0.0f, -lo);
}

/* An unlisted type is treated as linear. The last clamp removes float error that could carry a
   result just past lo or hi. */
float c_pv(int type, int p, int p0, int p1, float lo, float hi, float pc)
{
  float v;
  switch (type)
  {
  case 1: v = c_log_pv(p, p0, p1, lo, hi); break;
  case 2: v = c_ratio_pv(p, p0, p1, lo, hi, pc); break;
  case 3: v = c_logratio_pv(p, p0, p1, lo, hi, pc); break;
  case 4: v = c_square_pv(p, p0, p1, lo, hi); break;
  case 5: v = c_cube_pv(p, p0, p1, lo, hi); break;
  case 6: v = c_bipolar_pv(p, p0, p1, lo, hi); break;
  default: v = c_lin_pv(p, p0, p1, lo, hi); break;
  }
  return c_clampv(v, lo, hi);
}

/* No clamp of x is needed here, because each law clamps it on entry. */
int c_vp(int type, float x, int p0, int p1, float lo, float hi, float pc)
{
  switch (type)
  {
  case 1: return c_log_vp(x, p0, p1, lo, hi);
  case 2: return c_ratio_vp(x, p0, p1, lo, hi, pc);
  case 3: return c_logratio_vp(x, p0, p1, lo, hi, pc);
  case 4: return c_square_vp(x, p0, p1, lo, hi);
  case 5: return c_cube_vp(x, p0, p1, lo, hi);
  case 6: return c_bipolar_vp(x, p0, p1, lo, hi);
  default: return c_lin_vp(x, p0, p1, lo, hi);
  }
}

